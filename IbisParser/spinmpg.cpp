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
            ERRLOG_ErrorNew(2630, szCmpnt, szSelector, szModel);
        else
            ERRLOG_ErrorNew(2631, szCmpnt, szModel);
        return;
    }
    if (eType != MDL_TYPE_SERIES && eType != MDL_TYPE_SERIES_SWITCH) {
        if (szSelector)
            ERRLOG_ErrorNew(bGroup ? 2620 : 2622, szCmpnt, szSelector, szModel);
        else
            ERRLOG_ErrorNew(bGroup ? 2621 : 2623, szCmpnt, szModel);
        return;
    }
    if (eType == MDL_TYPE_SERIES) {
        if (!bGroup)
            return;
        if (szSelector)
            ERRLOG_WarnNew(2624, szCmpnt, szSelector, szModel, szGroup);
        else
            ERRLOG_WarnNew(2625, szCmpnt, szModel, szGroup);
        return;
    }
    if (!bGroup) {
        if (szSelector)
            ERRLOG_ErrorNew(2626, szCmpnt, szSelector, szModel);
        else
            ERRLOG_ErrorNew(2627, szCmpnt, szModel);
    } else if (!SSWCH_HasFunction(pSswch, szGroup)) {
        if (szSelector)
            ERRLOG_ErrorNew(2628, szCmpnt, szSelector, szModel, szGroup);
        else
            ERRLOG_ErrorNew(2629, szCmpnt, szModel, szGroup);
    }
}

void s_checkRow(const SPINMPG *pRow, PIN *pPins, MDL *pMdls, MSEL *pMsels, const char *szCmpnt,
                SSWCH *pSswch)
{
    if (!PIN_PinExists(pPins, pRow->szPin_1))
        ERRLOG_ErrorNew(2607, szCmpnt, pRow->szPin_1);
    if (!PIN_PinExists(pPins, pRow->szPin_2))
        ERRLOG_ErrorNew(2611, szCmpnt, pRow->szPin_2);
    /* A file may hold no [Model] at all: the name then names no model. */
    if (pMdls != nullptr && MDL_NameExists(pRow->szModel_name, pMdls)) {
        s_checkModel(nullptr, pRow->szModel_name, pRow, pMdls, szCmpnt, pSswch);
    } else if (MSEL_NameExists(pRow->szModel_name, pMsels)) {
        const MSEL *pMsel = MSEL_FindMsel(pRow->szModel_name, pMsels);
        for (const MSEL_MODEL *p = pMsel ? pMsel->pModels : nullptr; p; p = p->pNext)
            s_checkModel(pMsel->szName, p->szModel, pRow, pMdls, szCmpnt, pSswch);
    } else {
        ERRLOG_ErrorNew(2617, szCmpnt, pRow->szModel_name);
    }
}

} // namespace

int SPINMPG_ParseLine(char *szLine, int nHeaderCols, SPINMPG **ppSpinMpg)
{
    CMN_ASSERT(szLine != nullptr && ppSpinMpg != nullptr);
    *ppSpinMpg = nullptr;
    SPINMPG *pRow = nullptr;
    if (!CMN_malloc(&pRow, sizeof *pRow)) {
        ERRLOG_LineErrorNew(2619);
        return 0;
    }
    *ppSpinMpg = pRow;

    char *szCursor = szLine;
    char *aszTok[4] = {nullptr, nullptr, nullptr, nullptr};
    for (char *&szTok : aszTok)
        szTok = REC_NextToken(&szCursor);
    if (REC_NextToken(&szCursor) != nullptr)
        ERRLOG_LineErrorNew(2600);

    if (aszTok[0] == nullptr) {
        ERRLOG_LineErrorNew(2601);
    } else {
        CMN_SetStr(pRow->szPin_1, aszTok[0], SPINMPG_PIN_MAX, "Pin1");
        pRow->nCols++;
    }
    if (aszTok[1] == nullptr) {
        ERRLOG_LineErrorNew(2602);
        ERRLOG_LineErrorNew(2603);
    } else {
        CMN_SetStr(pRow->szPin_2, aszTok[1], SPINMPG_PIN_MAX, "Pin2");
        pRow->nCols++;
        if (aszTok[2] == nullptr) {
            ERRLOG_LineErrorNew(2603);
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
        ERRLOG_LineErrorNew(2604);
    else if (pRow->nCols == 4 && nHeaderCols == 3)
        ERRLOG_LineErrorNew(2605);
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
        ERRLOG_BugNew(2606, REC_HERE);
        return;
    }
    if (pPins == nullptr) {
        ERRLOG_ErrorNew(2618, szCmpntName);
        return;
    }
    for (const SPINMPG *pRow = pSpinMpgs; pRow; pRow = pRow->pNext)
        s_checkRow(pRow, pPins, pIbis->pMdls, pIbis->pMsels, szCmpntName, pSswch);
}

void SPINMPG_FreeList(SPINMPG *pSpinMpgs)
{
    REC_FreeList(pSpinMpgs, [](SPINMPG *p) { CMN_free(p); });
}
