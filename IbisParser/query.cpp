/*
 * query.cpp - point-list queries over table lines, one corner at a time:
 * walking the points that carry a value, reading a curve's y at any x by
 * linear interpolation (or extrapolation along the end segment), moving and
 * mirroring the x axis, and adding two curves on the union of their x
 * values. Also the reference voltages of a model per corner, and a shared
 * zero curve through which a missing table counts as zero current.
 */
#include <math.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "curves.h"
#include "mdl.h"
#include "record.h"

namespace {

/* Two x values closer than this are one point of a curve sum. */
const double kSameX = 1e-5;
/* The x before the first point of a sum: the largest float. */
const double kNoX = 3.4028234663852886e38;

/* The corner's value and flag of a line. */
double *s_cornerValue(RNGP *pPoint, int eCorner)
{
    switch (eCorner) {
    case CORNER_TYP:
        return &pPoint->dTyp;
    case CORNER_MIN:
        return &pPoint->dMin;
    case CORNER_MAX:
        return &pPoint->dMax;
    default:
        return nullptr;
    }
}

int *s_cornerFlag(RNGP *pPoint, int eCorner)
{
    switch (eCorner) {
    case CORNER_TYP:
        return &pPoint->eTypFlag;
    case CORNER_MIN:
        return &pPoint->eMinFlag;
    case CORNER_MAX:
        return &pPoint->eMaxFlag;
    default:
        return nullptr;
    }
}

int s_hasX(const RNGP *pPoint)
{
    return pPoint->eXFlag == RNG_GIVEN;
}

int s_hasY(RNGP *pPoint, int eCorner)
{
    const int *pFlag = s_cornerFlag(pPoint, eCorner);
    return s_hasX(pPoint) && pFlag && *pFlag == RNG_GIVEN;
}

/* y on the line through (x1, y1) and (x2, y2) at x. Two points at one x
 * read as the second point's value rather than dividing by zero. */
double s_lineAt(double dX1, double dY1, double dX2, double dY2, double dX)
{
    const double dDx = dX2 - dX1;
    if (dDx == 0.0)
        return dY2;
    return dY1 + (dY2 - dY1) / dDx * (dX - dX1);
}

/* The two shared zero curves: static lines, never freed. */
RNGP gZeroLines[2];
CRV gZeroCrv;
RNGP gZeroLinesSpecV[2];
CRV gZeroCrvSpecV;

void s_buildZeroCurve(CRV *pCrv, RNGP lines[2], double dX1, double dX2)
{
    for (int i = 0; i < 2; ++i) {
        lines[i] = RNGP{};
        lines[i].eXFlag = lines[i].eTypFlag = lines[i].eMinFlag = lines[i].eMaxFlag = RNG_GIVEN;
    }
    lines[0].dX = dX1;
    lines[1].dX = dX2;
    lines[0].pNext = &lines[1];
    lines[1].pPrev = &lines[0];
    pCrv->pLines = &lines[0];
}

/* Per corner, made at the second step back of a sum: the points with x
 * and the corner's value in order, and the running maximum of their x from
 * the second point on. */
struct RewindIndex {
    std::vector<RNGP *> apPoints[3];
    std::vector<double> adMaxX[3];
};

/* One input of a curve sum: its walk over the points with x and one cursor
 * per corner (minimum, typical, maximum). */
struct SumInput {
    CRV *pCrv;
    int bActive; /* has two distinct x values: takes part */
    int bReversed;
    RNGP *pWalk;
    double dX;
    RNGP *apCursor[3];
    int nStepsBack;                      /* steps back of the sum so far */
    std::unique_ptr<RewindIndex> pIndex; /* null until made, or when x is NaN */
};

const int kSumCorners[3] = {CORNER_MIN, CORNER_TYP, CORNER_MAX};

void s_startInput(SumInput *pIn, CRV *pCrv)
{
    *pIn = SumInput{};
    pIn->pCrv = pCrv;
    if (!pCrv || !pCrv->pLines)
        return;
    const int eDirection = qry_ValueDirection(pCrv->pLines);
    if (eDirection == 0)
        return;
    if (eDirection < 0) {
        pCrv->pLines = qry_ReverseRngpLinks(pCrv->pLines);
        pIn->bReversed = 1;
    }
    pIn->bActive = 1;
    pIn->pWalk = qry_FirstXPoint(pCrv->pLines, &pIn->dX);
    for (RNGP *&pCursor : pIn->apCursor)
        pCursor = pCrv->pLines;
}

/* Back to the first point: a sum whose x went backwards (and its first
 * point) reads each input from its start again. */
void s_rewindAll(SumInput *pIn)
{
    if (!pIn->bActive)
        return;
    for (RNGP *&pCursor : pIn->apCursor)
        pCursor = pIn->pCrv->pLines;
}

/* The per-corner points and running maxima of x of an input; null when
 * an x is not a number, which no maximum can order. */
std::unique_ptr<RewindIndex> s_buildRewindIndex(const SumInput *pIn)
{
    std::unique_ptr<RewindIndex> pIndex(new RewindIndex);
    size_t nLines = 0;
    for (const RNGP *p = pIn->pCrv->pLines; p; p = p->pNext) {
        if (p->dX != p->dX)
            return nullptr;
        ++nLines;
    }
    for (int i = 0; i < 3; ++i) {
        std::vector<RNGP *> &points = pIndex->apPoints[i];
        std::vector<double> &maxX = pIndex->adMaxX[i];
        points.reserve(nLines);
        maxX.reserve(nLines);
        for (RNGP *p = pIn->pCrv->pLines; p; p = p->pNext) {
            if (!s_hasY(p, kSumCorners[i]))
                continue;
            points.push_back(p);
            /* The walk compares x from the second point on. */
            if (points.size() >= 2)
                maxX.push_back(maxX.empty() ? p->dX : fmax(maxX.back(), p->dX));
        }
    }
    return pIndex;
}

/* Back to where a walk from the first point would leave each corner's
 * cursor for dX: the walk stops at the first point j (from the second on)
 * whose x is at least dX, with its cursor two points before. The first
 * such point is where the running maximum of x first reaches dX, found by
 * a binary search, so a table whose x steps back many times is not walked
 * from its start at every step. Without the index, the cursors go back to
 * the first point. */
void s_rewindTo(SumInput *pIn, double dX)
{
    if (!pIn->bActive)
        return;
    /* A table that steps back once is walked once more from its start;
     * the index is made for the second step, as it costs a walk too. */
    if (++pIn->nStepsBack < 2) {
        s_rewindAll(pIn);
        return;
    }
    if (pIn->nStepsBack == 2)
        pIn->pIndex = s_buildRewindIndex(pIn);
    if (!pIn->pIndex) {
        s_rewindAll(pIn);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const std::vector<RNGP *> &points = pIn->pIndex->apPoints[i];
        const std::vector<double> &maxX = pIn->pIndex->adMaxX[i];
        if (points.empty()) {
            pIn->apCursor[i] = pIn->pCrv->pLines;
            continue;
        }
        /* maxX[k] belongs to point k + 1. */
        const size_t j =
            static_cast<size_t>(std::lower_bound(maxX.begin(), maxX.end(), dX) - maxX.begin()) + 1;
        pIn->apCursor[i] = points[j >= 2 ? j - 2 : 0];
    }
}

void s_restoreInput(SumInput *pIn)
{
    if (pIn->bReversed)
        pIn->pCrv->pLines = qry_ReverseRngpLinks(pIn->pCrv->pLines);
}

/* The first point from p on with x and a value in the corner's flag
 * member. */
template <int RNGP::*pFlag>
inline RNGP *s_firstYOf(RNGP *p)
{
    for (; p; p = p->pNext)
        if (p->eXFlag == RNG_GIVEN && p->*pFlag == RNG_GIVEN)
            return p;
    return nullptr;
}

/* qry_YRngp for one corner. The walk runs once per point of every curve
 * sum: it is made once per corner, with the corner's members fixed. */
template <double RNGP::*pValue, int RNGP::*pFlag>
int s_yRngp(RNGP **ppCursor, int eDirection, double *pdY, double dX)
{
    RNGP *pCur = s_firstYOf<pFlag>(*ppCursor);
    if (!pCur) {
        *ppCursor = nullptr;
        return 0;
    }
    RNGP *pPrev = pCur;
    RNGP *pN = s_firstYOf<pFlag>(pCur->pNext);
    while (pN && (eDirection > 0 ? pN->dX < dX : pN->dX > dX)) {
        pPrev = pCur;
        pCur = pN;
        pN = s_firstYOf<pFlag>(pCur->pNext);
    }
    const double dXCur = pCur->dX, dYCur = pCur->*pValue;
    if (pN && pN->dX != dXCur) {
        *pdY = s_lineAt(pN->dX, pN->*pValue, dXCur, dYCur, dX);
    } else {
        /* One point gives a constant: its x is moved aside a little so
         * that the end segment has a width. */
        double dXPrev = pPrev->dX;
        if (dXPrev == dXCur)
            dXPrev += eDirection > 0 ? 1e-5 : -1e-5;
        *pdY = s_lineAt(dXPrev, pPrev->*pValue, dXCur, dYCur, dX);
    }
    *ppCursor = pPrev;
    return 1;
}

} // namespace

