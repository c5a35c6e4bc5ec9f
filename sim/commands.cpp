// What the user's commands do to the state: the altitudes' number rule and
// checks, speed, zoom and the arrow keys' pan.
#include "sim/commands.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "sim/orbit.h"
#include "sim/state.h"

const char* const kApogeeBelowPerigee = "Apogee can't be smaller than perigee.";
const char* const kUnderTheSurface = "You can't orbit under the Earth's surface!";
const char* const kTooLargeToSimulate = "Altitudes are too large to simulate.";

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// No text that fits in memory has enough digits to bring an exponent this
// large back into the double range, so a larger one is read as this.
const long long kExponentClamp = 1000000000000000;

// A value of this many decimal digits before the point, or this far below it,
// lies beyond the double range.
const long long kMagnitudeAboveDoubles = 310;
const long long kMagnitudeBelowDoubles = -330;

// Speed and zoom stay within 2^960 of their starting values, either way. Inside
// that range every one of them, and 100 x earthScale and 6378.14 x pixelsPerKm,
// is a normal double, so a halving exactly undoes a doubling; and even at the
// fastest speed the clock stays finite for 2^68 ticks. A press that would leave
// the range changes nothing.
const int kMaxDoublings = 960;

bool MayDouble(double value, double start) { return value < std::ldexp(start, kMaxDoublings); }
bool MayHalve(double value, double start) { return value > std::ldexp(start, -kMaxDoublings); }

// A pan far out leaves the Earth at the edge of the int range.
int Shifted(int position, int by) {
    const long long moved = static_cast<long long>(position) + by;
    return static_cast<int>(std::clamp<long long>(moved, INT_MIN, INT_MAX));
}

}  // namespace

double ParseAltitude(const char* text) {
    const char* p = text;
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');

    // Mantissa: keep the significant digits and count where the point falls.
    std::string digits;
    long long scale = 0;  // the value is digits x 10^scale
    bool sawDigit = false;
    bool sawPoint = false;
    for (;; ++p) {
        if (IsDigit(*p)) {
            sawDigit = true;
            if (sawPoint) --scale;
            if (!digits.empty() || *p != '0') digits.push_back(*p);
        } else if (*p == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    if (!sawDigit) return 0.0;

    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
        const char* q = p + 1;
        bool exponentNegative = false;
        if (*q == '+' || *q == '-') exponentNegative = (*q++ == '-');
        long long exponent = 0;
        for (; IsDigit(*q); ++q) exponent = std::min(exponent * 10 + (*q - '0'), kExponentClamp);
        scale += exponentNegative ? -exponent : exponent;
    }

    const double sign = negative ? -1.0 : 1.0;
    if (digits.empty()) return sign * 0.0;
    const long long magnitude = scale + static_cast<long long>(digits.size());
    if (magnitude > kMagnitudeAboveDoubles) return sign * INFINITY;
    if (magnitude < kMagnitudeBelowDoubles) return sign * 0.0;
    const std::string decimal = digits + "e" + std::to_string(scale);
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    if (result.ec == std::errc::result_out_of_range) value = magnitude > 0 ? INFINITY : 0.0;
    return sign * value;
}

const char* CheckAltitudes(double apogee, double perigee) {
    if (perigee > apogee) return kApogeeBelowPerigee;
    if (apogee <= 0 || perigee <= 0) return kUnderTheSurface;
    // The orbit's elements as the tick derives them: an orbit whose elements
    // overflow, or so stretched that the eccentricity rounds to 1, cannot be flown.
    const OrbitElements orbit = ComputeElements(apogee, perigee);
    if (!std::isfinite(orbit.a) || !std::isfinite(orbit.e) || !std::isfinite(orbit.n) ||
        !std::isfinite(orbit.T) || !(orbit.e < 1)) {
        return kTooLargeToSimulate;
    }
    return nullptr;
}

void SpeedUp() {
    if (MayDouble(timeStep, kInitialTimeStep)) timeStep = timeStep + timeStep;
}

void SpeedDown() {
    if (MayHalve(timeStep, kInitialTimeStep)) timeStep = timeStep / 2;
}

// earthScale and pixelsPerKm move together, so one of them decides for both.
void ZoomIn() {
    if (!MayDouble(earthScale, 1.0)) return;
    earthScale = earthScale * 2;
    pixelsPerKm = pixelsPerKm * 2;
}

void ZoomOut() {
    if (!MayHalve(earthScale, 1.0)) return;
    earthScale = earthScale / 2;
    pixelsPerKm = pixelsPerKm / 2;
}

void MoveViewpoint(unsigned virtualKey) {
    switch (virtualKey) {
    case kKeyLeft: earthX = Shifted(earthX, kPanStep); break;
    case kKeyUp: earthY = Shifted(earthY, kPanStep); break;
    case kKeyRight: earthX = Shifted(earthX, -kPanStep); break;
    case kKeyDown: earthY = Shifted(earthY, -kPanStep); break;
    default: break;
    }
}
