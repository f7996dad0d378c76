/*
 * testdata.cpp - [Test Data] blocks: golden waveforms with the driver model
 * that produced them, the test load they were taken into and the kind of
 * test. A block is checked when it ends; TEST checks the models and the
 * test load it names.
 */
#include "testdata.h"

#include <iterator>

#include "cmpnt.h"
#include "errlog.h"
#include "ibis.h"
#include "keywords.h"
#include "mdl.h"
#include "parse.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "rec_words.h"
#include "record.h"

namespace {

TESTDATA *gCurrentTestData = nullptr;

const REC_NAMECODE testdatatypes[] = {
    {"Single_ended", TEST_TYPE_SINGLE_ENDED},
    {"Differential", TEST_TYPE_DIFFERENTIAL},
    {"No Type", 1},
};

const REC_NAMECODES kNameCodes = {"TestData",
                                  "Test Data",
                                  MSG_TESTDATA_UNABLE_EAT_KEYWORD,
                                  MSG_TESTDATA_UNABLE_SAVE_TEST_DATA_NAME,
                                  MSG_TESTDATA_KEYWORD_MISSING_NAME,
                                  MSG_TESTDATA_INCORRECT_NUMBER_LINE_ITEMS_KEYWORD,
                                  MSG_TESTDATA_NAME_TOO_LONG,
                                  MSG_TESTDATA_INVALID_TEST_DATA_NAME_RESERVED,
                                  MSG_TESTDATA_NAME_PREVIOUSLY_DEFINED};
/* Sub-parameter lines: first-token split bug, item count, invalid line,
 * (no value reader), missing setting. */
const REC_SUBCODES kSubCodes = {
    MSG_TESTDATA_UNABLE_PARSE, MSG_TESTDATA_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
    MSG_TESTDATA_INVALID_LINE, 0, MSG_TESTDATA_SUBPARAMETER_MISSING_SETTING};

/* A name that an older block of the list already bears. */
const char *s_blockName(const TESTDATA *p)
{
    return p->szName;
}

/* Test data blocks by name: the repeated-name check of a new block and the look-ups of
 * TEST find a name without walking the list. */
REC_TableIndex<TESTDATA> gTestData(s_blockName);

int s_nameTaken(const char *szName)
{
    return gTestData.Find(gCurrentTestData->pNext, szName) != nullptr;
}

/* What a sub-parameter fills: Test_data_type, a word of testdatatypes (no
 * field), or one of three names, each with its longest length (a model
 * name's is shorter before IBIS 4.0). */
typedef char TD_MODEL_NAME[TESTDATA_MODEL_MAX + 1];
typedef char TD_LOAD_NAME[TESTDATA_LOAD_MAX + 1];

struct TD_FIELD {
    TD_MODEL_NAME TESTDATA::*pszModel = nullptr;
    TD_LOAD_NAME TESTDATA::*pszLoad = nullptr;

    constexpr TD_FIELD() = default;
    constexpr TD_FIELD(TD_MODEL_NAME TESTDATA::*p) : pszModel(p) {}
    constexpr TD_FIELD(TD_LOAD_NAME TESTDATA::*p) : pszLoad(p) {}

