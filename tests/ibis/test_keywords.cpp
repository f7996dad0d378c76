/*
 * The keyword tables: sizes, row order, the end rows, the repeated names
 * whose later codes only the remaps reach; the owner of a code, the codes
 * that open records and the remaps, all made from the one list of rows;
 * the keyword text of a code; and every table, owner, opener and first
 * version against a second transcription of the code space.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ibis_test_support.h"
#include "keywords.h"
#include "parse.h"

namespace {

// Walks the keyword tables row by row up to KW_NOT_KEY and compares them, and the answers of the
// KW_ functions, with hand-written lists of cases. The first tests check the shape of the tables
// through kTables and s_rows; the middle ones ask about single codes: version, owner, opener,
// remap and text. The last test rebuilds each table from kCodeSpace, sorted by s_position, and
// compares it with the real one. Both s_rows and the row loops rely on a KW_NOT_KEY row, since
// nothing else stops them. The tests share only constants, so they can run in any order.
int s_rows(const IbisKeyword *table)
{
    int n = 0;
    while (table[n].eCode != KW_NOT_KEY)
        ++n;
    // The end row is counted too, so callers find NOT_KEY at index n - 1 and the rows before it at
    // n - 2 and n - 3.
    return n + 1;
}

// The index is the IBIS version less 2: kTables[0] is the version 2 table and kTables[3] the
// version 5 one. KW_TableForVersion, used further down, takes the version itself.
const IbisKeyword *const kTables[] = {keywords, keywords_Ver3, keywords_Ver4, keywords_Ver5};

TEST(KeywordTables, SizesAndEndRows)
{
    // These counts include the end row. A keyword added to the tables raises the count of its
    // first version and of each later one, and needs a row in kCodeSpace as well.
    const int sizes[] = {50, 88, 109, 120};
    for (int v = 0; v < 4; ++v) {
        const IbisKeyword *t = kTables[v];
        const int n = s_rows(t);
        EXPECT_EQ(n, sizes[v]);
        // The last three rows are fixed in every version. In the 50 rows of version 2 they are at
        // 47, 48 and 49.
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
        // The closing COMMENT_CHAR, END and NOT_KEY rows are left out: COMMENT_CHAR has code 1 and
        // would break the rising order after the much higher codes before it.
        const int n = s_rows(t) - 3;
        // The first code is 0, so the start value has to lie below it for the strict comparison to
        // pass.
        int previous = -1;
        for (int i = 0; i < n; ++i) {
            const int code = t[i].eCode;
            if (code == KW_EXTERNAL_CIRCUIT || code == KW_END_EXTERNAL_CIRCUIT) {
                /* right after TEST_LOAD, at the end of the coded rows */
                EXPECT_GE(i, n - 2);
                // Skips the update of previous, so the low codes 24 and 25 are neither compared
                // with the row before them nor used as a base for a later row. In version 4, n is
                // 106 and the two belong at 104 and 105.
                continue;
            }
            // The comparison is strict, so a code listed twice fails as well as one out of order.
            EXPECT_GT(code, previous) << t[i].szName;
            previous = code;
        }
    }
}

TEST(KeywordTables, EachLaterTableAddsRowsToTheEarlierOne)
{
    // Starts at 1 because each table is compared with the one before it. The number in a failure
    // message is this index, so v1 means the version 3 table.
    for (int v = 1; v < 4; ++v) {
        // Name and code are kept as a pair because a name alone proves little: MANUFACTURER stands
        // for codes 10, 75 and 90, and losing one of them would go unseen. The set ignores row
        // order, which other tests check.
        std::set<std::pair<std::string, int>> later;
        for (const IbisKeyword *r = kTables[v]; r->eCode != KW_NOT_KEY; ++r)
            later.insert({r->szName, r->eCode});
        for (const IbisKeyword *r = kTables[v - 1]; r->eCode != KW_NOT_KEY; ++r)
            EXPECT_TRUE(later.count({r->szName, r->eCode})) << r->szName << " v" << v;
    }
}

