// One tick of the orbit: the elements, Kepler's equation, the dot's position
// and the four readout texts.
#include "sim/orbit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sim/crtmath.h"
#include "sim/state.h"

namespace {

double KeplerResidual(double e, double M, double E) { return (E - e * Sin(E)) - M; }

// The root of E - e*sin(E) - M lies in [M - |e|, M + |e|] for every finite e and
// M, because |e*sin(E)| <= |e|; halving ends once no double lies between the ends.
double BisectKepler(double e, double M) {
    double low = M - std::fabs(e);
    double high = M + std::fabs(e);
    for (;;) {
        const double middle = low / 2 + high / 2;
        if (!(middle > low && middle < high)) break;
        if (KeplerResidual(e, M, middle) < 0) low = middle;
        else high = middle;
    }
    return std::fabs(KeplerResidual(e, M, low)) <= std::fabs(KeplerResidual(e, M, high)) ? low : high;
}

}  // namespace

OrbitElements ComputeElements(double apogeeAltitude, double perigeeAltitude) {
    OrbitElements orbit;
    orbit.ra = apogeeAltitude + kEarthRadius;
    orbit.rp = perigeeAltitude + kEarthRadius;
    orbit.a = (orbit.ra + orbit.rp) / 2.0;
    orbit.e = (orbit.ra - orbit.rp) / (orbit.ra + orbit.rp);
    orbit.n = std::sqrt(kEarthMu / ((orbit.a * orbit.a) * orbit.a));
    // The turn factor is 6.283186, not 2*pi: the period readout and the orbit count rest on it.
    orbit.T = std::sqrt(((orbit.a * orbit.a) * orbit.a) / kEarthMu) * kFullTurn;
    return orbit;
}

KeplerSolution SolveKepler(double e, double M) {
    if (!std::isfinite(e) || !std::isfinite(M)) return {M, 0, false};
    double E = M;
    double twoStepsBack = NAN;
    long step = 1;
    for (; step <= kNewtonStepCap; ++step) {
        const double next = E - ((E - e * Sin(E)) - M) / (1 - e * Cos(E));
        if (std::fabs(next - E) < kKeplerTolerance) return {next, step, false};
        // An iterate that overflowed never comes back; the bisection finds the root now.
        if (!std::isfinite(next)) break;
        // Past about 2^26 rad neighbouring doubles are more than the tolerance
        // apart, and Newton can swap between two of them for ever.
        if (next == twoStepsBack) return {next, step, false};
        twoStepsBack = E;
        E = next;
    }
    return {BisectKepler(e, M), std::min(step, kNewtonStepCap), true};
}

void FormatReadout(char (&buffer)[kReadoutSize], const char* format, double value) {
    if (std::isnan(value)) {
        std::strcpy(buffer, "nan");
    } else if (std::isinf(value)) {
        std::strcpy(buffer, value > 0 ? "inf" : "-inf");
    } else if (std::snprintf(buffer, kReadoutSize, format, value) >= kReadoutSize) {
        std::snprintf(buffer, kReadoutSize, "%.6e", value);
    }
}

int ToCanvasPosition(double value, int current) {
    if (std::isnan(value)) return current;
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}

void StepOrbit(Readouts& readouts) {
    const OrbitElements orbit = ComputeElements(apogeeAltitude, perigeeAltitude);
    apogeeRadius = orbit.ra;
    perigeeRadius = orbit.rp;
    const double a = orbit.a;
    const double e = orbit.e;

    elapsedTime = elapsedTime + timeStep;
    const double M = orbit.n * elapsedTime;
    const double E = SolveKepler(e, M).E;

    const double cosE = Cos(E);
    const double oneLessECosE = 1 - e * cosE;
    const double nu = Acos((cosE - e) / oneLessECosE);
    const double r = oneLessECosE * a;
    const double alt = r - kEarthRadius;
    const double sinNu = Sin(nu);
    const double cosNu = Cos(nu);
    const double gamma = Atan((sinNu * e) / (1 + cosNu * e));
    const double h = std::sqrt((kEarthMu * a) * (1 - e * e));
    const double v = h / (Cos(gamma) * r);
    const double N = elapsedTime / orbit.T;
    const double f = N - std::floor(N);

    const double cx = (earthX + kEarthRadius * pixelsPerKm) - kDotHalfSide;
    satelliteX = ToCanvasPosition((cosNu * r) * pixelsPerKm + cx, satelliteX);
    const double cy = (earthY + kEarthRadius * pixelsPerKm) - kDotHalfSide;
    const double y = (sinNu * r) * pixelsPerKm + cy;
    satelliteY = ToCanvasPosition(y, satelliteY);
    // Beyond half an orbit the dot is drawn in the upper half: reflect the
    // truncated top edge about the line through the Earth's centre. A position
    // this tick could not compute was kept, and is not reflected again.
    if (kHalfOrbit < f && !std::isnan(y)) satelliteY = ToCanvasPosition(cy - (satelliteY - cy), satelliteY);

    FormatReadout(readouts.strAltitude, "%0.3f", alt);
    FormatReadout(readouts.strVelocity, "%0.5f", v);
    FormatReadout(readouts.strPeriod, "%0.0f", orbit.T);
    FormatReadout(readouts.strCompleted, "%0.5f", N);
}
