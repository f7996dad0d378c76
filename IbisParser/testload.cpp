/*
 * testload.cpp - [Test Load] blocks: a named fixture of near-end and far-end
 * elements, an optional transmission line, termination voltages and the
 * receiver models at its end. A block is checked when it ends; TEST checks
 * the receiver models it names.
 */
#include "testdata.h"

#include <string.h>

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

// The block that the data lines are filling. The steps below read it without a null test, so they
// may run only while a block is open. s_module is given the same variable.
TESTLOAD *gCurrentTestLoad = nullptr;

// "No Type" carries code 1, the code s_type stores before it reads the value. A block that says so
// has given its type, so s_checkBlock does not report it as missing, yet it is neither
// single-ended nor differential.
const REC_NAMECODE testloadtypes[] = {
    {"Single_ended", TEST_TYPE_SINGLE_ENDED},
    {"Differential", TEST_TYPE_DIFFERENTIAL},
    {"No Type", 1},
};

// Naming the array type keeps the size in the member pointer: only a member of exactly
// TESTDATA_MODEL_MAX + 1 chars fits a row, so szName, which is longer, would not compile there.
typedef char TL_MODEL_NAME[TESTDATA_MODEL_MAX + 1];

/* What a sub-parameter's line fills, and the step that reads it. Each
 * constructor takes one type of member, so that a row names its field with
 * the field's own type, which chooses the step (defined with the steps
 * below); Test_load_type names no member. */
struct TL_FIELD {
    // Called with its own TL_FIELD, because a lambda without captures cannot remember which member
    // its row names.
    void (*pfnRead)(TESTLOAD *pTl, const TL_FIELD &field, char *szLine, const char *szSub);
    // At most one of these three is set in a row. TESTLOAD_Free goes by which one is set to choose
    // how the member is released.
    double *TESTLOAD::*pdNumber = nullptr;
    RNG *TESTLOAD::*pRange = nullptr;
    TL_MODEL_NAME TESTLOAD::*pszModel = nullptr;

    // The bodies call the steps, so they follow them, but they must stand before testload_subs,
    // whose constexpr rows need them defined.
    constexpr TL_FIELD();
    constexpr TL_FIELD(double *TESTLOAD::*p);
    constexpr TL_FIELD(RNG *TESTLOAD::*p);
    constexpr TL_FIELD(TL_MODEL_NAME TESTLOAD::*p);
};
typedef REC_SUBPARAM<TL_FIELD> TL_SUB;

const REC_NAMECODES kNameCodes = {"TestLoad",
                                  "Test Load",
                                  MSG_TESTLOAD_UNABLE_EAT_KEYWORD,
                                  MSG_TESTLOAD_UNABLE_SAVE_TEST_LOAD_NAME,
                                  MSG_TESTLOAD_KEYWORD_MISSING_NAME,
                                  MSG_TESTLOAD_INCORRECT_NUMBER_LINE_ITEMS_KEYWORD,
                                  MSG_TESTLOAD_NAME_TOO_LONG,
                                  MSG_TESTLOAD_INVALID_TEST_LOAD_NAME_RESERVED,
                                  MSG_TESTLOAD_NAME_PREVIOUSLY_DEFINED};
const REC_SUBCODES kSubCodes = {MSG_TESTLOAD_UNABLE_PARSE,
                                MSG_TESTLOAD_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                                MSG_TESTLOAD_INVALID_LINE, MSG_TESTLOAD_INVALID_VALUE,
                                MSG_TESTLOAD_SUBPARAMETER_MISSING_SETTING};

const char *s_blockName(const TESTLOAD *p)
{
    return p->szName;
}

/* Test loads by name: the repeated-name check of a new block and the look-ups of
 * TEST find a name without walking the list. */
REC_TableIndex<TESTLOAD> gTestLoads(s_blockName);

// The search begins behind the current block, so a new block is never compared with itself. This
// relies on the block being linked into the list before its name is read.
int s_nameTaken(const char *szName)
{
    return gTestLoads.Find(gCurrentTestLoad->pNext, szName) != nullptr;
}

/* A numeric sub-parameter counts as given from its line on, whatever the
 * rest of the line holds. */