const char *qry_ProcessString(int eCorner)
{
    switch (eCorner) {
    case CORNER_TYP:
        return "TYP";
    case CORNER_MIN:
        return "MIN";
    case CORNER_MAX:
        return "MAX";
    default:
        return "UNK";
    }
}

int qry_GetRngVal(const RNG *pRng, int eCorner, double *pdValue)
{
    if (!pRng)
        return 0;
    const double *pd = nullptr;
    int eFlag = RNG_ABSENT;
    switch (eCorner) {
    case CORNER_TYP:
        pd = &pRng->dTyp;
        eFlag = pRng->eTypFlag;
        break;
    case CORNER_MIN:
        pd = &pRng->dMin;
        eFlag = pRng->eMinFlag;
        break;
    case CORNER_MAX:
        pd = &pRng->dMax;
        eFlag = pRng->eMaxFlag;
        break;
    default:
        return 0;
    }
    if (eFlag != RNG_GIVEN)
        return 0;
    *pdValue = *pd;
    return 1;
}

/* Overwrites *pdOut with the source's typical value, then with its value
 * for the corner, each where given. */
static void s_takeRef(const RNG *pRng, int eCorner, double *pdOut)
{
    qry_GetRngVal(pRng, CORNER_TYP, pdOut);
    qry_GetRngVal(pRng, eCorner, pdOut);
}