TEST(KeywordTables, RepeatedNamesComeFirstUnderTheirMainCode)
{
    // A search by name from the top stops at the first row, so that row has to carry the main
    // code. The later code listed here is the last one of the name; for MANUFACTURER the middle
    // code 75 is left to the remap cases.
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
        // The version 5 table is enough here, as the tests above show that it holds the rows of
        // the earlier tables.
        for (const IbisKeyword *r = keywords_Ver5; r->eCode != KW_NOT_KEY; ++r)
            if (strcmp(r->szName, c.name) == 0)
                codes.push_back(r->eCode);
        // Stops the test before front() and back(), which must not be called on an empty vector.
        // Two rows are the least that make a name a repeated one.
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
        {KW_MODEL, 2},
        {KW_MODEL_SELECTOR, 3},
        {KW_RECEIVER_THRESHOLDS, 4},
        {KW_EXTERNAL_REFERENCE, 3},
        {KW_TEST_DATA, 4},
        {KW_EXTERNAL_CIRCUIT, 4},
        {KW_ALGORITHMIC_MODEL, 5},
        {KW_PIN_EMI, 5},
        {KW_NUMBER_OF_SECTIONS, 3},
    };
    for (const auto &c : cases) {
        // Each version is tried, not just the first, so that a keyword that came in too early or
        // was dropped again also fails. With a first version of 4, the code has to be missing from
        // tables 2 and 3 and present in 4 and 5.
        for (int v = 2; v <= 5; ++v) {
            bool found = false;
            for (const IbisKeyword *r = KW_TableForVersion(v); r->eCode != KW_NOT_KEY; ++r)
                found = found || r->eCode == c.code;
            EXPECT_EQ(found, v >= c.firstVersion) << c.code << " in version " << v;
        }
        // KW_FirstVersion has to agree with what the tables were just seen to hold.
        EXPECT_EQ(KW_FirstVersion(c.code), c.firstVersion) << c.code;
    }
}

