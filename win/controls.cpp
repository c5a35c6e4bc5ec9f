// The control panel: the eighteen labels, boxes and buttons, and where each goes.
#include "win/controls.h"

#include <cstdint>

#include "res/resource.h"

// Panel layout is data: CreateControls walks these rows in order, PlaceControl turns each row's
// edge and offsets into client coordinates, and a child window is created from the result.
// LaunchOrbit, AdvanceOrbit and RouteCommand later find the controls by the row ids. A new row
// needs kControlCount raised with it, while a count above the rows given would leave zeroed rows
// with a null class name.
const ControlRow kControls[kControlCount] = {
    {"STATIC", "Orbit apogee (km):", kLabelStyle, 0, Edge::Left, 50, 50, 100, 35, kLabelId},
    {"EDIT", "0", kBoxStyle, kBoxExStyle, Edge::Left, 50, 85, 100, 25, IDC_APOGEE},
    {"STATIC", "Orbit perigee (km):", kLabelStyle, 0, Edge::Left, 50, 130, 100, 35, kLabelId},
    {"EDIT", "0", kBoxStyle, kBoxExStyle, Edge::Left, 50, 165, 100, 25, IDC_PERIGEE},
    {"BUTTON", "Launch!", kButtonStyle, 0, Edge::Left, 40, 220, 120, 50, IDC_LAUNCH},
    {"BUTTON", "Speed (+)", kButtonStyle, 0, Edge::Left, 50, 320, 100, 50, IDC_SPEED_UP},
    {"BUTTON", "Speed (-)", kButtonStyle, 0, Edge::Left, 50, 370, 100, 50, IDC_SPEED_DOWN},
    {"BUTTON", "Zoom in", kButtonStyle, 0, Edge::Left, 50, 450, 100, 50, IDC_ZOOM_IN},
    {"BUTTON", "Zoom out", kButtonStyle, 0, Edge::Left, 50, 500, 100, 50, IDC_ZOOM_OUT},
    {"STATIC", "Use the arrow keys to move the viewpoint", kLabelStyle, 0, Edge::Left, 50, 580, 100, 50, kLabelId},
    {"STATIC", "Current altitude (km):", kLabelStyle, 0, Edge::Right, 150, 50, 100, 35, kLabelId},
    {"EDIT", "0", kBoxStyle, kBoxExStyle, Edge::Right, 150, 85, 100, 25, IDC_ALTITUDE},
    {"STATIC", "Current velocity (km/s):", kLabelStyle, 0, Edge::Right, 150, 110, 100, 35, kLabelId},
    {"EDIT", "0", kBoxStyle, kBoxExStyle, Edge::Right, 150, 145, 100, 25, IDC_VELOCITY},
    {"STATIC", "Orbital period (s):", kLabelStyle, 0, Edge::Right, 150, 170, 100, 35, kLabelId},
    {"EDIT", "0", kBoxStyle, kBoxExStyle, Edge::Right, 150, 205, 100, 25, IDC_PERIOD},
    {"STATIC", "Completed orbits:", kLabelStyle, 0, Edge::Right, 150, 230, 100, 35, kLabelId},
    {"EDIT", "0", kBoxStyle, kBoxExStyle, Edge::Right, 150, 265, 100, 25, IDC_ORBITS},
};

ControlPlace PlaceControl(const ControlRow& row, const ClientArea& client) {
    // offsetX locates the control's left side for both edges, so a right-hand offset must include
    // the width: with right = 1920, offset 150 gives x = 1770, and a width of 100 ends at 1870, 50
    // px short of the edge.
    const long x = row.edge == Edge::Left ? client.left + row.offsetX : client.right - row.offsetX;
    return {static_cast<int>(x), static_cast<int>(client.top + row.offsetY), row.width, row.height};
}

// Runs from WM_CREATE, so positions are worked out once and do not follow a later resize.
void CreateControls(HWND hwnd) {
    RECT Client;
    GetClientRect(hwnd, &Client);
    const ClientArea client{Client.left, Client.top, Client.right};
    for (const ControlRow& row : kControls) {
        const ControlPlace place = PlaceControl(row, client);
        HINSTANCE instance = GetModuleHandleA(NULL);
        // For a child window the menu argument carries the control id; the cast through intptr_t
        // widens it to pointer size, keeping kLabelId's -1 intact.
        CreateWindowExA(row.exStyle, row.className, row.text, row.style, place.x, place.y, place.width,
                        place.height, hwnd, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(row.id)),
                        instance, NULL);
    }
}
