/*
 * crv.cpp - I-V tables: one CRV per [Pulldown], [Pullup], [GND Clamp],
 * [POWER Clamp], [ISSO PD], [ISSO PU], [Series Current] or [Series MOSFET]
 * table of a model or submodel.
 *
 * Each data line is checked as it arrives (voltage NA, the 100-line limit,
 * monotonic columns); the completion checks look at the whole table (two
 * points at least, no NA at its ends, the direction of the current, clamp
 * currents that never cross zero). Only one I-V table is read at a time, so
 * the trackers and extremes are module state, reset by CRV_New.
 */
#include <math.h>

#include "curves.h"
#include "keywords.h"
#include "mdl.h"
#include "parse_state.h"
#include "rec_words.h"

namespace {

unsigned long gBeginLine = 0;
MONOTONIC_STATE gVol, gTyp, gMin, gMax;
VOLTAGE_EXTREME gVmin, gVmax;
int gbAllowLargeTables = 0;

/* A table holds at most this many lines unless large tables are allowed. */
const int kMaxVoltagePoints = 100;

/* A clamp current this close to zero counts as crossing it. */
const double kZeroCurrent = 1e-6;

void s_resetTracker(MONOTONIC_STATE *pState)
{
    pState->eStatus = MONO_NO_VALUE;
}

/* One tracker step on a column value; reports MSG_CRV_DATA_NON_MONOTONIC when
 * the column turns. */
void s_trackColumn(MONOTONIC_STATE *pState, int eFlag, double dValue, const char *szName,
                   const char *szColumn)
{
    if (eFlag != RNG_GIVEN || pState->eStatus == MONO_REPORTED)
        return;
    if (CRV_TrackerStep(pState, dValue))
        ERRLOG_LineNoteNew(MSG_CRV_DATA_NON_MONOTONIC, szName, szColumn);
}

/* Keeps the lowest and highest voltage with the typical current there.
 * Among lines of equal extreme voltage the first with a given typical
 * current stays. */
void s_updateExtremes(const RNGP *pLine)
{
    VOLTAGE_EXTREME *pTake = nullptr;
    if (!gVmin.bSet) {
        gVmin.bSet = 1;
        gVmax.bSet = 1;
        gVmin.dVoltage = gVmax.dVoltage = pLine->dX;
        gVmin.dTypical = gVmax.dTypical = pLine->dTyp;
        gVmin.eTypicalFlag = gVmax.eTypicalFlag = pLine->eTypFlag;
        return;
    }
    if (pLine->dX < gVmin.dVoltage ||
        (pLine->dX == gVmin.dVoltage && gVmin.eTypicalFlag != RNG_GIVEN))
        pTake = &gVmin;
    else if (pLine->dX > gVmax.dVoltage ||
             (pLine->dX == gVmax.dVoltage && gVmax.eTypicalFlag != RNG_GIVEN))
        pTake = &gVmax;
    if (pTake) {
        pTake->dVoltage = pLine->dX;
        pTake->dTypical = pLine->dTyp;
        pTake->eTypicalFlag = pLine->eTypFlag;
    }
}

/* Direction of the current between the lowest and highest voltage. Returns
 * 0 when the checks of the table end here (series tables). */
int s_checkDirection(const char *szOwner, int eModelType, int eKeyword, const char *szName,
                     const char *szKind)
{
    if (eModelType <= MDL_TYPE_INVALID || gVmin.eTypicalFlag != RNG_GIVEN ||
        gVmax.eTypicalFlag != RNG_GIVEN || eKeyword == KW_ISSO_PD || eKeyword == KW_ISSO_PU)
        return 1;
    const double dIvmin = gVmin.dTypical;
    const double dIvmax = gVmax.dTypical;
    int bFalling; /* the table should fall from Vmin to Vmax */
    if (qry_IsEclType(eModelType)) {
        bFalling = eKeyword == KW_GND_CLAMP;
    } else if ((eModelType == MDL_TYPE_SERIES || eModelType == MDL_TYPE_SERIES_SWITCH) &&
               (eKeyword == KW_SERIES_CURRENT || eKeyword == KW_SERIES_MOSFET)) {
        if (eKeyword == KW_SERIES_MOSFET && dIvmin > dIvmax)
            ERRLOG_WarnNew(MSG_CRV_DECREASING_CURRENT, szKind, szOwner, szName);
        return 0;
    } else {
        bFalling = eKeyword == KW_PULLDOWN || eKeyword == KW_GND_CLAMP;
    }
    if (bFalling && dIvmin > dIvmax)
        ERRLOG_WarnNew(MSG_CRV_DECREASING_CURRENT, szKind, szOwner, szName);
    else if (!bFalling && dIvmax > dIvmin)
        ERRLOG_WarnNew(MSG_CRV_INCREASING_CURRENT, szKind, szOwner, szName);
    return 1;
}

/* A clamp column that is given at both ends of the table and never comes
 * within 1e-6 of zero nor changes sign. */
int s_columnNeverZero(const RNGP *pFirst, const RNGP *pLast, double RNGP::*pValue, int RNGP::*pFlag)
{
    if (pFirst->*pFlag != RNG_GIVEN || pLast->*pFlag != RNG_GIVEN)
        return 0;
    int bAllAbove = 1, bAllBelow = 1;
    for (const RNGP *p = pFirst; p; p = p->pNext) {
        if (p->*pFlag != RNG_GIVEN)
            continue;
        const double v = p->*pValue;
        if (fabs(v) <= kZeroCurrent)
            return 0;
        bAllAbove = bAllAbove && v > 0;
        bAllBelow = bAllBelow && v < 0;
    }
    return bAllAbove || bAllBelow;
}

void s_checkClampCrossesZero(const RNGP *pFirst, const RNGP *pLast, const char *szOwner,
                             const char *szName, const char *szKind)
{
    if (s_columnNeverZero(pFirst, pLast, &RNGP::dTyp, &RNGP::eTypFlag))
        ERRLOG_WarnNew(MSG_CRV_TYPICAL_VALUE_NEVER_BECOMES_ZERO, szKind, szOwner, szName);
    if (s_columnNeverZero(pFirst, pLast, &RNGP::dMin, &RNGP::eMinFlag))
        ERRLOG_WarnNew(MSG_CRV_MINIMUM_VALUE_NEVER_BECOMES_ZERO, szKind, szOwner, szName);
    if (s_columnNeverZero(pFirst, pLast, &RNGP::dMax, &RNGP::eMaxFlag))
        ERRLOG_WarnNew(MSG_CRV_MAXIMUM_VALUE_NEVER_BECOMES_ZERO, szKind, szOwner, szName);
}

/* A corner's value on a line for the current query: the typical value
 * stands for an NA minimum or maximum; an absent one is unavailable. */
void s_cornerValues(const RNGP *pLine, double adValue[3], int abAvail[3])
{
    adValue[0] = pLine->dTyp;
    abAvail[0] = 1;
    adValue[1] = pLine->eMinFlag == RNG_NA ? pLine->dTyp : pLine->dMin;
    abAvail[1] = pLine->eMinFlag != RNG_ABSENT;
    adValue[2] = pLine->eMaxFlag == RNG_NA ? pLine->dTyp : pLine->dMax;
    abAvail[2] = pLine->eMaxFlag != RNG_ABSENT;
}

/* A new double holding dValue in *ppOut; MSG_CRV_UNABLE_ALLOCATE_MEMORY and
 * null when it cannot be allocated. */
void s_newResult(double **ppOut, double dValue)
{
    double *pd = nullptr;
    if (!CMN_malloc(&pd, sizeof *pd)) {
        ERRLOG_BugNew(MSG_CRV_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return;
    }
    *pd = dValue;
    *ppOut = pd;
}

} // namespace

int CRV_TrackerStep(MONOTONIC_STATE *pState, double dValue)
{
    int bTurned = 0;
    if (pState->eStatus == MONO_NO_VALUE) {
        pState->eStatus = MONO_RUNNING;
        pState->eDirection = MONO_UNDECIDED;
    } else if (pState->eDirection == MONO_UNDECIDED) {
        if (dValue > pState->dLast)
            pState->eDirection = MONO_RISING;
        else if (dValue < pState->dLast)
            pState->eDirection = MONO_FALLING;
    } else if ((pState->eDirection == MONO_RISING && dValue < pState->dLast) ||
               (pState->eDirection == MONO_FALLING && dValue > pState->dLast)) {
        pState->eStatus = MONO_REPORTED;
        bTurned = 1;
    }
    pState->dLast = dValue;
    return bTurned;
}

void CRV_CheckEndsNotNA(const RNGP *pFirst, const RNGP *pLast, int eCode, const char *szName,
                        int nBeginLine)
{
    int bAnyMin = 0, bAnyMax = 0;
    for (const RNGP *p = pFirst; p; p = p->pNext) {
        bAnyMin = bAnyMin || p->eMinFlag == RNG_GIVEN;
        bAnyMax = bAnyMax || p->eMaxFlag == RNG_GIVEN;
    }
    const RNGP *ends[2] = {pFirst, pLast};
    const char *endWords[2] = {"First", "Last"};
    for (int i = 0; i < 2; ++i) {
        const RNGP *p = ends[i];
        if (p->eTypFlag == RNG_NA)
            ERRLOG_ErrorNew(eCode, endWords[i], "Typical", szName, nBeginLine);
        if (p->eMinFlag == RNG_NA && bAnyMin)
            ERRLOG_ErrorNew(eCode, endWords[i], "Minimum", szName, nBeginLine);
        if (p->eMaxFlag == RNG_NA && bAnyMax)
            ERRLOG_ErrorNew(eCode, endWords[i], "Maximum", szName, nBeginLine);
    }
}

int CRV_New(const char *szLine, const char *szName, CRV **ppCrv)
{
    CMN_ASSERT(szLine != nullptr && szName != nullptr && ppCrv != nullptr);
    REC_ReplaceRepeated(ppCrv, CRV_Free, MSG_CRV_ALREADY_DEFINED, szName);
    CRV *pCrv = nullptr;
    if (!CMN_malloc(&pCrv, sizeof *pCrv)) {
        ERRLOG_BugNew(MSG_CRV_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    *ppCrv = pCrv;
    char *pRest = const_cast<char *>(szLine);
    if (!CMN_EatKeyword(&pRest))
        ERRLOG_LineBugNew(MSG_CRV_UNREACHABLE, REC_HERE);
    REC_ExpectNoItems(pRest, szName, MSG_CRV_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                      MSG_CRV_UNABLE_PARSE, ERRLOG_BUG, REC_HERE);
    gBeginLine = PARSE_GetLineNum();
    gVmin.bSet = gVmax.bSet = 0;
    gVmin.eTypicalFlag = gVmax.eTypicalFlag = 0;
    s_resetTracker(&gVol);
    s_resetTracker(&gTyp);
    s_resetTracker(&gMin);
    s_resetTracker(&gMax);
    return 1;
}

void CRV_ReceiveLine(const char *szLine, CRV *pCrv, const char *szName)
{
    CMN_ASSERT(szLine != nullptr && szName != nullptr);
    if (!pCrv)
        return; /* the table could not be made: its lines have no home */
    RNGP *pLine = nullptr;
    if (!RNGP_ParseLine(szLine, szName, "Voltage", &pLine))
        return;
    int nLines = 0;
    RNGP_LinkLine(&pCrv->pLines, pLine, &nLines, 1);

    s_trackColumn(&gVol, pLine->eXFlag, pLine->dX, szName, "Voltage");
    s_trackColumn(&gTyp, pLine->eTypFlag, pLine->dTyp, szName, "Typical");
    s_trackColumn(&gMin, pLine->eMinFlag, pLine->dMin, szName, "Minimum");
    s_trackColumn(&gMax, pLine->eMaxFlag, pLine->dMax, szName, "Maximum");

    if (pLine->eXFlag == RNG_NA)
        ERRLOG_LineErrorNew(MSG_CRV_VOLTAGE_VALUE_NA);
    else if (pLine->eXFlag == RNG_GIVEN)
        s_updateExtremes(pLine);

    if (nLines == kMaxVoltagePoints + 1 && !gbAllowLargeTables)
        ERRLOG_LineErrorNew(MSG_CRV_MORE_VOLTAGE_POINTS_PROVIDED, kMaxVoltagePoints, szName);
}

void CRV_Fini(const char *szOwner, int eModelType, int eKeyword, CRV *pCrv, const char *szName,
              const char *szKind)
{
    CMN_ASSERT(szOwner != nullptr && eKeyword != 0 && szName != nullptr);
    if (!pCrv)
        return;
    const RNGP *pFirst = pCrv->pLines;
    const RNGP *pLast = pFirst;
    while (pLast && pLast->pNext)
        pLast = pLast->pNext;

    if (!pFirst || pFirst == pLast)
        ERRLOG_ErrorNew(MSG_CRV_REQUIRE_LEAST_2_VOLTAGE_POINTS, szName, (int)gBeginLine);
    else
        CRV_CheckEndsNotNA(pFirst, pLast, MSG_CRV_VALUE_NA_BEGINNING_LINE, szName, (int)gBeginLine);

    if (!s_checkDirection(szOwner, eModelType, eKeyword, szName, szKind))
        return;
    if ((eKeyword == KW_GND_CLAMP || eKeyword == KW_POWER_CLAMP) && pFirst)
        s_checkClampCrossesZero(pFirst, pLast, szOwner, szName, szKind);
}

void CRV_Free(CRV *pCrv)
{
    if (!pCrv)
        return;
    RNGP_FreeList(pCrv->pLines);
    CMN_free(pCrv);
}

void CRV_GetRefValCurrent(CRV *pCrv, double **ppTyp, double **ppMin, double **ppMax,
                          double dVoltage)
{
    CMN_ASSERT(ppTyp != nullptr && ppMin != nullptr && ppMax != nullptr);
    *ppTyp = *ppMin = *ppMax = nullptr;
    if (!pCrv)
        return;
    double adPrev[3] = {0, 0, 0}, adCur[3] = {0, 0, 0};
    int abPrev[3] = {0, 0, 0}, abCur[3] = {0, 0, 0};
    double dP = 0.0;
    int bStarted = 0;
    for (const RNGP *pLine = pCrv->pLines; pLine; pLine = pLine->pNext) {
        if (pLine->eXFlag != RNG_GIVEN)
            continue;
        const double dX = pLine->dX;
        if (!bStarted) {
            bStarted = 1;
            dP = dX;
            if (pLine->eTypFlag == RNG_GIVEN)
                s_cornerValues(pLine, adPrev, abPrev);
            continue;
        }
        /* A repeated voltage (also two lines at exactly 0 V, which the
         * relative tolerance alone would let through) is passed over: the
         * point reads as its first line's values, and no segment of zero
         * width is ever divided by. */
        if (fabs(dP) * 1e-6 > fabs(dX - dP) || dX == dP)
            continue;
        if (pLine->eTypFlag != RNG_GIVEN) {
            dP = dX;
            abPrev[0] = abPrev[1] = abPrev[2] = 0;
            continue;
        }
        s_cornerValues(pLine, adCur, abCur);
        const int bInside =
            (dVoltage >= dP && dVoltage <= dX) || (dVoltage >= dX && dVoltage <= dP);
        if (bInside || fabs(dVoltage) * 1e-6 > fabs(dVoltage - dX)) {
            double **results[3] = {ppTyp, ppMin, ppMax};
            for (int i = 0; i < 3; ++i)
                if (abPrev[i] && abCur[i])
                    s_newResult(results[i],
                                adPrev[i] + (adCur[i] - adPrev[i]) / (dX - dP) * (dVoltage - dP));
            return;
        }
        dP = dX;
        for (int i = 0; i < 3; ++i) {
            adPrev[i] = adCur[i];
            abPrev[i] = abCur[i];
        }
    }
}

int CRV_CopyCrv(CRV *pCrv, CRV **ppCopy)
{
    CMN_ASSERT(ppCopy != nullptr);
    *ppCopy = nullptr;
    CRV *pCopy = nullptr;
    if (!CMN_malloc(&pCopy, sizeof *pCopy)) {
        ERRLOG_BugNew(MSG_CRV_OUT_MEMORY);
        return 0;
    }
    for (const RNGP *pLine = pCrv ? pCrv->pLines : nullptr; pLine; pLine = pLine->pNext) {
        if (pLine->eXFlag != RNG_GIVEN)
            continue;
        RNGP *pNew = nullptr;
        if (!RNGP_New(&pNew)) {
            CRV_Free(pCopy);
            return 0;
        }
        *pNew = *pLine;
        pNew->pNext = pNew->pPrev = nullptr;
        int nLines = 0;
        RNGP_LinkLine(&pCopy->pLines, pNew, &nLines, 1);
    }
    *ppCopy = pCopy;
    return 1;
}

extern "C" void CRV_AllowLargeTables(int flag)
{
    gbAllowLargeTables = flag != 0;
}
