/*
 * Pins down how a single becomes text and how text becomes a number. Tables fix individual
 * spellings and inputs, and a random run then chains FormatNumber into ParseNumber and compares
 * the result with the C library's snprintf and strtod, so the pair is not checked only against
 * itself. The last table covers how many decimals a time needs to show its tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "core/numbertext.h"
#include "tests/support/rowname.h"

namespace pidmodel {
namespace {

struct FormatCase {
    float value;
    const char* text;
};

// GoogleTest finds this overload through the namespace of FormatCase and uses it to describe a
// failing row; without it the row would appear as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.text;
}

class Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Format, GivesTheShortestTextToSevenDigits)
{
    EXPECT_EQ(FormatNumber(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Format,
    ::testing::Values(FormatCase{20.0f, "20"}, FormatCase{0.04f, "0.04"}, FormatCase{0.0f, "0"},
                      FormatCase{-0.0f, "0"}, FormatCase{-0.5f, "-0.5"},
                      FormatCase{1.0f / 3.0f, "0.3333333"}, FormatCase{2.5f, "2.5"},
                      FormatCase{100.0f, "100"}, FormatCase{1000000.0f, "1000000"},
                      FormatCase{1234567.0f, "1234567"}, FormatCase{9999999.0f, "9999999"},
                      FormatCase{10000000.0f, "1E+07"}, FormatCase{12345678.0f, "1.234568E+07"},
                      FormatCase{-12345678.0f, "-1.234568E+07"}, FormatCase{0.0001f, "0.0001"},
                      FormatCase{0.00012345f, "0.00012345"}, FormatCase{0.00001f, "1E-05"},
                      FormatCase{1.5e-5f, "1.5E-05"}, FormatCase{0.99999994f, "0.9999999"},
                      FormatCase{0.099999994f, "0.09999999"}, FormatCase{9.9999999e-5f, "0.0001"},
                      FormatCase{std::numeric_limits<float>::max(), "3.402823E+38"},
                      FormatCase{std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
                      FormatCase{-1e-30f, "-1E-30"}, FormatCase{123.456f, "123.456"},
                      FormatCase{INFINITY, "Infinity"}, FormatCase{-INFINITY, "-Infinity"},
                      FormatCase{NAN, "NaN"}),
    [](const auto& info) { return RowName(info.param.text, info.index); });

struct ParseCase {
    const char* text;
    double value;
};

// The quotes make leading blanks and the empty text visible in a failure message.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, ReadsTheLeadingNumber)
{
    const double parsed = ParseNumber(GetParam().text);
    EXPECT_EQ(parsed, GetParam().value) << '"' << GetParam().text << '"';
}

// Blanks, tabs and newlines are skipped even inside a number, so "1 e - 3" is 0.001. Reading stops
// at the first character that does not fit, an exponent without digits is dropped, and text with
// no number gives 0. &H and &O start hexadecimal and octal in either case; seventeen F digits need
// 68 bits, more than a 64-bit integer holds. The 309-digit row lies exactly halfway between the
// largest double and 2¹⁰²⁴, and that tie rounds to infinity.
INSTANTIATE_TEST_SUITE_P(
    Table, Parse,
    ::testing::Values(
        ParseCase{"2.5", 2.5}, ParseCase{"2.5 kg", 2.5}, ParseCase{"1 000", 1000},
        ParseCase{"1e-3", 0.001}, ParseCase{"abc", 0}, ParseCase{"", 0},
        ParseCase{" \t\n-\t4 2", -42}, ParseCase{"- 5", -5}, ParseCase{"+7", 7},
        ParseCase{"--5", 0}, ParseCase{".5", 0.5}, ParseCase{"5.", 5}, ParseCase{".", 0},
        ParseCase{"-", 0}, ParseCase{"1.2.3", 1.2}, ParseCase{"1,5", 1}, ParseCase{"1E5", 1e5},
        ParseCase{"2.5e+2", 250}, ParseCase{"1 e - 3", 0.001}, ParseCase{"1e", 1},
        ParseCase{"1e+", 1}, ParseCase{"e5", 0}, ParseCase{"0.04", 0.04}, ParseCase{"007.50", 7.5},
        ParseCase{"0.000", 0}, ParseCase{"3\r", 3}, ParseCase{"1.5E-05", 1.5e-5},
        ParseCase{"1E+07", 1e7}, ParseCase{"&H1F", 31}, ParseCase{"&hff", 255},
        ParseCase{" & H 1 0", 16}, ParseCase{"&O17", 15}, ParseCase{"&o8", 0}, ParseCase{"&", 0},
        ParseCase{"&Hx", 0}, ParseCase{"&X1", 0},
        ParseCase{"&HFFFFFFFFFFFFFFFFF", 295147905179352825855.0}, ParseCase{"&O777", 511},
        ParseCase{"0.1000000000000000055511151231257827021181583404541015625", 0.1},
        ParseCase{"1e400", std::numeric_limits<double>::infinity()},
        ParseCase{"-1e400", -std::numeric_limits<double>::infinity()}, ParseCase{"1e-400", 0},
        ParseCase{"0e99999999999999999999", 0},
        ParseCase{"1e99999999999999999999", std::numeric_limits<double>::infinity()},
        ParseCase{"1e-99999999999999999999", 0},
        ParseCase{"179769313486231580793728971405303415079934132710037826936173778980444968"
                  "292764750946649017977587207096330286416692887910946555547851940402630657"
                  "488671505820681908902000708383676273854845817711531764475730270069855571"
                  "366959622842914819860834936475292719074168444365510704342711559699508093"
                  "042880177904174497792",
                  std::numeric_limits<double>::infinity()},
        ParseCase{"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()}),
    [](const auto& info) { return RowName(info.param.text, info.index); });

// −0 and 0 compare equal, so a row in the table could not tell them apart.
TEST(Parse, NegativeZeroKeepsItsSign)
{
    EXPECT_TRUE(std::signbit(ParseNumber("-0")));
}

TEST(Parse, LongRunsOfDigitsAndZerosScaleCorrectly)
{
    // The 1 stands at decimal place 501 and the exponent cancels it. Neither 1e-501 nor 1e501 fits
    // a double, so scaling in two separate steps would lose the value.
    EXPECT_EQ(ParseNumber("0." + std::string(500, '0') + "1e501"), 1.0);
    EXPECT_EQ(ParseNumber(std::string(400, '9')), std::numeric_limits<double>::infinity());
    // Compared exactly: rounding errors gathered over 300 multiplications by ten could show here.
    EXPECT_EQ(ParseNumber("1" + std::string(300, '0')), 1e300);
}

TEST(FormatAndParse, TextReadsBackToTheSevenDigitValue)
{
    // The fixed seed repeats the same values on each run.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns reach tiny and huge exponents alike, with both signs. About one
        // pattern in 256 is an infinity or NaN and is skipped.
        const auto pattern = bits(random);
        float value = 0;
        std::memcpy(&value, &pattern, sizeof value);
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = FormatNumber(value);
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.7g", double{value});
        // Seven digits do not identify every single, which can take nine, so the text is held to
        // the value rounded to seven digits and not to the original. Both sides are narrowed to
        // float, as the parser returns a double.
        ASSERT_EQ(static_cast<float>(ParseNumber(text)),
                  static_cast<float>(std::strtod(printed, nullptr)))
            << text << " from " << printed;
    }
}

// Every time on the tick's grid prints to the tick, and no shorter: the
// single-precision ticks the dialog stores included.
TEST(TickDecimals, ShowTheTicksOwnPrecision)
{
    // The single 0.04 widens to 0.0399999991 and must still give 2. Ticks that no short decimal
    // matches, such as 1/3, stop at 6 places, and so does 1e-7. Zero, negative and non-finite
    // ticks fall back to 2.
    const struct {
        double tick;
        int decimals;
    } cases[] = {
        {double{0.04f}, 2},
        {double{0.001f}, 3},
        {double{0.025f}, 3},
        {1.0, 0},
        {double{1.5f}, 1},
        {100.0, 0},
        {1.0 / 3.0, 6},
        {1e-7, 6},
        {0.0, 2},
        {-0.04, 2},
        {std::numeric_limits<double>::quiet_NaN(), 2},
        {std::numeric_limits<double>::infinity(), 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TickDecimals(c.tick), c.decimals) << c.tick;
    }
}

}  // namespace
}  // namespace pidmodel
