// The number rule against its independent reference, bit for bit, on whatever
// text the fuzzer makes up. The text ends at its first NUL, as a box's text does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/commands.h"
#include "tests/native/number_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const double parsed = ParseAltitude(text.c_str());
    const double reference = ReferenceReading(text);
    if (std::memcmp(&parsed, &reference, sizeof parsed) != 0) {
        std::fprintf(stderr, "\"%s\" reads as %.17g, the reference as %.17g\n", text.c_str(), parsed, reference);
        std::abort();
    }
    return 0;
}