    /* The text the row fills, or null for Test_data_type. */
    char *Text(TESTDATA *pTd) const
    {
        return pszModel != nullptr ? pTd->*pszModel : pszLoad != nullptr ? pTd->*pszLoad : nullptr;
    }
    /* Its longest length in the file's version. */
    int Max() const
    {
        return pszModel != nullptr ? int(REC_NameLimit(TESTDATA_MODEL_MAX)) : TESTDATA_LOAD_MAX;
    }
};
typedef REC_SUBPARAM<TD_FIELD> TestDataSub;

constexpr TestDataSub s_subs[] = {
    {"Test_data_type", {}},
    {"Driver_model", &TESTDATA::szDriver_model},
    {"Driver_model_inv", &TESTDATA::szDriver_model_inv},
    {"Test_load", &TESTDATA::szTest_load},
};

void s_subParameter(char *szLine)
{
    TESTDATA *pTd = gCurrentTestData;
    const TestDataSub *pSub =
        REC_ReadSubParam(szLine, s_subs, MSG_TESTDATA_UNKNOWN_LINE_AMONG_TEST_DATA);
    if (pSub == nullptr)
        return;
    char *szField = pSub->field.Text(pTd);
    if (szField == nullptr) {
        if (pTd->eTest_data_type != 0) {
            ERRLOG_LineErrorNew(MSG_TESTDATA_ALREADY_DEFINED_TEST_DATA, pSub->szName, pTd->szName);
            return;
        }
        pTd->eTest_data_type = 1;
    } else if (szField[0] != '\0') {
        ERRLOG_LineErrorNew(MSG_TESTDATA_ALREADY_DEFINED_TEST_DATA, pSub->szName, pTd->szName);
        return;
    }
    /* The value split reports its bug in the plain form. The value is
     * printed as written, however long. */
    CMN_ARGS args;
    if (!REC_ReadNameWordArgs(szLine, pSub->szName, &kSubCodes, REC_HERE, &args, ERRLOG_BUG))
        return;
    const char *szValue = args.ppArgs[1];
    if (szField == nullptr) {
        const int eType =
            REC_MatchValue(testdatatypes, REC_ROWS(testdatatypes), pSub->szName, szValue,
                           MSG_TESTDATA_INVALID_SETTING_TRY, MSG_TESTDATA_INVALID_SETTING);
        if (eType != 0)
            pTd->eTest_data_type = eType;
    } else {
        REC_StoreName(szField, szValue, pSub->field.Max(), pSub->szName,
                      MSG_TESTDATA_SUB_NAME_TOO_LONG, MSG_TESTDATA_INVALID_RESERVED_WORD);
    }
    CMN_ArgFree(&args);
}

/* The sub-parameters a block must give, checked when its own lines end. */
void s_checkSubParameters(const TESTDATA *pTd)
{
    if (pTd->eTest_data_type == 0)
        ERRLOG_ErrorNew(MSG_TESTDATA_NOT_DEFINED, pTd->szName, "Test_data_type");
    if (pTd->szDriver_model[0] == '\0')
        ERRLOG_ErrorNew(MSG_TESTDATA_NOT_DEFINED, pTd->szName, "Driver_model");
    if (pTd->szDriver_model_inv[0] != '\0' && pTd->eTest_data_type != TEST_TYPE_DIFFERENTIAL)
        ERRLOG_ErrorNew(MSG_TESTDATA_DRIVER_MODEL_INV_ONLY_SPECIFIED, pTd->szName);
    if (pTd->szTest_load[0] == '\0')
        ERRLOG_ErrorNew(MSG_TESTDATA_NOT_DEFINED, pTd->szName, "Test_load");
}


/* ---- the test data keywords: one row each --------------------------------- */

/* What a waveform keyword's row names: its slot in the record, the message
 * of a second table, and whether it is a differential waveform. */
enum { TESTDATA_FIELD_NONE, TESTDATA_FIELD_WAVEFORM };
struct TESTDATA_FIELD {
    int eType = TESTDATA_FIELD_NONE;
    WVFRM *TESTDATA::*pSlot = nullptr;
    int eAlreadyDefined = 0;
    bool bDiff = false;

