/*
 * Typ/min/max triples and table lines: what is read, what is reported (the
 * messages with their line numbers), and the results.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cmn.h"
#include "ibis_test_support.h"
#include "parse.h"
#include "rec_words.h"
#include "rng.h"
#include "rngp.h"

namespace {

struct RangeCase {
    const char *text;
    int result;
    double typ, min, max;
    int typFlag, minFlag, maxFlag;
    const char *printed;
};

TEST(RngParseRange, ReadsAndReportsEachColumn)
{
    const RangeCase cases[] = {
        {"3.3V 3.0V 3.6V", 1, 3.3, 3.0, 3.6, 1, 1, 1, ""},
        {"5", 1, 5, 0, 0, 1, 0, 0,
         "ERROR (line    7) - No minimum Value Was Provided for Voltage Range\n"
         "ERROR (line    7) - No maximum Value Was Provided for Voltage Range\n"},
        {"1 2", 1, 1, 2, 0, 1, 1, 0,
         "ERROR (line    7) - No maximum Value Was Provided for Voltage Range\n"},
        {"1 2 3 4 5", 1, 1, 2, 3, 1, 1, 1,
         "ERROR (line    7) -\n"
         "    Incorrect Number of Line Items (5) For Voltage Range: Expecting 3\n"
         "WARNING (line    7) - Typ value is not in between Min and Max \n"},
        {"", 1, 0, 0, 0, 0, 0, 0,
         "ERROR (line    7) -\n"
         "    Incorrect Number of Line Items (0) For Voltage Range: Expecting 3\n"},
        {"1 NA 2", 1, 1, 0, 2, 1, 2, 1, ""},
        {"1 2 3", 1, 1, 2, 3, 1, 1, 1,
         "WARNING (line    7) - Typ value is not in between Min and Max \n"},
        {"2 3 1", 1, 2, 3, 1, 1, 1, 1, ""},
        {"2 2 3", 1, 2, 2, 3, 1, 1, 1, ""},
        {"4 3 1", 1, 4, 3, 1, 1, 1, 1,
         "WARNING (line    7) - Typ value is not in between Min and Max \n"},
        {"1m 1k5 na", 1, 1e-3, 1000, 0, 1, 1, 2,
         "WARNING (line    7) -\n"
         "    Suspicious Minimum Voltage Range Value (\"1k5\"); Numeric in Scale\n"},
        {"1 abc 2%", 0, 1, 0, 0, 1, 0, 0,
         "ERROR (line    7) - Invalid Minimum Value (\"abc\")\n"
         "ERROR (line    7) - Invalid Maximum Value (\"2%\")\n"},
    };
    for (const RangeCase &c : cases) {
        RNG *pRng = nullptr;
        int result = -1;
        gulLineNum = 7;
        const std::string printed =
            CaptureOutput([&] { result = RNG_ParseRange(c.text, "Voltage Range", &pRng); });
        SCOPED_TRACE(c.text);
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(result, c.result);
        ASSERT_NE(pRng, nullptr);
        EXPECT_DOUBLE_EQ(pRng->dTyp, c.typ);
        EXPECT_DOUBLE_EQ(pRng->dMin, c.min);
        EXPECT_DOUBLE_EQ(pRng->dMax, c.max);
        EXPECT_EQ(pRng->eTypFlag, c.typFlag);
        EXPECT_EQ(pRng->eMinFlag, c.minFlag);
        EXPECT_EQ(pRng->eMaxFlag, c.maxFlag);
        RNG_Free(pRng);
    }
}

struct LineCase {
    const char *text;
    double x, typ;
    int xFlag, typFlag, minFlag, maxFlag;
    const char *printed;
};

TEST(RngpParseLine, ReadsEveryLineItCanSplit)
{
    const LineCase cases[] = {
        {"-1.0 -10m -8m -12m", -1.0, -10e-3, 1, 1, 1, 1, ""},
        {"0.5 NA NA 1", 0.5, 0, 1, 2, 2, 1, ""},
        {"2 3", 2, 3, 1, 1, 0, 0,
         "ERROR (line   12) - No minimum Value Was Provided for Pulldown\n"
         "ERROR (line   12) - No maximum Value Was Provided for Pulldown\n"},
        {"2", 2, 0, 1, 0, 0, 0,
         "ERROR (line   12) - No typical Value Was Provided for Pulldown\n"
         "ERROR (line   12) - No minimum Value Was Provided for Pulldown\n"
         "ERROR (line   12) - No maximum Value Was Provided for Pulldown\n"},
        {"1 2 3 4 5", 1, 2, 1, 1, 1, 1,
         "ERROR (line   12) -\n"
         "    Incorrect Number of Line Items (5) For Pulldown: Expecting 4\n"},
        {"x 1 2 3", 0, 1, 0, 1, 1, 1, "ERROR (line   12) - Invalid Voltage Value (\"x\")\n"},
    };
    for (const LineCase &c : cases) {
        RNGP *pLine = nullptr;
        int result = -1;
        gulLineNum = 12;
        const std::string printed =
            CaptureOutput([&] { result = RNGP_ParseLine(c.text, "Pulldown", "Voltage", &pLine); });
        SCOPED_TRACE(c.text);
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(result, 1);
        ASSERT_NE(pLine, nullptr);
        EXPECT_DOUBLE_EQ(pLine->dX, c.x);
        EXPECT_DOUBLE_EQ(pLine->dTyp, c.typ);
        EXPECT_EQ(pLine->eXFlag, c.xFlag);
        EXPECT_EQ(pLine->eTypFlag, c.typFlag);
        EXPECT_EQ(pLine->eMinFlag, c.minFlag);
        EXPECT_EQ(pLine->eMaxFlag, c.maxFlag);
        EXPECT_EQ(pLine->pNext, nullptr);
        EXPECT_EQ(pLine->pPrev, nullptr);
        RNGP_FreeList(pLine);
    }
}

/* Builds a table of lines with the given x values. */
RNGP *s_line(double x)
{
    RNGP *pLine = nullptr;
    EXPECT_EQ(RNGP_New(&pLine), 1);
    pLine->dX = x;
    return pLine;
}

