/*
 * spinmpg.cpp - [Series Pin Mapping] rows: two pins joined through a series
 * model (or a selector of series models), with the function group that
 * switches a series switch. TEST checks the pins and the model types.
 */
#include "series.h"

#include <string.h>

#include "errlog.h"
#include "ibis.h"
#include "mdl.h"
#include "parse.h"
#include "record.h"
#include "submdl.h"

namespace {

REC_TAIL<SPINMPG> s_tail;

/* The model-type check of one model of a row; szSelector is null when the
 * row names the model itself, and picks the selector form of the texts. */
void s_checkModel(const char *szSelector, const char *szModel, const SPINMPG *pRow, MDL *pMdls,
                  const char *szCmpnt, SSWCH *pSswch)
{
    const char *szGroup = pRow->szFunction_table_group;
    const bool bGroup = szGroup[0] != '\0';
    int eType = 0;
    if (!MDL_GetType(pMdls, szModel, &eType)) {
        if (szSelector)
            ERRLOG_ErrorNew(MSG_SPINMPG_SELECTOR_MODEL_UNKNOWN_TYPE, szCmpnt, szSelector, szModel);
        else
            ERRLOG_ErrorNew(MSG_SPINMPG_MODEL_UNKNOWN_TYPE, szCmpnt, szModel);
        return;
    }
    if (eType != MDL_TYPE_SERIES && eType != MDL_TYPE_SERIES_SWITCH) {
        if (szSelector)
            ERRLOG_ErrorNew(bGroup ? MSG_SPINMPG_SELECTOR_MODEL_NOT_SERIES_SWITCH
                                   : MSG_SPINMPG_SELECTOR_MODEL_NOT_SERIES,
                            szCmpnt, szSelector, szModel);
        else
            ERRLOG_ErrorNew(bGroup ? MSG_SPINMPG_MODEL_NOT_SERIES_SWITCH
                                   : MSG_SPINMPG_MODEL_NOT_SERIES,
                            szCmpnt, szModel);
        return;
    }
    if (eType == MDL_TYPE_SERIES) {
        if (!bGroup)
            return;
        if (szSelector)
            ERRLOG_WarnNew(MSG_SPINMPG_SELECTOR_SERIES_GROUP_IGNORED, szCmpnt, szSelector, szModel,
                           szGroup);
        else
            ERRLOG_WarnNew(MSG_SPINMPG_SERIES_GROUP_IGNORED, szCmpnt, szModel, szGroup);
        return;
    }
    if (!bGroup) {
        if (szSelector)
            ERRLOG_ErrorNew(MSG_SPINMPG_SELECTOR_SERIES_SWITCH_NEEDS_GROUP, szCmpnt, szSelector,
                            szModel);
        else
            ERRLOG_ErrorNew(MSG_SPINMPG_SERIES_SWITCH_NEEDS_GROUP, szCmpnt, szModel);
    } else if (!SSWCH_HasFunction(pSswch, szGroup)) {
        if (szSelector)
            ERRLOG_ErrorNew(MSG_SPINMPG_SELECTOR_FUNCTION_NOT_DEFINED, szCmpnt, szSelector, szModel,
                            szGroup);
        else
            ERRLOG_ErrorNew(MSG_SPINMPG_FUNCTION_NOT_DEFINED, szCmpnt, szModel, szGroup);
    }
}

void s_checkRow(const SPINMPG *pRow, PIN *pPins, MDL *pMdls, MSEL *pMsels, const char *szCmpnt,
                SSWCH *pSswch)
{
    if (!PIN_PinExists(pPins, pRow->szPin_1))
        ERRLOG_ErrorNew(MSG_SPINMPG_PIN1_NOT_PREVIOUSLY_DECLARED_PIN, szCmpnt, pRow->szPin_1);
    if (!PIN_PinExists(pPins, pRow->szPin_2))
        ERRLOG_ErrorNew(MSG_SPINMPG_PIN2_NOT_PREVIOUSLY_DECLARED_PIN, szCmpnt, pRow->szPin_2);
    /* A file may hold no [Model] at all: the name then names no model. */
    if (pMdls != nullptr && MDL_NameExists(pRow->szModel_name, pMdls)) {
        s_checkModel(nullptr, pRow->szModel_name, pRow, pMdls, szCmpnt, pSswch);
    } else if (MSEL_NameExists(pRow->szModel_name, pMsels)) {
        const MSEL *pMsel = MSEL_FindMsel(pRow->szModel_name, pMsels);
        for (const MSEL_MODEL *p = pMsel ? pMsel->pModels : nullptr; p; p = p->pNext)
            s_checkModel(pMsel->szName, p->szModel, pRow, pMdls, szCmpnt, pSswch);
    } else {
        ERRLOG_ErrorNew(MSG_SPINMPG_NOT_DEFINED, szCmpnt, pRow->szModel_name);
    }
}

} // namespace