    constexpr TESTDATA_FIELD() = default;
    constexpr TESTDATA_FIELD(WVFRM *TESTDATA::*p, int eRepeat, bool bDifferential)
        : eType(TESTDATA_FIELD_WAVEFORM), pSlot(p), eAlreadyDefined(eRepeat), bDiff(bDifferential)
    {
    }
};

/* One keyword of the test data family (record.h). A data line goes by the
 * driver's code of the line; one under a keyword without a data step is an
 * orphan. Each block is completed by its end step when the next keyword
 * arrives. */
typedef REC_KIND<TESTDATA, TESTDATA_FIELD> TESTDATA_KIND;
typedef REC_KEYWORD<TESTDATA, TESTDATA_FIELD> TESTDATA_KEYWORD;

constexpr TESTDATA_KIND kTestData = {
    TESTDATA_FIELD_NONE,
    [](TESTDATA *pTd, const TESTDATA_KEYWORD &, char *szLine, int) {
        REC_ReadBlockName(szLine, pTd->szName, TESTDATA_NAME_MAX, &kNameCodes, REC_HERE,
                          s_nameTaken);
        gTestData.AddHead(pTd); /* named now, or left without a name */
    },
    [](TESTDATA *, const TESTDATA_KEYWORD &, char *szLine) { s_subParameter(szLine); },
    [](TESTDATA *pTd, const TESTDATA_KEYWORD &, int) {
        s_checkSubParameters(pTd);
        return true;
    },
};

/* A golden waveform; a second table of the same keyword replaces the
 * first. Its tables report under the row's name. */
constexpr TESTDATA_KIND kWaveform = {
    TESTDATA_FIELD_WAVEFORM,
    [](TESTDATA *pTd, const TESTDATA_KEYWORD &k, char *szLine, int) {
        WVFRM **ppSlot = &(pTd->*k.field.pSlot);
        REC_ReplaceRepeated(ppSlot, WVFRM_Free, k.field.eAlreadyDefined);
        WVFRM_New(szLine, ppSlot, k.szBlock);
    },
    [](TESTDATA *, const TESTDATA_KEYWORD &k, char *szLine) {
        WVFRM_ReceiveLine(szLine, k.szBlock);
    },
    [](TESTDATA *, const TESTDATA_KEYWORD &k, int) {
        WVFRM_Fini(k.szBlock, WVFRM_MODE_GOLDEN);
        return true;
    },
};

/* Every code from [Test Data] to [Diff Falling Waveform Far], in code
 * order: the row of a code is found by its offset from the first. */
constexpr TESTDATA_KEYWORD s_keywords[] = {
    {KW_TEST_DATA, "Test Data", KW_NOT_KEY, {}, &kTestData},
    {KW_RISING_WAVEFORM_NEAR,
     "Rising Waveform Near",
     KW_NOT_KEY,
     {&TESTDATA::pRising_Waveform_Near, MSG_TESTDATA_RISING_WAVEFORM_NEAR_ALREADY_DEFINED, false},
     &kWaveform},
    {KW_RISING_WAVEFORM_FAR,
     "Rising Waveform Far",
     KW_NOT_KEY,
     {&TESTDATA::pRising_Waveform_Far, MSG_TESTDATA_RISING_WAVEFORM_FAR_ALREADY_DEFINED, false},
     &kWaveform},
    {KW_FALLING_WAVEFORM_NEAR,
     "Falling Waveform Near",
     KW_NOT_KEY,
     {&TESTDATA::pFalling_Waveform_Near, MSG_TESTDATA_FALLING_WAVEFORM_NEAR_ALREADY_DEFINED, false},
     &kWaveform},
    {KW_FALLING_WAVEFORM_FAR,
     "Falling Waveform Far",
     KW_NOT_KEY,
     {&TESTDATA::pFalling_Waveform_Far, MSG_TESTDATA_FALLING_WAVEFORM_FAR_ALREADY_DEFINED, false},
     &kWaveform},
    {KW_DIFF_RISING_WAVEFORM_NEAR,
     "Diff Rising Waveform Near",
     KW_NOT_KEY,
     {&TESTDATA::pDiff_Rising_Waveform_Near, MSG_TESTDATA_DIFF_RISING_WAVEFORM_NEAR_ALREADY, true},
     &kWaveform},
    {KW_DIFF_RISING_WAVEFORM_FAR,
     "Diff Rising Waveform Far",
     KW_NOT_KEY,
     {&TESTDATA::pDiff_Rising_Waveform_Far, MSG_TESTDATA_DIFF_RISING_WAVEFORM_FAR_ALREADY, true},
     &kWaveform},
    {KW_DIFF_FALLING_WAVEFORM_NEAR,
     "Diff Falling Waveform Near",
     KW_NOT_KEY,
     {&TESTDATA::pDiff_Falling_Waveform_Near, MSG_TESTDATA_DIFF_FALLING_WAVEFORM_NEAR_ALREADY,
      true},
     &kWaveform},
    {KW_DIFF_FALLING_WAVEFORM_FAR,
     "Diff Falling Waveform Far",
     KW_NOT_KEY,
     {&TESTDATA::pDiff_Falling_Waveform_Far, MSG_TESTDATA_DIFF_FALLING_WAVEFORM_FAR_ALREADY, true},
     &kWaveform},
};
static_assert(REC_KeywordsOfOwner(s_keywords, OWNER_TESTDATA),
              "one row for every test data keyword");
static_assert(REC_KeywordsInOrder(s_keywords),
              "test data keyword rows in code order, each waveform with its slot");

void s_checkWaveforms(TESTDATA *pTd, int)
{
    bool bAny = false, bDiff = false;
    for (const TESTDATA_KEYWORD &k : s_keywords)
        if (k.field.pSlot != nullptr && pTd->*k.field.pSlot != nullptr) {
            bAny = true;
            bDiff = bDiff || k.field.bDiff;
        }
    if (!bAny)
        ERRLOG_ErrorNew(MSG_TESTDATA_LEAST_ONE_RISING_FALLING_WAVEFORM, pTd->szName);
    else if (bDiff && pTd->eTest_data_type != TEST_TYPE_DIFFERENTIAL)
        ERRLOG_ErrorNew(MSG_TESTDATA_DIFFERENTIAL_RISING_FALLING_WAVEFORM_SPECIFIED, pTd->szName);
}

/* A waveform keyword continues the block; a data line under a keyword
 * that takes none is an orphan. */
REC_MODULE<TESTDATA, TESTDATA_FIELD>
    s_module(s_keywords, gCurrentTestData,
             {KW_TEST_DATA, REC_ENDS_AT_FINI, REC_TEXT_LINE, REC_RECORD_CLOSES,
              MSG_TESTDATA_ORPHAN_TEST_DATA_KEYWORD, MSG_TESTDATA_ORPHAN_DATA_LINE_KEYWORD,
              MSG_TESTDATA_ORPHAN_DATA_LINE, MSG_TESTDATA_ILLEGAL_KEYWORD, 0, s_checkWaveforms,
              nullptr, REC_HERE});

/* Input-only and series types cannot have driven a golden waveform. */
bool s_isNotDriver(int eType)
{
    return eType == MDL_TYPE_INPUT || eType == MDL_TYPE_INPUT_ECL || eType == MDL_TYPE_TERMINATOR ||
           eType == MDL_TYPE_SERIES || eType == MDL_TYPE_SERIES_SWITCH;
}

void s_testModels(const TESTDATA *pTd, MDL *pMdls, CMPNT_DiffPinModels *pDiffPinModels)
{
    if (pTd->szDriver_model[0] != '\0') {
        const MDL *pMdl = MDL_FindModel(pTd->szDriver_model, pMdls);
        if (pMdl == nullptr)
            ERRLOG_ErrorNew(MSG_TESTDATA_DRIVER_MODEL_TEST_DATA_NOT_DEFINED, pTd->szDriver_model,
                            pTd->szName);
        else if (s_isNotDriver(pMdl->eModel_type))
            ERRLOG_WarnNew(MSG_TESTDATA_DRIVER_MODEL_TEST_DATA_NOT_OUTPUT, pTd->szDriver_model,
                           pTd->szName);
    }
    if (pTd->szDriver_model_inv[0] != '\0') {
        MDL *pMdl = MDL_FindModel(pTd->szDriver_model_inv, pMdls);
        if (pMdl == nullptr) {
            ERRLOG_ErrorNew(MSG_TESTDATA_DRIVER_MODEL_INV_TEST_DATA_NOT_DEFINED,
                            pTd->szDriver_model_inv, pTd->szName);
        } else {
            if (s_isNotDriver(pMdl->eModel_type))
                ERRLOG_WarnNew(MSG_TESTDATA_DRIVER_MODEL_TEST_DATA_NOT_OUTPUT,
                               pTd->szDriver_model_inv, pTd->szName);
            if (!CMPNT_IsDifferentialPinModel(pDiffPinModels, pMdl, nullptr))
                ERRLOG_WarnNew(MSG_TESTDATA_DRIVER_MODEL_INV_TEST_DATA_NOT_ASSOCIATED,
                               pTd->szDriver_model_inv, pTd->szName);
        }
    }
}

void s_testLoad(const TESTDATA *pTd, TESTLOAD *pLoads)
{
    if (pLoads == nullptr) {
        ERRLOG_ErrorNew(MSG_TESTDATA_REFERENCES_UNDEFINED_TEST_LOADS, pTd->szName);
        return;
    }
    if (pTd->szTest_load[0] == '\0')
        return;
    /* The newest test load of the name, as the list holds it first. */
    const TESTLOAD *pLoad = TESTLOAD_FindTestLoad(pTd->szTest_load, pLoads);
    if (pLoad == nullptr)
        ERRLOG_ErrorNew(MSG_TESTDATA_REFERENCED_TEST_DATA_NOT_DEFINED, pTd->szTest_load,
                        pTd->szName);
    else if (pLoad->eTest_load_type != pTd->eTest_data_type)
        ERRLOG_ErrorNew(MSG_TESTDATA_TYPE_TEST_DATA_NOT_SAME, pTd->szName, pLoad->szName);
}

} // namespace

