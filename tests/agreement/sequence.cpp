// Flies one fixed sequence of launches, speed-ups, zooms and pans and prints
// every tick's four readouts and the dot's position, one tick a line, so the
// native and the Windows build can be compared line by line.
#include <cstdio>

#include "sim/commands.h"
#include "sim/orbit.h"
#include "sim/state.h"

namespace {

struct Orbit {
    double apogee, perigee;
};

const Orbit kOrbits[] = {{1000, 300}, {400, 400}, {30000, 300}, {35786, 35786}, {100000, 500}, {2000, 1500}};
const int kSpeedUps[] = {0, 4, 8, 12, 16};
const unsigned kPans[] = {0x25, 0x26, 0x27, 0x28};

}  // namespace

int main() {
    earthX = EarthStartX(1920);
    earthY = EarthStartY(1080);
    satelliteX = SatelliteStartX(1920);
    satelliteY = SatelliteStartY(1080);
    long tick = 0;
    for (const Orbit& orbit : kOrbits) {
        for (int speedUps : kSpeedUps) {
            apogeeAltitude = orbit.apogee;  // a new launch: the clock goes on
            perigeeAltitude = orbit.perigee;
            timeStep = 0.05;
            for (int k = 0; k < speedUps; ++k) SpeedUp();
            for (int i = 0; i < 200; ++i, ++tick) {
                if (i % 50 == 25) (tick / 50) % 3 == 0 ? ZoomOut() : ZoomIn();
                if (i % 20 == 10) MoveViewpoint(kPans[(tick / 20) % 4]);
                Readouts readouts;
                StepOrbit(readouts);
                std::printf("%ld %s %s %s %s %d %d\n", tick, readouts.strAltitude, readouts.strVelocity,
                            readouts.strPeriod, readouts.strCompleted, satelliteX, satelliteY);
            }
        }
    }
    return 0;
}
