/*
 * smspec.cpp - [Submodel Spec] blocks: the trigger voltages and the
 * turn-off delay of a submodel, each a typ/min/max value.
 */
#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "record.h"
#include "submdl.h"

namespace {

/* The field a sub-parameter name selects, or null for an unknown name. */
RNG **s_field(SMSPEC *pSpec, const char *szName)
{
    if (strcmp(szName, "V_trigger_r") == 0)
        return &pSpec->rngV_trigger_r;
    if (strcmp(szName, "V_trigger_f") == 0)
        return &pSpec->rngV_trigger_f;
    if (strcmp(szName, "Off_delay") == 0)
        return &pSpec->rngOff_delay;
    return nullptr;
}

} // namespace

int SMSPEC_New(char *szLine, SMSPEC **ppSpec)
{
    CMN_ASSERT(szLine != nullptr && ppSpec != nullptr);
    REC_ReplaceRepeated(ppSpec, SMSPEC_Free, MSG_SMSPEC_SUB_MODEL_SPECIFICATION_ALREADY_DEFINED);
    if (!CMN_malloc(ppSpec, sizeof **ppSpec)) {
        ERRLOG_BugNew(MSG_SMSPEC_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    char *pRest = szLine;
    if (!CMN_EatKeyword(&pRest)) {
        ERRLOG_LineBugNew(MSG_SMSPEC_UNREACHABLE, REC_HERE);
    }
    REC_ExpectNoItems(pRest, "Submodel Spec", MSG_SMSPEC_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                      MSG_SMSPEC_UNABLE_PARSE, ERRLOG_BUG, REC_HERE);
    return 1;
}

void SMSPEC_ReceiveLine(char *szLine, SMSPEC *pSpec, const char *szSubmodelName)
{
    CMN_ASSERT(szLine != nullptr && szSubmodelName != nullptr);
    if (pSpec == nullptr)
        return; /* the Submodel Spec record could not be allocated (bug 2701) */
    char szName[32];
    REC_FirstToken(szLine, szName, sizeof szName);
    RNG **ppField = s_field(pSpec, szName);
    if (ppField == nullptr) {
        ERRLOG_LineErrorNew(MSG_SMSPEC_UNKNOWN_LINE_AMONG_SUB_MODEL);
        return;
    }
    if (*ppField != nullptr) {
        ERRLOG_LineErrorNew(MSG_SMSPEC_ALREADY_DEFINED_SUBMODEL, szName, szSubmodelName);
        return;
    }
    char *pValue = szLine; /* the columns after the name */
    REC_NextToken(&pValue);
    RNG_ParseRange(pValue, szName, ppField);
    if (*ppField != nullptr && (*ppField)->eTypFlag == RNG_NA)
        ERRLOG_LineErrorNew(MSG_SMSPEC_NA_NOT_ALLOWED_TYPICAL_VALUE);
}

void SMSPEC_Fini(SUBMDL *pSubmdl)
{
    CMN_ASSERT(pSubmdl != nullptr);
    const SMSPEC *pSpec = pSubmdl->pSubmodel_Spec;
    if (pSpec == nullptr)
        return;
    if (pSpec->rngV_trigger_r == nullptr && pSpec->rngV_trigger_f == nullptr &&
        pSpec->rngOff_delay == nullptr)
        ERRLOG_ErrorNew(MSG_SMSPEC_EMPTY_SUBMODEL_SPEC, pSubmdl->szName);
}

void SMSPEC_Free(SMSPEC *pSpec)
{
    if (pSpec == nullptr)
        return;
    RNG_Free(pSpec->rngV_trigger_r);
    RNG_Free(pSpec->rngV_trigger_f);
    RNG_Free(pSpec->rngOff_delay);
    CMN_free(pSpec);
}