TEST(KeywordTables, Owners)
{
    // The sample includes codes that interrupt another owner's run: 24 and 25 belong to OWNER_EXT
    // but lie between codes of OWNER_CMPNT, and the ownerless COMMENT_CHAR, code 1, lies among the
    // header codes. One range per owner would therefore give wrong answers.
    const struct {
        int code;
        IbisOwner owner;
    } cases[] = {
        {KW_IBIS_VER, OWNER_HDR},
        {KW_COPYRIGHT, OWNER_HDR},
        {KW_COMMENT_CHAR, OWNER_NONE},
        {KW_PIN_DOMAIN_EMI, OWNER_CMPNT},
        {KW_EXTERNAL_CIRCUIT, OWNER_EXT},
        {KW_END_EXTERNAL_CIRCUIT, OWNER_EXT},
        {KW_EXTERNAL_MODEL, OWNER_MDL},
        {KW_END_EMI_MODEL, OWNER_MDL},
        {KW_PKG_MANUFACTURER, OWNER_PKGMDL},
        {KW_NUMBER_OF_SECTIONS, OWNER_PKGMDL},
        {KW_EBD_NUMBER_OF_PINS, OWNER_EBDMDL},
        {KW_MODEL_SELECTOR, OWNER_MSEL},
        {KW_SUB_FALLING_WAVEFORM, OWNER_SUBMDL},
        {KW_DIFF_FALLING_WAVEFORM_FAR, OWNER_TESTDATA},
        {KW_TEST_LOAD, OWNER_TESTLOAD},
        {KW_END, OWNER_NONE},
        {KW_NOT_KEY, OWNER_NONE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KW_Owner(c.code), c.owner) << c.code;
}

/* Every row of every version's table names a code of one owner that the
 * version's sender serves, but the driver's own rows; each owner has one
 * keyword that opens its records. */
TEST(KeywordTables, EveryRowHasItsOwnerAndEachOwnerOneOpener)
{
    for (int v = 2; v <= 5; ++v)
        for (const IbisKeyword *r = KW_TableForVersion(v); r->eCode != KW_NOT_KEY; ++r) {
            // These two are the driver's own rows: they stand in every table yet have no owner, so
            // the checks below would fail on them.
            if (r->eCode == KW_COMMENT_CHAR || r->eCode == KW_END) {
                EXPECT_EQ(KW_Owner(r->eCode), OWNER_NONE) << r->szName;
                EXPECT_FALSE(KW_OpensRecord(r->eCode)) << r->szName;
                continue;
            }
            EXPECT_NE(KW_Owner(r->eCode), OWNER_NONE) << r->szName << " v" << v;
            EXPECT_LE(KW_FirstVersion(r->eCode), v) << r->szName << " v" << v;
        }
    // One slot per owner, indexed by the owner's value, with KW_NOT_KEY meaning that no opener has
    // been seen. The size relies on OWNER_TESTLOAD being the highest owner; one added after it
    // needs a larger vector, or the writes below run past the end.
    std::vector<int> openers(OWNER_TESTLOAD + 1, KW_NOT_KEY);
    for (int code = 0; code <= KW_NOT_KEY; ++code) {
        if (!KW_OpensRecord(code))
            continue;
        // The slot must still be empty. Without this check a second opener would just overwrite
        // the first, and the comparison at the end might not show it.
        EXPECT_EQ(openers[KW_Owner(code)], KW_NOT_KEY) << "second opener " << code;
        openers[KW_Owner(code)] = code;
    }
    // Listed in the order of the owner values. The first slot is OWNER_NONE, which has no opener
    // and so keeps KW_NOT_KEY. The vectors are compared with their sizes, so a new owner needs its
    // entry here, in its place.
    const int expected[] = {KW_NOT_KEY,
                            KW_IBIS_VER,
                            KW_COMPONENT,
                            KW_EXTERNAL_CIRCUIT,
                            KW_MODEL,
                            KW_DEFINE_PACKAGE_MODEL,
                            KW_BEGIN_BOARD_DESCRIPTION,
                            KW_MODEL_SELECTOR,
                            KW_SUBMODEL,
                            KW_TEST_DATA,
                            KW_TEST_LOAD};
    EXPECT_EQ(openers, std::vector<int>(std::begin(expected), std::end(expected)));
    // The codes just outside both ends of the range must be answered with false.
    EXPECT_FALSE(KW_OpensRecord(-1));
    EXPECT_FALSE(KW_OpensRecord(KW_NOT_KEY + 1));
}

/* A repeated name reaches its later rows only through the remap its row
 * gives, whatever else holds. */
TEST(KeywordTables, RemapsReachTheLaterRowsOfARepeatedName)
{
    // The cases show what each remap depends on. MANUFACTURER goes by the keyword before it: after
    // DESCRIPTION it is the package one even with the submodel flag set, and after PIN_LIST it
    // stays as it is, even inside a board. NUMBER_OF_PINS goes by the board flag, even right after
    // DEFINE_PACKAGE_MODEL. PULLDOWN and the other names shared with submodels go by the submodel
    // flag, whatever came before. A name that is not repeated, such as PIN, comes back unchanged
    // with both flags set.
    const struct {
        int code;
        int previous;
        bool board;
        bool submodel;
        int remapped;
    } cases[] = {
        {KW_MANUFACTURER, KW_DEFINE_PACKAGE_MODEL, false, false, KW_PKG_MANUFACTURER},
        {KW_MANUFACTURER, KW_DESCRIPTION, false, true, KW_PKG_MANUFACTURER},
        {KW_MANUFACTURER, KW_NUMBER_OF_PINS, false, false, KW_MANUFACTURER},
        {KW_MANUFACTURER, KW_BEGIN_BOARD_DESCRIPTION, true, false, KW_EBD_MANUFACTURER},
        {KW_MANUFACTURER, KW_EBD_MANUFACTURER, true, false, KW_EBD_MANUFACTURER},
        {KW_MANUFACTURER, KW_PIN_LIST, true, false, KW_MANUFACTURER},
        {KW_MANUFACTURER, KW_COMPONENT, false, false, KW_MANUFACTURER},
        {KW_MANUFACTURER, KW_NOT_KEY, false, false, KW_MANUFACTURER},
        {KW_NUMBER_OF_PINS, KW_DEFINE_PACKAGE_MODEL, true, false, KW_EBD_NUMBER_OF_PINS},
        {KW_NUMBER_OF_PINS, KW_DEFINE_PACKAGE_MODEL, false, false, KW_NUMBER_OF_PINS},
        {KW_PULLDOWN, KW_SUBMODEL, false, true, KW_SUB_PULLDOWN},
        {KW_PULLUP, KW_RAMP, false, true, KW_SUB_PULLUP},
        {KW_GND_CLAMP, KW_NOT_KEY, false, true, KW_SUB_GND_CLAMP},
        {KW_POWER_CLAMP, KW_MODEL, false, true, KW_SUB_POWER_CLAMP},
        {KW_RAMP, KW_SUBMODEL, false, true, KW_SUB_RAMP},
        {KW_RISING_WAVEFORM, KW_SUBMODEL, false, true, KW_SUB_RISING_WAVEFORM},
        {KW_FALLING_WAVEFORM, KW_SUBMODEL, true, true, KW_SUB_FALLING_WAVEFORM},
        {KW_PULLDOWN, KW_SUBMODEL, false, false, KW_PULLDOWN},
        {KW_PIN, KW_BEGIN_BOARD_DESCRIPTION, true, true, KW_PIN},
        {KW_NOT_KEY, KW_DEFINE_PACKAGE_MODEL, true, true, KW_NOT_KEY},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KW_Remap(c.code, c.previous, c.board, c.submodel), c.remapped)
            << c.code << " after " << c.previous;
}

TEST(KeywordText, NamesComeFromTheIbis2Table)
{
    // Code 75 is in the version 2 table and yields the plain name it shares with code 10.
    // TEST_DATA first appears in version 4, so its text is the fallback and a message is printed.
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
        // The call passes no length, so the buffer has the size PARSE_KEYWORD_SIZE. It starts
        // empty for each case, so text from the case before cannot make a comparison pass.
        char buf[PARSE_KEYWORD_SIZE] = "";
        // The message prints the current line number, which other tests set to values such as 9;
        // the expected text needs 0.
        gulLineNum = 0;
        const std::string printed = CaptureOutput([&] { PARSE_GetKeywordStr(c.code, buf); });
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(printed, c.printed);
    }
}

