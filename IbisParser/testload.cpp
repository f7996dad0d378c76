/*
 * testload.cpp - [Test Load] blocks: a named fixture of near-end and far-end
 * elements, an optional transmission line, termination voltages and the
 * receiver models at its end. A block is checked when it ends; TEST checks
 * the receiver models it names.
 */
#include "testdata.h"

#include <stddef.h>
#include <string.h>

#include "cmpnt.h"
#include "errlog.h"
#include "ibis.h"
#include "keywords.h"
#include "mdl.h"
#include "parse.h"
#include "record.h"

namespace {

TESTLOAD *gCurrentTestLoad = nullptr;
int gCurrentKeyword = KW_NOT_KEY;

enum {
    SUB_TEST_LOAD_TYPE = 1,
    SUB_V_TERM1 = 16,
    SUB_V_TERM2 = 17,
    SUB_RECEIVER_MODEL = 18,
    SUB_RECEIVER_MODEL_INV = 19
};

const REC_NAMECODE testload_subs[] = {
    {"Test_load_type", 1},
    {"C1_near", 2},
    {"Rs_near", 3},
    {"Ls_near", 4},
    {"C2_near", 5},
    {"Rp1_near", 6},
    {"Rp2_near", 7},
    {"Td", 8},
    {"Zo", 9},
    {"Rp1_far", 10},
    {"Rp2_far", 11},
    {"C2_far", 12},
    {"Ls_far", 13},
    {"Rs_far", 14},
    {"C1_far", 15},
    {"V_term1", 16},
    {"V_term2", 17},
    {"Receiver_model", 18},
    {"Receiver_model_inv", 19},
    {"R_diff_near", 20},
    {"R_diff_far", 21},
    {"NOT_SUB", 0},
};

const REC_NAMECODE testloadtypes[] = {
    {"Single_ended", TEST_TYPE_SINGLE_ENDED},
    {"Differential", TEST_TYPE_DIFFERENTIAL},
    {"No Type", 1},
};

/* The numeric sub-parameters by code: the record's field of each. */
struct NUMERIC_FIELD {
    int eCode;
    size_t offset;
};

const NUMERIC_FIELD kNumeric[] = {
    {2, offsetof(TESTLOAD, pdC1_near)},      {3, offsetof(TESTLOAD, pdRs_near)},
    {4, offsetof(TESTLOAD, pdLs_near)},      {5, offsetof(TESTLOAD, pdC2_near)},
    {6, offsetof(TESTLOAD, pdRp1_near)},     {7, offsetof(TESTLOAD, pdRp2_near)},
    {8, offsetof(TESTLOAD, pdTd)},           {9, offsetof(TESTLOAD, pdZo)},
    {10, offsetof(TESTLOAD, pdRp1_far)},     {11, offsetof(TESTLOAD, pdRp2_far)},
    {12, offsetof(TESTLOAD, pdC2_far)},      {13, offsetof(TESTLOAD, pdLs_far)},
    {14, offsetof(TESTLOAD, pdRs_far)},      {15, offsetof(TESTLOAD, pdC1_far)},
    {20, offsetof(TESTLOAD, pdR_diff_near)}, {21, offsetof(TESTLOAD, pdR_diff_far)},
};

const REC_NAMECODES kNameCodes = {"TestLoad", "Test Load", 2206, 2207, 2208,
                                  2209,       2210,        2211, 2212};
const REC_SUBCODES kSubCodes = {2213, 2219, 2218, 2238, 2217};

double *&s_numericField(TESTLOAD *pTl, const NUMERIC_FIELD &f)
{
    return *reinterpret_cast<double **>(reinterpret_cast<char *>(pTl) + f.offset);
}

const NUMERIC_FIELD *s_findNumeric(int eCode)
{
    for (const NUMERIC_FIELD &f : kNumeric)
        if (f.eCode == eCode)
            return &f;
    return nullptr;
}

int s_nameTaken(const char *szName)
{
    return TESTLOAD_NameExists(szName, gCurrentTestLoad->pNext);
}

/* A numeric sub-parameter counts as given from its line on, whatever the
 * rest of the line holds. */
void s_numeric(char *szLine, const char *szSub, double *&pdField)
{
    if (pdField != nullptr) {
        ERRLOG_LineErrorNew(2237, szSub);
        return;
    }
    if (!CMN_malloc(&pdField, sizeof(double))) {
        ERRLOG_BugNew(2200, REC_HERE);
        return;
    }
    REC_ReadNameValue(szLine, szSub, &kSubCodes, REC_HERE, pdField);
}

void s_voltage(char *szLine, const char *szSub, RNG *&pRng)
{
    TESTLOAD *pTl = gCurrentTestLoad;
    if (pRng != nullptr) {
        ERRLOG_LineErrorNew(2216, szSub, pTl->szName);
        return;
    }
    char *szCursor = szLine;
    CMN_EatWhitespace(&szCursor);
    CMN_EatNonWhitespace(&szCursor);
    RNG_ParseRange(szCursor, szSub, &pRng);
    if (pRng != nullptr && pRng->eTypFlag == RNG_NA)
        ERRLOG_LineErrorNew(2239);
}

void s_type(char *szLine)
{
    TESTLOAD *pTl = gCurrentTestLoad;
    if (pTl->eTest_load_type != 0) {
        ERRLOG_LineErrorNew(2216, "Test_load_type", pTl->szName);
        return;
    }
    pTl->eTest_load_type = 1;
    /* The value split reports its bug in the plain form; the value is
     * printed as written, however long. */
    CMN_ARGS args;
    if (!REC_ReadNameWordArgs(szLine, "Test_load_type", &kSubCodes, REC_HERE, &args, ERRLOG_BUG))
        return;
    const int eType = REC_MatchValue(testloadtypes, REC_ROWS(testloadtypes), "Test_load_type",
                                     args.ppArgs[1], 2220, 2221);
    if (eType != 0)
        pTl->eTest_load_type = eType;
    CMN_ArgFree(&args);
}

void s_receiver(char *szLine, const char *szSub, char *szField)
{
    if (szField[0] != '\0') {
        ERRLOG_LineErrorNew(2216, szSub, gCurrentTestLoad->szName);
        return;
    }
    CMN_ARGS args;
    if (!REC_ReadNameWordArgs(szLine, szSub, &kSubCodes, REC_HERE, &args, ERRLOG_BUG))
        return;
    REC_StoreName(szField, args.ppArgs[1], REC_NameLimit(TESTDATA_MODEL_MAX), szSub, 2222, 2223);
    CMN_ArgFree(&args);
}

void s_subParameter(char *szLine)
{
    TESTLOAD *pTl = gCurrentTestLoad;
    char szSub[24];
    REC_FirstToken(szLine, szSub, sizeof szSub);
    const REC_NAMECODE *pRow = REC_FindExact(testload_subs, REC_ROWS(testload_subs), szSub);
    if (pRow == nullptr) {
        ERRLOG_LineErrorNew(2214);
        return;
    }
    switch (pRow->eCode) {
    case SUB_TEST_LOAD_TYPE:
        s_type(szLine);
        break;
    case SUB_V_TERM1:
        s_voltage(szLine, pRow->szName, pTl->rngV_term1);
        break;
    case SUB_V_TERM2:
        s_voltage(szLine, pRow->szName, pTl->rngV_term2);
        break;
    case SUB_RECEIVER_MODEL:
        s_receiver(szLine, pRow->szName, pTl->szReceiver_model);
        break;
    case SUB_RECEIVER_MODEL_INV:
        s_receiver(szLine, pRow->szName, pTl->szReceiver_model_inv);
        break;
    default:
        s_numeric(szLine, pRow->szName, s_numericField(pTl, *s_findNumeric(pRow->eCode)));
        break;
    }
}

void s_checkBlock(const TESTLOAD *pTl)
{
    if (pTl->eTest_load_type == 0)
        ERRLOG_ErrorNew(2224, pTl->szName, "Test_load_type");
    if (pTl->pdTd != nullptr && pTl->pdZo == nullptr)
        ERRLOG_ErrorNew(2225, pTl->szName);
    if ((pTl->pdRp1_near != nullptr || pTl->pdRp1_far != nullptr) && pTl->rngV_term1 == nullptr)
        ERRLOG_ErrorNew(2226, pTl->szName);
    if ((pTl->pdRp2_near != nullptr || pTl->pdRp2_far != nullptr) && pTl->rngV_term2 == nullptr)
        ERRLOG_ErrorNew(2227, pTl->szName);
    if (pTl->eTest_load_type != TEST_TYPE_DIFFERENTIAL) {
        if (pTl->pdR_diff_near != nullptr)
            ERRLOG_WarnNew(2228, pTl->szName);
        if (pTl->pdR_diff_far != nullptr)
            ERRLOG_WarnNew(2229, pTl->szName);
        if (pTl->szReceiver_model_inv[0] != '\0')
            ERRLOG_WarnNew(2230, pTl->szName);
    }
}

/* Types that only drive cannot receive at the end of a test load. */
bool s_isNotReceiver(int eType)
{
    switch (eType) {
    case MDL_TYPE_OUTPUT:
    case MDL_TYPE_3STATE:
    case MDL_TYPE_OPEN_DRAIN:
    case MDL_TYPE_OPEN_SINK:
    case MDL_TYPE_OPEN_SOURCE:
    case MDL_TYPE_OUTPUT_ECL:
    case MDL_TYPE_SERIES:
    case MDL_TYPE_SERIES_SWITCH:
    case MDL_TYPE_3STATE_ECL:
        return true;
    default:
        return false;
    }
}

void s_testReceivers(const TESTLOAD *pTl, MDL *pMdls)
{
    if (pTl->szReceiver_model[0] != '\0') {
        const MDL *pMdl = MDL_FindModel(pTl->szReceiver_model, pMdls);
        if (pMdl == nullptr)
            ERRLOG_ErrorNew(2233, pTl->szReceiver_model, pTl->szName);
        else if (s_isNotReceiver(pMdl->eModel_type))
            ERRLOG_WarnNew(2234, pTl->szReceiver_model, pTl->szName);
    }
    if (pTl->szReceiver_model_inv[0] != '\0') {
        MDL *pMdl = MDL_FindModel(pTl->szReceiver_model_inv, pMdls);
        if (pMdl == nullptr) {
            ERRLOG_ErrorNew(2235, pTl->szReceiver_model_inv, pTl->szName);
        } else {
            if (s_isNotReceiver(pMdl->eModel_type))
                ERRLOG_WarnNew(2234, pTl->szReceiver_model_inv, pTl->szName);
            if (!CMPNT_IsDifferentialPinModel(pMdl, nullptr))
                ERRLOG_WarnNew(2236, pTl->szReceiver_model_inv, pTl->szName);
        }
    }
}

} // namespace

