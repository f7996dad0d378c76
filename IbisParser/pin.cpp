/*
 * pin.cpp - the rows of a component's [Pin] table, their checks at TEST
 * against models, model selectors, [Diff Pin] and [Pin Mapping] rows and
 * the package model's pin list, and the pin lookups of the component
 * family.
 *
 * Pin and model names are compared case-sensitively; only the reserved
 * model names POWER, GND, NC and CIRCUITCALL are compared ignoring case.
 */
#include "cmpnt.h"

#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "mdl.h"
#include "parse.h"
#include "pkgmdl.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"
#include "submdl.h"

namespace {

/* Columns of a row: pin, signal, model and three value columns. */
enum { PIN_COL_PIN, PIN_COL_SIGNAL, PIN_COL_MODEL, PIN_COL_VALUES, PIN_MAX_COLS = 6 };

const char *s_pinName(const PIN *pPin)
{
    return pPin->szPin;
}

/* The pin table being read or looked up: its tail and the rows per pin
 * name, so that neither the duplicate check of a table of thousands of pins
 * nor the lookups of the checks walk the table. */
REC_TableIndex<PIN> s_table(s_pinName);

/* The model names that name no model: power, ground, unconnected and
 * circuit-call pins. */
bool s_isReservedModel(const char *szModel)
{
    return CMN_StrSameIC(szModel, "POWER") || CMN_StrSameIC(szModel, "GND") ||
           CMN_StrSameIC(szModel, "NC") || CMN_StrSameIC(szModel, "CIRCUITCALL");
}

/* One value column of a row into its value and flag. */
void s_readValue(const char *szText, const char *szColumn, double *pdValue, int *peFlag)
{
    CMN_GetColValue(szText, "Pin", szColumn, pdValue, peFlag);
    if (*peFlag != RNG_GIVEN)
        *pdValue = 0.0;
}

/* 1 when the pin row is the Diff_Pin or inv_pin row of some [Diff Pin] row.
 * Pairs name pins, and a name stands for the first row of that name: a
 * later row of a repeated pin name is in no pair. */
bool s_inDiffPair(PIN *pPins, DIFPIN *pDiffPins, PIN *pPin)
{
    if (pDiffPins == nullptr || PIN_FindPin(pPins, pPin->szPin) != pPin)
        return false;
    return DIFPIN_HoldsPin(pDiffPins, pPin->szPin) != 0;
}

/* The model check of one row (IBIS 3.0 on): a model, a model selector, or
 * an undefined name. */
void s_testModel(IBIS *pIbis, PIN *pPins, DIFPIN *pDiffPins, PIN *pPin, const char *szCmpnt)
{
    MDL *pMdls = nullptr;
    MSEL *pMsels = nullptr;
    IBIS_GetMdls(pIbis, &pMdls);
    IBIS_GetMsels(pIbis, &pMsels);
    if (geFileVersion <= 2) {
        if (pMdls == nullptr || !MDL_NameExists(pPin->szModel_name, pMdls))
            ERRLOG_ErrorNew(MSG_PIN_NOT_DEFINED, szCmpnt, pPin->szModel_name, pPin->szPin);
        return;
    }
    if (pMdls != nullptr && MDL_NameExists(pPin->szModel_name, pMdls)) {
        MDL *pMdl = MDL_FindModel(pPin->szModel_name, pMdls);
        if (pMdl->eModel_type == MDL_TYPE_SERIES || pMdl->eModel_type == MDL_TYPE_SERIES_SWITCH)
            ERRLOG_ErrorNew(MSG_PIN_MODEL_TYPE_PIN_SERIES_SERIES, szCmpnt, pPin->szPin,
                            pPin->szModel_name);
        if (pMdl->eDiffState == 0 && !s_inDiffPair(pPins, pDiffPins, pPin))
            ERRLOG_CautionNew(MSG_PIN_NOT_DIFF_PIN_FOR_DIFF_MODEL, pPin->szPin, pPin->szModel_name);
        return;
    }
    if (MSEL_NameExists(pPin->szModel_name, pMsels)) {
        MSEL *pMsel = MSEL_FindMsel(pPin->szModel_name, pMsels);
        if (pMsel->eDiffState == 0 && !s_inDiffPair(pPins, pDiffPins, pPin))
            ERRLOG_CautionNew(MSG_PIN_NOT_DIFF_PIN_FOR_DIFF_SELECTOR, pPin->szPin,
                              pPin->szModel_name);
        return;
    }
    ERRLOG_ErrorNew(MSG_PIN_NOT_DEFINED, szCmpnt, pPin->szModel_name, pPin->szPin);
}

/* Every pin of the named package model's [Pin Numbers] list must be a pin
 * of the component. */
void s_testPackagePins(IBIS *pIbis, PIN *pPins, const char *szCmpnt, const char *szPackage_Model)
{
    PKGMDL *pPkgMdls = nullptr;
    if (szPackage_Model[0] == '\0' || !IBIS_GetPkgMdls(pIbis, &pPkgMdls))
        return;
    char *szPin = nullptr;
    for (int bFirst = 1; PKGMDL_GetPin_Number(pPkgMdls, szPackage_Model, bFirst, &szPin);
         bFirst = 0)
        if (!PIN_PinExists(pPins, szPin))
            ERRLOG_ErrorNew(MSG_PIN_FOUND_PACKAGE_MODEL_PIN_NUMBERS, szPin, szPackage_Model,
                            szCmpnt);
}

} // namespace

