// The control panel as one table: labels, input boxes, buttons and readouts
// along the canvas's left and right edges.
#ifndef BRENNIK_WIN_CONTROLS_H
#define BRENNIK_WIN_CONTROLS_H

#include <windows.h>

const unsigned long kLabelStyle = WS_CHILD | WS_VISIBLE | SS_CENTER;
const unsigned long kBoxStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;  // scrolls sideways
const unsigned long kButtonStyle = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
const unsigned long kBoxExStyle = WS_EX_CLIENTEDGE;  // sunken
const int kLabelId = -1;                              // labels are never addressed

enum class Edge { Left, Right };

struct ControlRow {
    const char* className;
    const char* text;
    unsigned long style;
    unsigned long exStyle;
    Edge edge;      // the client edge x is measured from
    int offsetX;    // px right of the left edge, or left of the right edge
    int offsetY;    // px below the top edge
    int width;
    int height;
    int id;
};

struct ClientArea {
    long left, top, right;
};

struct ControlPlace {
    int x, y, width, height;
};

const int kControlCount = 18;
extern const ControlRow kControls[kControlCount];

ControlPlace PlaceControl(const ControlRow& row, const ClientArea& client);

// Creates the eighteen controls on the main window, from its client width now.
void CreateControls(HWND hwnd);

#endif
