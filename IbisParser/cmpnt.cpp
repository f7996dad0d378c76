/*
 * cmpnt.cpp - the [Component] record: its keyword lines, the column-header
 * lines of its tables, the dispatch of its data lines to the row modules,
 * the checks when a component ends and the checks of all components at
 * TEST, and the differential-pin query of the model checks.
 *
 * A component runs from its [Component] line to the next keyword of
 * another module. Inside it, the last component keyword decides what a data
 * line is: every keyword has one row in s_keywords, whose kind says what
 * its keyword line and its data lines do. Everything that needs the whole
 * file waits for TEST.
 */
#include "cmpnt.h"

#include <string.h>

#include <iterator>

#include "circuit.h"
#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "keywords.h"
#include "mdl.h"
#include "parse.h"
#include "pkgmdl.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "rec_words.h"
#include "record.h"
#include "submdl.h"

namespace {

/* The component being read; null outside a component. */
CMPNT *gpCmpnt = nullptr;
/* [Manufacturer] came in the component being read. */
int gbFoundManufacturer = 0;
/* Positions (0 to 2) of R_pin, L_pin and C_pin among the value columns of
 * a [Pin] row, as the [Pin] header names them. */
int giPinRlcOrder[3] = {0, 1, 2};

/* Si_location and Timing_location values. */
const REC_NAMECODE locations[] = {
    {"Pin", CMPNT_LOCATION_PIN},
    {"Die", CMPNT_LOCATION_DIE},
    {"", CMPNT_LOCATION_INVALID},
};

const char *s_cmpntName(const CMPNT *pCmpnt)
{
    return pCmpnt->szName;
}

void s_resetRlcOrder()
{
    giPinRlcOrder[0] = 0;
    giPinRlcOrder[1] = 1;
    giPinRlcOrder[2] = 2;
}

/* ---- column-header lines -------------------------------------------------- */

/* How one table keyword's header line is read. */
struct HeaderRule {
    int CMPNT::*pnCount;     /* the component's column count */
    int eDuplicateCode;      /* the keyword given twice */
    const char *szName;      /* the keyword's name in the messages */
    int nMaxNames;           /* header names counted */
    const char *szCountName; /* name in the column-count message */
    int nCountA, nCountB;    /* the accepted column counts */
    const char *apszExpected[5];
    int nRequired; /* the first expected names that must be there */
};

const HeaderRule s_pinHeader = {&CMPNT::nPinCols,
                                MSG_CMPNT_DUPLICATE_PIN_KEYWORD_FOUND,
                                "Pin",
                                6,
                                "Pin",
                                3,
                                6,
                                {"signal_name", "model_name"},
                                2};
const HeaderRule s_pinMpgHeader = {
    &CMPNT::nPinMpgCols,
    MSG_CMPNT_DUPLICATE_PIN_MAPPING_KEYWORD_FOUND,
    "Pin_Mapping",
    5,
    "Pin_Mappings",
    3,
    5,
    {"pulldown_ref", "pullup_ref", "gnd_clamp_ref", "power_clamp_ref", "ext_ref"},
    2};
const HeaderRule s_diffPinHeader = {&CMPNT::nDiffPinCols,
                                    MSG_CMPNT_DUPLICATE_DIFF_PIN_KEYWORD_FOUND,
                                    "Diff_Pins",
                                    6,
                                    "Diff_Pins",
                                    4,
                                    6,
                                    {"inv_pin", "vdiff", "tdelay_typ", "tdelay_min", "tdelay_max"},
                                    1};
const HeaderRule s_spinMpgHeader = {&CMPNT::nSpinMpgCols,
                                    MSG_CMPNT_DUPLICATE_SERIES_PIN_MAPPING_KEYWORD,
                                    "Series_Pin_Mapping",
                                    3,
                                    "Series_Pin_Mappings",
                                    3,
                                    4,
                                    {"pin_2", "model_name", "function_table_group"},
                                    2};

/* The value columns of a [Pin] header: names 3 to 5 may give R_pin, L_pin
 * and C_pin in any order; each one found fixes where rows hold its value. */
void s_readPinValueHeaders(char **apszNames, int nNames)
{
    static const char *const s_valueNames[3] = {"R_pin", "L_pin", "C_pin"};
    bool abSeen[3] = {false, false, false};
    for (int k = 0; k < 3 && 2 + k < nNames; ++k) {
        const char *szName = apszNames[2 + k];
        int iValue = 0;
        while (iValue < 3 && !CMN_StrSameIC(szName, s_valueNames[iValue]))
            ++iValue;
        if (iValue == 3) {
            ERRLOG_LineErrorNew(MSG_CMPNT_UNKNOWN_COLUMN_HEADER_OUT_ORDER, szName);
        } else if (abSeen[iValue]) {
            ERRLOG_LineErrorNew(MSG_CMPNT_DUPLICATE_COLUMN_HEADER, szName);
        } else {
            abSeen[iValue] = true;
            giPinRlcOrder[iValue] = k;
        }
    }
}

/* The column count against the keyword's rule. */
void s_testColumnCount(const HeaderRule &rule, int nCount)
{
    /* IBIS 4.0 added the ext_ref column to [Pin Mapping]. */
    if (&rule == &s_pinMpgHeader && geFileVersion >= 4) {
        if (nCount != 3 && nCount != 5 && nCount != 6)
            ERRLOG_LineErrorNew(MSG_CMPNT_DIFF_PIN_KEYWORD_COLUMN_COUNT, nCount);
        return;
    }
    if (nCount != rule.nCountA && nCount != rule.nCountB)
        ERRLOG_LineErrorNew(MSG_CMPNT_KEYWORD_COLUMN_COUNT_FOUND_COLUMNS, rule.szCountName,
                            rule.nCountA, rule.nCountB, nCount);
}

void s_readHeader(const HeaderRule &rule, char *szRest)
{
    int &nCount = gpCmpnt->*rule.pnCount;
    if (nCount != 0) {
        ERRLOG_LineErrorNew(rule.eDuplicateCode);
        if (&rule != &s_spinMpgHeader)
            return;
        /* A second [Series Pin Mapping] starts the table over. */
        if (gpCmpnt->pSpinMpgs != nullptr)
            SPINMPG_FreeList(gpCmpnt->pSpinMpgs);
        gpCmpnt->pSpinMpgs = nullptr;
    }
    nCount = 1;
    CMN_EatWhitespace(&szRest);
    if (*szRest == '\0') {
        ERRLOG_LineErrorNew(MSG_CMPNT_UNABLE_FIND_COLUMN_HEADERS_AFTER, rule.szName);
        return;
    }
    char *apszNames[6];
    const int nFound = REC_SplitRow(szRest, apszNames, rule.nMaxNames);
    const int nNames = nFound < rule.nMaxNames ? nFound : rule.nMaxNames;
    if (&rule == &s_spinMpgHeader && nFound > rule.nMaxNames)
        ERRLOG_LineErrorNew(MSG_CMPNT_UNKNOWN_COLUMN_HEADER_AFTER_FUNCTION);
    nCount += nNames;
    s_testColumnCount(rule, nCount);

    /* [Pin] names 3 to 5 are value columns in any order, read below. */
    const bool bPin = &rule == &s_pinHeader;
    for (int i = 0; i < 5 && rule.apszExpected[i] != nullptr; ++i) {
        if (i < nNames ? !CMN_StrSameIC(apszNames[i], rule.apszExpected[i]) : i < rule.nRequired)
            ERRLOG_LineErrorNew(MSG_CMPNT_COLUMN_HEADER_NOT_FOUND_OUT, rule.apszExpected[i]);
    }
    if (bPin)
        s_readPinValueHeaders(apszNames, nNames);
}

/* ---- keyword lines ---------------------------------------------------------- */

void s_readComponentName(char *szRest)
{
    CMN_SetKeywordStr(gpCmpnt->szName, szRest, CMPNT_NAME_MAX, "Component");
    for (const char *p = gpCmpnt->szName; *p != '\0'; ++p) {
        if (CMN_IsWhitespace(*p)) {
            ERRLOG_LineWarnNew(MSG_CMPNT_CONTAINS_BLANK_CHARACTER, gpCmpnt->szName);
            break;
        }
    }
    CMN_ReservedWordErr(szRest);
}

void s_readPackage(const char *szRest)
{
    if (gpCmpnt->pPkg != nullptr) {
        ERRLOG_LineErrorNew(MSG_CMPNT_DUPLICATE_PACKAGE_KEYWORD);
        return;
    }
    if (*szRest != '\0')
        ERRLOG_LineErrorNew(MSG_CMPNT_UNKNOWN_DATA_AFTER_PACKAGE_KEYWORD);
    if (!PKG_New(&gpCmpnt->pPkg))
        ERRLOG_LineErrorNew(MSG_CMPNT_UNABLE_ADD_DATA_KEYWORD, "Package");
}

/* ---- data lines --------------------------------------------------------------- */

/* The component's sub-parameters and their fields. */
typedef REC_SUBPARAM<int CMPNT::*> LocationField;

constexpr LocationField s_locationFields[] = {
    {"Si_location", &CMPNT::eSi_location},
    {"Timing_location", &CMPNT::eTiming_location},
};

/* A [Component] sub-parameter line: Si_location or Timing_location with Pin
 * or Die (IBIS 3.0 on). */
void s_readSubParameter(char *szLine)
{
    if (geFileVersion <= 2) {
        ERRLOG_LineErrorNew(MSG_CMPNT_DATA_LINE_APPEARS_COMPONENT_KEYWORD);
        return;
    }
    /* These lines are split at blanks only: '=' is no token of its own. */
    const LocationField *pRow = REC_ReadSubParam(
        szLine, s_locationFields, MSG_CMPNT_UNKNOWN_LINE_AFTER_COMPONENT_DESCRIPTION, '\0');
    if (pRow == nullptr)
        return;
    const char *szName = pRow->szName;
    int *peField = &(gpCmpnt->*pRow->field);
    if (*peField != CMPNT_LOCATION_ABSENT)
        ERRLOG_LineErrorNew(MSG_CMPNT_ALREADY_DEFINED_COMPONENT, szName, gpCmpnt->szName);
    *peField = CMPNT_LOCATION_INVALID;

    CMN_ARGS args = {};
    if (!REC_SplitLine(szLine, 2, szName, MSG_CMPNT_UNABLE_PARSE, REC_HERE, &args, '\0'))
        return;
    if (args.iCount == 1)
        ERRLOG_LineErrorNew(MSG_CMPNT_SUBPARAMETER_MISSING_SETTING, szName);
    else if (args.iCount != 2)
        ERRLOG_LineErrorNew(MSG_CMPNT_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, args.iCount, szName,
                            2);
    else {
        const int eCode = REC_MatchValue(locations, REC_ROWS(locations), szName, args.ppArgs[1],
                                         MSG_CMPNT_INVALID_SETTING_TRY, MSG_CMPNT_INVALID_SETTING);
        if (eCode != 0)
            *peField = eCode;
    }
    CMN_ArgFree(&args);
}

/* ---- the component keywords: one row each -------------------------------- */

/* The field of a table keyword's row: the rule its header line is read by.
 * Kinds that read a header say so (eField). */
enum { CMPNT_FIELD_NONE, CMPNT_FIELD_HEADER };
struct CMPNT_FIELD {
    int eType = CMPNT_FIELD_NONE;
    const HeaderRule *pHeader = nullptr;