void s_numeric(char *szLine, const char *szSub, double *&pdField)
{
    // A non-null pointer means "given". A repeated line is reported and the first value stays.
    if (pdField != nullptr) {
        ERRLOG_LineErrorNew(MSG_TESTLOAD_ALREADY_DEFINED, szSub);
        return;
    }
    // Creating the value before reading it is what marks the field as given. After an unreadable
    // "Td = abc" pdTd is still non-null, so s_checkBlock still asks for Zo, and a second Td line
    // is reported as a repeat.
    if (!CMN_malloc(&pdField, sizeof(double))) {
        ERRLOG_BugNew(MSG_TESTLOAD_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return;
    }
    REC_ReadNameValue(szLine, szSub, &kSubCodes, REC_HERE, pdField);
}

// Takes the member by reference so that the parsed range lands in the record. Unlike s_numeric, it
// leaves the voltage not given when parsing yields no range: a later line may then supply it, and
// s_checkBlock can report it as missing.
void s_voltage(char *szLine, const char *szSub, RNG *&pRng)
{
    TESTLOAD *pTl = gCurrentTestLoad;
    if (pRng != nullptr) {
        ERRLOG_LineErrorNew(MSG_TESTLOAD_ALREADY_DEFINED_FOR_NAMED, szSub, pTl->szName);
        return;
    }
    // Only what follows the sub-parameter's name goes to the range parser.
    char *szCursor = szLine;
    REC_NextToken(&szCursor);
    RNG_ParseRange(szCursor, szSub, &pRng);
    // A typical value of NA is reported but the range is kept, so the voltage still counts as
    // given in s_checkBlock.
    if (pRng != nullptr && pRng->eTypFlag == RNG_NA)
        ERRLOG_LineErrorNew(MSG_TESTLOAD_NA_NOT_ALLOWED_TYPICAL_VALUE);
}

void s_type(char *szLine)
{
    TESTLOAD *pTl = gCurrentTestLoad;
    if (pTl->eTest_load_type != 0) {
        ERRLOG_LineErrorNew(MSG_TESTLOAD_ALREADY_DEFINED_FOR_NAMED, "Test_load_type", pTl->szName);
        return;
    }
    // Set before the value is read, so that a line with a bad value is not reported again as a
    // missing type when the block ends, and a second Test_load_type line counts as a repeat.
    pTl->eTest_load_type = 1;
    /* The value split reports its bug in the plain form; the value is
     * printed as written, however long. */
    CMN_ARGS args;
    if (!REC_ReadNameWordArgs(szLine, "Test_load_type", &kSubCodes, REC_HERE, &args, ERRLOG_BUG))
        return;
    const int eType =
        REC_MatchValue(testloadtypes, REC_ROWS(testloadtypes), "Test_load_type", args.ppArgs[1],
                       MSG_TESTLOAD_INVALID_SETTING_TRY, MSG_TESTLOAD_INVALID_SETTING);
    // No match gives 0. Storing that would turn the type back into "not given", so the 1 from
    // above stays.
    if (eType != 0)
        pTl->eTest_load_type = eType;
    CMN_ArgFree(&args);
}

// szField must have room for TESTDATA_MODEL_MAX + 1 chars; the size is lost in the char pointer,
// but TL_MODEL_NAME ensures it for the table's rows. Here the text itself marks the field as
// given, so a line that cannot be split leaves it empty and a later line may still fill it.
void s_receiver(char *szLine, const char *szSub, char *szField)
{
    if (szField[0] != '\0') {
        ERRLOG_LineErrorNew(MSG_TESTLOAD_ALREADY_DEFINED_FOR_NAMED, szSub,
                            gCurrentTestLoad->szName);
        return;
    }
    CMN_ARGS args;
    if (!REC_ReadNameWordArgs(szLine, szSub, &kSubCodes, REC_HERE, &args, ERRLOG_BUG))
        return;
    // The word belongs to args, so it has to be stored before CMN_ArgFree.
    REC_StoreName(szField, args.ppArgs[1], REC_NameLimit(TESTDATA_MODEL_MAX), szSub,
                  MSG_TESTLOAD_SUB_NAME_TOO_LONG, MSG_TESTLOAD_INVALID_RESERVED_WORD);
    CMN_ArgFree(&args);
}

// Leaves all three member pointers null, so TESTLOAD_Free passes over this row.
constexpr TL_FIELD::TL_FIELD()
    : pfnRead([](TESTLOAD *, const TL_FIELD &, char *szLine, const char *) { s_type(szLine); })
{
}
// The type of the member pointer in a row selects this or one of the next two constructors, so a
// row cannot pair a field with the wrong step.
constexpr TL_FIELD::TL_FIELD(double *TESTLOAD::*p)
    : pfnRead([](TESTLOAD *pTl, const TL_FIELD &f, char *szLine, const char *szSub) {
          s_numeric(szLine, szSub, pTl->*f.pdNumber);
      }),
      pdNumber(p)
{
}
constexpr TL_FIELD::TL_FIELD(RNG *TESTLOAD::*p)
    : pfnRead([](TESTLOAD *pTl, const TL_FIELD &f, char *szLine, const char *szSub) {
          s_voltage(szLine, szSub, pTl->*f.pRange);
      }),
      pRange(p)
{
}
constexpr TL_FIELD::TL_FIELD(TL_MODEL_NAME TESTLOAD::*p)
    : pfnRead([](TESTLOAD *pTl, const TL_FIELD &f, char *szLine, const char *szSub) {
          s_receiver(szLine, szSub, pTl->*f.pszModel);
      }),
      pszModel(p)
{
}

// Serves both reading and release: s_subParameter finds a line's step here, and TESTLOAD_Free
// walks the same rows. A new number or range member without a row would be neither filled nor
// freed.
constexpr TL_SUB testload_subs[] = {
    {"Test_load_type", {}},
    {"C1_near", &TESTLOAD::pdC1_near},
    {"Rs_near", &TESTLOAD::pdRs_near},
    {"Ls_near", &TESTLOAD::pdLs_near},
    {"C2_near", &TESTLOAD::pdC2_near},
    {"Rp1_near", &TESTLOAD::pdRp1_near},
    {"Rp2_near", &TESTLOAD::pdRp2_near},
    {"Td", &TESTLOAD::pdTd},
    {"Zo", &TESTLOAD::pdZo},
    {"Rp1_far", &TESTLOAD::pdRp1_far},
    {"Rp2_far", &TESTLOAD::pdRp2_far},
    {"C2_far", &TESTLOAD::pdC2_far},
    {"Ls_far", &TESTLOAD::pdLs_far},
    {"Rs_far", &TESTLOAD::pdRs_far},
    {"C1_far", &TESTLOAD::pdC1_far},
    {"V_term1", &TESTLOAD::rngV_term1},
    {"V_term2", &TESTLOAD::rngV_term2},
    {"Receiver_model", &TESTLOAD::szReceiver_model},
    {"Receiver_model_inv", &TESTLOAD::szReceiver_model_inv},
    {"R_diff_near", &TESTLOAD::pdR_diff_near},
    {"R_diff_far", &TESTLOAD::pdR_diff_far},
};

void s_subParameter(char *szLine)
{
    // A line that matches no row gives null and fills nothing. The step gets the name from the
    // table, not from the line.
    if (const TL_SUB *pSub =
            REC_ReadSubParam(szLine, testload_subs, MSG_TESTLOAD_UNKNOWN_LINE_AMONG_TEST_LOAD))
        pSub->field.pfnRead(gCurrentTestLoad, pSub->field, szLine, pSub->szName);
}

void s_checkBlock(TESTLOAD *pTl, int)
{
    // Still 0 only if the block had no Test_load_type line; a bad value has left 1.
    if (pTl->eTest_load_type == 0)
        ERRLOG_ErrorNew(MSG_TESTLOAD_NOT_DEFINED, pTl->szName, "Test_load_type");
    if (pTl->pdTd != nullptr && pTl->pdZo == nullptr)
        ERRLOG_ErrorNew(MSG_TESTLOAD_IF_TD_SPECIFIED_THEN_ZO, pTl->szName);
    // One voltage serves both ends, so Rp1_near and Rp1_far together without V_term1 give one
    // error, not two.
    if ((pTl->pdRp1_near != nullptr || pTl->pdRp1_far != nullptr) && pTl->rngV_term1 == nullptr)
        ERRLOG_ErrorNew(MSG_TESTLOAD_V_TERM1_SPECIFIED_WHEN_RP1, pTl->szName);
    if ((pTl->pdRp2_near != nullptr || pTl->pdRp2_far != nullptr) && pTl->rngV_term2 == nullptr)
        ERRLOG_ErrorNew(MSG_TESTLOAD_V_TERM2_SPECIFIED_WHEN_RP2, pTl->szName);
    // Also true for codes 0 and 1: a block with R_diff_near but no type gets the error above and
    // this warning.
    if (pTl->eTest_load_type != TEST_TYPE_DIFFERENTIAL) {
        if (pTl->pdR_diff_near != nullptr)
            ERRLOG_WarnNew(MSG_TESTLOAD_R_DIFF_NEAR_SPECIFIED_TEST, pTl->szName);
        if (pTl->pdR_diff_far != nullptr)
            ERRLOG_WarnNew(MSG_TESTLOAD_R_DIFF_FAR_SPECIFIED_TEST, pTl->szName);
        if (pTl->szReceiver_model_inv[0] != '\0')
            ERRLOG_WarnNew(MSG_TESTLOAD_RECEIVER_MODEL_INV_SPECIFIED_TEST, pTl->szName);
    }
}

/* The module's one keyword (record.h): the keyword line names the block,
 * each data line is a sub-parameter. */
typedef REC_KIND<TESTLOAD, REC_NOFIELD> TESTLOAD_KIND;
typedef REC_KEYWORD<TESTLOAD, REC_NOFIELD> TESTLOAD_KEYWORD;

constexpr TESTLOAD_KIND kTestLoad = {
    0,
    [](TESTLOAD *pTl, const TESTLOAD_KEYWORD &, char *szLine, int) {
        // The repeated-name check runs within this call, before AddHead enters the block. The
        // index goes by name, so the name has to be in place first.
        REC_ReadBlockName(szLine, pTl->szName, TESTDATA_NAME_MAX, &kNameCodes, REC_HERE,
                          s_nameTaken);
        gTestLoads.AddHead(pTl); /* named now, or left without a name */
    },
    [](TESTLOAD *, const TESTLOAD_KEYWORD &, char *szLine) { s_subParameter(szLine); },
};

constexpr TESTLOAD_KEYWORD s_keywords[] = {
    {KW_TEST_LOAD, "Test Load", KW_NOT_KEY, {}, &kTestLoad},
};
static_assert(REC_KeywordsOfOwner(s_keywords, OWNER_TESTLOAD), "the test load's one keyword");

// Runs the block protocol for the public functions below, which just forward to it; s_checkBlock
// is its check at the end of a block.
REC_MODULE<TESTLOAD, REC_NOFIELD>
    s_module(s_keywords, gCurrentTestLoad,
             {KW_TEST_LOAD, REC_ENDS_AT_FINI, REC_TEXT_LINE, REC_RECORD_CLOSES,
              MSG_TESTLOAD_ORPHAN_TEST_LOAD_KEYWORD, MSG_TESTLOAD_ORPHAN_DATA_LINE_KEYWORD,
              MSG_TESTLOAD_ORPHAN_DATA_LINE, MSG_TESTLOAD_ILLEGAL_KEYWORD, 0, s_checkBlock, nullptr,
              REC_HERE});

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
    // A type not listed above, whatever its code, passes without a warning.
    default:
        return false;
    }
}

