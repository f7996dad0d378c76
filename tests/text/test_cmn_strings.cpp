// Memory, string, cursor and argument-splitting routines.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ami.h"
#include "cmn.h"
#include "parse_state.h"
#include "text_test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature. The check is nested because a compiler
// without that operator could not parse the call on the same line as the defined() test.
#define QV_TEXT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this predefined macro instead.
#define QV_TEXT_ASAN 1
#endif
#ifdef QV_TEXT_ASAN
// The allocation-failure tests ask for impossible sizes and expect null.
extern "C" const char *__asan_default_options()
{
    // The sanitizer runtime calls this hook at startup. Without the option, a request of SIZE_MAX
    // bytes would end the process inside the allocator instead of returning null.
    return "allocator_may_return_null=1";
}
#endif

namespace {

TEST(CmnMemory, AllocationFailureIsLoggedAndReported)
{
    LogCapture log;
    // Starting from a non-null pointer makes the null check below prove that the failed call
    // itself cleared it.
    char *p = reinterpret_cast<char *>(&log); // any non-null value
    EXPECT_EQ(CMN_malloc(&p, SIZE_MAX), 0);
    EXPECT_EQ(p, nullptr);
    // The message prints the size narrowed to unsigned int, so with 32 bits SIZE_MAX appears as
    // 4294967295 even where size_t is wider.
    const std::string size = std::to_string(static_cast<unsigned int>(SIZE_MAX));
    EXPECT_EQ(log.Take(), "ERROR - Memory allocation failed.  This request " + size + ".\n\n");

    ASSERT_EQ(CMN_malloc(&p, 16), 1);
    // A failed CMN_realloc nulls the caller's pointer but leaves the old block allocated, so a
    // second copy of the address is needed to free it.
    char *old = p;
    EXPECT_EQ(CMN_realloc(&p, SIZE_MAX), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(log.Take(), "ERROR - Memory reallocation failed.  This request " + size + ".\n\n");
    CMN_free(old);
    // Take() empties the captured text but not the counters, so both failures are still counted
    // here.
    unsigned long errors = 0;
    ERRLOG_GetCounts(nullptr, &errors, nullptr);
    EXPECT_EQ(errors, 2u);
}

// The parameter parser, which has no log of its own, is handed a report
// function when the program loads; its failed allocations then print what
// the routines it once allocated with print for the same failure.
TEST(CmnMemory, ParameterParserFailuresAreLoggedAsTheRoutinesLogTheirs)
{
    // Setting a report function returns the previous one, so the installed function is read by
    // swapping in null. It is put back before the assertion, so a failure here cannot leave the
    // parser without it.
    const AMI_ALLOC_REPORT report = SetAllocationReport(nullptr);
    SetAllocationReport(report);
    ASSERT_NE(report, nullptr);

    LogCapture log;
    char *p = nullptr;
    EXPECT_EQ(CMN_malloc(&p, SIZE_MAX), 0);
    const std::string blockFailed = log.Take();
    // The report function is called directly, with no real failure behind it, and its text must
    // equal what CMN_malloc has just logged.
    report(AMI_ALLOC_BLOCK, SIZE_MAX);
    EXPECT_EQ(log.Take(), blockFailed);

    ASSERT_EQ(CMN_malloc(&p, 16), 1);
    char *old = p;
    EXPECT_EQ(CMN_realloc(&p, SIZE_MAX), 0);
    CMN_free(old);
    const std::string growFailed = log.Take();
    report(AMI_ALLOC_GROW, SIZE_MAX);
    EXPECT_EQ(log.Take(), growFailed);

    // A copy of a text, as CMN_StrMake: the block, then the bug.
    report(AMI_ALLOC_COPY, 12);
    // This kind logs two messages. The second goes on after the file name, so only the beginning
    // is compared: rfind with position 0 can match nowhere but at index 0.
    const std::string copyFailed = log.Take();
    EXPECT_EQ(copyFailed.rfind("ERROR - Memory allocation failed.  This request 12.\n\n"
                               "PROGRAM BUG - Unable to Allocate Memory: IbisParser/cmn.cpp ",
                               0),
              0u)
        << copyFailed;
    // The five errors are the failed CMN_malloc, the block report, the failed CMN_realloc, the
    // grow report and the first message of the copy report. The PROGRAM BUG message is counted
    // apart.
    unsigned long bugs = 0;
    unsigned long errors = 0;
    ERRLOG_GetCounts(&bugs, &errors, nullptr);
    EXPECT_EQ(bugs, 1u);
    EXPECT_EQ(errors, 5u);
}

TEST(CmnMemory, BlocksAreZeroFilledAndFreed)
{
    unsigned char *p = nullptr;
    ASSERT_EQ(CMN_malloc(&p, 64), 1);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], 0);
    p[0] = 7;
    // Growing from 64 to 4096 bytes may move the block, so the marker in byte 0 shows that the
    // contents come along.
    ASSERT_EQ(CMN_realloc(&p, 4096), 1);
    EXPECT_EQ(p[0], 7);
    // Takes the address of the pointer, unlike CMN_free, so that it can clear the variable as well
    // as release the block.
    CMN_freeSetNull(&p);
    EXPECT_EQ(p, nullptr);