    constexpr CMPNT_FIELD() = default;
    constexpr CMPNT_FIELD(const HeaderRule *p) : eType(CMPNT_FIELD_HEADER), pHeader(p) {}
};

/* One keyword of the component family (record.h). A kind's keyword step
 * gets the rest of its keyword line (after the ']'); a data line under a
 * kind without a data step is reported as a program bug. A block that its
 * end keyword (the row's eEnd) must close checks the keyword that leaves it
 * (its end step: eNewCode, or the code of a keyword of another module),
 * and that end keyword checks the keyword before it (its arrival step);
 * blocks whose end is not enforced have neither. */
typedef REC_KIND<CMPNT, CMPNT_FIELD> CMPNT_KIND;
typedef REC_KEYWORD<CMPNT, CMPNT_FIELD> CMPNT_KEYWORD;

/* The row of a component keyword, or null for a code the module does not
 * own (below, after the table). */
const CMPNT_KEYWORD *s_keyword(int eCode);

/* A table row that its row module could not make. */
void s_rowNotMade(const CMPNT_KEYWORD &k)
{
    ERRLOG_LineErrorNew(MSG_CMPNT_UNABLE_ADD_DATA_KEYWORD, k.szBlock);
}

/* A table keyword's line is its column header. */
void s_headerLine(CMPNT *, const CMPNT_KEYWORD &k, char *szRest, int)
{
    s_readHeader(*k.field.pHeader, szRest);
}

constexpr CMPNT_KIND kComponent = {
    CMPNT_FIELD_NONE,
    [](CMPNT *, const CMPNT_KEYWORD &, char *szRest, int) { s_readComponentName(szRest); },
    [](CMPNT *, const CMPNT_KEYWORD &, char *szLine) { s_readSubParameter(szLine); },
};

constexpr CMPNT_KIND kManufacturer = {
    CMPNT_FIELD_NONE,
    [](CMPNT *c, const CMPNT_KEYWORD &k, char *szRest, int) {
        CMN_SetKeywordStr(c->szManufacturer, szRest, CMPNT_NAME_MAX, k.szBlock);
        gbFoundManufacturer = 1;
    },
    [](CMPNT *, const CMPNT_KEYWORD &, char *) {
        ERRLOG_LineErrorNew(MSG_CMPNT_DATA_LINE_APPEARS_MANUFACTURER_KEYWORD);
    },
};

constexpr CMPNT_KIND kPackage = {
    CMPNT_FIELD_NONE,
    [](CMPNT *, const CMPNT_KEYWORD &, char *szRest, int) { s_readPackage(szRest); },
    [](CMPNT *c, const CMPNT_KEYWORD &, char *szLine) {
        /* A [Package] record that could not be made takes no lines. */
        if (c->pPkg != nullptr)
            PKG_ReceiveLine(c->pPkg, szLine);
    },
};

constexpr CMPNT_KIND kPin = {
    CMPNT_FIELD_HEADER,
    s_headerLine,
    [](CMPNT *c, const CMPNT_KEYWORD &k, char *szLine) {
        PIN *pRow = nullptr;
        if (PIN_ParseLine(szLine, c->nPinCols, &pRow, giPinRlcOrder))
            PIN_LinkPin(&c->pPins, pRow);
        else
            s_rowNotMade(k);
    },
};

constexpr CMPNT_KIND kPackageModel = {
    CMPNT_FIELD_NONE,
    [](CMPNT *c, const CMPNT_KEYWORD &k, char *szRest, int) {
        CMN_SetKeywordStr(c->szPackage_Model, szRest, CMPNT_NAME_MAX, k.szBlock);
        CMN_ReservedWordErr(szRest);
    },
    [](CMPNT *, const CMPNT_KEYWORD &, char *) {
        ERRLOG_LineErrorNew(MSG_CMPNT_DATA_LINE_APPEARS_PACKAGE_MODEL);
    },
};

constexpr CMPNT_KIND kPinMapping = {
    CMPNT_FIELD_HEADER,
    s_headerLine,
    [](CMPNT *c, const CMPNT_KEYWORD &k, char *szLine) {
        PINMPG *pRow = nullptr;
        if (PINMPG_ParseLine(szLine, c->nPinMpgCols, &pRow))
            PINMPG_LinkPinMpg(&c->pPinMpgs, pRow);
        else
            s_rowNotMade(k);
    },
};

constexpr CMPNT_KIND kDiffPin = {
    CMPNT_FIELD_HEADER,
    s_headerLine,
    [](CMPNT *c, const CMPNT_KEYWORD &k, char *szLine) {
        DIFPIN *pRow = nullptr;
        if (DIFPIN_ParseLine(szLine, c->nDiffPinCols, &pRow))
            DIFPIN_LinkDIFPIN(&c->pDiffPins, pRow);
        else
            s_rowNotMade(k);
    },
};

constexpr CMPNT_KIND kSeriesSwitchGroups = {
    CMPNT_FIELD_NONE,
    [](CMPNT *c, const CMPNT_KEYWORD &, char *szRest, int) {
        if (c->pSswch != nullptr)
            ERRLOG_LineErrorNew(MSG_CMPNT_DUPLICATE_SERIES_SWITCH_GROUPS_KEYWORD);
        REC_ExpectNoItems(szRest, "Series_Switch_Groups",
                          MSG_CMPNT_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, MSG_CMPNT_UNABLE_PARSE,
                          ERRLOG_BUG, REC_HERE);
    },
    [](CMPNT *c, const CMPNT_KEYWORD &k, char *szLine) {
        /* A group continued from the previous line is the entry linked
         * already. */
        SSWCH *pEntry = nullptr;
        if (!SSWCH_ParseLine(szLine, &pEntry))
            s_rowNotMade(k);
        else if (!SSWCH_isLinked(c->pSswch, pEntry))
            SSWCH_LinkSswch(&c->pSswch, pEntry);
    },
};

constexpr CMPNT_KIND kSeriesPinMapping = {
    CMPNT_FIELD_HEADER,
    s_headerLine,
    [](CMPNT *c, const CMPNT_KEYWORD &k, char *szLine) {
        SPINMPG *pRow = nullptr;
        if (SPINMPG_ParseLine(szLine, c->nSpinMpgCols, &pRow))
            SPINMPG_LinkSpinMpg(&c->pSpinMpgs, pRow);
        else
            s_rowNotMade(k);
    },
};

constexpr CMPNT_KIND kAlternatePackageModels = {
    CMPNT_FIELD_NONE,
    [](CMPNT *c, const CMPNT_KEYWORD &, char *szRest, int) {
        if (c->pApkg != nullptr)
            ERRLOG_LineErrorNew(MSG_CMPNT_DUPLICATE_ALTERNATE_PACKAGE_MODELS_KEYWORD);
        else if (*szRest != '\0')
            ERRLOG_LineErrorNew(MSG_CMPNT_UNKNOWN_DATA_AFTER_ALTERNATE_PACKAGE);
    },
    [](CMPNT *c, const CMPNT_KEYWORD &, char *szLine) { APKG_ReceiveLine(&c->pApkg, szLine); },
    [](CMPNT *, const CMPNT_KEYWORD &k, int eNewCode) {
        if (eNewCode != k.eEnd)
            ERRLOG_LineErrorNew(MSG_CMPNT_EXPECTING_END_ALTERNATE_PACKAGE_MODELS);
        return true;
    },
};

constexpr CMPNT_KIND kEndAlternatePackageModels = {
    CMPNT_FIELD_NONE,
    [](CMPNT *c, const CMPNT_KEYWORD &, char *szRest, int) {
        if (*szRest != '\0')
            ERRLOG_LineErrorNew(MSG_CMPNT_UNKNOWN_DATA_AFTER_END_ALTERNATE);
        APKG_Fini(c->pApkg);
    },
    nullptr,
    nullptr,
    [](CMPNT *, const CMPNT_KEYWORD &k, int eLastCode) {
        const CMPNT_KEYWORD *pOpen = s_keyword(eLastCode);
        if (pOpen == nullptr || pOpen->eEnd != k.eCode)
            ERRLOG_LineErrorNew(MSG_CMPNT_UNEXPECTED_END_ALTERNATE_PACKAGE_MODELS);
    },
};

constexpr CMPNT_KIND kNodeDeclarations = {
    CMPNT_FIELD_NONE,
    [](CMPNT *c, const CMPNT_KEYWORD &, char *, int) {
        if (c->pNodes != nullptr)
            ERRLOG_LineErrorNew(MSG_CMPNT_DUPLICATE_NODE_DECLARATION_KEYWORD_FOUND);
        else if (!NODE_NewList(&c->pNodes))
            ERRLOG_LineErrorNew(MSG_CMPNT_UNABLE_CREATE_NEW_NODE_LIST);
    },
    [](CMPNT *c, const CMPNT_KEYWORD &, char *szLine) {
        if (c->pNodes != nullptr)
            NODE_ParseLine(szLine, c->pNodes);
    },
};

constexpr CMPNT_KIND kCircuitCall = {
    CMPNT_FIELD_NONE,
    [](CMPNT *c, const CMPNT_KEYWORD &, char *szRest, int) {
        if (!CCALL_New(szRest, &c->pCcalls))
            ERRLOG_LineErrorNew(MSG_CMPNT_UNABLE_CREATE_NEW_CIRCUIT_CALL);
    },
    [](CMPNT *c, const CMPNT_KEYWORD &, char *szLine) {
        if (c->pCcalls != nullptr)
            CCALL_ParseLine(szLine, &c->pCcalls);
    },
};

/* [End Node Declarations], [End Circuit Call]: nothing of their own. */
constexpr CMPNT_KIND kBlockEnd = {CMPNT_FIELD_NONE};

/* The EMI keywords of a component go to its EMI module. */
constexpr CMPNT_KIND kEmi = {
    CMPNT_FIELD_NONE,
    [](CMPNT *c, const CMPNT_KEYWORD &k, char *szRest, int) {
        CMPNTEMI_ReceiveLine(LINE_KEYWORD, k.eCode, szRest, &c->pEmi);
    },
    [](CMPNT *c, const CMPNT_KEYWORD &k, char *szLine) {
        CMPNTEMI_ReceiveLine(LINE_DATA, k.eCode, szLine, &c->pEmi);
    },
};

/* Every code from [Component] to [Pin Domain EMI], in code order: the row
 * of a code is found by its offset from the first. The external circuit's
 * two codes in between belong to another module and have no kind. */
constexpr CMPNT_KEYWORD s_keywords[] = {
    {KW_COMPONENT, "Component", KW_NOT_KEY, {}, &kComponent},
    {KW_MANUFACTURER, "Manufacturer", KW_NOT_KEY, {}, &kManufacturer},
    {KW_PACKAGE, "Package", KW_NOT_KEY, {}, &kPackage},
    {KW_PIN, "Pin", KW_NOT_KEY, &s_pinHeader, &kPin},
    {KW_PACKAGE_MODEL, "Package_Model", KW_NOT_KEY, {}, &kPackageModel},
    {KW_PIN_MAPPING, "Pin_Mapping", KW_NOT_KEY, &s_pinMpgHeader, &kPinMapping},
    {KW_DIFF_PIN, "Diff_Pin", KW_NOT_KEY, &s_diffPinHeader, &kDiffPin},
    {KW_SERIES_SWITCH_GROUPS, "Series_Switch_Group", KW_NOT_KEY, {}, &kSeriesSwitchGroups},
    {KW_SERIES_PIN_MAPPING, "Series_Pin_Mapping", KW_NOT_KEY, &s_spinMpgHeader, &kSeriesPinMapping},
    {KW_ALTERNATE_PACKAGE_MODELS,
     "Alternate Package Models",
     KW_END_ALTERNATE_PACKAGE_MODELS,
     {},
     &kAlternatePackageModels},
    {KW_END_ALTERNATE_PACKAGE_MODELS,
     "End Alternate Package Models",
     KW_NOT_KEY,
     {},
     &kEndAlternatePackageModels},
    {KW_NODE_DECLARATIONS, "Node Declarations", KW_END_NODE_DECLARATIONS, {}, &kNodeDeclarations},
    {KW_END_NODE_DECLARATIONS, "End Node Declarations", KW_NOT_KEY, {}, &kBlockEnd},
    {KW_CIRCUIT_CALL, "Circuit Call", KW_END_CIRCUIT_CALL, {}, &kCircuitCall},
    {KW_END_CIRCUIT_CALL, "End Circuit Call", KW_NOT_KEY, {}, &kBlockEnd},
    {KW_EXTERNAL_CIRCUIT, "External Circuit", KW_END_EXTERNAL_CIRCUIT, {}, nullptr},
    {KW_END_EXTERNAL_CIRCUIT, "End External Circuit", KW_NOT_KEY, {}, nullptr},
    {KW_BEGIN_EMI_COMPONENT, "Begin EMI Component", KW_END_EMI_COMPONENT, {}, &kEmi},
    {KW_END_EMI_COMPONENT, "End EMI Component", KW_NOT_KEY, {}, &kEmi},
    {KW_PIN_EMI, "Pin EMI", KW_NOT_KEY, {}, &kEmi},
    {KW_PIN_DOMAIN_EMI, "Pin Domain EMI", KW_NOT_KEY, {}, &kEmi},
};

static_assert(REC_KeywordsOfOwner(s_keywords, OWNER_CMPNT), "one row for every component code");
static_assert(REC_KeywordsInOrder(s_keywords),
              "component keyword rows in code order, table keywords with their header rule");

const CMPNT_KEYWORD *s_keyword(int eCode)
{
    return REC_FindKeyword(s_keywords, eCode);
}

/* Within an EMI block only the block's own keywords are expected. */
void s_checkInEmiBlock(CMPNT *, int eCode)
{
    if (CMPNTEMI_InProgress() && eCode != KW_END_EMI_COMPONENT && eCode != KW_PIN_EMI &&
        eCode != KW_PIN_DOMAIN_EMI)
        ERRLOG_LineErrorNew(MSG_CMPNT_UNEXPECTED_KEYWORD_COMPONENT_EMI_BLOCK);
}

/* The checks when the component ends: an EMI block left open ends with
 * it. */
void s_endComponent(CMPNT *c, int eNewKeyword)
{
    if (CMPNTEMI_InProgress())
        CMPNTEMI_Fini(eNewKeyword);
    if (!gbFoundManufacturer)
        ERRLOG_ErrorNew(MSG_CMPNT_REQUIRED_KEYWORD_MANUFACTURER_NOT_DEFINED, c->szName);
    if (c->pPkg == nullptr)
        ERRLOG_ErrorNew(MSG_CMPNT_KEYWORD_PACKAGE_NOT_DEFINED_COMPONENT, c->szName);
    else
        PKG_Test(c->pPkg, c->szName);
    gbFoundManufacturer = 0;
}

/* Block ends are checked as each component keyword line arrives (the
 * block left, then the end keyword that arrives), and once more as the
 * component ends: an [Alternate Package Models] list left open is reported
 * by both. Keyword steps get the rest of the line. */
REC_MODULE<CMPNT, CMPNT_FIELD> s_module(
    s_keywords, gpCmpnt,
    {KW_COMPONENT, REC_ENDS_ON_ARRIVAL, REC_TEXT_REST, REC_RECORD_CLOSES,
     MSG_CMPNT_ORPHAN_COMPONENT_KEYWORD, MSG_CMPNT_ORPHAN_DATA_LINE_KEYWORD,
     MSG_CMPNT_UNKNOWN_KEYWORD_RECEIVED_DATA, MSG_CMPNT_ILLEGAL_KEYWORD_PASSED_CMPNT,
     MSG_CMPNT_ILLEGAL_LINE_TYPE_PASSED_CMPNT, s_endComponent, s_checkInEmiBlock, REC_HERE});

/* ---- checks at TEST ------------------------------------------------------------ */

/* Finds the package model among the root's or, failing that, in the
 * package files of the component file's directory. */
void s_testPackage_Model(const char *szCmpnt, const char *szPackage_Model)
{
    if (szPackage_Model[0] == '\0')
        return;
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        ERRLOG_BugNew(MSG_CMPNT_NO_IBIS_FOR_CHECK, REC_HERE);
        return;
    }
    PKGMDL *pPkgMdls = nullptr;
    PKGMDL *pFound = nullptr;
    if (IBIS_GetPkgMdls(pIbis, &pPkgMdls) &&
        PKGMDL_FindPackageModel(pPkgMdls, szPackage_Model, &pFound))
        return;
    if (PKGMDL_FindPkgFile(szPackage_Model)) {
        if (!IBIS_GetPkgMdls(pIbis, &pPkgMdls) ||
            PKGMDL_FindPackageModel(pPkgMdls, szPackage_Model, &pFound))
            return;
    }
    ERRLOG_ErrorNew(MSG_CMPNT_UNABLE_FIND_PACKAGE_MODEL_COMPONENT, szPackage_Model, szCmpnt);
}