TEST(RngpLinkLine, KeepsFileOrderAndReportsRepeatedX)
{
    for (int bRepeatCheck = 0; bRepeatCheck <= 1; ++bRepeatCheck) {
        RNGP *pList = nullptr;
        int count = 0;
        const double xs[] = {1.0, 2.0, 1.0, 1.0};
        std::string printed;
        for (double x : xs) {
            RNGP *pLine = s_line(x);
            gulLineNum = 3;
            printed += CaptureOutput([&] { RNGP_LinkLine(&pList, pLine, &count, bRepeatCheck); });
        }
        EXPECT_EQ(count, 4);
        /* The third and the last line repeat 1.0: each is reported once,
         * however many earlier lines hold it. */
        const std::string repeated =
            "WARNING (line    3) - Value 1.000000e+00 repeated in the First Column\n";
        EXPECT_EQ(printed, bRepeatCheck ? repeated + repeated : "");
        RNGP *pLine = pList;
        for (double x : xs) {
            ASSERT_NE(pLine, nullptr);
            EXPECT_EQ(pLine->dX, x);
            pLine = pLine->pNext;
        }
        RNGP *pLast = pList->pNext->pNext->pNext;
        RNGP *pPrev = nullptr;
        EXPECT_EQ(RNGP_Prev(pLast, &pPrev), 1);
        EXPECT_EQ(pPrev, pList->pNext->pNext);
        pPrev = nullptr;
        EXPECT_EQ(RNGP_Prev(pList, &pPrev), 0);
        EXPECT_EQ(pPrev, nullptr);
        RNGP_FreeList(pList);
    }
}

/* A table out of order is checked through the index of its x values, which
 * grows (without hashing its values again) as the table does: every line
 * whose x an earlier line holds is reported, once, as a walk of the earlier
 * lines finds it; 0.0 and -0.0 are one value, a NaN repeats nothing. */
