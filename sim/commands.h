// The user's commands on the simulation that need no window system.
#ifndef BRENNIK_SIM_COMMANDS_H
#define BRENNIK_SIM_COMMANDS_H

// Virtual-key codes of the four arrow keys.
const unsigned kKeyLeft = 0x25;
const unsigned kKeyUp = 0x26;
const unsigned kKeyRight = 0x27;
const unsigned kKeyDown = 0x28;

extern const char* const kApogeeBelowPerigee;
extern const char* const kUnderTheSurface;
extern const char* const kTooLargeToSimulate;

// The program's one rule for reading a number typed by the user: optional
// white space, sign, digits with at most one point, an exponent with e, E, d
// or D; the rest of the text is ignored; no number at all reads as 0.
double ParseAltitude(const char* text);

// The message that refuses these altitudes, or nullptr when they can be flown.
const char* CheckAltitudes(double apogee, double perigee);

void SpeedUp();
void SpeedDown();
void ZoomIn();
void ZoomOut();
void MoveViewpoint(unsigned virtualKey);

#endif