bool s_isDiffType(int eType)
{
    return eType >= MDL_TYPE_IO_DIFF && eType <= MDL_TYPE_INPUT_DIFF;
}

/* Pins whose model is of a differential type: the model needs an [External
 * Model] and the pin a [Diff Pin] pair. Pins whose model name names no
 * model (supply, selector or undefined names) are passed over. */
void s_testDiffModels(CMPNT *pCmpnt, MDL *pMdls)
{
    for (PIN *pPin = pCmpnt->pPins; pPin != nullptr; pPin = pPin->pNext) {
        MDL *pMdl = MDL_FindModel(pPin->szModel_name, pMdls);
        if (pMdl == nullptr || !s_isDiffType(pMdl->eModel_type))
            continue;
        if (pMdl->pExternal_Model == nullptr)
            ERRLOG_ErrorNew(MSG_CMPNT_DIFF_MODEL_WITHOUT_EXTERNAL_MODEL);
        if (!DIFPIN_HoldsPin(pCmpnt->pDiffPins, pPin->szPin)) {
            const char *szType = nullptr;
            MDL_FindTypeName(pMdl->eModel_type, &szType);
            ERRLOG_ErrorNew(MSG_CMPNT_TYPE_USING_EXTERNAL_MODEL_WITHOUT, pCmpnt->szName,
                            pPin->szPin, pMdl->szName, szType);
        }
    }
}