void qry_GetRefs4Process(const MDL *pMdl, int eCorner, double *pdUpc, double *pdUpu, double *pdUgc,
                         double *pdUpd)
{
    CMN_ASSERT(pMdl != nullptr && pdUpc && pdUpu && pdUgc && pdUpd);
    *pdUpc = *pdUpu = *pdUgc = *pdUpd = 0.0;
    s_takeRef(pMdl->rngVoltage_Range, eCorner, pdUpc);
    s_takeRef(pMdl->rngPOWER_Clamp_Reference, eCorner, pdUpc);
    s_takeRef(pMdl->rngVoltage_Range, eCorner, pdUpu);
    s_takeRef(pMdl->rngPullup_Reference, eCorner, pdUpu);
    s_takeRef(pMdl->rngGND_Clamp_Reference, eCorner, pdUgc);
    if (qry_IsEclType(pMdl->eModel_type))
        s_takeRef(pMdl->rngVoltage_Range, eCorner, pdUpd);
    s_takeRef(pMdl->rngPulldown_Reference, eCorner, pdUpd);
}

int qry_PointsInRngp(RNGP *pFirst, int eCorner)
{
    int n = 0;
    for (RNGP *p = pFirst; p; p = p->pNext)
        n += s_hasY(p, eCorner);
    return n;
}