    char *q = nullptr;
    ASSERT_EQ(CMN_realloc(&q, 8), 1); // a null block is allocated afresh
    CMN_free(q);
}

TEST(CmnStrings, CopiesAlwaysTerminate)
{
    char buf[8];
    // The filler shows which bytes a copy leaves untouched.
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(CMN_strncpy(buf, "ab", 5), buf);
    // A copy with n = 5 writes n + 1 = 6 bytes: two characters and four zeros. The last two keep
    // their filler, so a destination must have room for n + 1 bytes.
    EXPECT_EQ(std::string(buf, 8), std::string("ab\0\0\0\0zz", 8));
    CMN_strncpy(buf, "abcdefgh", 3);
    EXPECT_STREQ(buf, "abc");

    char *copy = CMN_StrMake("Model Selector");
    EXPECT_STREQ(copy, "Model Selector");
    CMN_free(copy);
    EXPECT_EQ(CMN_StrMake(nullptr), nullptr);

    const struct {
        const char *src;
        int n;
        const char *expected;
    } cases[] = {{"abcdef", 3, "abc"}, {"ab", 5, "ab"}, {"abc", 0, ""}};
    for (const auto &c : cases) {
        char *s = CMN_StrMakeN(c.src, c.n);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, c.expected);
        // The block holds n + 1 bytes whatever the length of the source: for "ab" with n = 5,
        // indexes 2 to 5 must all be zero.
        for (int i = static_cast<int>(std::strlen(c.expected)); i <= c.n; ++i)
            EXPECT_EQ(s[i], '\0');
        CMN_free(s);
    }
    // A negative length gives null, while a length of 0 gives an allocated empty string.
    EXPECT_EQ(CMN_StrMakeN("abc", -1), nullptr);
}

#if !defined(_WIN32)
// A broken caller precondition stops the process after naming the place.
TEST(CmnStringsDeathTest, CallerErrorsStop)
{
    // The threadsafe style runs the test binary afresh for the dying child instead of only forking
    // the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CMN_free(nullptr), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(CMN_StrSameICn("a", "a", 0), ::testing::KilledBySignal(SIGABRT), "");
}
#endif

// A reporting site prints its source as "IbisParser/<module>", whatever the
// path the tree was built at and with either separator; the name is fixed
// when the site is compiled and equals what the same path gives at run time.
static_assert(CMN_SourceNameOffset("/b/IbisParser/mdl.cpp") == 3, "worked out at compile time");