// An empty name means the receiver was not given and is skipped. Each model is looked up first,
// since its type can be judged only if it exists.
void s_testReceivers(const TESTLOAD *pTl, MDL *pMdls, CMPNT_DiffPinModels *pDiffPinModels)
{
    if (pTl->szReceiver_model[0] != '\0') {
        const MDL *pMdl = MDL_FindModel(pTl->szReceiver_model, pMdls);
        if (pMdl == nullptr)
            ERRLOG_ErrorNew(MSG_TESTLOAD_RECEIVER_MODEL_TEST_LOAD_NOT, pTl->szReceiver_model,
                            pTl->szName);
        else if (s_isNotReceiver(pMdl->eModel_type))
            ERRLOG_WarnNew(MSG_TESTLOAD_DRIVER_MODEL_TEST_LOAD_NOT, pTl->szReceiver_model,
                           pTl->szName);
    }
    if (pTl->szReceiver_model_inv[0] != '\0') {
        MDL *pMdl = MDL_FindModel(pTl->szReceiver_model_inv, pMdls);
        if (pMdl == nullptr) {
            ERRLOG_ErrorNew(MSG_TESTLOAD_RECEIVER_MODEL_INV_TEST_LOAD, pTl->szReceiver_model_inv,
                            pTl->szName);
        } else {
            if (s_isNotReceiver(pMdl->eModel_type))
                ERRLOG_WarnNew(MSG_TESTLOAD_DRIVER_MODEL_TEST_LOAD_NOT, pTl->szReceiver_model_inv,
                               pTl->szName);
            // Independent of the type check above: an output model that is on no differential pin
            // gets both warnings.
            if (!CMPNT_IsDifferentialPinModel(pDiffPinModels, pMdl, nullptr))
                ERRLOG_WarnNew(MSG_TESTLOAD_RECEIVERR_MODEL_INV_TEST_LOAD,
                               pTl->szReceiver_model_inv, pTl->szName);
        }
    }
}

} // namespace