int qry_RngpIsBad(RNGP *pFirst, int eCorner)
{
    int n = 0;
    for (RNGP *p = pFirst; p && n < 2; p = p->pNext)
        n += s_hasY(p, eCorner);
    return n < 2;
}

RNGP *qry_ThisXPoint(RNGP *pPoint, double *pdX)
{
    if (!pPoint || !s_hasX(pPoint))
        return nullptr;
    *pdX = pPoint->dX;
    return pPoint;
}

RNGP *qry_FirstXPoint(RNGP *pPoint, double *pdX)
{
    for (; pPoint; pPoint = pPoint->pNext)
        if (qry_ThisXPoint(pPoint, pdX))
            return pPoint;
    return nullptr;
}

RNGP *qry_NextXPoint(RNGP *pPoint, double *pdX)
{
    return pPoint ? qry_FirstXPoint(pPoint->pNext, pdX) : nullptr;
}

RNGP *qry_PrevXPoint(RNGP *pPoint, double *pdX)
{
    for (pPoint = pPoint ? pPoint->pPrev : nullptr; pPoint; pPoint = pPoint->pPrev)
        if (qry_ThisXPoint(pPoint, pdX))
            return pPoint;
    return nullptr;
}

RNGP *qry_LastXPoint(RNGP *pFirst, double *pdX)
{
    RNGP *pLast = pFirst;
    while (pLast && pLast->pNext)
        pLast = pLast->pNext;
    if (pLast && qry_ThisXPoint(pLast, pdX))
        return pLast;
    return qry_PrevXPoint(pLast, pdX);
}

RNGP *qry_ThisYPoint(RNGP *pPoint, int eCorner, double *pdX, double *pdY)
{
    if (!pPoint || !s_hasY(pPoint, eCorner))
        return nullptr;
    *pdX = pPoint->dX;
    *pdY = *s_cornerValue(pPoint, eCorner);
    return pPoint;
}

RNGP *qry_FirstYPoint(RNGP *pPoint, int eCorner, double *pdX, double *pdY)
{
    for (; pPoint; pPoint = pPoint->pNext)
        if (qry_ThisYPoint(pPoint, eCorner, pdX, pdY))
            return pPoint;
    return nullptr;
}

RNGP *qry_NextYPoint(RNGP *pPoint, int eCorner, double *pdX, double *pdY)
{
    return pPoint ? qry_FirstYPoint(pPoint->pNext, eCorner, pdX, pdY) : nullptr;
}

RNGP *qry_PrevYPoint(RNGP *pPoint, int eCorner, double *pdX, double *pdY)
{
    for (pPoint = pPoint ? pPoint->pPrev : nullptr; pPoint; pPoint = pPoint->pPrev)
        if (qry_ThisYPoint(pPoint, eCorner, pdX, pdY))
            return pPoint;
    return nullptr;
}

RNGP *qry_LastYPoint(RNGP *pFirst, int eCorner, double *pdX, double *pdY)
{
    RNGP *pLast = pFirst;
    while (pLast && pLast->pNext)
        pLast = pLast->pNext;
    if (pLast && qry_ThisYPoint(pLast, eCorner, pdX, pdY))
        return pLast;
    return qry_PrevYPoint(pLast, eCorner, pdX, pdY);
}

void qry_ShiftX(RNGP *pFirst, double dDx)
{
    for (RNGP *p = pFirst; p; p = p->pNext)
        if (p->eXFlag != RNG_ABSENT)
            p->dX += dDx;
}

void qry_NegateX(RNGP *pFirst)
{
    for (RNGP *p = pFirst; p; p = p->pNext)
        if (p->eXFlag != RNG_ABSENT)
            p->dX = -p->dX;
}