void s_testComponent(CMPNT *pCmpnt, EXT_CIR *pExts, MDL *pMdls)
{
    /* A package file read by the search sets the version from its own
     * [IBIS Ver]; the component's later checks need the .ibs file's. */
    {
        const CMN_SavedGlobal<int> version(geFileVersion);
        s_testPackage_Model(pCmpnt->szName, pCmpnt->szPackage_Model);
    }

    if (pCmpnt->pPins == nullptr)
        ERRLOG_ErrorNew(MSG_CMPNT_UNABLE_FIND_PIN_KEYWORD_DATA, pCmpnt->szName);
    else
        PIN_TestList(pCmpnt->pPins, pCmpnt->pPinMpgs, pCmpnt->pDiffPins, pCmpnt->szName,
                     pCmpnt->szPackage_Model);
    if (pCmpnt->pPinMpgs != nullptr)
        PINMPG_TestList(pCmpnt->pPinMpgs, pCmpnt->pPins, pCmpnt->szName);
    if (pCmpnt->pDiffPins != nullptr)
        DIFPIN_TestList(pCmpnt->pDiffPins, pCmpnt->pPins, pCmpnt->szName);
    if (pCmpnt->pSpinMpgs != nullptr)
        SPINMPG_TestList(pCmpnt->pSpinMpgs, pCmpnt->pPins, pCmpnt->szName, pCmpnt->pSswch);
    /* Switch groups are checked also without [Series Pin Mapping] rows:
     * then no row uses any of their groups. */
    if (pCmpnt->pSswch != nullptr)
        SSWCH_TestList(pCmpnt->pSswch, pCmpnt->pSpinMpgs, pCmpnt->szName);
    CCALL_checkPortNode(pCmpnt, pExts);
    if (pMdls != nullptr)
        s_testDiffModels(pCmpnt, pMdls);

    {
        const CMN_SavedGlobal<int> version(geFileVersion);
        for (APKG *pApkg = pCmpnt->pApkg; pApkg != nullptr; pApkg = pApkg->pNext)
            s_testPackage_Model(pCmpnt->szName, pApkg->szName);
    }

    if (pCmpnt->pEmi != nullptr)
        CMPNTEMI_Test(pCmpnt, pCmpnt->pEmi);
}

} // namespace