/* ---- the tables against a second transcription of the code space ---- */

/* Every code with its name, the versions whose table holds it and its
 * owner, written out apart from keywords.def. */
struct CodeRow {
    // The rows give this as a plain number, not as a KW_ name, so that a shift in the enumeration
    // fails the test instead of moving both sides together.
    int code;
    const char *name;
    // One digit per version, in rising order. The last test searches the string for a version and
    // takes its first digit as the first version, so "345" means from version 3 on.
    const char *versions;
    IbisOwner owner;
};

// A code inserted in the middle shifts the numbers of the rows after it here, as well as the
// literal openers in the last test.
const CodeRow kCodeSpace[] = {
    {0, "IBIS_VER", "2345", OWNER_HDR},
    {1, "COMMENT_CHAR", "2345", OWNER_NONE},
    {2, "FILE_NAME", "2345", OWNER_HDR},
    {3, "FILE_REV", "2345", OWNER_HDR},
    {4, "DATE", "2345", OWNER_HDR},
    {5, "SOURCE", "2345", OWNER_HDR},
    {6, "NOTES", "2345", OWNER_HDR},
    {7, "DISCLAIMER", "2345", OWNER_HDR},
    {8, "COPYRIGHT", "2345", OWNER_HDR},
    {9, "COMPONENT", "2345", OWNER_CMPNT},
    {10, "MANUFACTURER", "2345", OWNER_CMPNT},
    {11, "PACKAGE", "2345", OWNER_CMPNT},
    {12, "PIN", "2345", OWNER_CMPNT},
    {13, "PACKAGE_MODEL", "2345", OWNER_CMPNT},
    {14, "PIN_MAPPING", "2345", OWNER_CMPNT},
    {15, "DIFF_PIN", "2345", OWNER_CMPNT},
    {16, "SERIES_SWITCH_GROUPS", "345", OWNER_CMPNT},
    {17, "SERIES_PIN_MAPPING", "345", OWNER_CMPNT},
    {18, "ALTERNATE_PACKAGE_MODELS", "45", OWNER_CMPNT},
    {19, "END_ALTERNATE_PACKAGE_MODELS", "45", OWNER_CMPNT},
    {20, "NODE_DECLARATIONS", "45", OWNER_CMPNT},
    {21, "END_NODE_DECLARATIONS", "45", OWNER_CMPNT},
    {22, "CIRCUIT_CALL", "45", OWNER_CMPNT},
    {23, "END_CIRCUIT_CALL", "45", OWNER_CMPNT},
    {24, "EXTERNAL_CIRCUIT", "45", OWNER_EXT},
    {25, "END_EXTERNAL_CIRCUIT", "45", OWNER_EXT},
    {26, "BEGIN_EMI_COMPONENT", "5", OWNER_CMPNT},
    {27, "END_EMI_COMPONENT", "5", OWNER_CMPNT},
    {28, "PIN_EMI", "5", OWNER_CMPNT},
    {29, "PIN_DOMAIN_EMI", "5", OWNER_CMPNT},
    {30, "EXTERNAL_MODEL", "45", OWNER_MDL},
    {31, "END_EXTERNAL_MODEL", "45", OWNER_MDL},
    {32, "MODEL", "2345", OWNER_MDL},
    {33, "TEMPERATURE_RANGE", "2345", OWNER_MDL},
    {34, "VOLTAGE_RANGE", "2345", OWNER_MDL},
    {35, "PULLUP_REFERENCE", "2345", OWNER_MDL},
    {36, "PULLDOWN_REFERENCE", "2345", OWNER_MDL},
    {37, "POWER_CLAMP_REFERENCE", "2345", OWNER_MDL},
    {38, "GND_CLAMP_REFERENCE", "2345", OWNER_MDL},
    {39, "EXTERNAL_REFERENCE", "345", OWNER_MDL},
    {40, "PULLDOWN", "2345", OWNER_MDL},
    {41, "PULLUP", "2345", OWNER_MDL},
    {42, "GND_CLAMP", "2345", OWNER_MDL},
    {43, "POWER_CLAMP", "2345", OWNER_MDL},
    {44, "RGND", "2345", OWNER_MDL},
    {45, "RPOWER", "2345", OWNER_MDL},
    {46, "RAC", "2345", OWNER_MDL},
    {47, "CAC", "2345", OWNER_MDL},
    {48, "RAMP", "2345", OWNER_MDL},
    {49, "RISING_WAVEFORM", "2345", OWNER_MDL},
    {50, "FALLING_WAVEFORM", "2345", OWNER_MDL},
    {51, "TTGND", "345", OWNER_MDL},
    {52, "TTPOWER", "345", OWNER_MDL},
    {53, "MODEL_SPEC", "345", OWNER_MDL},
    {54, "RECEIVER_THRESHOLDS", "45", OWNER_MDL},
    {55, "DRIVER_SCHEDULE", "345", OWNER_MDL},
    {56, "ON", "345", OWNER_MDL},
    {57, "OFF", "345", OWNER_MDL},
    {58, "R_SERIES", "345", OWNER_MDL},
    {59, "L_SERIES", "345", OWNER_MDL},
    {60, "RL_SERIES", "345", OWNER_MDL},
    {61, "C_SERIES", "345", OWNER_MDL},
    {62, "LC_SERIES", "345", OWNER_MDL},
    {63, "RC_SERIES", "345", OWNER_MDL},
    {64, "SERIES_CURRENT", "345", OWNER_MDL},
    {65, "SERIES_MOSFET", "345", OWNER_MDL},
    {66, "ADD_SUBMODEL", "345", OWNER_MDL},
    {67, "ALGORITHMIC_MODEL", "5", OWNER_MDL},
    {68, "END_ALGORITHMIC_MODEL", "5", OWNER_MDL},
    {69, "ISSO_PD", "5", OWNER_MDL},
    {70, "ISSO_PU", "5", OWNER_MDL},
    {71, "COMPOSITE_CURRENT", "5", OWNER_MDL},
    {72, "BEGIN_EMI_MODEL", "5", OWNER_MDL},
    {73, "END_EMI_MODEL", "5", OWNER_MDL},
    {74, "DEFINE_PACKAGE_MODEL", "2345", OWNER_PKGMDL},
    {75, "MANUFACTURER", "2345", OWNER_PKGMDL},
    {76, "OEM", "2345", OWNER_PKGMDL},
    {77, "DESCRIPTION", "2345", OWNER_PKGMDL},
    {78, "NUMBER_OF_PINS", "2345", OWNER_PKGMDL},
    {79, "PIN_NUMBERS", "2345", OWNER_PKGMDL},
    {80, "MODEL_DATA", "2345", OWNER_PKGMDL},
    {81, "RESISTANCE_MATRIX", "2345", OWNER_PKGMDL},
    {82, "INDUCTANCE_MATRIX", "2345", OWNER_PKGMDL},
    {83, "CAPACITANCE_MATRIX", "2345", OWNER_PKGMDL},
    {84, "BANDWIDTH", "2345", OWNER_PKGMDL},
    {85, "ROW", "2345", OWNER_PKGMDL},
    {86, "END_MODEL_DATA", "2345", OWNER_PKGMDL},
    {87, "END_PACKAGE_MODEL", "2345", OWNER_PKGMDL},
    {88, "NUMBER_OF_SECTIONS", "345", OWNER_PKGMDL},
    {89, "BEGIN_BOARD_DESCRIPTION", "345", OWNER_EBDMDL},
    {90, "MANUFACTURER", "345", OWNER_EBDMDL},
    {91, "NUMBER_OF_PINS", "345", OWNER_EBDMDL},
    {92, "PIN_LIST", "345", OWNER_EBDMDL},
    {93, "PATH_DESCRIPTION", "345", OWNER_EBDMDL},
    {94, "REFERENCE_DESIGNATOR_MAP", "345", OWNER_EBDMDL},
    {95, "END_BOARD_DESCRIPTION", "345", OWNER_EBDMDL},
    {96, "MODEL_SELECTOR", "345", OWNER_MSEL},
    {97, "SUBMODEL", "345", OWNER_SUBMDL},
    {98, "SUBMODEL_SPEC", "345", OWNER_SUBMDL},
    {99, "GND_PULSE_TABLE", "345", OWNER_SUBMDL},
    {100, "POWER_PULSE_TABLE", "345", OWNER_SUBMDL},
    {101, "PULLDOWN", "345", OWNER_SUBMDL},
    {102, "PULLUP", "345", OWNER_SUBMDL},
    {103, "GND_CLAMP", "345", OWNER_SUBMDL},
    {104, "POWER_CLAMP", "345", OWNER_SUBMDL},
    {105, "RAMP", "345", OWNER_SUBMDL},
    {106, "RISING_WAVEFORM", "345", OWNER_SUBMDL},
    {107, "FALLING_WAVEFORM", "345", OWNER_SUBMDL},
    {108, "TEST_DATA", "45", OWNER_TESTDATA},
    {109, "RISING_WAVEFORM_NEAR", "45", OWNER_TESTDATA},
    {110, "RISING_WAVEFORM_FAR", "45", OWNER_TESTDATA},
    {111, "FALLING_WAVEFORM_NEAR", "45", OWNER_TESTDATA},
    {112, "FALLING_WAVEFORM_FAR", "45", OWNER_TESTDATA},
    {113, "DIFF_RISING_WAVEFORM_NEAR", "45", OWNER_TESTDATA},
    {114, "DIFF_RISING_WAVEFORM_FAR", "45", OWNER_TESTDATA},
    {115, "DIFF_FALLING_WAVEFORM_NEAR", "45", OWNER_TESTDATA},
    {116, "DIFF_FALLING_WAVEFORM_FAR", "45", OWNER_TESTDATA},
    {117, "TEST_LOAD", "45", OWNER_TESTLOAD},
    {118, "END", "2345", OWNER_NONE},
    {119, "NOT_KEY", "2345", OWNER_NONE},
};

