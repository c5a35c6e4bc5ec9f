// Flies a sequence of launches, speed changes, zooms and pans and prints every
// tick's four readouts, the dot's position and the Earth's square, one tick a
// line, so the native and the Windows build can be compared line by line.
//
//   tick_sequence                 a fixed sequence of six orbits at five speeds
//   tick_sequence random SEED N   N ticks of random orbits (eccentricities up to
//                                 0.99, speeds 2^-10 to 2^20 of the start, zooms
//                                 and pans mixed in), then N / 5 ticks above
//                                 0.99 whose lines also carry the solver's path
//
// The random orbits come from a generator of the program's own, so one seed
// gives the same sequence in both builds and a failure can be replayed.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/scene.h"
#include "sim/commands.h"
#include "sim/orbit.h"
#include "sim/state.h"

namespace {

void PrintTick(long tick, const Readouts& readouts) {
    const Scene scene = ComposeScene(0, 0, 1920, 1080);
    std::printf("%ld %s %s %s %s %d %d %d %d %d", tick, readouts.strAltitude, readouts.strVelocity,
                readouts.strPeriod, readouts.strCompleted, satelliteX, satelliteY, scene.earth.x, scene.earth.y,
                scene.earth.width);
}

void FixedSequence() {
    struct Orbit {
        double apogee, perigee;
    };
    const Orbit kOrbits[] = {{1000, 300}, {400, 400}, {30000, 300}, {35786, 35786}, {100000, 500}, {2000, 1500}};
    const int kSpeedUps[] = {0, 4, 8, 12, 16};
    const unsigned kPans[] = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown};
    long tick = 0;
    for (const Orbit& orbit : kOrbits) {
        for (int speedUps : kSpeedUps) {
            apogeeAltitude = orbit.apogee;  // a new launch: the clock goes on
            perigeeAltitude = orbit.perigee;
            timeStep = kInitialTimeStep;
            for (int k = 0; k < speedUps; ++k) SpeedUp();
            for (int i = 0; i < 200; ++i, ++tick) {
                if (i % 50 == 25) (tick / 50) % 3 == 0 ? ZoomOut() : ZoomIn();
                if (i % 20 == 10) MoveViewpoint(kPans[(tick / 20) % 4]);
                Readouts readouts;
                StepOrbit(readouts);
                PrintTick(tick, readouts);
                std::printf("\n");
            }
        }
    }
}

// splitmix64: integer arithmetic only, so both builds draw the same numbers.
struct Random {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }  // [0, 1)
    int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1)); }
};

// A launch of an orbit with its perigee 100 km to 40,000 km up and an
// eccentricity drawn from [low, high), at 2^-10 to 2^20 times the start speed.
void RandomLaunch(Random& random, double lowE, double highE) {
    const double perigeeRadius = kEarthRadius + 100 + random.Unit() * 39900;
    const double e = random.Between(0, 9) == 0 ? 0.0 : lowE + random.Unit() * (highE - lowE);
    perigeeAltitude = perigeeRadius - kEarthRadius;
    apogeeAltitude = perigeeRadius * (1 + e) / (1 - e) - kEarthRadius;
    timeStep = kInitialTimeStep;
    const int speed = random.Between(-10, 20);
    for (int k = 0; k < speed; ++k) SpeedUp();
    for (int k = 0; k > speed; --k) SpeedDown();
}

// Zooms stay within 2^-20 to 2^20, pans within the screen's neighbourhood.
void RandomViewChange(Random& random, int& zoom) {
    switch (random.Between(0, 9)) {
    case 0: if (zoom < 20) { ZoomIn(); ++zoom; } break;
    case 1: if (zoom > -20) { ZoomOut(); --zoom; } break;
    case 2: MoveViewpoint(static_cast<unsigned>(random.Between(kKeyLeft, kKeyDown))); break;
    default: break;
    }
}

void RandomSequence(std::uint64_t seed, long count) {
    Random random{seed};
    int zoom = 0;
    long tick = 0;
    for (; tick < count; ++tick) {
        if (tick % 200 == 0) RandomLaunch(random, 0.0, 0.99);
        RandomViewChange(random, zoom);
        Readouts readouts;
        StepOrbit(readouts);
        PrintTick(tick, readouts);
        std::printf("\n");
    }
    // Above 0.99 the two runtimes' sines can send Newton down different paths;
    // each line also says how many steps the solver took and whether it bisected.
    std::printf("high-eccentricity\n");
    for (long end = tick + count / 5; tick < end; ++tick) {
        if (tick % 200 == 0) RandomLaunch(random, 0.99, 0.9999);
        RandomViewChange(random, zoom);
        const OrbitElements orbit = ComputeElements(apogeeAltitude, perigeeAltitude);
        const KeplerSolution solution = SolveKepler(orbit.e, orbit.n * (elapsedTime + timeStep));
        Readouts readouts;
        StepOrbit(readouts);
        PrintTick(tick, readouts);
        std::printf(" | %ld %d\n", solution.newtonSteps, solution.bisected ? 1 : 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    earthX = EarthStartX(1920);
    earthY = EarthStartY(1080);
    satelliteX = SatelliteStartX(1920);
    satelliteY = SatelliteStartY(1080);
    if (argc == 4 && std::strcmp(argv[1], "random") == 0) {
        RandomSequence(std::strtoull(argv[2], nullptr, 10), std::strtol(argv[3], nullptr, 10));
    } else {
        FixedSequence();
    }
    return 0;
}