int TESTLOAD_New(TESTLOAD **ppTestLoad)
{
    CMN_ASSERT(ppTestLoad != nullptr);
    *ppTestLoad = nullptr;
    if (!CMN_malloc(ppTestLoad, sizeof(TESTLOAD))) {
        ERRLOG_BugNew(2200, REC_HERE);
        return 0;
    }
    return 1;
}

void TESTLOAD_Free(TESTLOAD *pTestLoad)
{
    if (pTestLoad == nullptr)
        return;
    for (const NUMERIC_FIELD &f : kNumeric) {
        double *&pd = s_numericField(pTestLoad, f);
        if (pd != nullptr)
            CMN_free(pd);
    }
    RNG_Free(pTestLoad->rngV_term1);
    RNG_Free(pTestLoad->rngV_term2);
    CMN_free(pTestLoad);
}

int TESTLOAD_NameExists(const char *szName, TESTLOAD *pList)
{
    CMN_ASSERT(szName != nullptr);
    return REC_FindIf(pList, [szName](TESTLOAD *p) { return strcmp(p->szName, szName) == 0; }) !=
           nullptr;
}

void TESTLOAD_Init(void)
{
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        ERRLOG_BugNew(2201);
        return;
    }
    TESTLOAD *pTestLoad = nullptr;
    if (!TESTLOAD_New(&pTestLoad))
        return;
    IBIS_AddTestLoad(pIbis, pTestLoad);
    gCurrentTestLoad = pTestLoad;
}

