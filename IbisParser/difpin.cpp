/*
 * difpin.cpp - the rows of a component's [Diff Pin] table, each pairing a
 * non-inverting pin with its inverting pin, and their checks at TEST: both
 * pins exist and no pin stands in two pairs.
 */
#include "cmpnt.h"

#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "record.h"

namespace {

/* Diff_Pin, inv_pin, vdiff, tdelay_typ, tdelay_min, tdelay_max. */
enum { DIFF_MAX_COLS = 6 };

/* Where the last row was appended, so appending walks nothing. */
REC_TAIL<DIFPIN> s_tail;

/* One value column: a number gives flag 1, NA flag 2 and 0.0; anything else
 * is reported and leaves flag 0. */
void s_getColValue(const char *szText, double *pdValue, int *peFlag, const char *szColumn)
{
    int bNA = 0;
    switch (CMN_Get_ValueOrNA(szText, pdValue, &bNA)) {
    case 0:
        ERRLOG_LineErrorNew(MSG_DIFPIN_BAD_VALUE_COLUMN, szColumn);
        *peFlag = 0;
        return;
    case 2:
        ERRLOG_LineWarnNew(MSG_DIFPIN_SUSPICIOUS_VALUE_COLUMN, szColumn);
        *peFlag = 1;
        return;
    default:
        *peFlag = bNA ? 2 : 1;
    }
}

/* A value column whose NA stands for dNAValue: NA is stored as that value
 * with flag 1. */
void s_readValue(const char *szText, const char *szColumn, double dNAValue, double *pdValue,
                 int *peFlag, int *pnCols)
{
    ++*pnCols;
    s_getColValue(szText, pdValue, peFlag, szColumn);
    if (*peFlag == 2) {
        *pdValue = dNAValue;
        *peFlag = 1;
    }
}

} // namespace

int DIFPIN_ParseLine(char *szLine, int nHeaderCols, DIFPIN **ppDiffPin)
{
    CMN_ASSERT(szLine != nullptr && ppDiffPin != nullptr);
    DIFPIN *pRow = nullptr;
    *ppDiffPin = nullptr;
    if (!CMN_malloc(&pRow, sizeof *pRow)) {
        ERRLOG_LineErrorNew(MSG_DIFPIN_UNABLE_ALLOC_DIFPIN);
        return 0;
    }
    char *apCols[DIFF_MAX_COLS];
    if (REC_SplitRow(szLine, apCols, DIFF_MAX_COLS) > DIFF_MAX_COLS)
        ERRLOG_LineErrorNew(MSG_DIFPIN_TOO_MANY_DIFF_PIN_DATA);

    if (apCols[0] == nullptr) {
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_DIFF_PIN_COLUMN_ENTRY);
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_INV_PIN_COLUMN_ENTRY);
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_VDIFF_COLUMN_ENTRY);
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_TDELAY_TYP_COLUMN_ENTRY);
    } else if (apCols[1] == nullptr) {
        pRow->nCols = 1;
        CMN_SetStr(pRow->szPin, apCols[0], PIN_NAME_MAX, "Diff_Pin column");
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_INV_PIN_COLUMN_ENTRY);
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_VDIFF_COLUMN_ENTRY);
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_TDELAY_TYP_COLUMN_ENTRY);
    } else {
        pRow->nCols = 2;
        CMN_SetStr(pRow->szPin, apCols[0], PIN_NAME_MAX, "Diff_Pin column");
        CMN_SetStr(pRow->szInv_pin, apCols[1], PIN_NAME_MAX, "inv_pin column");
        if (strcmp(pRow->szPin, pRow->szInv_pin) == 0)
            ERRLOG_LineErrorNew(MSG_DIFPIN_DIFF_PIN_COLUMN_PIN_SAME);
        if (apCols[2] != nullptr)
            s_readValue(apCols[2], "vdiff", 0.0, &pRow->dVdiff, &pRow->eVdiffFlag, &pRow->nCols);
        else
            ERRLOG_LineErrorNew(MSG_DIFPIN_NO_VDIFF_COLUMN_ENTRY);
        if (apCols[3] != nullptr)
            s_readValue(apCols[3], "tdelay_typ", 0.0, &pRow->dTdelay_typ, &pRow->eTdelay_typFlag,
                        &pRow->nCols);
        else
            ERRLOG_LineErrorNew(MSG_DIFPIN_NO_TDELAY_TYP_COLUMN_ENTRY);
        if (apCols[4] != nullptr)
            s_readValue(apCols[4], "tdelay_min", 0.0, &pRow->dTdelay_min, &pRow->eTdelay_minFlag,
                        &pRow->nCols);
        /* A maximum given as NA is the typical delay. */
        if (apCols[5] != nullptr)
            s_readValue(apCols[5], "tdelay_max", pRow->dTdelay_typ, &pRow->dTdelay_max,
                        &pRow->eTdelay_maxFlag, &pRow->nCols);
    }

    if (pRow->eTdelay_typFlag == 1 && pRow->eTdelay_minFlag == 1 && pRow->eTdelay_maxFlag == 1) {
        const double dTyp = pRow->dTdelay_typ;
        if ((dTyp < pRow->dTdelay_min && dTyp < pRow->dTdelay_max) ||
            (dTyp > pRow->dTdelay_min && dTyp > pRow->dTdelay_max))
            ERRLOG_LineWarnNew(MSG_DIFPIN_TYP_VALUE_NOT_BETWEEN_MIN);
    }
    if (pRow->nCols != 4 && pRow->nCols != 6)
        ERRLOG_LineErrorNew(MSG_DIFPIN_DIFF_PIN_DATA_LINE_COLUMN);
    if (pRow->nCols == 6 && nHeaderCols == 4)
        ERRLOG_LineErrorNew(MSG_DIFPIN_WHEN_USING_6_COLUMNS_TDELAY);
    *ppDiffPin = pRow;
    return 1;
}

