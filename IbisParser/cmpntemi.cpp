/*
 * cmpntemi.cpp - a component's [Begin EMI Component] block: its Domain and
 * capacitance sub-parameters, its [Pin EMI] table (pinemi.cpp) and its [Pin
 * Domain EMI] table, from [Begin EMI Component] to [End EMI Component].
 */
#include "emi.h"

#include <string.h>

#include <initializer_list>
#include <iterator>

#include "errlog.h"
#include "keywords.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "rec_words.h"
#include "record.h"

namespace {

CMPNTEMI *gpCmpntEmi = nullptr; /* the open block, null when none */

const char *s_domainName(const EMIDOMAIN *pDomain)
{
    return pDomain->szDomain_name;
}

/* The pin domains of the block being read, in file order, by name: a
 * redefined domain is found without walking the domains before it. */
REC_TableIndex<EMIDOMAIN> gDomains(s_domainName);

const REC_NAMECODE componentemi_domains[] = {
    {"Analog", EMI_DOMAIN_ANALOG},
    {"Digital", EMI_DOMAIN_DIGITAL},
    {"Digital_Analog", EMI_DOMAIN_DIGITAL_ANALOG},
    {"", 0},
};

/* Capacitance lines: "name = value". */
const REC_SUBCODES kCapCodes = {MSG_CMPNTEMI_UNABLE_PARSE,
                                MSG_CMPNTEMI_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                                MSG_CMPNTEMI_INVALID_LINE, MSG_CMPNTEMI_INVALID_SETTING, 0};

void s_freeDomains(EMIDOMAIN_LIST *pList)
{
    if (pList == nullptr)
        return;
    gDomains.Forget(pList->pFirst);
    REC_FreeList(pList->pFirst, [](EMIDOMAIN *p) {
        if (p->pdPercentage)
            CMN_free(p->pdPercentage);
        CMN_free(p);
    });
    CMN_free(pList);
}

/* Any text after a keyword that takes none. */
void s_noDataAfterKeyword(const char *szRest)
{
    if (szRest[0] != '\0')
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_UNEXPECTED_DATA_FOUND_AFTER_KEYWORD, szRest);
}

void s_capacitance(const char *szLine, double **ppdCell, const char *szName)
{
    if (*ppdCell != nullptr) {
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_ALREADY_DEFINED_EMI_COMPONENT, szName);
        return;
    }
    if (!CMN_malloc(ppdCell, sizeof(double))) {
        ERRLOG_BugNew(MSG_CMPNTEMI_COULD_NOT_ALLOCATE_MEMORY_FILE, REC_HERE);
        return;
    }
    REC_ReadNameValue(szLine, szName, &kCapCodes, REC_HERE, *ppdCell);
}

void s_domain(const char *szLine, CMPNTEMI *pEmi)
{
    if (pEmi->eDomain != 0)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_ALREADY_DEFINED_EMI_COMPONENT, "Domain");
    pEmi->eDomain = 0;
    CMN_ARGS args;
    /* The value split reports in the plain form, unlike the first split. */
    if (!REC_SplitLine(szLine, 2, "Domain", MSG_CMPNTEMI_UNABLE_PARSE, REC_HERE, &args, '\0',
                       ERRLOG_BUG))
        return;
    if (args.iCount == 1)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_SUBPARAMETER_MISSING_SETTING, "Domain");
    else if (args.iCount != 2)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, args.iCount,
                            "Domain", 2);
    else
        pEmi->eDomain = REC_MatchValue(componentemi_domains, REC_ROWS(componentemi_domains),
                                       "Domain", args.ppArgs[1], MSG_CMPNTEMI_INVALID_SETTING_TRY,
                                       MSG_CMPNTEMI_INVALID_SETTING);
    CMN_ArgFree(&args);
}

/* The block's sub-parameters: Domain, a word of componentemi_domains, and
 * the capacitances, each a "name = value" line into a cell of its own. A
 * heat-sink capacitance excludes the other one, which is reported (and
 * the line read all the same). */
struct CmpntEmiField {
    double *CMPNTEMI::*pdCell; /* null: Domain */
    double *CMPNTEMI::*pdExcluded;
    int eExcluded; /* the message when the excluded cell is present */
};
typedef REC_SUBPARAM<CmpntEmiField> CmpntEmiSub;

constexpr CmpntEmiSub s_subs[] = {
    {"Domain", {nullptr, nullptr, 0}},
    {"Cpd", {&CMPNTEMI::pdCpd, nullptr, 0}},
    {"C_Heatsink_gnd",
     {&CMPNTEMI::pdC_Heatsink_gnd, &CMPNTEMI::pdC_Heatsink_float,
      MSG_CMPNTEMI_C_HEATSINK_GND_SPECIFIED_SINCE}},
    {"C_Heatsink_float",
     {&CMPNTEMI::pdC_Heatsink_float, &CMPNTEMI::pdC_Heatsink_gnd,
      MSG_CMPNTEMI_C_HEATSINK_FLOAT_SPECIFIED_SINCE}},
};

