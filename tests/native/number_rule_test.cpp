/*
 * Checks ParseAltitude in two ways: against a table of texts with their exact doubles, and against
 * ReferenceReading on 200,000 random texts. Both compare through SameDouble, so even the last bit
 * and the sign of a zero count. The fixed seed makes the random run repeatable with the same
 * standard library.
 */
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "sim/commands.h"
#include "tests/native/number_reference.h"

namespace {

struct NumberCase {
    std::string text;
    double value;
};

// The text escaped as GoogleTest escapes a string: it holds bytes that are no text.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << "{text " << ::testing::PrintToString(c.text) << ", value " << std::setprecision(17) << c.value << "}";
}

class NumberRule : public ::testing::TestWithParam<NumberCase> {};

// Compares bytes because == calls 0.0 and -0.0 equal, which would hide a lost sign in the "-0"
// case.
bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_P(NumberRule, ReadsTheExactDouble) {
    const double value = ParseAltitude(GetParam().text.c_str());
    EXPECT_TRUE(SameDouble(value, GetParam().value)) << '"' << GetParam().text << "\" read as " << value;
}

// Several rows sit on rounding edges. 9007199254740993 is 2^53 + 1, halfway between two doubles,
// and goes to the even one below. 2e-324 is less than half the smallest double and becomes 0,
// while 3e-324 is more than half and rounds up to it. The long texts need digits and exponent
// weighed together: 400 zeros after the point put the 1 at place 401, so e401 brings it back to
// exactly 1.
INSTANTIATE_TEST_SUITE_P(
    Clauses, NumberRule,
    ::testing::Values(
        NumberCase{"12abc", 12}, NumberCase{"2.5e3", 2500}, NumberCase{"1d3", 1000}, NumberCase{"1D-2", 0.01},
        NumberCase{"1E+2", 100}, NumberCase{"1,5", 1}, NumberCase{"1 000", 1}, NumberCase{" 42", 42},
        NumberCase{"\t42", 42}, NumberCase{"\n42", 42}, NumberCase{"\v42", 42}, NumberCase{"\f42", 42},
        NumberCase{"\r42", 42}, NumberCase{" \t\r\n-7", -7}, NumberCase{"\xA0" "5", 0},
        NumberCase{"", 0}, NumberCase{"inf", 0}, NumberCase{"nan", 0}, NumberCase{"-infinity", 0},
        NumberCase{"abc", 0}, NumberCase{"0x10", 0}, NumberCase{"1e400", INFINITY},
        NumberCase{"-1e400", -INFINITY}, NumberCase{"2e", 2}, NumberCase{"2e+", 2}, NumberCase{"2dx", 2},
        NumberCase{".5", 0.5}, NumberCase{"5.", 5}, NumberCase{".", 0}, NumberCase{"+", 0},
        NumberCase{"-", 0}, NumberCase{"+ 5", 0}, NumberCase{"-.5e-3", -0.0005}, NumberCase{"1.2.3", 1.2},
        NumberCase{"007", 7}, NumberCase{"0.000", 0}, NumberCase{"-0", -0.0},
        NumberCase{"4.9e-324", 4.9406564584124654e-324}, NumberCase{"2e-324", 0},
        NumberCase{"3e-324", 4.9406564584124654e-324}, NumberCase{"1e-400", 0},
        NumberCase{"2.2250738585072011e-308", 2.2250738585072009e-308},
        NumberCase{"1.7976931348623157e308", 1.7976931348623157e308},
        NumberCase{"1.7976931348623159e308", INFINITY},
        NumberCase{"0.1", 0.1}, NumberCase{"9007199254740993", 9007199254740992.0},
        NumberCase{"1e99999999999999999999", INFINITY}, NumberCase{"1e-99999999999999999999", 0},
        NumberCase{std::string(400, '9'), INFINITY}, NumberCase{std::string(300, '1'), 1.1111111111111112e299},
        NumberCase{"0." + std::string(400, '0') + "1e401", 1}, NumberCase{"1" + std::string(400, '0') + "e-400", 1},
        NumberCase{"1." + std::string(200000, '1'), 1.1111111111111112},
        NumberCase{"0." + std::string(150000, '0') + "5e150001", 5},
        NumberCase{std::string(150000, '4') + "e-149999", 4.4444444444444446}));

std::string RandomText(std::mt19937_64& random) {
    // The digits appear four times over, so that many texts hold real numbers and not just stray
    // signs and letters.
    static const char alphabet[] = "0123456789012345678901234567890123456789..eEdD+-- \t\n\v\f\rx,ai";
    std::uniform_int_distribution<int> length(0, 40);
    // sizeof also counts the terminating zero byte, so the last usable index is two less.
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::string text;
    // A drawn length of 0 skips the loop, which puts the empty text in the sample too.
    for (int n = length(random); n > 0; --n) text.push_back(alphabet[pick(random)]);
    return text;
}

TEST(NumberRuleAgreement, MatchesTheReferenceBitForBit) {
    // The reference converts with strtod, which follows LC_NUMERIC; under a locale with a decimal
    // comma it would stop at the point. Passing nullptr only queries the setting.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::mt19937_64 random(20261220);
    for (int i = 0; i < 200000; ++i) {
        const std::string text = RandomText(random);
        // An assertion ends the run at the first mismatch, with the offending text in the message.
        ASSERT_TRUE(SameDouble(ParseAltitude(text.c_str()), ReferenceReading(text))) << '"' << text << '"';
    }
}

}  // namespace
