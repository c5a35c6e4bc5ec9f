// The cost of one tick's arithmetic and of the Kepler solver, per eccentricity.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/cases.h"
#include "sim/orbit.h"

namespace {

void Tick(benchmark::State& state, BenchCase c) {
    PrepareOrbit(c);
    Readouts readouts;
    for (auto _ : state) {
        StepOrbit(readouts);
        benchmark::DoNotOptimize(readouts);
    }
    state.counters["newton_steps"] = static_cast<double>(HeldTickNewtonSteps());
}

void Solver(benchmark::State& state, double e, double M) {
    for (auto _ : state) benchmark::DoNotOptimize(SolveKepler(e, M));
    state.counters["newton_steps"] = static_cast<double>(SolveKepler(e, M).newtonSteps);
}

// The guard's bound: the bisection that follows a Newton run cut off at the cap.
void GuardBisection(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SolveKepler(1.0, 0.0));
}

const int registered = [] {
    for (const BenchCase& c : kBenchCases) {
        benchmark::RegisterBenchmark((std::string("Tick/") + c.name).c_str(), Tick, c);
        if (c.worstAnomaly)
            benchmark::RegisterBenchmark((std::string("Solver/") + c.name).c_str(), Solver, c.eccentricity,
                                         WorstAnomaly(c.eccentricity));
    }
    benchmark::RegisterBenchmark("Solver/e1_bisection", GuardBisection);
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
