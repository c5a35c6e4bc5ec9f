// The orbits the benchmarks fly, shared by the native and the Windows programs.
#ifndef BRENNIK_BENCH_CASES_H
#define BRENNIK_BENCH_CASES_H

struct BenchCase {
    const char* name;
    double eccentricity;
    bool worstAnomaly;  // hold the clock at the anomaly the solver finds hardest
};

const BenchCase kBenchCases[] = {
    {"e0", 0.0, false},          {"e0.05", 0.05, false},          {"e0.7", 0.7, false},
    {"e0.99_worst", 0.99, true}, {"e0.9999_worst", 0.9999, true}, {"e0.999999_worst", 0.999999, true},
};

// The anomaly in [0, 2 pi) that takes this build's solver the most Newton
// steps, from a scan of 20,000 anomalies.
double WorstAnomaly(double eccentricity);

// Altitudes with this eccentricity (perigee 300 km) on a fresh 1920 x 1080
// screen; with worstAnomaly the clock stands still at that anomaly.
void PrepareOrbit(const BenchCase& c);

// Newton steps the next tick of the prepared orbit takes.
long HeldTickNewtonSteps();

#endif