RNGP *qry_ReverseRngpLinks(RNGP *pFirst)
{
    RNGP *pLast = nullptr;
    for (RNGP *p = pFirst; p; p = p->pPrev) { /* pPrev is the old pNext once swapped */
        RNGP *pNext = p->pNext;
        p->pNext = p->pPrev;
        p->pPrev = pNext;
        pLast = p;
    }
    return pLast;
}

int qry_ValueDirection(RNGP *pFirst)
{
    double dX1 = 0.0, dX2 = 0.0;
    RNGP *p = qry_FirstXPoint(pFirst, &dX1);
    RNGP *pNext = qry_NextXPoint(p, &dX2);
    while (pNext && dX1 == dX2) {
        p = pNext;
        dX1 = dX2;
        pNext = qry_NextXPoint(p, &dX2);
    }
    if (!pNext)
        return 0;
    return dX1 < dX2 ? 1 : -1;
}

int qry_YRngp(RNGP **ppCursor, int eDirection, int eCorner, double *pdY, double dX)
{
    if (!ppCursor || !*ppCursor || eDirection == 0)
        return 0;
    switch (eCorner) {
    case CORNER_TYP:
        return s_yRngp<&RNGP::dTyp, &RNGP::eTypFlag>(ppCursor, eDirection, pdY, dX);
    case CORNER_MIN:
        return s_yRngp<&RNGP::dMin, &RNGP::eMinFlag>(ppCursor, eDirection, pdY, dX);
    case CORNER_MAX:
        return s_yRngp<&RNGP::dMax, &RNGP::eMaxFlag>(ppCursor, eDirection, pdY, dX);
    default:
        return 0;
    }
}

int qry_Y(CRV *pCrv, int eCorner, double *pdY, double dX)
{
    if (!pCrv || !pCrv->pLines)
        return 0;
    const int eDirection = qry_ValueDirection(pCrv->pLines);
    if (eDirection == 0)
        return 0;
    RNGP *pCursor = pCrv->pLines;
    return qry_YRngp(&pCursor, eDirection, eCorner, pdY, dX);
}

void qry_AddYRngpAtX(RNGP **ppCursorA, RNGP **ppCursorB, int eDirection, int eCorner, RNGP *pPoint,
                     double dX)
{
    double dYA = 0.0, dYB = 0.0;
    const int bA = qry_YRngp(ppCursorA, eDirection, eCorner, &dYA, dX);
    const int bB = qry_YRngp(ppCursorB, eDirection, eCorner, &dYB, dX);
    if (!bA && !bB)
        return;
    *s_cornerValue(pPoint, eCorner) = (bA ? dYA : 0.0) + (bB ? dYB : 0.0);
    *s_cornerFlag(pPoint, eCorner) = RNG_GIVEN;
}

void qry_AddYAtX(CRV *pA, CRV *pB, RNGP *pPoint, double dX)
{
    for (int eCorner : kSumCorners) {
        double dYA = 0.0, dYB = 0.0;
        const int bA = qry_Y(pA, eCorner, &dYA, dX);
        const int bB = qry_Y(pB, eCorner, &dYB, dX);
        if (!bA && !bB)
            continue;
        *s_cornerValue(pPoint, eCorner) = (bA ? dYA : 0.0) + (bB ? dYB : 0.0);
        *s_cornerFlag(pPoint, eCorner) = RNG_GIVEN;
    }
}