TEST(RngpLinkLine, RepeatedXOfLargeTablesOutOfOrderAsAWalkFindsThem)
{
    const int sizes[] = {3, 40, 700, 9000};
    std::mt19937 random(54);
    for (int nLines : sizes) {
        std::vector<double> xs;
        for (int i = 0; i < nLines; ++i)
            xs.push_back(0.25 * static_cast<double>(random() % (nLines / 2 + 1)));
        xs.push_back(-0.0);
        xs.push_back(0.0);
        xs.push_back(std::nan(""));
        xs.push_back(std::nan(""));
        std::shuffle(xs.begin(), xs.end() - 4, random);
        int nExpected = 0;
        for (size_t i = 0; i < xs.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (xs[j] == xs[i]) {
                    ++nExpected;
                    break;
                }
        RNGP *pList = nullptr;
        int nCount = 0;
        gulLineNum = 5;
        const std::string printed = CaptureOutput([&] {
            for (double x : xs)
                RNGP_LinkLine(&pList, s_line(x), &nCount, 1);
        });
        EXPECT_EQ(nCount, static_cast<int>(xs.size()));
        int nReported = 0;
        for (size_t at = printed.find("repeated"); at != std::string::npos;
             at = printed.find("repeated", at + 1))
            ++nReported;
        EXPECT_EQ(nReported, nExpected) << nLines << " lines";
        RNGP_FreeList(pList);
    }
}

/* Table lines are cut into words in place, without the argument splitter's
 * heap copies; the words must be the splitter's, whatever whitespace the
 * line holds (only blanks and tabs end a word, every kind is skipped before
 * one, bytes above 127 are no whitespace). */
TEST(RngpWords, SplitAsTheArgumentSplitterSplits)
{
    const char alphabet[] = {' ', '\t', '\n', '\r', '\v', '\f', 'a', '1', '.', '\x80', '\xa0'};
    std::mt19937 random(3);
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        const int n = static_cast<int>(random() % 24);
        for (int k = 0; k < n; ++k)
            line += alphabet[random() % sizeof alphabet];
        for (int nMax = 0; nMax <= 5; ++nMax) {
            CMN_ARGS args = {};
            ASSERT_EQ(CMN_ArgParse(line.c_str(), nMax, &args), 1);
            std::vector<char> copy(line.begin(), line.end());
            copy.push_back('\0');
            char *words[5];
            const int nCount = REC_SplitRow(copy.data(), words, nMax, REC_WORDS_ARGS);
            EXPECT_EQ(nCount, args.iCount) << testing::PrintToString(line);
            for (int w = 0; w < nMax; ++w) {
                const bool bBoth = words[w] != nullptr && args.ppArgs[w] != nullptr;
                if (bBoth)
                    EXPECT_STREQ(words[w], args.ppArgs[w]) << testing::PrintToString(line);
                else
                    EXPECT_EQ(words[w] == nullptr, args.ppArgs[w] == nullptr)
                        << testing::PrintToString(line);
            }
            if (nMax > 0)
                CMN_ArgFree(&args);
        }
    }
}

/* A line with whitespace other than blanks, and a text longer than any line
 * the parser hands over (read through a heap copy), give the same values. */
TEST(RngpWords, OddWhitespaceAndLongTexts)
{
    std::string longLine = "1.5";
    longLine += std::string(3000, ' ');
    longLine += "2m\v 3m\t\r 4m";
    const char *const texts[] = {"1.5 \v2m\f 3m \r4m", longLine.c_str()};
    for (const char *text : texts) {
        RNGP *pLine = nullptr;
        gulLineNum = 4;
        const std::string printed =
            CaptureOutput([&] { EXPECT_EQ(RNGP_ParseLine(text, "Pullup", "Voltage", &pLine), 1); });
        EXPECT_EQ(printed, "");
        ASSERT_NE(pLine, nullptr);
        EXPECT_EQ(pLine->dX, 1.5);
        EXPECT_DOUBLE_EQ(pLine->dTyp, 2e-3);
        EXPECT_DOUBLE_EQ(pLine->dMin, 3e-3);
        EXPECT_DOUBLE_EQ(pLine->dMax, 4e-3);
        RNGP_FreeList(pLine);
    }
}

/* Lines come from shared blocks: a line handed out again after a release is
 * zeroed, and lines of several blocks keep their values whatever order they
 * are released in. */