/* ---- the driver's protocol --------------------------------------------------------- */

void CMPNT_Init(void)
{
    const auto pfnNew = [](CMPNT **ppCmpnt) {
        if (CMN_malloc(ppCmpnt, sizeof **ppCmpnt))
            return 1;
        ERRLOG_LineErrorNew(MSG_CMPNT_UNABLE_CREATE_NEW_CMPNT);
        return 0;
    };
    if (!s_module.Init(pfnNew, IBIS_AddCmpnt, MSG_CMPNT_NO_IBIS_FOR_LINE, REC_HERE))
        return;
    gbFoundManufacturer = 0;
    s_resetRlcOrder();
}

void CMPNT_ReceiveLine(int eLineKind, int eKeyword, char *szLine)
{
    s_module.ReceiveLine(eLineKind, eKeyword, szLine);
}

void CMPNT_Fini(int eNewKeyword)
{
    s_module.Fini(eNewKeyword);
}

void CMPNT_ResetState(void)
{
    s_module.Reset();
    gbFoundManufacturer = 0;
    s_resetRlcOrder();
}

/* ---- the list ------------------------------------------------------------------------ */

void CMPNT_AddLink(CMPNT *pCmpnt, CMPNT *pNext)
{
    CMN_ASSERT(pCmpnt != nullptr);
    pCmpnt->pNext = pNext;
}