int SPINMPG_ParseLine(char *szLine, int nHeaderCols, SPINMPG **ppSpinMpg)
{
    CMN_ASSERT(szLine != nullptr && ppSpinMpg != nullptr);
    *ppSpinMpg = nullptr;
    SPINMPG *pRow = nullptr;
    if (!CMN_malloc(&pRow, sizeof *pRow)) {
        ERRLOG_LineErrorNew(MSG_SPINMPG_UNABLE_ALLOC_NEW_SERIES_PIN);
        return 0;
    }
    *ppSpinMpg = pRow;

    char *szCursor = szLine;
    char *aszTok[4] = {nullptr, nullptr, nullptr, nullptr};
    for (char *&szTok : aszTok)
        szTok = REC_NextToken(&szCursor);
    if (REC_NextToken(&szCursor) != nullptr)
        ERRLOG_LineErrorNew(MSG_SPINMPG_EXTRA_DATA_COLUMNS_LINE);

    if (aszTok[0] == nullptr) {
        ERRLOG_LineErrorNew(MSG_SPINMPG_NO_PIN1_SPECIFIED);
    } else {
        CMN_SetStr(pRow->szPin_1, aszTok[0], SPINMPG_PIN_MAX, "Pin1");
        pRow->nCols++;
    }
    if (aszTok[1] == nullptr) {
        ERRLOG_LineErrorNew(MSG_SPINMPG_NO_PIN2_SPECIFIED);
        ERRLOG_LineErrorNew(MSG_SPINMPG_NO_MODEL_SPECIFIED);
    } else {
        CMN_SetStr(pRow->szPin_2, aszTok[1], SPINMPG_PIN_MAX, "Pin2");
        pRow->nCols++;
        if (aszTok[2] == nullptr) {
            ERRLOG_LineErrorNew(MSG_SPINMPG_NO_MODEL_SPECIFIED);
        } else {
            const unsigned maxModel = REC_NameLimit(SPINMPG_MODEL_MAX);
            CMN_SetStr(pRow->szModel_name, aszTok[2], maxModel, "Model");
            CMN_ReservedWordErr(pRow->szModel_name);
            pRow->nCols++;
        }
    }
    if (aszTok[3] != nullptr) {
        CMN_SetStr(pRow->szFunction_table_group, aszTok[3], SERIES_GROUP_MAX,
                   "Function group Name");
        CMN_ReservedWordErr(pRow->szFunction_table_group);
        pRow->nCols++;
    }
    if (pRow->nCols < 3 || pRow->nCols > 4)
        ERRLOG_LineErrorNew(MSG_SPINMPG_DATA_LINES_CONTAIN_EITHER_3);
    else if (pRow->nCols == 4 && nHeaderCols == 3)
        ERRLOG_LineErrorNew(MSG_SPINMPG_WHEN_4_COLUMNS_SPECIFIED_HEADING);
    return 1;
}

void SPINMPG_LinkSpinMpg(SPINMPG **ppList, SPINMPG *pSpinMpg)
{
    CMN_ASSERT(ppList != nullptr && pSpinMpg != nullptr);
    REC_Append(ppList, &s_tail, pSpinMpg);
}

void SPINMPG_TestList(SPINMPG *pSpinMpgs, PIN *pPins, const char *szCmpntName, SSWCH *pSswch)
{
    CMN_ASSERT(szCmpntName != nullptr);
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis) || pIbis == nullptr) {
        ERRLOG_BugNew(MSG_SPINMPG_UNABLE_GET_IBIS, REC_HERE);
        return;
    }
    if (pPins == nullptr) {
        ERRLOG_ErrorNew(MSG_SPINMPG_DEFINED_BUT_PINS_NOT_DEFINED, szCmpntName);
        return;
    }
    for (const SPINMPG *pRow = pSpinMpgs; pRow; pRow = pRow->pNext)
        s_checkRow(pRow, pPins, pIbis->pMdls, pIbis->pMsels, szCmpntName, pSswch);
}

void SPINMPG_FreeList(SPINMPG *pSpinMpgs)
{
    REC_FreeList(pSpinMpgs, [](SPINMPG *p) { CMN_free(p); });
}