void s_subParameter(const char *szLine, CMPNTEMI *pEmi)
{
    const CmpntEmiSub *pSub =
        REC_ReadSubParam(szLine, s_subs, MSG_CMPNTEMI_UNKNOWN_LINE_AFTER_BEGIN_EMI, '\0');
    if (pSub == nullptr)
        return;
    const CmpntEmiField &f = pSub->field;
    if (f.pdCell == nullptr) {
        s_domain(szLine, pEmi);
        return;
    }
    if (f.pdExcluded != nullptr && pEmi->*f.pdExcluded != nullptr)
        ERRLOG_LineErrorNew(f.eExcluded);
    s_capacitance(szLine, &(pEmi->*f.pdCell), pSub->szName);
}

/* The [Pin EMI] header names its two columns. */
void s_pinEmiKeyword(char *szRest, CMPNTEMI *pEmi)
{
    if (pEmi->pPinEmis != nullptr) {
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_PIN_EMI_ALREADY_DEFINED_EMI);
        return;
    }
    char *szCursor = szRest;
    char *szFirst = REC_NextToken(&szCursor);
    char *szSecond = szFirst ? REC_NextToken(&szCursor) : nullptr;
    char *szThird = szSecond ? REC_NextToken(&szCursor) : nullptr;
    if (szFirst == nullptr)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_UNABLE_FIND_COLUMN_HEADERS_AFTER);
    if (szThird != nullptr)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_UNEXPECTED_DATA_FOUND_AFTER_KEYWORD, szThird);
    if (szFirst == nullptr || !CMN_StrSameIC(szFirst, "domain_name"))
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_COLUMN_HEADER_NOT_FOUND_OUT, "domain_name");
    if (szSecond == nullptr || !CMN_StrSameIC(szSecond, "clock_div"))
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_COLUMN_HEADER_NOT_FOUND_OUT, "clock_div");
}

void s_pinDomainKeyword(const char *szRest, CMPNTEMI *pEmi)
{
    if (pEmi->pPinDomains != nullptr) {
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_PIN_DOMAIN_EMI_ALREADY_DEFINED);
        s_freeDomains(pEmi->pPinDomains);
        pEmi->pPinDomains = nullptr;
    }
    if (!CMN_malloc(&pEmi->pPinDomains, sizeof(EMIDOMAIN_LIST))) {
        ERRLOG_BugNew(MSG_CMPNTEMI_COULD_NOT_ALLOCATE_MEMORY_FILE, REC_HERE);
        return;
    }
    CMN_ARGS args;
    if (!REC_SplitLine(szRest, 1, "Pin Domain EMI", MSG_CMPNTEMI_UNABLE_PARSE, REC_HERE, &args,
                       '\0', ERRLOG_BUG))
        return;
    if (args.iCount == 0)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_EXPECTED_PERCENTAGE_PARAMETER_AFTER_KEYWORD);
    else if (args.iCount == 1 && strcmp(args.ppArgs[0], "percentage") != 0)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_UNKNOWN_PARAMETER_EXPECTED_PERCENTAGE, args.ppArgs[0]);
    else if (args.iCount > 1)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, args.iCount + 1,
                            "Pin Domain EMI", 2);
    CMN_ArgFree(&args);
}

/* Reads a row's percentage: 0 when the row is to be dropped. */
int s_percentage(const char *szItem, double **ppdCell)
{
    if (strlen(szItem) > 5)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_INVALID_PERCENTAGE, szItem,
                            "Should be specified using at most 5 characters");
    double dValue = 0.0;
    if (CMN_Get_Value(szItem, &dValue) == 0) {
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_INVALID_PERCENTAGE, szItem, "Invalid Number");
        return 0;
    }
    if (!CMN_malloc(ppdCell, sizeof(double))) {
        ERRLOG_BugNew(MSG_CMPNTEMI_COULD_NOT_ALLOCATE_MEMORY_FILE, REC_HERE);
        return 0;
    }
    **ppdCell = dValue;
    if (dValue <= 0.0 || dValue > 100.0)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_INVALID_PERCENTAGE, szItem,
                            "Should be greater than 0 and less than equal to 100");
    return 1;
}