int PIN_ParseLine(char *szLine, int nHeaderCols, PIN **ppPin, const int aiRlcOrder[3])
{
    CMN_ASSERT(szLine != nullptr && ppPin != nullptr && aiRlcOrder != nullptr);
    PIN *pPin = nullptr;
    *ppPin = nullptr;
    if (!CMN_malloc(&pPin, sizeof *pPin)) {
        ERRLOG_LineErrorNew(MSG_PIN_UNABLE_ALLOCATE_NEW_PIN);
        ERRLOG_LineErrorNew(MSG_PIN_UNABLE_ADD_LINE_PIN_DATA);
        return 0;
    }
    char *apCols[PIN_MAX_COLS];
    REC_SplitRow(szLine, apCols, PIN_MAX_COLS);

    if (apCols[PIN_COL_PIN] != nullptr) {
        ++pPin->nCols;
        CMN_SetStr(pPin->szPin, apCols[PIN_COL_PIN], PIN_NAME_MAX, "Pin");
    } else {
        ERRLOG_LineErrorNew(MSG_PIN_NOT_FOUND);
        ERRLOG_LineErrorNew(MSG_PIN_SIGNAL_NAME_NOT_FOUND);
        ERRLOG_LineErrorNew(MSG_PIN_MODEL_NAME_NOT_FOUND);
    }
    if (apCols[PIN_COL_SIGNAL] != nullptr) {
        ++pPin->nCols;
        CMN_SetStr(pPin->szSignal_name, apCols[PIN_COL_SIGNAL], REC_NameLimit(PIN_SIGNAL_NAME_MAX),
                   "Signal name");
    } else if (apCols[PIN_COL_PIN] != nullptr) {
        ERRLOG_LineErrorNew(MSG_PIN_SIGNAL_NAME_NOT_FOUND);
        ERRLOG_LineErrorNew(MSG_PIN_MODEL_NAME_NOT_FOUND);
    }
    if (apCols[PIN_COL_MODEL] != nullptr) {
        ++pPin->nCols;
        CMN_SetStr(pPin->szModel_name, apCols[PIN_COL_MODEL], REC_NameLimit(PIN_SIGNAL_NAME_MAX),
                   "Model name");
    } else if (apCols[PIN_COL_SIGNAL] != nullptr) {
        ERRLOG_LineErrorNew(MSG_PIN_MODEL_NAME_NOT_FOUND);
    }

    /* The [Pin] header decides which value column holds R, L and C. */
    static const char *const s_valueNames[3] = {"R_pin", "L_pin", "C_pin"};
    double *apdValues[3] = {&pPin->dR_pin, &pPin->dL_pin, &pPin->dC_pin};
    int *apeFlags[3] = {&pPin->eR_pinFlag, &pPin->eL_pinFlag, &pPin->eC_pinFlag};
    for (int i = 0; i < 3; ++i) {
        const char *szText = apCols[PIN_COL_VALUES + aiRlcOrder[i]];
        if (szText == nullptr)
            continue;
        ++pPin->nCols;
        s_readValue(szText, s_valueNames[i], apdValues[i], apeFlags[i]);
    }

    if (pPin->nCols != 3 && pPin->nCols != 6)
        ERRLOG_LineErrorNew(MSG_PIN_EACH_LINE_PIN_DATA_CONTAIN);
    if (pPin->nCols == 6 && nHeaderCols == 3)
        ERRLOG_LineErrorNew(MSG_PIN_WHEN_USING_6_COLUMNS_HEADERS);
    *ppPin = pPin;
    return 1;
}