/* Table position of a code: by code, except that the external-circuit rows
 * follow TEST_LOAD and every table ends with COMMENT_CHAR, END, NOT_KEY. */
int s_position(int code)
{
    // Doubling the codes leaves room behind TEST_LOAD: 117 gives 234, and the two external-circuit
    // rows take 235 and 236. The slot 236 would be that of code 118, but that is END, which has
    // its own case. The values from 1000 on lie above any doubled code, so the three closing rows
    // sort last.
    switch (code) {
    case KW_EXTERNAL_CIRCUIT:
        return 2 * KW_TEST_LOAD + 1;
    case KW_END_EXTERNAL_CIRCUIT:
        return 2 * KW_TEST_LOAD + 2;
    case KW_COMMENT_CHAR:
        return 1000;
    case KW_END:
        return 1001;
    case KW_NOT_KEY:
        return 1002;
    default:
        return 2 * code;
    }
}

TEST(KeywordTables, AgreeWithASecondTranscriptionOfTheCodeSpace)
{
    // A row lost or added here by mistake would otherwise show up only as differences in the
    // tables.
    ASSERT_EQ(std::size(kCodeSpace), 120u);
    for (int v = 2; v <= 5; ++v) {
        std::vector<const CodeRow *> expected;
        // '0' + v makes the digit to look for: version 4 gives '4', which is in "45" but not in
        // "5".
        for (const CodeRow &r : kCodeSpace)
            if (strchr(r.versions, '0' + v))
                expected.push_back(&r);
        std::stable_sort(expected.begin(), expected.end(), [](const CodeRow *a, const CodeRow *b) {
            return s_position(a->code) < s_position(b->code);
        });
        const IbisKeyword *t = KW_TableForVersion(v);
        // Has to stop the test on a difference, because the loop below indexes the real table up
        // to the expected size. Both counts include the NOT_KEY row.
        ASSERT_EQ(s_rows(t), static_cast<int>(expected.size())) << "version " << v;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_STREQ(t[i].szName, expected[i]->name) << "version " << v << " row " << i;
            EXPECT_EQ(t[i].eCode, expected[i]->code) << "version " << v << " row " << i;
        }
    }
    // Literal codes again, apart from the enumeration: 0 is IBIS_VER, 9 COMPONENT and 117
    // TEST_LOAD.
    const std::set<int> openers = {0, 9, 24, 32, 74, 89, 96, 97, 108, 117};
    for (const CodeRow &r : kCodeSpace) {
        EXPECT_EQ(KW_Owner(r.code), r.owner) << r.code;
        // Codes without an owner are expected to report version 0, although COMMENT_CHAR, END and
        // NOT_KEY are in each table. For the others the first digit counts: "45" gives 4.
        const int first = r.owner == OWNER_NONE ? 0 : r.versions[0] - '0';
        EXPECT_EQ(KW_FirstVersion(r.code), first) << r.code;
        EXPECT_EQ(KW_OpensRecord(r.code), openers.count(r.code) == 1) << r.code;
    }
}

} // namespace
