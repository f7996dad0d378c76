// The message log: printed forms and their wrap boundaries, the coded
// style, missing codes, suppression, counting, totals, and the table.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "errlog.h"
#include "parse_state.h"
#include "text_test_support.h"

namespace {

using UncodedFn = void (*)(const char *, ...);

struct WrapCase {
    const char *name;
    UncodedFn fn;
    const char *head; // what precedes " - " (line 7 where the form has one)
    size_t lo;        // first wrapped length; 0 never wraps
};

const WrapCase kWrapCases[] = {
    {"Bug", ERRLOG_Bugx, "PROGRAM BUG", 0},
    {"LineBug", ERRLOG_LineBugx, "PROGRAM BUG (line    7)", 0},
    {"Error", ERRLOG_Errorx, "ERROR", 72},
    {"LineError", ERRLOG_LineErrorx, "ERROR (line    7)", 60},
    {"Warn", ERRLOG_Warnx, "WARNING", 70},
    {"LineWarn", ERRLOG_LineWarnx, "WARNING (line    7)", 58},
    {"Caution", ERRLOG_Cautionx, "CAUTION", 70},
    {"LineCaution", ERRLOG_LineCautionx, "CAUTION (line    7)", 58},
    {"Note", ERRLOG_Notex, "NOTE", 73},
    {"LineNote", ERRLOG_LineNotex, "NOTE (line    7)", 61},
};

std::string Expected(const std::string &head, const std::string &text, bool wrapped)
{
    return head + (wrapped ? " -\n    " : " - ") + text + "\n";
}

// Every kind around both ends of its wrap range: one line just below, wrapped
// from the lower bound to 75, one line again from 76.
TEST(ErrlogForms, WrapBoundariesOfEveryKind)
{
    LogCapture log;
    gbSuppressCautions = 0;
    PARSE_SetLineNum(7);
    for (const WrapCase &c : kWrapCases) {
        const size_t lengths[] = {1, 57, 58, 59, 60, 61, 69, 70, 71, 72, 73, 74, 75, 76, 200};
        for (size_t n : lengths) {
            const std::string text(n, 'x');
            c.fn("%s", text.c_str());
            const bool wrapped = c.lo != 0 && n >= c.lo && n <= 75;
            EXPECT_EQ(log.Take(), Expected(c.head, text, wrapped)) << c.name << " length " << n;
        }
    }
}

TEST(ErrlogForms, CodedMessagesInBothStyles)
{
    LogCapture log;
    PARSE_SetLineNum(12);
    ERRLOG_LineErrorNew(1911, "Date");
    EXPECT_EQ(log.Take(), "ERROR (line   12) - Duplicate 'Date' keyword.\n");

    // Allocation texts end in a newline of their own: an empty line follows.
    ERRLOG_ErrorNew(1906, 123u);
    EXPECT_EQ(log.Take(), "ERROR - Memory allocation failed.  This request 123.\n\n");

    gbOldStyleErrors = 0;
    ERRLOG_ErrorNew(1905, "dir/", "x.ibs");
    EXPECT_EQ(log.Take(), "E1905 - Unable To Open File 'dir/x.ibs'\n");
    ERRLOG_LineWarnNew(1910, "Ramp", "typ", "1k5");
    EXPECT_EQ(log.Take(),
              "W1910 (line   12) - Suspicious Ramp typ Value (\"1k5\"); Numeric in Scale\n");
    ERRLOG_BugNew(2101, "IbisParser/string.cpp", 99);
    EXPECT_EQ(log.Take(), "B2101 - Should not be here IbisParser/string.cpp 99\n");
    // The coded style wraps over the same lengths: 1919 with a word of 30
    // characters has 69 characters.
    ERRLOG_LineErrorNew(1919, std::string(30, 'w').c_str());
    EXPECT_EQ(log.Take(), "E1919 (line   12) -\n    Unexpected token '" + std::string(30, 'w') +
                              "' found in R/L/C section\n");
}

TEST(ErrlogForms, MissingCodePrintsInfoOnlyInCodedStyle)
{
    LogCapture log;
    ERRLOG_ErrorNew(1899);
    ERRLOG_LineErrorNew(ERRLOG_VARIANT(1911, 3), "x");
    EXPECT_EQ(log.Take(), "");
    gbOldStyleErrors = 0;
    ERRLOG_WarnNew(-5);
    EXPECT_EQ(log.Take(), "I0000 - Error code doesn't exist.\n");
    unsigned long bugs = 9, errors = 9, warns = 9;
    ERRLOG_GetCounts(&bugs, &errors, &warns);
    EXPECT_EQ(bugs + errors + warns, 0u);
}

TEST(ErrlogForms, LineNumberColumn)
{
    LogCapture log;
    const struct {
        unsigned long line;
        const char *expected;
    } cases[] = {
        {0, "NOTE (line    0) - n\n"},
        {12345, "NOTE (line 12345) - n\n"},
        {9999, "NOTE (line 9999) - n\n"},
    };
    for (const auto &c : cases) {
        PARSE_SetLineNum(c.line);
        ERRLOG_LineNotex("n");
        EXPECT_EQ(log.Take(), c.expected);
    }
}

// Input never acts as a format, and no text overruns the message buffer:
// a longer text is cut to 2207 characters.
TEST(ErrlogForms, InputIsDataAndLongTextsAreCut)
{
    LogCapture log;
    PARSE_SetLineNum(1);
    ERRLOG_LineErrorNew(1919, "%s%n%d");
    EXPECT_EQ(log.Take(), "ERROR (line    1) - Unexpected token '%s%n%d' found in R/L/C section\n");

    const std::string word(5000, 'a');
    ERRLOG_LineErrorNew(1919, word.c_str());
    const std::string text = ("Unexpected token '" + word).substr(0, 2207);
    EXPECT_EQ(log.Take(), "ERROR (line    1) - " + text + "\n");
}

TEST(ErrlogCounting, SuppressionAndCounts)
{
    LogCapture log;
    // Cautions are suppressed at load: nothing printed or counted.
    ERRLOG_CautionNew(1900);
    ERRLOG_Cautionx("c");
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(gulCaution_cnt, 0u);

    ERRLOG_SuppressErrors(2);
    EXPECT_EQ(gbSuppressErrors, 2);
    ERRLOG_ErrorNew(1900);
    ERRLOG_LineErrorx("e");
    EXPECT_EQ(log.Take(), "");
    ERRLOG_SuppressErrors(0);

    ERRLOG_SuppressWarns(1);
    ERRLOG_WarnNew(1910, "a", "b", "c");
    ERRLOG_SuppressWarns(0);
    ERRLOG_SuppressBugs(1);
    ERRLOG_BugNew(1908, "f", 1);
    ERRLOG_SuppressBugs(0);
    EXPECT_EQ(log.Take(), "");

    ERRLOG_BugNew(1908, "f", 1);
    ERRLOG_LineBugx("b");
    ERRLOG_ErrorNew(1900);
    ERRLOG_WarnNew(1910, "a", "b", "c");
    ERRLOG_LineWarnx("w");
    ERRLOG_Warnx("w");
    ERRLOG_NoteNew(1900);
    ERRLOG_Notex("n");
    unsigned long bugs = 0, errors = 0, warns = 0;
    ERRLOG_GetCounts(&bugs, &errors, &warns);
    EXPECT_EQ(bugs, 2u);
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(warns, 3u);
    // Null pointers are skipped.
    errors = 0;
    ERRLOG_GetCounts(nullptr, &errors, nullptr);
    EXPECT_EQ(errors, 1u);
}

TEST(ErrlogTotals, FourFormsByteForByte)
{
    const struct {
        const char *name;
        void (*raise)();
        const char *expected;
    } cases[] = {
        {"nothing", [] {}, "Errors  : 0\n\nFile Passed\n"},
        {"caution",
         [] {
             gbSuppressCautions = 0;
             ERRLOG_CautionNew(1900);
         },
         "Errors  : 0\nCautions: 1\n\nFile Passed\n"},
        {"warning", [] { ERRLOG_WarnNew(1900); }, "\nErrors  : 0\nWarnings: 1\n\nFile Passed\n"},
        {"error", [] { ERRLOG_ErrorNew(1900); }, "\nErrors  : 1\n\nFile Failed\n"},
        {"bug", [] { ERRLOG_BugNew(1900); }, "\nBugs    : 1\nErrors  : 0\n\nFile Failed\n"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        c.raise();
        log.Take();
        const int printed = ERRLOG_Totals();
        EXPECT_EQ(log.Take(), c.expected) << c.name;
        EXPECT_EQ(printed, 13) << c.name;
        // The counts stay.
        const std::string again = (ERRLOG_Totals(), log.Take());
        EXPECT_EQ(again, c.expected) << c.name;
    }
}

// The log writes numbers with a '.' whatever locale the process has set.
TEST(ErrlogForms, NumbersInTheCLocale)
{
    const DecimalCommaLocale locale;
    if (!locale.IsSet())
        GTEST_SKIP() << QvTest::kNoDecimalCommaLocale;
    {
        LogCapture log;
        ERRLOG_Notex("%g %.2f", 2.5, 0.25);
        EXPECT_EQ(log.Take(), "NOTE - 2.5 0.25\n");
    }
}

// Rows stay sorted by code and variant with every key once, so bisection
// finds each of them; a code's further texts follow its plain row.
TEST(ErrlogTable, SortedUniqueAndFound)
{
    ASSERT_GT(errorLogTableSize, 0);
    EXPECT_EQ(errorLogTable[0].code, 0);
    EXPECT_STREQ(errorLogTable[0].format, "Error code doesn't exist.");
    for (int i = 0; i < errorLogTableSize; ++i) {
        const ERRLOG_ENTRY &row = errorLogTable[i];
        ASSERT_NE(row.format, nullptr) << "row " << i;
        EXPECT_TRUE(row.code >= 0 && row.code < ERRLOG_VARIANT_STRIDE) << row.code;
        EXPECT_TRUE(row.kind >= ERRLOG_BUG && row.kind <= ERRLOG_INFO) << row.code;
        EXPECT_GE(row.variant, 0) << row.code;
        if (i > 0) {
            const ERRLOG_ENTRY &prev = errorLogTable[i - 1];
            const bool ascending =
                prev.code < row.code || (prev.code == row.code && prev.variant < row.variant);
            EXPECT_TRUE(ascending) << "row " << i << " code " << row.code;
            if (row.variant > 0) {
                EXPECT_EQ(prev.code, row.code) << row.code;
                EXPECT_EQ(prev.variant, row.variant - 1) << row.code;
            }
        }
        EXPECT_EQ(BSearchErrorLogTable(ERRLOG_VARIANT(row.code, row.variant)), i) << row.code;
    }
    EXPECT_EQ(BSearchErrorLogTable(1899), -1);
    EXPECT_EQ(BSearchErrorLogTable(-1), -1);
    EXPECT_EQ(BSearchErrorLogTable(ERRLOG_VARIANT_STRIDE * 99 + 1911), -1);
}

} // namespace
