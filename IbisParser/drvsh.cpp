/*
 * drvsh.cpp - [Driver Schedule] blocks of a model and their TEST check.
 *
 * Each data line names a scheduled model and its delays (dly.cpp). Rows are
 * kept newest first, so the TEST messages of one schedule come in the
 * reverse order of its lines. The TEST check runs after the whole file is
 * read, when every model that a row may name exists.
 */
#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "mdl.h"
#include "mspec.h"
#include "parse.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"

namespace {

const char *s_rowModel(const DRVSH_ROW *pRow)
{
    return pRow->szModel;
}

/* The rows of the schedule being read by model name, for the check that a
 * model is scheduled once. */
REC_TableIndex<DRVSH_ROW> gRows(s_rowModel);

/* The row's model name from the line's first token, with its checks. */
void s_setRowName(DRVSH_ROW *pRow, const char *szToken, const DRVSH *pDrvsh,
                  const char *szModelName)
{
    const unsigned int uLimit = REC_NameLimit(DRVSH_NAME_MAX);
    if (strlen(szToken) > uLimit)
        ERRLOG_LineErrorNew(MSG_DRVSH_MODEL_NAME_OVER_CHARACTERS_LONG, uLimit);
    CMN_strncpy(pRow->szModel, szToken, uLimit);
    if (strcmp(pRow->szModel, szModelName) == 0)
        ERRLOG_LineErrorNew(MSG_DRVSH_MODEL_NAME_DRIVER_SCHEDULE_SAME, pRow->szModel);
    else if (!CMN_ReservedWord(pRow->szModel))
        ERRLOG_LineErrorNew(MSG_DRVSH_INVALID_MODEL_NAME_DRIVER_SCHEDULE, pRow->szModel);
    if (gRows.Find(pDrvsh->pRows, pRow->szModel))
        ERRLOG_LineErrorNew(MSG_DRVSH_MODEL_NAME_PREVIOUSLY_USED_DRIVER, pRow->szModel);
}

/* Driver Schedule rows must name driving models. */
int s_isOutputType(int eType)
{
    return eType != MDL_TYPE_INPUT && eType != MDL_TYPE_INPUT_ECL && eType != MDL_TYPE_TERMINATOR &&
           eType != MDL_TYPE_SERIES && eType != MDL_TYPE_SERIES_SWITCH;
}

void s_testRow(const DRVSH_ROW *pRow, const MDL *pOwner, MDL *pMdls)
{
    MDL *pScheduled = MDL_FindModel(pRow->szModel, pMdls);
    if (pScheduled == nullptr) {
        ERRLOG_ErrorNew(MSG_DRVSH_USED_DRIVER_SCHEDULE_MODEL_NOT, pRow->szModel, pOwner->szName);
        return;
    }
    pScheduled->bReferenced = 1;
    if (pScheduled->pDriver_Schedule != nullptr)
        ERRLOG_ErrorNew(MSG_DRVSH_USED_DRIVER_SCHEDULE_MODEL_ITSELF, pRow->szModel, pOwner->szName);
    if (!s_isOutputType(pScheduled->eModel_type))
        ERRLOG_ErrorNew(MSG_DRVSH_USED_DRIVER_SCHEDULE_MODEL_OUTPUT, pRow->szModel, pOwner->szName);
}

/* The [Driver Schedule] keyword line: what it reports (REC_NewBlock). */
const REC_BLOCKCODES s_blockCodes = {"Driver Schedule",
                                     MSG_DRVSH_DRIVER_SCHEDULE_ALREADY_DEFINED_MODEL,
                                     MSG_DRVSH_UNABLE_ALLOCATE_MEMORY,
                                     MSG_DRVSH_UNREACHABLE,
                                     MSG_DRVSH_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                                     MSG_DRVSH_UNABLE_PARSE};

} // namespace

int DRVSH_New(char *szLine, DRVSH **ppDrvsh)
{
    return REC_NewBlock(szLine, ppDrvsh, DRVSH_Free, s_blockCodes, REC_HERE);
}

void DRVSH_ReceiveLine(char *szLine, DRVSH *pDrvsh, const char *szModelName)
{
    CMN_ASSERT(szLine != nullptr && szModelName != nullptr);
    if (pDrvsh == nullptr)
        return; /* the block could not be allocated (MSG_DRVSH_UNABLE_ALLOCATE_MEMORY) */
    DRVSH_ROW *pRow = nullptr;
    if (!CMN_malloc(&pRow, sizeof *pRow)) {
        ERRLOG_LineErrorNew(MSG_DRVSH_UNABLE_CREATE_NEW_DRIVER_SCHEDULE);
        return;
    }
    CMN_ARGS args;
    if (REC_SplitLine(szLine, 1, "Driver Schedule", MSG_DRVSH_UNABLE_SET_MODEL_NAME_DRIVER,
                      REC_HERE, &args, '\0', ERRLOG_ERROR)) {
        if (args.iCount == 0) {
            ERRLOG_LineErrorNew(MSG_DRVSH_DRIVER_SCHEDULE_MISSING_MODEL_NAME);
        } else {
            s_setRowName(pRow, args.ppArgs[0], pDrvsh, szModelName);
            char *pDelayText = szLine; /* the columns after the name */
            REC_NextToken(&pDelayText);
            DLY_ParseDly(pDelayText, pRow->szModel, &pRow->pDelays);
        }
        CMN_ArgFree(&args);
    }
    REC_Prepend(&pDrvsh->pRows, pRow);
    gRows.AddHead(pRow);
}

void DRVSH_Fini(DRVSH *pDrvsh, const char *szModelName)
{
    CMN_ASSERT(szModelName != nullptr);
    if (pDrvsh == nullptr)
        return;
    if (pDrvsh->pRows == nullptr)
        ERRLOG_ErrorNew(MSG_DRVSH_DRIVER_SCHEDULE_NO_MODELS_DEFINED, szModelName);
    else if (pDrvsh->pRows->pNext == nullptr)
        ERRLOG_WarnNew(MSG_DRVSH_DRIVER_SCHEDULE_ONLY_ONE_MODEL, szModelName);
}

void DRVSH_Free(DRVSH *pDrvsh)
{
    if (pDrvsh == nullptr)
        return;
    gRows.Forget(pDrvsh->pRows);
    REC_FreeList(pDrvsh->pRows, [](DRVSH_ROW *pRow) {
        DLY_Free(pRow->pDelays);
        CMN_free(pRow);
    });
    CMN_free(pDrvsh);
}

void DRVSH_Test(MDL *pMdls)
{
    for (MDL *pMdl = pMdls; pMdl != nullptr; pMdl = pMdl->pNext) {
        if (pMdl->pDriver_Schedule == nullptr)
            continue;
        for (const DRVSH_ROW *pRow = pMdl->pDriver_Schedule->pRows; pRow != nullptr;
             pRow = pRow->pNext)
            s_testRow(pRow, pMdl, pMdls);
    }
}