void s_pinDomainRow(const char *szLine, CMPNTEMI *pEmi)
{
    CMN_ARGS args;
    if (!REC_SplitLine(szLine, 2, "Pin Domain EMI", MSG_CMPNTEMI_UNABLE_PARSE, REC_HERE, &args,
                       '\0'))
        return;
    if (args.iCount == 1) {
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, 1, "Pin Domain EMI",
                            2);
        CMN_ArgFree(&args);
        return;
    }
    if (args.iCount > 2)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, args.iCount,
                            "Pin Domain EMI", 2);
    EMIDOMAIN_LIST *pList = pEmi->pPinDomains;
    const char *szName = args.ppArgs[0];
    if (gDomains.Find(pList->pFirst, szName)) {
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_DOMAIN_NAME_REDEFINED, szName);
        CMN_ArgFree(&args);
        return;
    }
    EMIDOMAIN *pEntry = nullptr;
    if (!CMN_malloc(&pEntry, sizeof *pEntry)) {
        ERRLOG_BugNew(MSG_CMPNTEMI_COULD_NOT_ALLOCATE_MEMORY_FILE, REC_HERE);
        CMN_ArgFree(&args);
        return;
    }
    CMN_SetStr(pEntry->szDomain_name, szName, EMI_DOMAIN_MAX, "domain_name");
    if (s_percentage(args.ppArgs[1], &pEntry->pdPercentage))
        gDomains.Append(&pList->pFirst, pEntry);
    else
        CMN_free(pEntry);
    CMN_ArgFree(&args);
}

void s_pinEmiRow(char *szLine, CMPNTEMI *pEmi)
{
    PINEMI *pRow = nullptr;
    if (PINEMI_ParseLine(szLine, &pRow))
        PINEMI_LinkPinEmi(&pEmi->pPinEmis, pRow);
    else
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_UNABLE_ADD_DATA_PIN_EMI);
}

bool s_isEmpty(const CMPNTEMI *pEmi)
{
    return pEmi->eDomain == 0 && pEmi->pdCpd == nullptr && pEmi->pdC_Heatsink_gnd == nullptr &&
           pEmi->pdC_Heatsink_float == nullptr && pEmi->pPinEmis == nullptr &&
           pEmi->pPinDomains == nullptr;
}

/* ---- the EMI block's keywords: one row each ------------------------------ */

/* One keyword of the EMI block (record.h); the rows name no field. The
 * glue hands a keyword step the whole text it receives (REC_TEXT_LINE):
 * the component has already cut its keyword line to the rest after the
 * ']' (its own glue's REC_TEXT_REST), which is what every step here reads
 * and [Begin EMI Component]'s opening gets. The line of
 * [Begin EMI Component] opens the block (the driver calls CMPNTEMI_New
 * before any row is asked), and the keyword takes the block's
 * sub-parameter lines; a data line under a keyword without a data step is
 * a program bug. */
typedef REC_KIND<CMPNTEMI, REC_NOFIELD> CMPNTEMI_KIND;
typedef REC_KEYWORD<CMPNTEMI, REC_NOFIELD> CMPNTEMI_KEYWORD;

constexpr CMPNTEMI_KIND kBegin = {
    0,
    nullptr,
    [](CMPNTEMI *pEmi, const CMPNTEMI_KEYWORD &, char *szLine) { s_subParameter(szLine, pEmi); },
};

/* [End EMI Component]: the driver closes the block after its line. */
constexpr CMPNTEMI_KIND kEnd = {
    0,
    [](CMPNTEMI *, const CMPNTEMI_KEYWORD &, char *szRest, int) { s_noDataAfterKeyword(szRest); },
};

constexpr CMPNTEMI_KIND kPinEmi = {
    0,
    [](CMPNTEMI *pEmi, const CMPNTEMI_KEYWORD &, char *szRest, int) {
        s_pinEmiKeyword(szRest, pEmi);
    },
    [](CMPNTEMI *pEmi, const CMPNTEMI_KEYWORD &, char *szLine) { s_pinEmiRow(szLine, pEmi); },
};

constexpr CMPNTEMI_KIND kPinDomainEmi = {
    0,
    [](CMPNTEMI *pEmi, const CMPNTEMI_KEYWORD &, char *szRest, int) {
        s_pinDomainKeyword(szRest, pEmi);
    },
    [](CMPNTEMI *pEmi, const CMPNTEMI_KEYWORD &, char *szLine) {
        /* Rows of a table whose list could not be made are ignored. */
        if (pEmi->pPinDomains != nullptr)
            s_pinDomainRow(szLine, pEmi);
    },
};

/* The codes of the block in code order: the row of a code is found by its
 * offset from the first. */
