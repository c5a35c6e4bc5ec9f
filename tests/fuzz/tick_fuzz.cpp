// Ticks on made-up orbits, speeds, zooms and pans, under the sanitizers: every
// tick must end (the fuzzer's time-out catches one that does not), every text
// must fit its buffer, and an orbit a launch accepts must read as numbers.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/commands.h"
#include "sim/orbit.h"
#include "tests/native/fresh_simulation.h"

namespace {

// Infinities and NaN come only from the table, since ConsumeFloatingPoint draws finite values;
// -6378.14 cancels the Earth's radius and 4.9e-324 is the smallest positive double.
double Altitude(FuzzedDataProvider& input) {
    static const double kSpecial[] = {INFINITY, -INFINITY, NAN, 0.0, -6378.14, 1e300, 1e16, 4.9e-324};
    if (input.ConsumeBool()) return input.PickValueInArray(kSpecial);
    return input.ConsumeBool() ? input.ConsumeFloatingPointInRange(-1e4, 1e6) : input.ConsumeFloatingPoint<double>();
}

void Fail(const char* what, const char* text) {
    std::fprintf(stderr, "%s: \"%s\" (apogee %.17g, perigee %.17g, step %.17g, scale %.17g, t %.17g)\n", what, text,
                 apogeeAltitude, perigeeAltitude, timeStep, earthScale, elapsedTime);
    std::abort();
}

void CheckReadout(const char* text, bool mustBeNumber) {
    // The bounded scan stays inside the buffer when no terminator is there, and Fail then gets an
    // empty text because "%s" would read on past the end.
    if (strnlen(text, kReadoutSize) >= kReadoutSize) Fail("readout overruns its buffer", "");
    // A refused orbit may read as nan or inf, so only an accepted one is held to numbers.
    if (mustBeNumber && (std::strstr(text, "nan") || std::strstr(text, "inf"))) Fail("accepted orbit reads", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The fuzzer runs many inputs in one process and the simulation variables are global, so
    // without this reset an input's result would depend on the ones before it.
    FreshSimulation();
    apogeeAltitude = Altitude(input);
    perigeeAltitude = Altitude(input);
    timeStep = std::ldexp(0.05, input.ConsumeIntegralInRange(-60, 60));
    const int zooms = input.ConsumeIntegralInRange(-40, 40);
    // The sign picks the loop: -3 skips this one and zooms out at k = 0, -1 and -2.
    for (int k = 0; k < zooms; ++k) ZoomIn();
    for (int k = 0; k > zooms; --k) ZoomOut();
    // The codes reach one past the four arrow keys on either side.
    for (int pans = input.ConsumeIntegralInRange(0, 64); pans > 0; --pans)
        MoveViewpoint(input.ConsumeIntegralInRange<unsigned>(0x24, 0x29));
    elapsedTime = input.ConsumeFloatingPointInRange(0.0, 1e7);
    const bool accepted = CheckAltitudes(apogeeAltitude, perigeeAltitude) == nullptr;
    for (int ticks = input.ConsumeIntegralInRange(1, 4); ticks > 0; --ticks) {
        Readouts readouts;
        StepOrbit(readouts);
        CheckReadout(readouts.strAltitude, accepted);
        CheckReadout(readouts.strVelocity, accepted);
        CheckReadout(readouts.strPeriod, accepted);
        CheckReadout(readouts.strCompleted, accepted);
    }
    return 0;
}
