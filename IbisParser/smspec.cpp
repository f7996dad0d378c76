/*
 * smspec.cpp - [Submodel Spec] blocks: the trigger voltages and the
 * turn-off delay of a submodel, each a typ/min/max value.
 */
#include "cmn.h"
#include "errlog.h"
#include "rec_subparam.h"
#include "rec_words.h"
#include "submdl.h"

namespace {

/* The sub-parameters, each a typ/min/max value in a field of its own. */
typedef REC_SUBPARAM<RNG * SMSPEC::*> SmspecSub;

constexpr SmspecSub s_subs[] = {
    {"V_trigger_r", &SMSPEC::rngV_trigger_r},
    {"V_trigger_f", &SMSPEC::rngV_trigger_f},
    {"Off_delay", &SMSPEC::rngOff_delay},
};

/* The [Submodel Spec] keyword line: what it reports (REC_NewBlock). */
const REC_BLOCKCODES s_blockCodes = {"Submodel Spec",
                                     MSG_SMSPEC_SUB_MODEL_SPECIFICATION_ALREADY_DEFINED,
                                     MSG_SMSPEC_UNABLE_ALLOCATE_MEMORY,
                                     MSG_SMSPEC_UNREACHABLE,
                                     MSG_SMSPEC_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                                     MSG_SMSPEC_UNABLE_PARSE};

} // namespace

int SMSPEC_New(char *szLine, SMSPEC **ppSpec)
{
    return REC_NewBlock(szLine, ppSpec, SMSPEC_Free, s_blockCodes, REC_HERE);
}

void SMSPEC_ReceiveLine(char *szLine, SMSPEC *pSpec, const char *szSubmodelName)
{
    CMN_ASSERT(szLine != nullptr && szSubmodelName != nullptr);
    if (pSpec == nullptr)
        return; /* the record could not be allocated (MSG_SMSPEC_UNABLE_ALLOCATE_MEMORY) */
    const SmspecSub *pSub =
        REC_ReadSubParam(szLine, s_subs, MSG_SMSPEC_UNKNOWN_LINE_AMONG_SUB_MODEL);
    if (pSub == nullptr)
        return;
    RNG **ppField = &(pSpec->*pSub->field);
    if (*ppField != nullptr) {
        ERRLOG_LineErrorNew(MSG_SMSPEC_ALREADY_DEFINED_SUBMODEL, pSub->szName, szSubmodelName);
        return;
    }
    char *pValue = szLine; /* the columns after the name */
    REC_NextToken(&pValue);
    RNG_ParseRange(pValue, pSub->szName, ppField);
    if (*ppField != nullptr && (*ppField)->eTypFlag == RNG_NA)
        ERRLOG_LineErrorNew(MSG_SMSPEC_NA_NOT_ALLOWED_TYPICAL_VALUE);
}

void SMSPEC_Fini(SUBMDL *pSubmdl)
{
    CMN_ASSERT(pSubmdl != nullptr);
    const SMSPEC *pSpec = pSubmdl->pSubmodel_Spec;
    if (pSpec == nullptr)
        return;
    for (const SmspecSub &sub : s_subs)
        if (pSpec->*sub.field != nullptr)
            return;
    ERRLOG_ErrorNew(MSG_SMSPEC_EMPTY_SUBMODEL_SPEC, pSubmdl->szName);
}

void SMSPEC_Free(SMSPEC *pSpec)
{
    if (pSpec == nullptr)
        return;
    for (const SmspecSub &sub : s_subs)
        RNG_Free(pSpec->*sub.field);
    CMN_free(pSpec);
}
