// The "Launch!" button: reads both boxes, stores and checks the altitudes, and
// starts the animation timer or shows why it will not.
#include "win/launch.h"

#include <cstddef>

#include "res/resource.h"
#include "sim/commands.h"
#include "sim/state.h"

namespace {

const UINT kTickPeriodMs = 50;

// Room for a box's text and its terminating zero.
int Capacity(int length) { return (length < 0 ? 0 : length) + 1; }

char* AllocateText(int capacity) {
    return static_cast<char*>(GlobalAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(capacity)));
}

// A buffer that could not be obtained reads as the empty text.
void CopyBoxText(HWND hwnd, int id, char* buffer, int capacity) {
    if (buffer) GetDlgItemTextA(hwnd, id, buffer, capacity);
}

const char* TextOrEmpty(const char* buffer) { return buffer ? buffer : ""; }

void ReleaseText(char* buffer) {
    if (buffer) GlobalFree(buffer);
}

}  // namespace

void ShowInputError(HWND hwnd, const char* message) {
    MessageBoxA(hwnd, message, "Error", MB_OK);
    launched = false;
    KillTimer(hwnd, IDT_ORBIT);
}

void LaunchOrbit(HWND hwnd) {
    launched = true;
    const int apogeeCapacity = Capacity(GetWindowTextLengthA(GetDlgItem(hwnd, IDC_APOGEE)));
    const int perigeeCapacity = Capacity(GetWindowTextLengthA(GetDlgItem(hwnd, IDC_PERIGEE)));
    char* apogeeText = AllocateText(apogeeCapacity);
    char* perigeeText = AllocateText(perigeeCapacity);
    CopyBoxText(hwnd, IDC_APOGEE, apogeeText, apogeeCapacity);
    CopyBoxText(hwnd, IDC_PERIGEE, perigeeText, perigeeCapacity);

    // Both altitudes are stored before any test, and stay stored when refused.
    apogeeAltitude = ParseAltitude(TextOrEmpty(apogeeText));
    perigeeAltitude = ParseAltitude(TextOrEmpty(perigeeText));
    if (const char* refusal = CheckAltitudes(apogeeAltitude, perigeeAltitude)) ShowInputError(hwnd, refusal);

    ReleaseText(apogeeText);
    ReleaseText(perigeeText);
    if (launched) SetTimer(hwnd, IDT_ORBIT, kTickPeriodMs, NULL);
}