// The name starts at the last "IbisParser" directly followed by a separator, even when it is the
// tail of a longer folder name such as MyIbisParser. With no such match it is the part after the
// last separator: "amiparam/ami.cpp" gives offset 9.
TEST(CmnStrings, SourceNames)
{
    const struct {
        const char *path;
        const char *name;
    } cases[] = {
        {"/home/x/IbisParser/mdl.cpp", "IbisParser/mdl.cpp"},
        {"C:\\src\\IbisParser\\mdl.cpp", "IbisParser\\mdl.cpp"},
        {"/a/IbisParser/b/IbisParser\\c.cpp", "IbisParser\\c.cpp"},
        {"/a/IbisParser\\b/IbisParser/c.cpp", "IbisParser/c.cpp"},
        {"/a/MyIbisParser/c.cpp", "IbisParser/c.cpp"},
        {"/a/IbisParsers/c.cpp", "c.cpp"},
        {"/a/b\\IbisParser", "IbisParser"},
        {"amiparam/ami.cpp", "ami.cpp"},
        {"plain.cpp", "plain.cpp"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(c.path + CMN_SourceNameOffset(c.path), c.name) << c.path;
    }
    const char *szHere = __FILE__;
    EXPECT_EQ(CMN_HERE_FILE, szHere + CMN_SourceNameOffset(szHere));
}

// Only ASCII letters fold. The bytes e9 and c9 are a case pair in Latin-1 but compare as
// different.
TEST(CmnStrings, CaseInsensitiveComparison)
{
    const struct {
        const char *a;
        const char *b;
        int same;
    } whole[] = {
        {"", "", 1},           {"", "a", 0},        {"Pin", "PIN", 1}, {"pin", "pins", 0},
        {"[Pin]", "[pin]", 1}, {"\xe9", "\xc9", 0}, {"a_b", "A_B", 1}, {"\xe9x", "\xe9X", 1},
    };
    for (const auto &c : whole)
        EXPECT_EQ(CMN_StrSameIC(c.a, c.b), c.same) << c.a << " / " << c.b;

    // At most n characters are compared, and the comparison ends early when both texts end
    // together: "ab" and "AB" match with n = 5, but "ab" and "ABC" do not.
    const struct {
        const char *a;
        const char *b;
        size_t n;
        int same;
    } prefix[] = {
        {"[COMMENT_CHAR]", "[comment_char] x", 14, 1},
        {"[COMMENT_CHAR]", "[comment", 14, 0},
        {"ab", "AB", 5, 1},
        {"ab", "ABC", 5, 0},
        {"abX", "ABy", 2, 1},
        {"", "", 1, 1},
    };
    for (const auto &c : prefix)
        EXPECT_EQ(CMN_StrSameICn(c.a, c.b, c.n), c.same) << c.a << " / " << c.b << " " << c.n;

    // The text must be a writable array, because matching replaces its blanks with '_' in place.
    // The case of its letters is kept.
    char text[] = "Model Selector";
    EXPECT_EQ(CMN_MatchKeyword("MODEL_SELECTOR", text), 1);
    EXPECT_STREQ(text, "Model_Selector");
    char other[] = "Model\tSelector";
    EXPECT_EQ(CMN_MatchKeyword("MODEL_SELECTOR", other), 0); // only blanks become '_'
}

// Whitespace is exactly the six C-locale characters; bytes 0x80-0xFF (also
// passed as negative values) are not.
TEST(CmnStrings, WhitespaceClasses)
{
    for (int c = -128; c < 256; ++c) {
        // Folds a negative argument to its byte value, for example -96 to 160 (a0), so both forms
        // of a byte share one expected result.
        const int byte = c & 0xFF;
        const bool expected = byte == ' ' || (byte >= '\t' && byte <= '\r');
        EXPECT_EQ(CMN_IsWhitespace(c) != 0, expected) << c;
    }
}

// The first character is never cut, even if it is whitespace: three blanks become one, and a lone
// line feed stays.
TEST(CmnStrings, TerminateEnd)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"ab \t\n", "ab"}, {"   ", " "},     {"", ""},       {"a", "a"},
        {"\n", "\n"},      {"a b  ", "a b"}, {"x\r\n", "x"}, {"\xa0 ", "\xa0"},
    };
    for (const auto &c : cases) {
        std::string s = c.in;
        // The routine cuts the text in place, so each case gets its own writable, terminated copy.
        std::vector<char> buf(s.begin(), s.end());
        buf.push_back('\0');
        CMN_TerminateEnd(buf.data());
        EXPECT_STREQ(buf.data(), c.out) << '"' << c.in << '"';
    }
}

TEST(CmnCursor, KeywordAndWords)
{
    char pin[] = "[Pin]   abc";
    char *p = pin;
    // Passes the closing bracket and the blanks behind it, leaving the cursor on the next word.
    EXPECT_EQ(CMN_EatKeyword(&p), 1);
    EXPECT_STREQ(p, "abc");

    char open[] = "[Pin";
    p = open;
    // Without a closing bracket the result is 0, yet the cursor has still moved, to the terminator
    // at index 4.
    EXPECT_EQ(CMN_EatKeyword(&p), 0);
    EXPECT_EQ(p, open + 4);

    char words[] = "abc\tdef";
    p = words;
    // Stops on the whitespace without passing it, so walking over words takes alternate calls of
    // this and CMN_EatWhitespace.
    CMN_EatNonWhitespace(&p);
    EXPECT_STREQ(p, "\tdef");
    CMN_EatNonWhitespace(&p); // stays on whitespace
    EXPECT_STREQ(p, "\tdef");
    CMN_EatWhitespace(&p);
    EXPECT_STREQ(p, "def");
    CMN_EatNonWhitespace(&p);
    EXPECT_EQ(*p, '\0');
}