void CMPNT_FreeList(CMPNT *pCmpnts)
{
    REC_FreeList(pCmpnts, [](CMPNT *pCmpnt) {
        if (pCmpnt->pPkg != nullptr)
            PKG_Free(pCmpnt->pPkg);
        if (pCmpnt->pPins != nullptr)
            PIN_FreeList(pCmpnt->pPins);
        if (pCmpnt->pPinMpgs != nullptr)
            PINMPG_FreeList(pCmpnt->pPinMpgs);
        if (pCmpnt->pDiffPins != nullptr)
            DIFPIN_FreeList(pCmpnt->pDiffPins);
        if (pCmpnt->pSpinMpgs != nullptr)
            SPINMPG_FreeList(pCmpnt->pSpinMpgs);
        if (pCmpnt->pSswch != nullptr)
            SSWCH_FreeList(pCmpnt->pSswch);
        APKG_FreeList(pCmpnt->pApkg);
        NODE_FreeList(pCmpnt->pNodes);
        CCALL_FreeList(pCmpnt->pCcalls);
        if (pCmpnt->pEmi != nullptr)
            CMPNTEMI_Free(pCmpnt->pEmi);
        CMN_free(pCmpnt);
    });
}

void CMPNT_TestList(CMPNT *pCmpnts, EXT_CIR *pExts, MDL *pMdls)
{
    CMN_ASSERT(pCmpnts != nullptr);
    /* Each repeated component is reported once, against the one of its name
     * given first in the file (the last of the newest-first list): k
     * components of one name give k-1 messages, found through an index of
     * the names rather than by comparing every pair. */
    REC_TableIndex<CMPNT> names(s_cmpntName);
    for (CMPNT *pCmpnt = pCmpnts; pCmpnt != nullptr; pCmpnt = pCmpnt->pNext)
        if (names.FindLast(pCmpnts, pCmpnt->szName) != pCmpnt)
            ERRLOG_ErrorNew(MSG_CMPNT_DUPLICATED_WITHIN_IBS_FILE, pCmpnt->szName);
    for (CMPNT *pCmpnt = pCmpnts; pCmpnt != nullptr; pCmpnt = pCmpnt->pNext)
        s_testComponent(pCmpnt, pExts, pMdls);
}

