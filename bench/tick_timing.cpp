// The tick benchmark for the Windows build, where Google Benchmark is not at
// hand: the same cases, timed with the steady clock over a fixed span each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "bench/cases.h"
#include "sim/orbit.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work>
double NanosecondsPerCall(Work work) {
    long calls = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration spent{};
    while (spent < std::chrono::milliseconds(300)) {
        for (int i = 0; i < 16; ++i) work();
        calls += 16;
        spent = Clock::now() - start;
    }
    return std::chrono::duration<double, std::nano>(spent).count() / calls;
}

// The most Newton steps this build's solver takes over anomalies spread evenly
// on [0, 2 pi), at eccentricities up to the highest whose iteration always ends.
void ScanNewtonSteps(int anomalies) {
    std::printf("%-10s %12s %13s\n", "e", "anomalies", "most steps");
    for (double e : {0.9, 0.95, 0.98, 0.99}) {
        long most = 0;
        int bisected = 0;
        for (int i = 0; i < anomalies; ++i) {
            const KeplerSolution solution = SolveKepler(e, i * (6.283185307179586 / anomalies));
            if (solution.newtonSteps > most) most = solution.newtonSteps;
            bisected += solution.bisected;
        }
        std::printf("%-10g %12d %13ld%s\n", e, anomalies, most, bisected ? " (some bisected)" : "");
    }
}

}  // namespace

// With "scan N" it scans N anomalies for the slowest Newton runs instead.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "scan") == 0) {
        ScanNewtonSteps(std::atoi(argv[2]));
        return 0;
    }
    std::printf("%-24s %14s %13s %14s\n", "case", "ns per call", "newton steps", "share of 50ms");
    for (const BenchCase& c : kBenchCases) {
        PrepareOrbit(c);
        Readouts readouts;
        const double tick = NanosecondsPerCall([&] { StepOrbit(readouts); });
        std::printf("Tick/%-19s %14.0f %13ld %13.4f%%\n", c.name, tick, HeldTickNewtonSteps(), tick / 50e6 * 100);
        if (c.worstAnomaly) {
            const double M = WorstAnomaly(c.eccentricity);
            volatile double sink = 0;
            const double solve = NanosecondsPerCall([&] { sink = SolveKepler(c.eccentricity, M).E; });
            std::printf("Solver/%-17s %14.0f %13ld %13.4f%%\n", c.name, solve,
                        SolveKepler(c.eccentricity, M).newtonSteps, solve / 50e6 * 100);
        }
    }
    volatile double sink = 0;
    const double bisection = NanosecondsPerCall([&] { sink = SolveKepler(1.0, 0.0).E; });
    std::printf("Solver/%-17s %14.0f %13s %13.4f%%\n", "e1_bisection", bisection, "-", bisection / 50e6 * 100);
    return 0;
}
