// IBIS numbers, column values, unsigned and double readers, record fields,
// reserved words, case conversion and the R/L/C section tokenizer.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmn.h"
#include "parse_state.h"
#include "text_test_support.h"

namespace {

// Preloaded into an output before a call, so that finding it afterwards shows the reader stored
// nothing. No row expects 42 as a value actually read, which keeps the two outcomes apart.
const double kUntouched = 42.0;

// A line error as the log prints it at line 5 (wrapped from 60 to 75).
std::string LineError(const std::string &text)
{
    // Only the text counts toward the limits, not the head. The 91-character truncation message in
    // KeywordFields is past 75 and therefore stays on one line.
    const bool wrapped = text.size() >= 60 && text.size() <= 75;
    return std::string("ERROR (line    5)") + (wrapped ? " -\n    " : " - ") + text + "\n";
}

// Result 1 is a number with an optional scale letter and unit, 2 is one with digits after those
// letters ("1k5" still stores 1000), and 0 is no number. Case matters for scales: "2M" is 2e6,
// "2m" is 2e-3, and "1K" is plain 1 because K counts as a unit letter. A trailing blank is
// accepted after letters ("2.2nF ") but not straight after the digits ("7 ").
TEST(CmnNumbers, ScaleLettersUnitsAndSuffixDigits)
{
    const struct {
        const char *text;
        int result;
        double value; // kUntouched where nothing is stored
    } cases[] = {
        {"1.5nH", 1, 1.5 * 1e-9},
        {"10V", 1, 10},
        {"3.3V2", 2, 3.3},
        {"5 ohm", 0, kUntouched},
        {"1e", 1, 1},
        {"2M", 1, 2 * 1e6},
        {"2m", 1, 2 * 1e-3},
        {"1k5", 2, 1 * 1e3},
        {"NA", 0, kUntouched},
        {"na", 0, kUntouched},
        {"", 0, kUntouched},
        {"abc", 0, kUntouched},
        {" -2.5e3", 1, -2500},
        {"+7", 1, 7},
        {"0x10", 1, 16},
        {"5T", 1, 5 * 1e12},
        {"4G", 1, 4 * 1e9},
        {"3u", 1, 3 * 1e-6},
        {"6p", 1, 6 * 1e-12},
        {"3f", 1, 3 * 1e-15},
        {"1p5", 2, 1 * 1e-12},
        {"1.0Ohm", 1, 1},
        {"1.0,", 0, kUntouched},
        {"2.2nF ", 1, 2.2 * 1e-9},
        {"1.5\xb5", 0, kUntouched},
        {"7 ", 0, kUntouched},
        {"1K", 1, 1},
        {"-0.5mA", 1, -0.5 * 1e-3},
        {".5", 1, 0.5},
        {"1,5", 0, kUntouched},
    };
    for (const auto &c : cases) {
        double value = kUntouched;
        EXPECT_EQ(CMN_Get_Value(c.text, &value), c.result) << c.text;
        // Checked for refused texts too, where it shows that a result of 0 leaves the caller's
        // value alone.
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    /* Not a number: infinities and NaN (test_cmn_value_reader.cpp has more). */
    double value = kUntouched;
    EXPECT_EQ(CMN_Get_Value("inf", &value), 0);
    EXPECT_EQ(value, kUntouched);
}

// Only the whole word NA, in any case, counts as not available; it succeeds and stores 0.0, so the
// flag alone tells it from a real zero. "NA1" is refused like any other bad text.
TEST(CmnNumbers, NotAvailable)
{
    const struct {
        const char *text;
        int result;
        double value;
        int na;
    } cases[] = {
        {"NA", 1, 0.0, 1},  {"na", 1, 0.0, 1},         {"nA", 1, 0.0, 1},
        {"1n", 1, 1e-9, 0}, {"NA1", 0, kUntouched, 0}, {"x", 0, kUntouched, 0},
    };
    for (const auto &c : cases) {
        double value = kUntouched;
        // 9 is neither flag value, so the check below shows that the flag is written for every
        // row, refused texts included.
        int na = 9;
        EXPECT_EQ(CMN_Get_ValueOrNA(c.text, &value, &na), c.result) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        EXPECT_EQ(na, c.na) << c.text;
    }
}

// State 0 means no value, 1 a number and 2 NA. A null column succeeds with state 0 and no message,
// while a bad text has the same state but result 0 and an error. The suspicious "1k5", result 2
// from CMN_Get_Value, becomes a plain success here and leaves only a warning.
TEST(CmnNumbers, ColumnValues)
{
    LogCapture log;
    PARSE_SetLineNum(5);
    const struct {
        const char *text;
        int result;
        int state;
        double value;
        // The complete log output of the call; an empty string demands silence.
        std::string message;
    } cases[] = {
        {nullptr, 1, 0, kUntouched, ""},
        {"NA", 1, 2, 0.0, ""},
        {"2.5m", 1, 1, 2.5 * 1e-3, ""},
        {"1k5", 1, 1, 1000,
         "WARNING (line    5) - Suspicious Vinl typ Value (\"1k5\"); Numeric in Scale\n"},
        {"abc", 0, 0, kUntouched, LineError("Invalid Vinl Value (\"abc\")")},
        {"inf", 0, 0, kUntouched, LineError("Invalid Vinl Value (\"inf\")")},
    };
    for (const auto &c : cases) {
        double value = kUntouched;
        int state = 9;
        EXPECT_EQ(CMN_GetColValue(c.text, "typ", "Vinl", &value, &state), c.result);
        EXPECT_EQ(state, c.state);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(log.Take(), c.message);
    }
}

// Both readers return 1 when the whole text is used, 2 when something follows the number and 0
// when there is none. For " -5" the unsigned result is 4294967296 - 5 = 4294967291, whereas a
// minus as the first character is refused.
TEST(CmnNumbers, UnsignedAndDouble)
{
    const struct {
        const char *text;
        int result;
        unsigned int value;
    } unsignedCases[] = {
        {"12", 1, 12},
        {"12x", 2, 12},
        {"-1", 0, 777},
        {"x", 0, 0},
        {" 7", 1, 7},
        {"4294967295", 1, 4294967295u},
        {"0", 1, 0},
        // Beyond 32 bits: the largest value on every build, never the low
        // bits (4294967297 is not 1).
        {"4294967296", 1, 4294967295u},
        {"4294967297", 1, 4294967295u},
        {"99999999999999999999999", 1, 4294967295u},
        // A sign after leading blanks: minus negates modulo 2^32.
        {" -5", 1, 4294967291u},
        {" +5", 1, 5},
        {" -4294967297", 1, 4294967295u},
        {" - 5", 0, 0},
    };
    for (const auto &c : unsignedCases) {
        // The preset separates two kinds of refusal: "-1" leaves 777 in place, while "x" and " -
        // 5" overwrite it with 0.
        unsigned int value = 777;
        EXPECT_EQ(CMN_StrToUI(c.text, &value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    const struct {
        const char *text;
        int result;
        double value;
    } doubleCases[] = {{"1.5", 1, 1.5}, {"1.5n", 2, 1.5}, {"-3e2", 1, -300}};
    for (const auto &c : doubleCases) {
        double value = 0;
        EXPECT_EQ(CMN_StrToDbl(c.text, &value), c.result) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    double value = 0;
    EXPECT_EQ(CMN_StrToDbl("x", &value), 0);

    EXPECT_STREQ(CMN_ultoa(0), "0");
    EXPECT_STREQ(CMN_ultoa(4294967295ul), "4294967295");
    // The width of unsigned long differs between platforms, so the expected digits are computed
    // instead of written out.
    EXPECT_STREQ(CMN_ultoa(ULONG_MAX), std::to_string(ULONG_MAX).c_str());
}

// Numbers are read with a '.' whatever locale the process has set.
TEST(CmnNumbers, CLocaleWhateverTheProcessSet)
{
    // With a decimal comma in force, plain strtod would stop at the point in "1.5n" and would take
    // "1,5" as one and a half. The calls below must do the opposite.
    const DecimalCommaLocale locale;
    if (!locale.IsSet())
        GTEST_SKIP() << QvTest::kNoDecimalCommaLocale;
    double value = kUntouched;
    EXPECT_EQ(CMN_Get_Value("1.5n", &value), 1);
    EXPECT_DOUBLE_EQ(value, 1.5 * 1e-9);
    EXPECT_EQ(CMN_Get_Value("1,5", &value), 0);
    unsigned int u = 0;
    EXPECT_EQ(CMN_StrToUI("42", &u), 1);
    EXPECT_EQ(u, 42u);
}

// The steps share dest and depend on their order: the empty value clears it, which lets the first
// CMN_SetKeywordStr succeed, and the text that call stores makes the second one a duplicate.
TEST(CmnFields, KeywordFields)
{
    LogCapture log;
    PARSE_SetLineNum(5);

    char dest[32] = "";
    const std::string text25(25, 't');
    CMN_SetStr(dest, text25.c_str(), 20, "[Manufacturer]");
    EXPECT_EQ(std::string(dest), std::string(20, 't'));
    EXPECT_EQ(log.Take(), LineError("[Manufacturer] string '" + text25 +
                                    "' is too long, truncating to 20 characters."));

    std::strcpy(dest, "old");
    // An empty value is reported but still replaces the old text, and the destination itself is
    // returned.
    EXPECT_EQ(CMN_SetStr(dest, "", 20, "[Date]"), dest);
    EXPECT_STREQ(dest, "");
    EXPECT_EQ(log.Take(), LineError("Zero length value for keyword '[Date]'."));

    // The text is exactly 20 characters long, so the limit is inclusive and nothing is logged.
    EXPECT_EQ(CMN_SetKeywordStr(dest, "exact twenty chars!!", 20, "[Date]"), 1);
    EXPECT_STREQ(dest, "exact twenty chars!!");
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(CMN_SetKeywordStr(dest, "again", 20, "Date"), 0);
    EXPECT_STREQ(dest, "exact twenty chars!!");
    EXPECT_EQ(log.Take(), LineError("Duplicate 'Date' keyword."));

    // A very long text: at most 2176 characters kept, the message bounded.
    std::vector<char> big(3001, '\0');
    // Longer than the limit of 3000 passed below, yet the fixed cap of 2176 is lower and decides
    // what is kept.
    const std::string text3100(3100, 'b');
    CMN_SetStr(big.data(), text3100.c_str(), 3000, "L");
    EXPECT_EQ(std::strlen(big.data()), 2176u);
    const std::string printed = log.Take();
    // Head, then the message text cut to 2207 characters, then the newline.
    EXPECT_EQ(printed.size(), std::string("ERROR (line    5) - ").size() + 2207 + 1);
}

// Unlike CMN_SetStr, the length limit here only triggers a message and the full name is kept. A
// destination that already holds text is refused with 0.
TEST(CmnFields, FilenameFields)
{
    LogCapture log;
    PARSE_SetLineNum(5);
    char dest[CMN_PATH_SIZE] = "";
    EXPECT_EQ(CMN_SetFilenameStr(dest, "long_name.pkg", 10, "[Package Model]"), 1);
    EXPECT_STREQ(dest, "long_name.pkg"); // reported but kept
    EXPECT_EQ(log.Take(), LineError("[Package Model] string 'long_name.pkg' is too long, "
                                    "maximum length 10 allowed."));
    EXPECT_EQ(CMN_SetFilenameStr(dest, "x.pkg", 10, "File"), 0);
    EXPECT_EQ(log.Take(), LineError("Duplicate 'File' keyword."));

    // Without this reset the next call would be refused as a duplicate.
    dest[0] = '\0';
    // An empty name logs an error but still returns 1, and dest stays empty, so the next call
    // needs no reset.
    EXPECT_EQ(CMN_SetFilenameStr(dest, "", 10, "File"), 1);
    EXPECT_EQ(log.Take(), LineError("Zero length value for keyword 'File'."));

    const std::string huge(2000, 'n');
    EXPECT_EQ(CMN_SetFilenameStr(dest, huge.c_str(), 5000, "File"), 1);
    // The name is within the limit of 5000 passed in, so it is cut to 1024 characters without any
    // message.
    EXPECT_EQ(std::strlen(dest), 1024u);
    EXPECT_EQ(log.Take(), "");
}

TEST(CmnFields, RequiredAndReservedWords)
{
    LogCapture log;
    PARSE_SetLineNum(5);
    PARSE_SetFileName("board.ebd");
    CMN_TestRequiredKeyword("[Manufacturer]", 1);
    EXPECT_EQ(log.Take(), "");
    // A flag of 0 means the keyword was not seen. This message carries the file name instead of a
    // line number.
    CMN_TestRequiredKeyword("[Manufacturer]", 0);
    EXPECT_EQ(log.Take(),
              "ERROR - Required keyword '[Manufacturer]' not found in file 'board.ebd'.\n");
    // The file name is parser state that outlives this test, so it is emptied again.
    PARSE_SetFileName("");

    // Result 0 means reserved. Case is ignored but the whole word must match, so "NAN" and "GND1"
    // are free to use, as is the empty word.
    const struct {
        const char *word;
        int result;
    } cases[] = {
        {"GND", 0}, {"gnd", 0}, {"Nc", 0},   {"power", 0}, {"CircuitCall", 0},
        {"NA", 0},  {"NAN", 1}, {"GND1", 1}, {"", 1},      {"VCC", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CMN_ReservedWord(c.word), c.result) << c.word;
    EXPECT_EQ(log.Take(), "");
    // Same result convention as CMN_ReservedWord, but this one also logs the misuse.
    EXPECT_EQ(CMN_ReservedWordErr("nc"), 0);
    EXPECT_EQ(log.Take(), LineError("Illegal use of Reserved Word 'nc'."));
    EXPECT_EQ(CMN_ReservedWordErr("vdd"), 1);
    EXPECT_EQ(log.Take(), "");
}

// Only ASCII letters change or count as upper case. The bytes e9 and c9, accented letters in
// Latin-1, pass through and are not seen as capitals.
TEST(CmnFields, CaseConversion)
{
    char text[] = "aBc_9\xe9Z";
    CMN_ConvertToLower(text);
    EXPECT_STREQ(text, "abc_9\xe9z");
    EXPECT_EQ(CMN_AnyUpper(text), 0);
    CMN_ConvertToUpper(text);
    EXPECT_STREQ(text, "ABC_9\xe9Z");
    EXPECT_EQ(CMN_AnyUpper(text), 1);
    EXPECT_EQ(CMN_AnyUpper("\xc9"), 0);
}

// One expected CMN_gettok result. As the rows show, 0 is an error, 1 to 4 are Len, R, C and L, 5
// is the slash and 6 the end of the line.
struct Tok {
    int token;
    double value; // checked for names only
    // Text at the returned next position, normally past the blanks after the token.
    const char *rest;
};

struct TokCase {
    const char *line;
    // May stop before the end token; "len=1" checks just its first token.
    std::vector<Tok> tokens;
    // Messages of all the listed tokens joined together, since the log is read once per line.
    std::string messages;
};

// Reads tokens until the end token, following the next position.
TEST(CmnGettok, TokenSequences)
{
    LogCapture log;
    PARSE_SetLineNum(5);
    // Recovery differs by error. A missing '=' skips through the next slash, so "R 5 / L=1"
    // resumes at " L=1". A bad number still returns its name token, with the part that could be
    // read: 1.0 for "1x2", 0.0 for "abc". An unknown name is not skipped as a group, so "Q=1"
    // yields three errors, one for each piece.
    const TokCase cases[] = {
        {"Len=0 L=1n /", {{1, 0, "L=1n /"}, {4, 1e-9, "/"}, {5, 0, ""}, {6, 0, ""}}, ""},
        {"Len = 0.5 L=6.0n C=2.0p /",
         {{1, 0.5, "L=6.0n C=2.0p /"},
          {4, 6e-9, "C=2.0p /"},
          {3, 2e-12, "/"},
          {5, 0, ""},
          {6, 0, ""}},
         ""},
        {"Len\t=\t2.5\t/ R=0.1",
         {{1, 2.5, "/ R=0.1"}, {5, 0, "R=0.1"}, {2, 0.1, ""}, {6, 0, ""}},
         ""},
        {"L=1.2nH", {{4, 1.2e-9, ""}, {6, 0, ""}}, ""},
        {"", {{6, 0, ""}}, ""},
        {"  \t ", {{6, 0, ""}}, ""},
        {"Q=1",
         {{0, 0, "=1"}, {0, 0, "1"}, {0, 0, ""}, {6, 0, ""}},
         LineError("Unexpected token 'Q' found in R/L/C section") +
             LineError("Unexpected '=' found") +
             LineError("Unexpected token '1' found in R/L/C section")},
        {"len=1", {{0, 0, "=1"}}, LineError("Unexpected token 'len' found in R/L/C section")},
        {"  = x", {{0, 0, "x"}}, LineError("Unexpected '=' found")},
        {"R", {{6, 0, ""}}, LineError("Premature end of R/L/C section")},
        {"R   ", {{6, 0, ""}}, LineError("Premature end of R/L/C section")},
        {"R = ", {{6, 0, ""}}, LineError("Premature end of R/L/C section")},
        {"R 5 / L=1",
         {{0, 0, " L=1"}, {4, 1, ""}},
         LineError("Error parsing R/L/C section. Missing '='")},
        {"R 5", {{0, 0, ""}, {6, 0, ""}}, LineError("Error parsing R/L/C section. Missing '='")},
        {"C=/", {{3, 0.0, "/"}, {5, 0, ""}}, LineError("Numerical value expected")},
        {"C=1x2 /", {{3, 1.0, "/"}}, LineError("Illegal number found '1x2'")},
        {"L=abc", {{4, 0.0, ""}}, LineError("Illegal number found 'abc'")},
        {"C=1 ohm",
         {{3, 1.0, "ohm"}, {0, 0, ""}},
         LineError("Unexpected token 'ohm' found in R/L/C section")},
    };
    for (const TokCase &c : cases) {
        // The tokenizer takes a non-const pointer, so it gets a writable copy. Both p and next
        // point into this string, which must live until the token loop ends.
        std::string line = c.line;
        char *p = &line[0];
        for (const Tok &t : c.tokens) {
            double value = kUntouched;
            char *next = nullptr;
            const int token = CMN_gettok(p, &value, &next);
            // Stops the test on a mismatch, because later tokens are read from the position this
            // call returns.
            ASSERT_EQ(token, t.token) << c.line << " at [" << p << "]";
            ASSERT_NE(next, nullptr) << c.line;
            EXPECT_STREQ(next, t.rest) << c.line;
            // Relies on the four name tokens having consecutive codes from CMN_TOK_LEN to
            // CMN_TOK_L; any other token must leave value at its preset.
            if (token >= CMN_TOK_LEN && token <= CMN_TOK_L)
                EXPECT_DOUBLE_EQ(value, t.value) << c.line;
            else
                EXPECT_DOUBLE_EQ(value, kUntouched) << c.line;
            p = next;
        }
        EXPECT_EQ(log.Take(), c.messages) << c.line;
    }
}

} // namespace