/* ---- the models of differential pins -------------------------------------------- */

CMPNT_DiffPinModels::CMPNT_DiffPinModels()
{
    IBIS *pIbis = nullptr;
    CMPNT *pCmpnts = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        m_eMissing = MSG_CMPNT_NO_IBIS_FOR_LINE;
        return;
    }
    if (!IBIS_GetCmpnts(pIbis, &pCmpnts)) {
        m_eMissing = MSG_CMPNT_UNABLE_GET_COMPONENTS;
        return;
    }
    MSEL *pMsels = nullptr;
    IBIS_GetMsels(pIbis, &pMsels);
    size_t iPlace = 0;
    for (CMPNT *pCmpnt = pCmpnts; pCmpnt != nullptr; pCmpnt = pCmpnt->pNext) {
        if (pCmpnt->pPins == nullptr)
            continue;
        for (DIFPIN *pRow = pCmpnt->pDiffPins; pRow != nullptr; pRow = pRow->pNext) {
            const char *apszPins[2] = {pRow->szPin, pRow->szInv_pin};
            for (const char *szPin : apszPins) {
                PIN *pPin = PIN_FindPin(pCmpnt->pPins, szPin);
                if (pPin != nullptr)
                    AddPin(iPlace++, pPin, pMsels);
            }
        }
    }
}