TEST(RngpNew, ReleasedLinesComeBackZeroedAndOthersKeepTheirValues)
{
    for (int round = 0; round < 2; ++round) {
        std::vector<RNGP *> lines(3000);
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(RNGP_New(&lines[i]), 1);
            EXPECT_EQ(lines[i]->dX, 0.0);
            EXPECT_EQ(lines[i]->eMaxFlag, 0);
            lines[i]->dX = static_cast<double>(i);
            lines[i]->eMaxFlag = 1;
            lines[i]->pNext = lines[i];
        }
        for (size_t i = 0; i < lines.size(); i += 2)
            RNGP_Free(lines[i]);
        for (size_t i = 0; i < lines.size(); i += 2) {
            ASSERT_EQ(RNGP_New(&lines[i]), 1);
            EXPECT_EQ(lines[i]->dX, 0.0);
            EXPECT_EQ(lines[i]->eMaxFlag, 0);
            EXPECT_EQ(lines[i]->pNext, nullptr);
            lines[i]->dX = static_cast<double>(i);
        }
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i]->dX, static_cast<double>(i));
        for (size_t i = lines.size(); i-- > 0;)
            RNGP_Free(lines[i]);
    }
}

/* Curves read after every line was released: the pool then keeps a block
 * whose lines were used, and the repeated-x check starts afresh after a
 * large table. Each read gives the lines and messages of a first read. */
struct ReadCurve {
    std::vector<std::vector<double>> lines; /* x, typ, min, max and their flags */
    std::string printed;
};

ReadCurve s_readCurve()
{
    const char *const texts[] = {"-1.0 2m 1m 3m", "0.0 0 NA", "1.5 4m", "2.0", "0.0 1 1 1"};
    ReadCurve curve;
    RNGP *pList = nullptr;
    int nCount = 0;
    gulLineNum = 7;
    curve.printed = CaptureOutput([&] {
        for (const char *szText : texts) {
            RNGP *pLine = nullptr;
            ASSERT_EQ(RNGP_ParseLine(szText, "Pulldown", "Voltage", &pLine), 1);
            RNGP_LinkLine(&pList, pLine, &nCount, 1);
        }
    });
    EXPECT_EQ(nCount, 5);
    const RNGP *pPrev = nullptr;
    for (const RNGP *p = pList; p != nullptr && curve.lines.size() <= 5; pPrev = p, p = p->pNext) {
        EXPECT_EQ(p->pPrev, pPrev);
        curve.lines.push_back({p->dX, p->dTyp, p->dMin, p->dMax, double(p->eXFlag),
                               double(p->eTypFlag), double(p->eMinFlag), double(p->eMaxFlag)});
    }
    RNGP_FreeList(pList);
    return curve;
}

TEST(RngpNew, CurvesReadAfterEveryLineWasReleasedReadAsTheFirst)
{
    const std::vector<std::vector<double>> expected = {
        {-1.0, 2e-3, 1e-3, 3e-3, 1, 1, 1, 1}, {0.0, 0.0, 0.0, 0.0, 1, 1, 2, 0},
        {1.5, 4e-3, 0.0, 0.0, 1, 1, 0, 0},    {2.0, 0.0, 0.0, 0.0, 1, 0, 0, 0},
        {0.0, 1.0, 1.0, 1.0, 1, 1, 1, 1},
    };
    auto no = [](const char *szCorner) {
        return std::string("ERROR (line    7) - No ") + szCorner +
               " Value Was Provided for Pulldown\n";
    };
    const std::string printed = no("maximum") + no("minimum") + no("maximum") + no("typical") +
                                no("minimum") + no("maximum") +
                                "WARNING (line    7) - Value 0.000000e+00 repeated in the First "
                                "Column\n";
    for (int round = 0; round < 3; ++round) {
        RNGP *pNew = nullptr;
        ASSERT_EQ(RNGP_New(&pNew), 1);
        const RNGP zero = {};
        ASSERT_EQ(memcmp(pNew, &zero, sizeof zero), 0) << "round " << round;
        RNGP_Free(pNew);
        const ReadCurve curve = s_readCurve();
        EXPECT_EQ(curve.lines, expected) << "round " << round;
        EXPECT_EQ(curve.printed, printed) << "round " << round;
        /* A table of more lines than a block holds, every field written,
         * over the x values of the curve and many more. */
        RNGP *pLarge = nullptr;
        int nCount = 0;
        for (int i = 0; i < 40000; ++i) {
            RNGP *pLine = nullptr;
            ASSERT_EQ(RNGP_New(&pLine), 1);
            *pLine = {nullptr, nullptr, 0.5 * (i % 5000) - 1.0, 7.0, 8.0, 9.0, 2, 2, 2, 2};
            RNGP_LinkLine(&pLarge, pLine, &nCount, 0);
        }
        RNGP_FreeList(pLarge);
    }
}

} // namespace