void TESTLOAD_ReceiveLine(int eKind, int eCode, char *szLine)
{
    CMN_ASSERT(szLine != nullptr);
    if (!REC_RequireOpen(gCurrentTestLoad, eKind, 2202, 2203))
        return;
    if (eKind == LINE_KEYWORD) {
        gCurrentKeyword = eCode;
        if (eCode != KW_TEST_LOAD) {
            ERRLOG_LineBugNew(2204, REC_HERE);
            return;
        }
        REC_ReadBlockName(szLine, gCurrentTestLoad->szName, TESTDATA_NAME_MAX, &kNameCodes,
                          REC_HERE, s_nameTaken);
        return;
    }
    if (eCode != KW_TEST_LOAD) {
        ERRLOG_LineErrorNew(2205);
        return;
    }
    s_subParameter(szLine);
}

void TESTLOAD_Fini(int)
{
    if (gCurrentTestLoad != nullptr && gCurrentKeyword == KW_TEST_LOAD)
        s_checkBlock(gCurrentTestLoad);
    gCurrentTestLoad = nullptr;
}

void TESTLOAD_TestList(TESTLOAD *pTestLoads)
{
    for (const TESTLOAD *pTl = pTestLoads; pTl; pTl = pTl->pNext) {
        IBIS *pIbis = nullptr;
        if (!IBIS_GetIBIS(&pIbis)) {
            ERRLOG_BugNew(2231, REC_HERE);
            continue;
        }
        if (pIbis->pMdls == nullptr) {
            ERRLOG_ErrorNew(2232, pTl->szName);
            continue;
        }
        s_testReceivers(pTl, pIbis->pMdls);
    }
}

void TESTLOAD_AddLink(TESTLOAD *pTestLoad, TESTLOAD *pNext)
{
    CMN_ASSERT(pTestLoad != nullptr);
    pTestLoad->pNext = pNext;
}

void TESTLOAD_FreeList(TESTLOAD *pHead)
{
    REC_FreeList(pHead, TESTLOAD_Free);
}

void TESTLOAD_ResetState(void)
{
    gCurrentTestLoad = nullptr;
}