void DIFPIN_LinkDIFPIN(DIFPIN **ppList, DIFPIN *pDiffPin)
{
    CMN_ASSERT(ppList != nullptr && pDiffPin != nullptr);
    REC_Append(ppList, &s_tail, pDiffPin);
}

void DIFPIN_TestList(DIFPIN *pDiffPins, PIN *pPins, const char *szCmpntName)
{
    CMN_ASSERT(pDiffPins != nullptr && szCmpntName != nullptr);
    if (pPins != nullptr) {
        for (DIFPIN *pRow = pDiffPins; pRow != nullptr; pRow = pRow->pNext) {
            if (!PIN_PinExists(pPins, pRow->szPin))
                ERRLOG_ErrorNew(MSG_DIFPIN_DIFF_PIN_NOT_PREVIOUSLY_DECLARED, szCmpntName,
                                pRow->szPin);
            if (!PIN_PinExists(pPins, pRow->szInv_pin))
                ERRLOG_ErrorNew(MSG_DIFPIN_INV_PIN_NOT_PREVIOUSLY_DECLARED, szCmpntName,
                                pRow->szInv_pin);
        }
    }
    /* A pin may stand in one pair only. */
    for (DIFPIN *pA = pDiffPins; pA != nullptr; pA = pA->pNext) {
        for (DIFPIN *pB = pA->pNext; pB != nullptr; pB = pB->pNext) {
            if (strcmp(pA->szPin, pB->szPin) == 0)
                ERRLOG_WarnNew(MSG_DIFPIN_DIFF_PIN_NOT_UNIQUE, szCmpntName, pA->szPin);
            if (strcmp(pA->szPin, pB->szInv_pin) == 0)
                ERRLOG_ErrorNew(MSG_DIFPIN_INV_PIN_ALREADY_USE_DIFF, szCmpntName, pA->szPin);
            if (strcmp(pA->szInv_pin, pB->szPin) == 0)
                ERRLOG_ErrorNew(MSG_DIFPIN_DIFF_PIN_ALREADY_USE_INV, szCmpntName, pA->szInv_pin);
            if (strcmp(pA->szInv_pin, pB->szInv_pin) == 0)
                ERRLOG_WarnNew(MSG_DIFPIN_INV_PIN_NOT_UNIQUE, szCmpntName, pA->szInv_pin);
        }
    }
}

void DIFPIN_FreeList(DIFPIN *pDiffPins)
{
    CMN_ASSERT(pDiffPins != nullptr);
    REC_FreeList(pDiffPins, CMN_free);
}
