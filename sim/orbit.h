// One tick of the orbit: pure arithmetic on the simulation variables.
#ifndef BRENNIK_SIM_ORBIT_H
#define BRENNIK_SIM_ORBIT_H

const int kReadoutSize = 100;  // 99 characters and the terminating zero

// Newton steps allowed before the solver falls back to bisection: a step whose
// iterate has wandered far out is slow under the Windows runtime (the sine's
// argument reduction), and this bounds the worst tick well inside the 50 ms
// period, while no anomaly up to e = 0.99 needs even half of it
// (docs/performance.md has the timings).
const long kNewtonStepCap = 3000;

struct Readouts {
    char strAltitude[kReadoutSize];
    char strVelocity[kReadoutSize];
    char strPeriod[kReadoutSize];
    char strCompleted[kReadoutSize];
};

// The orbit's elements from the two altitudes, as a tick derives them.
struct OrbitElements {
    double ra, rp;  // apogee and perigee radius, km
    double a;       // semi-major axis, km
    double e;       // eccentricity
    double n;       // mean motion, rad/s
    double T;       // period, s
};
OrbitElements ComputeElements(double apogeeAltitude, double perigeeAltitude);

struct KeplerSolution {
    double E;
    long newtonSteps;  // Newton steps taken before an exit or the bisection
    bool bisected;
};

// E - e*sin(E) = M by Newton from E = M, ended on every input.
KeplerSolution SolveKepler(double e, double M);

// Fixed-point text of value into buffer; "nan", "inf", "-inf" for values that
// are not finite, and "%.6e" where the fixed-point text would not fit.
void FormatReadout(char (&buffer)[kReadoutSize], const char* format, double value);

// A double as a canvas position: truncated toward zero, saturated at the int
// range; a value that is not a number leaves the position as it was.
int ToCanvasPosition(double value, int current);

// Advances the clock by timeStep, moves the satellite and writes the readouts.
void StepOrbit(Readouts& readouts);

#endif