void PIN_LinkPin(PIN **ppList, PIN *pPin)
{
    CMN_ASSERT(ppList != nullptr && pPin != nullptr);
    /* A repeated pin is reported once, against the first row of its name:
     * a name given k times gives k-1 messages, not one per pair of rows. */
    if (s_table.Append(ppList, pPin) > 0)
        ERRLOG_LineErrorNew(MSG_PIN_DUPLICATE_PIN, pPin->szPin);
}

void PIN_TestList(PIN *pPins, PINMPG *pPinMpgs, DIFPIN *pDiffPins, const char *szCmpntName,
                  const char *szPackage_Model)
{
    CMN_ASSERT(pPins != nullptr && szCmpntName != nullptr && szPackage_Model != nullptr);
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        ERRLOG_BugNew(MSG_PIN_UNABLE_GET_IBIS, REC_HERE);
        return;
    }
    for (PIN *pPin = pPins; pPin != nullptr; pPin = pPin->pNext) {
        if (!s_isReservedModel(pPin->szModel_name))
            s_testModel(pIbis, pPins, pDiffPins, pPin, szCmpntName);
        if (pPinMpgs != nullptr && !PINMPG_TestPin(pPinMpgs, pPin->szPin))
            ERRLOG_ErrorNew(MSG_PIN_NOT_REFERENCED_PIN_MAPPINGS, szCmpntName, pPin->szPin);
    }
    s_testPackagePins(pIbis, pPins, szCmpntName, szPackage_Model);
}

void PIN_FreeList(PIN *pPins)
{
    s_table.Forget(pPins);
    REC_FreeList(pPins, CMN_free);
}

int PIN_PinExists(PIN *pPins, const char *szPin)
{
    return PIN_FindPin(pPins, szPin) != nullptr;
}

PIN *PIN_FindPin(PIN *pPins, const char *szPin)
{
    CMN_ASSERT(pPins != nullptr && szPin != nullptr);
    return s_table.Find(pPins, szPin);
}

char *PIN_GetModel(PIN *pPins, const char *szPin)
{
    PIN *pPin = PIN_FindPin(pPins, szPin);
    return pPin != nullptr ? pPin->szModel_name : nullptr;
}

int PIN_ModelNameIsPOWER(PIN *pPins, const char *szPin)
{
    const char *szModel = PIN_GetModel(pPins, szPin);
    return szModel != nullptr && CMN_StrSameIC(szModel, "POWER");
}

int PIN_ModelNameIsGND(PIN *pPins, const char *szPin)
{
    const char *szModel = PIN_GetModel(pPins, szPin);
    return szModel != nullptr && CMN_StrSameIC(szModel, "GND");
}

int PIN_ModelNameIsPOWEROrGND(PIN *pPins, const char *szPin)
{
    return PIN_ModelNameIsPOWER(pPins, szPin) || PIN_ModelNameIsGND(pPins, szPin);
}
