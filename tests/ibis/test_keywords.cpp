/*
 * The keyword tables: sizes, row order, the end rows, the repeated names
 * whose later codes only the driver's remaps reach; the owner of a code;
 * the keyword text of a code.
 */
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ibis_test_support.h"
#include "keywords.h"
#include "parse.h"

namespace {

int s_rows(const IbisKeyword *table)
{
    int n = 0;
    while (table[n].eCode != KW_NOT_KEY)
        ++n;
    return n + 1;
}

const IbisKeyword *const kTables[] = {keywords, keywords_Ver3, keywords_Ver4, keywords_Ver5};

TEST(KeywordTables, SizesAndEndRows)
{
    const int sizes[] = {50, 88, 109, 120};
    for (int v = 0; v < 4; ++v) {
        const IbisKeyword *t = kTables[v];
        const int n = s_rows(t);
        EXPECT_EQ(n, sizes[v]);
        EXPECT_STREQ(t[n - 3].szName, "COMMENT_CHAR");
        EXPECT_EQ(t[n - 3].eCode, KW_COMMENT_CHAR);
        EXPECT_STREQ(t[n - 2].szName, "END");
        EXPECT_EQ(t[n - 2].eCode, KW_END);
        EXPECT_STREQ(t[n - 1].szName, "NOT_KEY");
    }
}

TEST(KeywordTables, RowsRiseByCodeExceptTheExternalCircuitRows)
{
    for (const IbisKeyword *t : kTables) {
        const int n = s_rows(t) - 3;
        int previous = -1;
        for (int i = 0; i < n; ++i) {
            const int code = t[i].eCode;
            if (code == KW_EXTERNAL_CIRCUIT || code == KW_END_EXTERNAL_CIRCUIT) {
                /* right after TEST_LOAD, at the end of the coded rows */
                EXPECT_GE(i, n - 2);
                continue;
            }
            EXPECT_GT(code, previous) << t[i].szName;
            previous = code;
        }
    }
}

TEST(KeywordTables, EachLaterTableAddsRowsToTheEarlierOne)
{
    for (int v = 1; v < 4; ++v) {
        std::set<std::pair<std::string, int>> later;
        for (const IbisKeyword *r = kTables[v]; r->eCode != KW_NOT_KEY; ++r)
            later.insert({r->szName, r->eCode});
        for (const IbisKeyword *r = kTables[v - 1]; r->eCode != KW_NOT_KEY; ++r)
            EXPECT_TRUE(later.count({r->szName, r->eCode})) << r->szName << " v" << v;
    }
}

TEST(KeywordTables, RepeatedNamesComeFirstUnderTheirMainCode)
{
    const struct {
        const char *name;
        int first;
        int later;
    } cases[] = {
        {"MANUFACTURER", KW_MANUFACTURER, KW_EBD_MANUFACTURER},
        {"NUMBER_OF_PINS", KW_NUMBER_OF_PINS, KW_EBD_NUMBER_OF_PINS},
        {"PULLDOWN", KW_PULLDOWN, KW_SUB_PULLDOWN},
        {"FALLING_WAVEFORM", KW_FALLING_WAVEFORM, KW_SUB_FALLING_WAVEFORM},
    };
    for (const auto &c : cases) {
        std::vector<int> codes;
        for (const IbisKeyword *r = keywords_Ver5; r->eCode != KW_NOT_KEY; ++r)
            if (strcmp(r->szName, c.name) == 0)
                codes.push_back(r->eCode);
        ASSERT_GE(codes.size(), 2u) << c.name;
        EXPECT_EQ(codes.front(), c.first) << c.name;
        EXPECT_EQ(codes.back(), c.later) << c.name;
    }
}

TEST(KeywordTables, VersionOnlyKeywords)
{
    const struct {
        int code;
        int firstVersion; /* first table (2 to 5) that holds it */
    } cases[] = {
        {KW_MODEL, 2},           {KW_MODEL_SELECTOR, 3}, {KW_RECEIVER_THRESHOLDS, 4},
        {KW_EXTERNAL_REFERENCE, 3}, {KW_TEST_DATA, 4},   {KW_EXTERNAL_CIRCUIT, 4},
        {KW_ALGORITHMIC_MODEL, 5}, {KW_PIN_EMI, 5},      {KW_NUMBER_OF_SECTIONS, 3},
    };
    for (const auto &c : cases) {
        for (int v = 2; v <= 5; ++v) {
            bool found = false;
            for (const IbisKeyword *r = KW_TableForVersion(v); r->eCode != KW_NOT_KEY; ++r)
                found = found || r->eCode == c.code;
            EXPECT_EQ(found, v >= c.firstVersion) << c.code << " in version " << v;
        }
        EXPECT_EQ(KW_FirstVersion(c.code), c.firstVersion) << c.code;
    }
}

TEST(KeywordTables, Owners)
{
    const struct {
        int code;
        IbisOwner owner;
    } cases[] = {
        {KW_IBIS_VER, OWNER_HDR},       {KW_COPYRIGHT, OWNER_HDR},
        {KW_COMMENT_CHAR, OWNER_NONE},  {KW_PIN_DOMAIN_EMI, OWNER_CMPNT},
        {KW_EXTERNAL_CIRCUIT, OWNER_EXT}, {KW_END_EXTERNAL_CIRCUIT, OWNER_EXT},
        {KW_EXTERNAL_MODEL, OWNER_MDL}, {KW_END_EMI_MODEL, OWNER_MDL},
        {KW_PKG_MANUFACTURER, OWNER_PKGMDL}, {KW_NUMBER_OF_SECTIONS, OWNER_PKGMDL},
        {KW_EBD_NUMBER_OF_PINS, OWNER_EBDMDL}, {KW_MODEL_SELECTOR, OWNER_MSEL},
        {KW_SUB_FALLING_WAVEFORM, OWNER_SUBMDL}, {KW_DIFF_FALLING_WAVEFORM_FAR, OWNER_TESTDATA},
        {KW_TEST_LOAD, OWNER_TESTLOAD}, {KW_END, OWNER_NONE}, {KW_NOT_KEY, OWNER_NONE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KW_Owner(c.code), c.owner) << c.code;
}

TEST(KeywordText, NamesComeFromTheIbis2Table)
{
    const struct {
        int code;
        const char *text;
        const char *printed;
    } cases[] = {
        {KW_IBIS_VER, "IBIS_VER", ""},
        {KW_MODEL, "MODEL", ""},
        {KW_COMMENT_CHAR, "COMMENT_CHAR", ""},
        {KW_END, "END", ""},
        {KW_PKG_MANUFACTURER, "MANUFACTURER", ""},
        {KW_TEST_DATA, "Unknown enumerated keyword code",
         "PROGRAM BUG (line    0) - Unknown enumerated keyword code.\n"},
    };
    for (const auto &c : cases) {
        char buf[PARSE_KEYWORD_SIZE] = "";
        gulLineNum = 0;
        const std::string printed = CaptureOutput([&] { PARSE_GetKeywordStr(c.code, buf); });
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(printed, c.printed);
    }
}

} // namespace