CRV *qry_AddCrvsProcess(CRV *pA, CRV *pB, int eCornerMask)
{
    CRV *pSum = nullptr;
    if (!CMN_malloc(&pSum, sizeof *pSum)) {
        ERRLOG_BugNew(MSG_QUERY_OUT_MEMORY);
        return nullptr;
    }
    SumInput in[2];
    s_startInput(&in[0], pA);
    s_startInput(&in[1], pB);
    RNGP *pTail = nullptr;
    double dLastX = kNoX;
    int bFailed = 0;
    while (in[0].pWalk || in[1].pWalk) {
        double dX;
        if (in[0].pWalk && in[1].pWalk) {
            if (fabs(in[0].dX - in[1].dX) < kSameX) {
                dX = in[0].dX;
                in[0].pWalk = qry_NextXPoint(in[0].pWalk, &in[0].dX);
                in[1].pWalk = qry_NextXPoint(in[1].pWalk, &in[1].dX);
            } else {
                SumInput &take = in[1].dX > in[0].dX ? in[0] : in[1];
                dX = take.dX;
                take.pWalk = qry_NextXPoint(take.pWalk, &take.dX);
            }
        } else {
            SumInput &take = in[0].pWalk ? in[0] : in[1];
            dX = take.dX;
            take.pWalk = qry_NextXPoint(take.pWalk, &take.dX);
        }
        if (!(fabs(dX - dLastX) > kSameX))
            continue;
        RNGP *pPoint = nullptr;
        if (!RNGP_New(&pPoint)) {
            bFailed = 1;
            break;
        }
        pPoint->dX = dX;
        pPoint->eXFlag = RNG_GIVEN;
        if (dLastX == kNoX) {
            /* The first point: the walks start at the first points. */
            s_rewindAll(&in[0]);
            s_rewindAll(&in[1]);
        } else if (dX < dLastX) {
            s_rewindTo(&in[0], dX);
            s_rewindTo(&in[1], dX);
        }
        for (int i = 0; i < 3; ++i)
            if (eCornerMask & kSumCorners[i])
                qry_AddYRngpAtX(&in[0].apCursor[i], &in[1].apCursor[i], 1, kSumCorners[i], pPoint,
                                dX);
        /* The points are made in order: link at the tail, no walk. */
        if (pTail) {
            pTail->pNext = pPoint;
            pPoint->pPrev = pTail;
        } else {
            pSum->pLines = pPoint;
        }
        pTail = pPoint;
        dLastX = dX;
    }
    s_restoreInput(&in[0]);
    s_restoreInput(&in[1]);
    if (bFailed) {
        CRV_Free(pSum);
        return nullptr;
    }
    return pSum;
}

CRV *qry_NullYFriendlyCrv(void)
{
    if (!gZeroCrv.pLines)
        s_buildZeroCurve(&gZeroCrv, gZeroLines, 0.0, 1.0);
    return &gZeroCrv;
}

CRV *qry_NullYFriendlyCrvSpecV(double dX1, double dX2)
{
    s_buildZeroCurve(&gZeroCrvSpecV, gZeroLinesSpecV, dX1, dX2);
    return &gZeroCrvSpecV;
}

void qry_UnsetPoint(RNGP *pPoint)
{
    pPoint->eXFlag = pPoint->eTypFlag = pPoint->eMinFlag = pPoint->eMaxFlag = RNG_ABSENT;
}

void qry_SetPoint(RNGP *pPoint, int eCorner, double dX, double dY)
{
    pPoint->dX = dX;
    pPoint->eXFlag = RNG_GIVEN;
    if (double *pd = s_cornerValue(pPoint, eCorner)) {
        *pd = dY;
        *s_cornerFlag(pPoint, eCorner) = RNG_GIVEN;
    }
}

int qry_IsSingleEndedType(int eModelType)
{
    return eModelType >= MDL_TYPE_OPEN_DRAIN && eModelType <= MDL_TYPE_IO_OPEN_SOURCE;
}

int qry_TypeIsOneOf(int eModelType, std::initializer_list<int> types)
{
    for (int eType : types)
        if (eModelType == eType)
            return 1;
    return 0;
}

int qry_IsEclType(int eModelType)
{
    return qry_TypeIsOneOf(eModelType, {MDL_TYPE_INPUT_ECL, MDL_TYPE_OUTPUT_ECL, MDL_TYPE_IO_ECL,
                                        MDL_TYPE_3STATE_ECL});
}
