/*
 * keywords.cpp - the keyword tables of IBIS 2.x to 5.0 and the owner of
 * every keyword code.
 *
 * Row order matters: the lookup takes the first row whose name matches, so
 * the later rows of a repeated name (the package model's and the board's
 * MANUFACTURER, the board's NUMBER_OF_PINS, the seven submodel tables) are
 * reached only through the driver's remaps.
 */
#include "keywords.h"

/* One table per version from the one list of rows: KEYWORD_n stands for the
 * rows that came with version n, and each later table takes in the rows of
 * one more version. */
#define KEYWORD(name, code, first) KEYWORD_##first(name, code)
#define KW_ROW(name, code) {name, code},
#define KW_NO_ROW(name, code)

#define KEYWORD_2 KW_ROW
#define KEYWORD_3 KW_NO_ROW
#define KEYWORD_4 KW_NO_ROW
#define KEYWORD_5 KW_NO_ROW
extern const IbisKeyword keywords[] = {
#include "keywords.def"
};

#undef KEYWORD_3
#define KEYWORD_3 KW_ROW
extern const IbisKeyword keywords_Ver3[] = {
#include "keywords.def"
};

#undef KEYWORD_4
#define KEYWORD_4 KW_ROW
extern const IbisKeyword keywords_Ver4[] = {
#include "keywords.def"
};

#undef KEYWORD_5
#define KEYWORD_5 KW_ROW
extern const IbisKeyword keywords_Ver5[] = {
#include "keywords.def"
};

#undef KEYWORD_2
#undef KEYWORD_3
#undef KEYWORD_4
#undef KEYWORD_5
#undef KW_ROW
#undef KW_NO_ROW
#undef KEYWORD

static_assert(sizeof keywords / sizeof keywords[0] == 50 &&
                  sizeof keywords_Ver3 / sizeof keywords_Ver3[0] == 88 &&
                  sizeof keywords_Ver4 / sizeof keywords_Ver4[0] == 109 &&
                  sizeof keywords_Ver5 / sizeof keywords_Ver5[0] == 120,
              "rows of each version's table, end row included");

namespace {

/* One range of codes with the same owner and first serving version. */
struct OwnerRange {
    int first;
    int last;
    IbisOwner owner;
    int version;
};

constexpr OwnerRange s_owners[] = {
    {KW_IBIS_VER, KW_IBIS_VER, OWNER_HDR, 2},
    {KW_FILE_NAME, KW_COPYRIGHT, OWNER_HDR, 2},
    {KW_COMPONENT, KW_DIFF_PIN, OWNER_CMPNT, 2},
    {KW_SERIES_SWITCH_GROUPS, KW_SERIES_PIN_MAPPING, OWNER_CMPNT, 3},
    {KW_ALTERNATE_PACKAGE_MODELS, KW_END_CIRCUIT_CALL, OWNER_CMPNT, 4},
    {KW_EXTERNAL_CIRCUIT, KW_END_EXTERNAL_CIRCUIT, OWNER_EXT, 4},
    {KW_BEGIN_EMI_COMPONENT, KW_PIN_DOMAIN_EMI, OWNER_CMPNT, 5},
    {KW_EXTERNAL_MODEL, KW_END_EXTERNAL_MODEL, OWNER_MDL, 4},
    {KW_MODEL, KW_GND_CLAMP_REFERENCE, OWNER_MDL, 2},
    {KW_EXTERNAL_REFERENCE, KW_EXTERNAL_REFERENCE, OWNER_MDL, 3},
    {KW_PULLDOWN, KW_FALLING_WAVEFORM, OWNER_MDL, 2},
    {KW_TTGND, KW_MODEL_SPEC, OWNER_MDL, 3},
    {KW_RECEIVER_THRESHOLDS, KW_RECEIVER_THRESHOLDS, OWNER_MDL, 4},
    {KW_DRIVER_SCHEDULE, KW_ADD_SUBMODEL, OWNER_MDL, 3},
    {KW_ALGORITHMIC_MODEL, KW_END_EMI_MODEL, OWNER_MDL, 5},
    {KW_DEFINE_PACKAGE_MODEL, KW_END_PACKAGE_MODEL, OWNER_PKGMDL, 2},
    {KW_NUMBER_OF_SECTIONS, KW_NUMBER_OF_SECTIONS, OWNER_PKGMDL, 3},
    {KW_BEGIN_BOARD_DESCRIPTION, KW_END_BOARD_DESCRIPTION, OWNER_EBDMDL, 3},
    {KW_MODEL_SELECTOR, KW_MODEL_SELECTOR, OWNER_MSEL, 3},
    {KW_SUBMODEL, KW_SUB_FALLING_WAVEFORM, OWNER_SUBMDL, 3},
    {KW_TEST_DATA, KW_DIFF_FALLING_WAVEFORM_FAR, OWNER_TESTDATA, 4},
    {KW_TEST_LOAD, KW_TEST_LOAD, OWNER_TESTLOAD, 4},
};

/* Owner and first version of every code from 0 to KW_NOT_KEY, laid out from
 * the ranges at compile time: the driver asks for them several times per
 * line, so a look-up is one index instead of a search of the ranges. */
struct CodeInfo {
    IbisOwner owner;
    int version;
};

struct CodeTable {
    CodeInfo info[KW_NOT_KEY + 1];
};

constexpr CodeTable s_makeCodeTable()
{
    CodeTable table{};
    for (int i = 0; i <= KW_NOT_KEY; ++i)
        table.info[i] = CodeInfo{OWNER_NONE, 0};
    for (const OwnerRange &r : s_owners)
        for (int i = r.first; i <= r.last; ++i)
            table.info[i] = CodeInfo{r.owner, r.version};
    return table;
}

constexpr CodeTable s_codes = s_makeCodeTable();

/* Every row with its first version, for the check below. */
struct KeywordRow {
    int eCode;
    int iFirstVersion;
};

constexpr KeywordRow s_rows[] = {
#define KEYWORD(name, code, first) {code, first},
#include "keywords.def"
#undef KEYWORD
};

/* A row comes with the first version whose sender serves its code (the
 * driver's own codes and the end row: every version). */
constexpr bool s_rowsMatchTheirCodes()
{
    for (const KeywordRow &r : s_rows) {
        const int iServed = s_codes.info[r.eCode].version;
        if (r.iFirstVersion != (iServed > 2 ? iServed : 2))
            return false;
    }
    return true;
}
static_assert(s_rowsMatchTheirCodes(), "each row's first version is its code's");

bool s_isCode(int eCode)
{
    return eCode >= 0 && eCode <= KW_NOT_KEY;
}

} // namespace

IbisOwner KW_Owner(int eCode)
{
    return s_isCode(eCode) ? s_codes.info[eCode].owner : OWNER_NONE;
}

int KW_FirstVersion(int eCode)
{
    return s_isCode(eCode) ? s_codes.info[eCode].version : 0;
}

const IbisKeyword *KW_TableForVersion(int eVersion)
{
    if (eVersion <= 2)
        return keywords;
    if (eVersion == 3)
        return keywords_Ver3;
    if (eVersion == 4)
        return keywords_Ver4;
    return keywords_Ver5;
}