constexpr CMPNTEMI_KEYWORD s_keywords[] = {
    {KW_BEGIN_EMI_COMPONENT, "Begin EMI Component", KW_END_EMI_COMPONENT, {}, &kBegin},
    {KW_END_EMI_COMPONENT, "End EMI Component", KW_NOT_KEY, {}, &kEnd},
    {KW_PIN_EMI, "Pin EMI", KW_NOT_KEY, {}, &kPinEmi},
    {KW_PIN_DOMAIN_EMI, "Pin Domain EMI", KW_NOT_KEY, {}, &kPinDomainEmi},
};
static_assert(std::size(s_keywords) == KW_PIN_DOMAIN_EMI - KW_BEGIN_EMI_COMPONENT + 1,
              "one row for every EMI block keyword");
static_assert(REC_KeywordsInOrder(s_keywords), "EMI block keyword rows in code order");
static_assert(REC_KeywordsOwnedBy(s_keywords, OWNER_CMPNT),
              "the EMI block reads component keywords");

/* The block ends at [End EMI Component], which it expects, or at any
 * keyword that is not one of its tables. */
void s_endBlock(CMPNTEMI *pEmi, int eNewKeyword)
{
    if (eNewKeyword != KW_END_EMI_COMPONENT)
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_END_EMI_COMPONENT_EXPECTED);
    if (s_isEmpty(pEmi))
        ERRLOG_LineWarnNew(MSG_CMPNTEMI_EMPTY_EMI_COMPONENT_BLOCK_FOUND);
}

/* The component hands the block its lines (the text after the ']' of a
 * keyword line) and its end. [Begin EMI Component] opens a block in the
 * component's slot; [End EMI Component], or the component's end, closes
 * it. */
REC_MODULE<CMPNTEMI, REC_NOFIELD> s_module(
    s_keywords, gpCmpntEmi,
    {KW_BEGIN_EMI_COMPONENT, REC_ENDS_AT_FINI, REC_TEXT_LINE, REC_RECORD_CLOSES,
     MSG_CMPNTEMI_ORPHAN_KEYWORD_LINE, MSG_CMPNTEMI_ORPHAN_DATA_LINE,
     MSG_CMPNTEMI_UNKNOWN_KEYWORD_RECEIVED_DATA, MSG_CMPNTEMI_ILLEGAL_KEYWORD_PASSED_EMI_COMPONENT,
     MSG_CMPNTEMI_ILLEGAL_LINE_TYPE_PASSED_EMI, s_endBlock, nullptr, REC_HERE,
     REC_CLOSED_BY_END_KEYWORD, [](char *szRest, CMPNTEMI **ppSlot) {
         return CMPNTEMI_New(szRest, ppSlot) ? *ppSlot : nullptr;
     }});

} // namespace

int CMPNTEMI_New(char *szRest, CMPNTEMI **ppEmi)
{
    CMN_ASSERT(szRest != nullptr && ppEmi != nullptr);
    if (*ppEmi != nullptr) {
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_EMI_COMPONENT_ALREADY_DEFINED_COMPONENT);
        CMPNTEMI_Free(*ppEmi);
        *ppEmi = nullptr;
    }
    if (!CMN_malloc(ppEmi, sizeof(CMPNTEMI))) {
        ERRLOG_LineErrorNew(MSG_CMPNTEMI_UNABLE_CREATE_NEW_EMI_COMPONENT);
        return 0;
    }
    s_noDataAfterKeyword(szRest);
    return 1;
}

void CMPNTEMI_ReceiveLine(int eLineKind, int eKeyword, char *szLine, CMPNTEMI **ppEmi)
{
    CMN_ASSERT(szLine != nullptr && ppEmi != nullptr);
    s_module.ReceiveLine(eLineKind, eKeyword, szLine, ppEmi);
}

void CMPNTEMI_Fini(int eNewKeyword)
{
    s_module.Fini(eNewKeyword);
}

int CMPNTEMI_InProgress(void)
{
    return gpCmpntEmi != nullptr;
}

void CMPNTEMI_Test(CMPNT *pCmpnt, CMPNTEMI *pEmi)
{
    CMN_ASSERT(pCmpnt != nullptr && pEmi != nullptr);
    PINEMI_TestList(pEmi->pPinEmis, pEmi->pPinDomains, pCmpnt->pPins, pCmpnt->szName);
}

void CMPNTEMI_Free(CMPNTEMI *pEmi)
{
    if (pEmi == nullptr)
        return;
    s_module.Forget(pEmi);
    /* The capacitance cells the sub-parameter rows name. */
    for (const CmpntEmiSub &sub : s_subs)
        if (sub.field.pdCell != nullptr && pEmi->*sub.field.pdCell != nullptr)
            CMN_free(pEmi->*sub.field.pdCell);
    PINEMI_FreeList(pEmi->pPinEmis);
    s_freeDomains(pEmi->pPinDomains);
    CMN_free(pEmi);
}
