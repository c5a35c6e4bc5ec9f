#include <cmath>
#include <iomanip>
#include <ostream>

#include <gtest/gtest.h>

#include "sim/crtmath.h"
#include "sim/orbit.h"

namespace {

double Residual(double e, double M, double E) { return (E - e * Sin(E)) - M; }

// How far E is from solving Kepler's equation, in units of the spacing of
// doubles at M.
double ResidualInUlps(double e, double M, double E) {
    const double ulp = std::nextafter(std::fabs(M), INFINITY) - std::fabs(M);
    return std::fabs(Residual(e, M, E)) / std::max(ulp, 0x1p-52);
}

// Plain Newton from E = M with only a safety stop for the test itself.
bool PlainNewton(double e, double M, long limit, double& E, long& steps) {
    E = M;
    for (steps = 1; steps <= limit; ++steps) {
        const double next = E - ((E - e * Sin(E)) - M) / (1 - e * Cos(E));
        if (std::fabs(next - E) < 1e-8) {
            E = next;
            return true;
        }
        E = next;
    }
    return false;
}

// How the solver must end: by Newton, by the bisection, or (where the two
// runtimes' sines send a wandering iterate different ways) by either.
enum class Ending { kNewton, kBisection, kEither };

// Each row also says within how many Newton steps the solver must end. The
// early exits (an iterate that is no longer finite, a two-value cycle) must end
// in a few; only a wandering iterate may cost the whole cap.
struct GuardCase {
    const char* name;
    double e, M;
    long mostSteps;
    Ending ending;
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name << " {e " << std::setprecision(17) << c.e << ", M " << c.M << ", at most " << c.mostSteps << " steps}"; }

class KeplerGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(KeplerGuard, EndsAndSolvesWhereverTheAnswerIsFinite) {
    const GuardCase& c = GetParam();
    const KeplerSolution solution = SolveKepler(c.e, c.M);
    if (std::isfinite(c.e) && std::isfinite(c.M)) {
        ASSERT_TRUE(std::isfinite(solution.E));
        EXPECT_LE(ResidualInUlps(c.e, c.M, solution.E), 4.0) << solution.E;
    }
    EXPECT_LE(solution.newtonSteps, c.mostSteps);
    if (c.ending != Ending::kEither) {
        EXPECT_EQ(solution.bisected, c.ending == Ending::kBisection);
    }
}

const long kFewSteps = 10;

INSTANTIATE_TEST_SUITE_P(
    InputsThatNeverEndUnguarded, KeplerGuard,
    ::testing::Values(GuardCase{"InfiniteAltitude", NAN, 0.3, 0, Ending::kNewton},  // inf / inf: no step at all
                      GuardCase{"RadiiSumToZero", INFINITY, 1.0, 0, Ending::kNewton},  // (ra - rp) / 0
                      GuardCase{"NegativeSemiMajorAxis", 0.2, NAN, 0, Ending::kNewton},  // sqrt of a negative
                      GuardCase{"InfiniteAnomaly", 0.2, INFINITY, 0, Ending::kNewton},
                      GuardCase{"EccentricityOne", 1.0, 0.5, kFewSteps, Ending::kNewton},
                      // 0 / 0 in the first step: the iterate is not finite.
                      GuardCase{"EccentricityOneAtPerigee", 1.0, 0.0, 1, Ending::kBisection},
                      GuardCase{"EccentricityOneFarOut", 1.0, 1e6 + 0.25, kNewtonStepCap, Ending::kEither},
                      GuardCase{"AnomalyAbove2To26", 0.05, 67108864.0 * 1.5 + 0.3, kFewSteps, Ending::kNewton},
                      // Newton swaps between two neighbouring doubles.
                      GuardCase{"TwoValueCycle", 0.05, 100000082.51000001, kFewSteps, Ending::kNewton},
                      GuardCase{"AnomalyHuge", 0.7, 1e15 + 1.0, kFewSteps, Ending::kNewton},
                      GuardCase{"NewtonWandersAtE9999", 0.9999, 0.043071235280716061, kNewtonStepCap, Ending::kEither},
                      GuardCase{"NegativeEccentricity", -0.6, 4.0, kFewSteps, Ending::kNewton},
                      GuardCase{"EccentricityBeyondOne", 3.5, 2.0, kFewSteps, Ending::kNewton}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

// Across many anomalies at e = 0.9999 some send Newton wandering: the guard
// must take over on those and still land on the root.
TEST(KeplerGuard, HighEccentricityAnomaliesEndOnTheRoot) {
    int bisected = 0;
    for (int i = 1; i <= 20000; ++i) {
        const double M = i * 0.00003141592653589793;
        const KeplerSolution solution = SolveKepler(0.9999, M);
        ASSERT_TRUE(std::isfinite(solution.E)) << M;
        ASSERT_LE(std::fabs(Residual(0.9999, M, solution.E)), 1e-9) << M;
        bisected += solution.bisected;
    }
    EXPECT_GT(bisected, 0) << "the sample should include anomalies Newton cannot finish";
}

// Where plain Newton has not ended after the cap's steps, the solver hands over
// to the bisection then, not a step sooner or later; where it ends within them,
// the solver keeps its iterate. A cap test removed or moved (before the cycle
// test, off by one) shows here as a step count that is not plain Newton's.
TEST(KeplerGuard, TheCapHandsAWanderingIterateToTheBisection) {
    int cut = 0;
    for (int i = 0; i < 20000; ++i) {
        const double M = i * (6.283185307179586 / 20000);
        double plain;
        long steps;
        const bool ended = PlainNewton(0.9999, M, kNewtonStepCap, plain, steps);
        const KeplerSolution solution = SolveKepler(0.9999, M);
        if (ended) {
            ASSERT_FALSE(solution.bisected) << M;
            ASSERT_EQ(solution.newtonSteps, steps) << M;
            ASSERT_EQ(solution.E, plain) << M;
        } else {
            ASSERT_LE(solution.newtonSteps, kNewtonStepCap) << M;
            if (!solution.bisected) continue;  // ended early, by the cycle test
            ++cut;
            ASSERT_EQ(solution.newtonSteps, kNewtonStepCap) << M;
            ASSERT_LE(std::fabs(Residual(0.9999, M, solution.E)), 1e-9) << M;
        }
    }
    EXPECT_GT(cut, 0) << "the sample should include anomalies that reach the cap";
}

// Up to e = 0.99 the unguarded iteration always ends by itself, and the guard
// must not change a bit of it: the cap leaves room for the slowest anomaly.
TEST(KeplerGuard, ConvergingInputsGiveExactlyThePlainIterate) {
    long slowest = 0;
    for (double e : {0.0, 0.05, 0.7, 0.9, 0.99}) {
        for (int i = 0; i <= 4000; ++i) {
            const double M = i * 0.0015707963;
            double expected;
            long steps;
            ASSERT_TRUE(PlainNewton(e, M, 100000, expected, steps)) << "e " << e << " M " << M;
            const KeplerSolution solution = SolveKepler(e, M);
            ASSERT_EQ(solution.E, expected) << "e " << e << " M " << M;
            ASSERT_EQ(solution.newtonSteps, steps);
            slowest = std::max(slowest, steps);
        }
    }
    EXPECT_GT(slowest, 100) << "e = 0.99 has anomalies that need hundreds of steps";
}

TEST(KeplerGuard, CircularOrbitTakesOneStep) {
    const KeplerSolution solution = SolveKepler(0.0, 1.234);
    EXPECT_EQ(solution.E, 1.234);
    EXPECT_EQ(solution.newtonSteps, 1);
}

}  // namespace