// Sets no field itself, while the rest of the module takes null, 0 and empty text as "not given".
// The memory from CMN_malloc therefore has to arrive zeroed.
int TESTLOAD_New(TESTLOAD **ppTestLoad)
{
    CMN_ASSERT(ppTestLoad != nullptr);
    *ppTestLoad = nullptr;
    if (!CMN_malloc(ppTestLoad, sizeof(TESTLOAD))) {
        ERRLOG_BugNew(MSG_TESTLOAD_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    return 1;
}

// Releases one block and does not follow pNext; TESTLOAD_FreeList handles a whole list.
void TESTLOAD_Free(TESTLOAD *pTestLoad)
{
    if (pTestLoad == nullptr)
        return;
    for (const TL_SUB &sub : testload_subs) {
        // An absent number falls through to the next test, where pRange is null for a number's
        // row, so nothing happens. Ranges go to RNG_Free even when they were not given. The model
        // names lie inside the record and need no release of their own.
        if (sub.field.pdNumber != nullptr && pTestLoad->*sub.field.pdNumber != nullptr)
            CMN_free(pTestLoad->*sub.field.pdNumber);
        else if (sub.field.pRange != nullptr)
            RNG_Free(pTestLoad->*sub.field.pRange);
    }
    CMN_free(pTestLoad);
}

int TESTLOAD_NameExists(const char *szName, TESTLOAD *pList)
{
    return TESTLOAD_FindTestLoad(szName, pList) != nullptr;
}

// pList is where the search starts, so a caller can leave out newer blocks by passing a later one,
// as s_nameTaken does with the index.
TESTLOAD *TESTLOAD_FindTestLoad(const char *szName, TESTLOAD *pList)
{
    CMN_ASSERT(szName != nullptr);
    return gTestLoads.Find(pList, szName);
}

void TESTLOAD_Init(void)
{
    s_module.Init(TESTLOAD_New, IBIS_AddTestLoad, MSG_TESTLOAD_UNABLE_GET_IBIS_STRUCTURE, REC_HERE);
}

void TESTLOAD_ReceiveLine(int eKind, int eCode, char *szLine)
{
    s_module.ReceiveLine(eKind, eCode, szLine);
}

void TESTLOAD_Fini(int eNewCode)
{
    s_module.Fini(eNewCode);
}

void TESTLOAD_TestList(TESTLOAD *pTestLoads)
{
    // One object for the whole list, handed on to each differential pin check.
    CMPNT_DiffPinModels diffPinModels;
    for (const TESTLOAD *pTl = pTestLoads; pTl; pTl = pTl->pNext) {
        IBIS *pIbis = nullptr;
        if (!IBIS_GetIBIS(&pIbis)) {
            ERRLOG_BugNew(MSG_TESTLOAD_UNABLE_GET_IBIS, REC_HERE);
            continue;
        }
        // Reported once for each block, even one that names no receiver, in place of an error for
        // each name that could not be found.
        if (pIbis->pMdls == nullptr) {
            ERRLOG_ErrorNew(MSG_TESTLOAD_REFERENCES_UNDEFINED_MODELS, pTl->szName);
            continue;
        }
        s_testReceivers(pTl, pIbis->pMdls, &diffPinModels);
    }
}

// Overwrites the link without looking at the old one, so a block that already has followers would
// lose them.
void TESTLOAD_AddLink(TESTLOAD *pTestLoad, TESTLOAD *pNext)
{
    CMN_ASSERT(pTestLoad != nullptr);
    pTestLoad->pNext = pNext;
}

void TESTLOAD_FreeList(TESTLOAD *pHead)
{
    // Must come before the release: the index reads names out of the blocks through s_blockName,
    // and would otherwise be left with freed ones.
    gTestLoads.Forget(pHead);
    REC_FreeList(pHead, TESTLOAD_Free);
}

// The module and the name index keep separate state, so both are reset together; otherwise one
// could still refer to blocks the other has dropped.
void TESTLOAD_ResetState(void)
{
    s_module.Reset();
    gTestLoads.Reset();
}