/* The models a pair pin uses: its model name, and the entries of the
 * selector of that name. A model keeps the first pin that uses it; a
 * selector's entries are added at the first pin that names it, as no later
 * pin can be the first for them. */
void CMPNT_DiffPinModels::AddPin(size_t iPlace, PIN *pPin, MSEL *pMsels)
{
    const Use use = {iPlace, pPin};
    m_models.Add(pPin->szModel_name, use);
    if (m_expanded.Find(pPin->szModel_name) != nullptr)
        return;
    MSEL *pMsel = MSEL_FindMsel(pPin->szModel_name, pMsels);
    if (pMsel == nullptr)
        return;
    m_expanded.Add(pPin->szModel_name, 0);
    m_selectors.push_back({iPlace, pMsel});
    for (MSEL_MODEL *pEntry = pMsel->pModels; pEntry != nullptr; pEntry = pEntry->pNext)
        m_models.Add(pEntry->szModel, use);
}

int CMPNT_IsDifferentialPinModel(CMPNT_DiffPinModels *pIndex, MDL *pModel, PIN **ppPin)
{
    CMN_ASSERT(pIndex != nullptr);
    return pIndex->Ask(pModel, ppPin);
}

int CMPNT_DiffPinModels::Ask(MDL *pModel, PIN **ppPin)
{
    CMN_ASSERT(pModel != nullptr);
    if (m_eMissing != 0) {
        ERRLOG_LineBugNew(m_eMissing, REC_HERE);
        return 0;
    }
    const REC_NameTable<Use>::Entry *pUse = m_models.Find(pModel->szName);
    /* Asking of a model walks the pair pins up to the first that uses it
     * (all of them when none does) and marks each selector met there that
     * does not list the model; once marked, a selector stays so. */
    const size_t iFound = pUse != nullptr ? pUse->first.iPlace : static_cast<size_t>(-1);
    for (; m_nMarked < m_selectors.size() && m_selectors[m_nMarked].iPlace < iFound; ++m_nMarked)
        m_selectors[m_nMarked].pMsel->eDiffState = 0;
    if (pUse == nullptr)
        return 0;
    if (ppPin != nullptr)
        *ppPin = pUse->first.pPin;
    pModel->eDiffState = 0;
    return 1;
}
