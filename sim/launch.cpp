/*
 * Starts the orbit's timer from the altitudes typed in the two boxes, or refuses them with a
 * message. The launched flag carries the verdict: LaunchOrbit sets it first, ShowInputError clears
 * it, and the timer starts only if it is still set.
 */
#include "sim/launch.h"

#include <cstddef>

#include "res/resource.h"
#include "sim/commands.h"
#include "sim/state.h"

namespace {

const UINT kTickPeriodMs = 50;

// The extra byte holds the terminator, and zeroed memory reads as empty text if nothing is copied
// in. Without GMEM_MOVEABLE the returned handle is the pointer itself.
char* AllocateText(int length) {
    const SIZE_T bytes = static_cast<SIZE_T>(length < 0 ? 0 : length) + 1;
    return static_cast<char*>(GlobalAlloc(GMEM_ZEROINIT, bytes));
}

// A buffer that could not be obtained reads as the empty text.
void CopyBoxText(HWND hwnd, int id, char* buffer, int length) {
    if (buffer) GetDlgItemTextA(hwnd, id, buffer, (length < 0 ? 0 : length) + 1);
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
    const int apogeeLength = GetWindowTextLengthA(GetDlgItem(hwnd, IDC_APOGEE));
    const int perigeeLength = GetWindowTextLengthA(GetDlgItem(hwnd, IDC_PERIGEE));
    char* apogeeText = AllocateText(apogeeLength);
    char* perigeeText = AllocateText(perigeeLength);
    CopyBoxText(hwnd, IDC_APOGEE, apogeeText, apogeeLength);
    CopyBoxText(hwnd, IDC_PERIGEE, perigeeText, perigeeLength);

    // Both altitudes are stored before any test, and stay stored when refused.
    apogeeAltitude = ParseAltitude(TextOrEmpty(apogeeText));
    perigeeAltitude = ParseAltitude(TextOrEmpty(perigeeText));
    // Empty boxes parse as 0 and are refused here.
    if (const char* refusal = CheckAltitudes(apogeeAltitude, perigeeAltitude)) ShowInputError(hwnd, refusal);

    ReleaseText(apogeeText);
    ReleaseText(perigeeText);
    // Launching again with the same id replaces the running timer, so ticks never double up.
    if (launched) SetTimer(hwnd, IDT_ORBIT, kTickPeriodMs, NULL);
}