int TESTDATA_New(TESTDATA **ppTestData)
{
    CMN_ASSERT(ppTestData != nullptr);
    *ppTestData = nullptr;
    if (!CMN_malloc(ppTestData, sizeof(TESTDATA))) {
        ERRLOG_BugNew(MSG_TESTDATA_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    return 1;
}

void TESTDATA_Free(TESTDATA *pTestData)
{
    if (pTestData == nullptr)
        return;
    for (const TESTDATA_KEYWORD &k : s_keywords)
        if (k.field.pSlot != nullptr)
            WVFRM_Free(pTestData->*k.field.pSlot);
    CMN_free(pTestData);
}

int TESTDATA_NameExists(const char *szName, TESTDATA *pList)
{
    CMN_ASSERT(szName != nullptr);
    return gTestData.Find(pList, szName) != nullptr;
}

void TESTDATA_Init(void)
{
    s_module.Init(TESTDATA_New, IBIS_AddTestData, MSG_TESTDATA_UNABLE_GET_IBIS_STRUCTURE, REC_HERE);
}

void TESTDATA_ReceiveLine(int eKind, int eCode, char *szLine)
{
    s_module.ReceiveLine(eKind, eCode, szLine);
}

void TESTDATA_Fini(int eNewCode)
{
    s_module.Fini(eNewCode);
}

void TESTDATA_TestList(TESTDATA *pTestData)
{
    CMPNT_DiffPinModels diffPinModels;
    for (const TESTDATA *pTd = pTestData; pTd; pTd = pTd->pNext) {
        IBIS *pIbis = nullptr;
        const int bRoot = IBIS_GetIBIS(&pIbis);
        if (!bRoot)
            ERRLOG_BugNew(MSG_TESTDATA_UNABLE_GET_IBIS, REC_HERE);
        else if (pIbis->pMdls == nullptr)
            ERRLOG_ErrorNew(MSG_TESTDATA_REFERENCES_UNDEFINED_MODELS, pTd->szName);
        else
            s_testModels(pTd, pIbis->pMdls, &diffPinModels);
        if (!bRoot)
            ERRLOG_BugNew(MSG_TESTDATA_UNABLE_GET_IBIS, REC_HERE);
        else
            s_testLoad(pTd, pIbis->pTestLoad);
    }
}

void TESTDATA_AddLink(TESTDATA *pTestData, TESTDATA *pNext)
{
    CMN_ASSERT(pTestData != nullptr);
    pTestData->pNext = pNext;
}

void TESTDATA_FreeList(TESTDATA *pHead)
{
    gTestData.Forget(pHead);
    REC_FreeList(pHead, TESTDATA_Free);
}

void TESTDATA_ResetState(void)
{
    s_module.Reset();
    gTestData.Reset();
}