// Runs of 120 characters and far beyond are passed whole, with the
// line-length switch off or on: the bound never stops or cuts a scan.
TEST(CmnCursor, LongRunsArePassedWhole)
{
    for (int allowAny : {0, 1}) {
        PARSE_AllowAnyLineLength(allowAny);
        for (size_t n : {size_t{120}, size_t{121}, size_t{5000}}) {
            std::string blanks = std::string(n, ' ') + "x";
            char *p = &blanks[0];
            CMN_EatWhitespace(&p);
            EXPECT_STREQ(p, "x") << n;

            std::string keyword = "[" + std::string(n, 'k') + "]  y";
            p = &keyword[0];
            EXPECT_EQ(CMN_EatKeyword(&p), 1) << n;
            EXPECT_STREQ(p, "y") << n;

            std::string word = std::string(n, 'w') + " z";
            p = &word[0];
            CMN_EatNonWhitespace(&p);
            EXPECT_STREQ(p, " z") << n;
        }
    }
    // The switch is global to the process, so it is reset for the tests that follow.
    PARSE_AllowAnyLineLength(0);
    EXPECT_EQ(gbAllowAnyLineLength, 0);
    // Any non-zero argument is stored as 1.
    PARSE_AllowAnyLineLength(7);
    EXPECT_EQ(gbAllowAnyLineLength, 1);
    PARSE_AllowAnyLineLength(0);
}

// A separator character is a token of its own, and 0 means there is none. iStored stops at maxArgs
// while iCount goes on: "A = 1.5e-3" with two slots stores "A" and "=" but counts 3.
TEST(CmnArgs, SplitterCases)
{
    const struct {
        const char *line;
        int maxArgs;
        char sep;
        std::vector<std::string> stored;
        int count;
    } cases[] = {
        {"", 3, 0, {}, 0},
        {"    \t ", 3, 0, {}, 0},
        {"a b c", 1, 0, {"a"}, 3},
        {"a b c", 5, 0, {"a", "b", "c"}, 3},
        {"A = 1.5e-3", 2, '=', {"A", "="}, 3},
        {"A=1/2", 5, '/', {"A=1", "/", "2"}, 3},
        {"A=1", 5, '=', {"A", "=", "1"}, 3},
        {"x==y", 5, '=', {"x", "=", "=", "y"}, 4},
        {"  lead\ttab  trail  ", 5, 0, {"lead", "tab", "trail"}, 3},
        {"a\nb c\r", 5, 0, {"a\nb", "c\r"}, 2}, // LF and CR do not end a token
        {"\n a", 5, 0, {"a"}, 1},               // but are skipped before one
        {"a_b c", 5, '_', {"a", "_", "b", "c"}, 4},
        {"a b", 5, ' ', {"a", "b"}, 2},
        {"\xe9t\xe9 x", 5, 0, {"\xe9t\xe9", "x"}, 2},
    };
    for (const auto &c : cases) {
        CMN_ARGS args;
        ASSERT_EQ(CMN_ArgParsePlus(c.line, c.maxArgs, c.sep, &args), 1) << c.line;
        EXPECT_EQ(args.iMaxArgs, c.maxArgs);
        EXPECT_EQ(args.iStored, static_cast<int>(c.stored.size())) << c.line;
        EXPECT_EQ(args.iCount, c.count) << c.line;
        // Slots beyond the stored tokens must be null: "a b" with five slots leaves indexes 2 to 4
        // empty.
        for (int i = 0; i < c.maxArgs; ++i) {
            if (i < args.iStored)
                EXPECT_EQ(args.ppArgs[i], c.stored[static_cast<size_t>(i)]) << c.line;
            else
                EXPECT_EQ(args.ppArgs[i], nullptr) << c.line;
        }
        // Every successful parse in this loop is paired with a free before args goes out of scope.
        CMN_ArgFree(&args);
    }
}

TEST(CmnArgs, NoSlotsCountsOnly)
{
    CMN_ARGS args;
    // Set beforehand so that the final check reads a defined value even if the call leaves the
    // field alone when there are no slots.
    args.ppArgs = nullptr;
    ASSERT_EQ(CMN_ArgParse("one two", 0, &args), 1);
    EXPECT_EQ(args.iStored, 0);
    EXPECT_EQ(args.iCount, 2);
    EXPECT_EQ(args.ppArgs, nullptr);
}

} // namespace
