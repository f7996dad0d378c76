// The number reader's short path for plain decimal numbers: every text it
// takes must give the value strtod gives, bit for bit, and stop where
// strtod stops; every other text must still be read by strtod.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cmn.h"

namespace {

uint64_t Bits(double d)
{
    uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// CMN_StrToDbl's result and value as strtod alone makes them.
int ReferenceStrToDbl(const char *text, double *value)
{
    char *end = nullptr;
    *value = std::strtod(text, &end);
    if (end == text)
        return 0;
    return *end != '\0' ? 2 : 1;
}

void ExpectAsStrtod(const std::string &text)
{
    double expected = 0.0;
    const int expectedResult = ReferenceStrToDbl(text.c_str(), &expected);
    double value = 0.0;
    const int result = CMN_StrToDbl(text.c_str(), &value);
    ASSERT_EQ(result, expectedResult) << text;
    if (result != 0) {
        ASSERT_EQ(Bits(value), Bits(expected)) << text << " read " << value;
    }
}

// Texts on each side of the short path's limits, and texts it must leave
// to strtod (hexadecimal, infinities, leading blanks, long exponents).
TEST(CmnNumberReader, EdgeTextsReadAsStrtodReadsThem)
{
    const char *const texts[] = {
        "0",
        "-0",
        "+0",
        "-0.0e5",
        "0e999999",
        "0.0",
        "00x1",
        "0x10",
        "-0X1p3",
        "0x",
        "9007199254740991",
        "9007199254740992",
        "9007199254740993",
        "-9007199254740993",
        "18446744073709551615",
        "18446744073709551616",
        "1234567890123456789",
        "12345678901234567890",
        "0.1",
        "0.3",
        "2.675",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "123456789012345e-22",
        "9007199254740991e22",
        "9007199254740991e-22",
        "4.9e-324",
        "2.2250738585072014e-308",
        "1.7976931348623157e308",
        "1e309",
        ".5",
        "5.",
        ".",
        "-",
        "+",
        "-.",
        "+.5e-3",
        "1e",
        "1e+",
        "1E-",
        "1e-0",
        "1.e5",
        "1e00005",
        "1e0005",
        "1e-9999",
        "1e99999",
        " 1",
        "\t-2",
        "inf",
        "-Infinity",
        "nan",
        "3.3V",
        "-60.000mA",
        "1.57/0.36n",
        "250.0m",
        "0.000000000000000000001",
        "100000000000000000000000",
        "1..2",
        "1.2.3",
        "--1",
        "+-1",
        "1e+-5",
        "e5",
    };
    for (const char *text : texts)
        ExpectAsStrtod(text);
}

// Many generated numbers of the shapes tables hold, and beyond: any count of
// digits, leading zeros, a point anywhere, exponents of every size and
// spelling, units and scale letters after the number.
TEST(CmnNumberReader, GeneratedNumbersReadAsStrtodReadsThem)
{
    std::mt19937 random(20261214);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char *const signs[] = {"", "", "-", "+"};
    const char *const tails[] = {"", "", "", "V", "mA", "n", "e", "e+", "E-", "x", ".5", "k", "/2"};
    for (int i = 0; i < 300000; ++i) {
        std::string text = signs[pick(4)];
        const int nDigits = 1 + pick(22);
        const int nPoint = pick(nDigits + 2) - 1; /* -1: no point */
        for (int d = 0; d < nDigits; ++d) {
            if (d == nPoint)
                text += '.';
            /* Leading zeros now and then, as in "0.000125". */
            text += static_cast<char>('0' + (pick(4) == 0 ? 0 : pick(10)));
        }
        if (nPoint == nDigits)
            text += '.';
        if (pick(3) == 0) {
            text += pick(2) ? 'e' : 'E';
            text += signs[pick(4)];
            text += std::to_string(pick(4) == 0 ? pick(400) : pick(30));
        }
        text += tails[pick(13)];
        ExpectAsStrtod(text);
    }
}

// A scale letter multiplies the number as read: the same product as strtod's
// value times the letter's factor.
TEST(CmnNumberReader, ScaleLettersMultiplyTheValueStrtodReads)
{
    const struct {
        char letter;
        double factor;
    } scales[] = {{'T', 1e12}, {'G', 1e9},  {'M', 1e6},   {'k', 1e3},  {'m', 1e-3},
                  {'u', 1e-6}, {'n', 1e-9}, {'p', 1e-12}, {'f', 1e-15}};
    std::mt19937 random(7);
    for (int i = 0; i < 50000; ++i) {
        char number[64];
        std::snprintf(number, sizeof number, "%.*f", static_cast<int>(random() % 7),
                      (static_cast<double>(random()) - 2147483648.0) / 1000.0);
        for (const auto &scale : scales) {
            const std::string text = std::string(number) + scale.letter;
            double value = 0.0;
            ASSERT_EQ(CMN_Get_Value(text.c_str(), &value), 1) << text;
            ASSERT_EQ(Bits(value), Bits(std::strtod(number, nullptr) * scale.factor)) << text;
        }
    }
}

// Texts that strtod reads as infinite or not a number, and numbers beyond
// the range of a double (also once scaled), are no IBIS numbers: the value
// stays untouched, and a table column reports the invalid value.
TEST(CmnNumberReader, NonFiniteValuesAreNoNumbers)
{
    const char *const texts[] = {"nan",  "-nan",     "NAN",   "nanpF",   "inf",    "-Inf",
                                 "info", "infinity", "1e400", "-1e400V", "1e300T", "nan(1)"};
    for (const char *text : texts) {
        double value = 42.0;
        EXPECT_EQ(CMN_Get_Value(text, &value), 0) << text;
        EXPECT_EQ(value, 42.0) << text;
    }
    /* Small numbers that underflow stay numbers, as strtod reads them. */
    double value = 42.0;
    EXPECT_EQ(CMN_Get_Value("1e-400", &value), 1);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(CMN_Get_Value("1e-300f", &value), 1);
    EXPECT_EQ(value, 1e-300 * 1e-15);
}

} // namespace
