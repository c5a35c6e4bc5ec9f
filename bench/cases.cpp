#include "bench/cases.h"

#include "sim/orbit.h"
#include "sim/state.h"

double WorstAnomaly(double eccentricity) {
    double worst = 0;
    long mostSteps = -1;
    for (int i = 0; i < 20000; ++i) {
        const double M = i * (6.283185307179586 / 20000);
        const long steps = SolveKepler(eccentricity, M).newtonSteps;
        if (steps > mostSteps) {
            mostSteps = steps;
            worst = M;
        }
    }
    return worst;
}

void PrepareOrbit(const BenchCase& c) {
    const double rp = 300 + kEarthRadius;
    const double ra = rp * (1 + c.eccentricity) / (1 - c.eccentricity);
    apogeeAltitude = ra - kEarthRadius;
    perigeeAltitude = 300;
    pixelsPerKm = kInitialPixelsPerKm;
    earthX = EarthStartX(1920);
    earthY = EarthStartY(1080);
    elapsedTime = 0;
    timeStep = 0.05;
    if (c.worstAnomaly) {
        // Solve once at the clock's own anomaly, which may differ from the scanned one by an ulp.
        elapsedTime = WorstAnomaly(c.eccentricity) / ComputeElements(apogeeAltitude, perigeeAltitude).n;
        timeStep = 0;  // every tick then solves for the same anomaly
    }
}

long HeldTickNewtonSteps() {
    const OrbitElements orbit = ComputeElements(apogeeAltitude, perigeeAltitude);
    return SolveKepler(orbit.e, orbit.n * (elapsedTime + timeStep)).newtonSteps;
}
