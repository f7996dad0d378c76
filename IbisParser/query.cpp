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

const int kSumCorners[3] = {CORNER_MIN, CORNER_TYP, CORNER_MAX};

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

/* The walk of qry_YRngp, written once for the ways a cursor can stand on
 * the points that have the corner's value (Steps): from the point at the
 * cursor, on to the last point whose x lies before dX (direction d), then
 * y on the segment there. Steps gives First (the point at the cursor),
 * Next (the point after a point), None (no point), X and Y of a point,
 * and keeps the cursor: KeepNone when there was no point, Keep with the
 * walk's last three points otherwise. */
template <typename Steps>
int s_walkY(Steps &steps, int eDirection, double *pdY, double dX)
{
    typename Steps::Point cur = steps.First();
    if (steps.None(cur)) {
        steps.KeepNone();
        return 0;
    }
    typename Steps::Point prev = cur;
    typename Steps::Point next = steps.Next(cur);
    while (!steps.None(next) && (eDirection > 0 ? steps.X(next) < dX : steps.X(next) > dX)) {
        prev = cur;
        cur = next;
        next = steps.Next(cur);
    }
    const double dXCur = steps.X(cur), dYCur = steps.Y(cur);
    if (!steps.None(next) && steps.X(next) != dXCur) {
        *pdY = s_lineAt(steps.X(next), steps.Y(next), dXCur, dYCur, dX);
    } else {
        /* One point gives a constant: its x is moved aside a little so
         * that the end segment has a width. */
        double dXPrev = steps.X(prev);
        if (dXPrev == dXCur)
            dXPrev += eDirection > 0 ? 1e-5 : -1e-5;
        *pdY = s_lineAt(dXPrev, steps.Y(prev), dXCur, dYCur, dX);
    }
    steps.Keep(prev, cur, next);
    return 1;
}

/* Steps over the lines from a cursor line, passing over the lines without
 * the corner's value: qry_YRngp. */
template <double RNGP::*pValue, int RNGP::*pFlag>
struct LineSteps {
    typedef RNGP *Point;
    RNGP **ppCursor;

    RNGP *First() const { return s_firstYOf<pFlag>(*ppCursor); }
    RNGP *Next(RNGP *p) const { return s_firstYOf<pFlag>(p->pNext); }
    static bool None(const RNGP *p) { return p == nullptr; }
    static double X(const RNGP *p) { return p->dX; }
    static double Y(const RNGP *p) { return p->*pValue; }
    void KeepNone() const { *ppCursor = nullptr; }
    void Keep(RNGP *prev, RNGP *, RNGP *) const { *ppCursor = prev; }
};

/* One corner of an input of a curve sum. Its cursor is a line, and the
 * walk remembers the point after each of its last two points: the next
 * walk, which starts at the first of them, steps over them without reading
 * again the lines between them that lack the corner's value (a table whose
 * minimum is NA from its second line to its last but one would otherwise
 * be read through once per point of the sum), so each forward pass reads
 * each line once. From the second step back of the sum on, the points with
 * the corner's value are listed, with the running maximum of their x from
 * the second point on, and the cursor is an index into the list (its
 * length: no point left). */
struct CornerWalk {
    RNGP *pCursor;
    RNGP *apAfter[2][2]; /* {point, the point after it} */
    size_t iCursor;
};

/* The listed points of a corner and the running maxima of their x. */
struct CornerList {
    std::vector<RNGP *> points;
    std::vector<double> maxX;
};

/* Steps of a sum's corner before its points are listed. */
template <double RNGP::*pValue, int RNGP::*pFlag>
struct RememberingSteps {
    typedef RNGP *Point;
    CornerWalk *pWalk;

    RNGP *First() const { return s_firstYOf<pFlag>(pWalk->pCursor); }
    RNGP *Next(RNGP *p) const
    {
        RNGP *pNext = p->pNext;
        if (!pNext || (pNext->eXFlag == RNG_GIVEN && pNext->*pFlag == RNG_GIVEN))
            return pNext;
        for (RNGP *const *pAfter : pWalk->apAfter)
            if (pAfter[0] == p)
                return pAfter[1];
        return s_firstYOf<pFlag>(pNext->pNext);
    }
    static bool None(const RNGP *p) { return p == nullptr; }
    static double X(const RNGP *p) { return p->dX; }
    static double Y(const RNGP *p) { return p->*pValue; }
    void KeepNone() const { pWalk->pCursor = nullptr; }
    void Keep(RNGP *prev, RNGP *cur, RNGP *next) const
    {
        pWalk->pCursor = prev;
        pWalk->apAfter[0][0] = prev;
        pWalk->apAfter[0][1] = prev != cur ? cur : next;
        pWalk->apAfter[1][0] = cur;
        pWalk->apAfter[1][1] = next;
    }
};

/* Steps of a sum's corner over its listed points. */
template <double RNGP::*pValue>
struct ListedSteps {
    typedef size_t Point;
    CornerWalk *pWalk;
    const CornerList *pList;

    size_t First() const { return pWalk->iCursor; }
    static size_t Next(size_t i) { return i + 1; }
    bool None(size_t i) const { return i >= pList->points.size(); }
    double X(size_t i) const { return pList->points[i]->dX; }
    double Y(size_t i) const { return pList->points[i]->*pValue; }
    void KeepNone() const { pWalk->iCursor = pList->points.size(); }
    void Keep(size_t prev, size_t, size_t) const { pWalk->iCursor = prev; }
};

/* One input of a curve sum: its walk over the points with x and its
 * corners (minimum, typical, maximum). */
struct SumInput {
    CRV *pCrv;
    int bActive; /* has two distinct x values: takes part */
    int bReversed;
    RNGP *pWalk;
    double dX;
    int nStepsBack; /* steps back of the sum so far */
    CornerWalk corners[3];
    /* the corners' points, listed at the second step back (null before,
     * and when an x is NaN) */
    std::unique_ptr<CornerList[]> pLists;
};

void s_startInput(SumInput *pIn, CRV *pCrv)
{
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
}

/* Back to the first point: a sum whose x went backwards (and its first
 * point) reads each input from its start again. */
void s_rewindAll(SumInput *pIn)
{
    if (!pIn->bActive)
        return;
    for (CornerWalk &walk : pIn->corners) {
        walk.pCursor = pIn->pCrv->pLines;
        walk.iCursor = 0;
    }
}

/* Lists each corner's points and the running maxima of their x; false
 * when an x is not a number, which no maximum can order. */
std::unique_ptr<CornerList[]> s_listPoints(const SumInput *pIn)
{
    for (const RNGP *p = pIn->pCrv->pLines; p; p = p->pNext)
        if (p->dX != p->dX)
            return nullptr;
    std::unique_ptr<CornerList[]> pLists(new CornerList[3]);
    for (int i = 0; i < 3; ++i) {
        CornerList &list = pLists[i];
        for (RNGP *p = pIn->pCrv->pLines; p; p = p->pNext) {
            if (!s_hasY(p, kSumCorners[i]))
                continue;
            list.points.push_back(p);
            /* The walk compares x from the second point on. */
            if (list.points.size() >= 2)
                list.maxX.push_back(list.maxX.empty() ? p->dX : fmax(list.maxX.back(), p->dX));
        }
    }
    return pLists;
}

/* Back to where a walk from the first point would leave each corner's
 * cursor for dX: the walk stops at the first point j (from the second on)
 * whose x is at least dX, with its cursor two points before. The first
 * such point is where the running maximum of x first reaches dX, found by
 * a binary search, so a table whose x steps back many times is not walked
 * from its start at every step. Without the list, the cursors go back to
 * the first point. */
void s_rewindTo(SumInput *pIn, double dX)
{
    if (!pIn->bActive)
        return;
    /* A table that steps back once is walked once more from its start;
     * the points are listed at the second step, as that costs a walk too. */
    if (++pIn->nStepsBack < 2) {
        s_rewindAll(pIn);
        return;
    }
    if (pIn->nStepsBack == 2)
        pIn->pLists = s_listPoints(pIn);
    if (!pIn->pLists) {
        s_rewindAll(pIn);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const std::vector<double> &maxX = pIn->pLists[i].maxX;
        /* maxX[k] belongs to point k + 1. */
        const size_t j =
            static_cast<size_t>(std::lower_bound(maxX.begin(), maxX.end(), dX) - maxX.begin()) + 1;
        pIn->corners[i].iCursor = j >= 2 ? j - 2 : 0;
    }
}

/* The input as it came: a falling table reversed back. */
void s_restoreInput(SumInput *pIn)
{
    if (pIn->bReversed)
        pIn->pCrv->pLines = qry_ReverseRngpLinks(pIn->pCrv->pLines);
    pIn->bReversed = 0;
}

/* qry_YRngp with direction +1 from a sum's corner cursor. */
template <int i, double RNGP::*pValue, int RNGP::*pFlag>
int s_sumY(SumInput *pIn, double dX, double *pdY)
{
    CornerWalk *pWalk = &pIn->corners[i];
    if (pIn->pLists) {
        ListedSteps<pValue> steps = {pWalk, &pIn->pLists[i]};
        return s_walkY(steps, 1, pdY, dX);
    }
    if (!pWalk->pCursor)
        return 0;
    RememberingSteps<pValue, pFlag> steps = {pWalk};
    return s_walkY(steps, 1, pdY, dX);
}

/* qry_AddYRngpAtX for the sum's corner of index i. */
template <int i, double RNGP::*pValue, int RNGP::*pFlag>
void s_addAtX(SumInput *in, RNGP *pPoint, double dX)
{
    double dYA = 0.0, dYB = 0.0;
    const int bA = s_sumY<i, pValue, pFlag>(&in[0], dX, &dYA);
    const int bB = s_sumY<i, pValue, pFlag>(&in[1], dX, &dYB);
    if (!bA && !bB)
        return;
    pPoint->*pValue = (bA ? dYA : 0.0) + (bB ? dYB : 0.0);
    pPoint->*pFlag = RNG_GIVEN;
}

/* The sum's points in order; 0 when a point could not be allocated. */
int s_sumPoints(SumInput *in, int eCornerMask, CRV *pSum)
{
    RNGP *pTail = nullptr;
    double dLastX = kNoX;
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
        if (!RNGP_New(&pPoint))
            return 0;
        pPoint->dX = dX;
        pPoint->eXFlag = RNG_GIVEN;
        /* The points are made in order: link at the tail, no walk. */
        if (pTail) {
            pTail->pNext = pPoint;
            pPoint->pPrev = pTail;
        } else {
            pSum->pLines = pPoint;
        }
        pTail = pPoint;
        if (dLastX == kNoX) {
            /* The first point: the walks start at the first points. */
            s_rewindAll(&in[0]);
            s_rewindAll(&in[1]);
        } else if (dX < dLastX) {
            s_rewindTo(&in[0], dX);
            s_rewindTo(&in[1], dX);
        }
        if (eCornerMask & CORNER_MIN)
            s_addAtX<0, &RNGP::dMin, &RNGP::eMinFlag>(in, pPoint, dX);
        if (eCornerMask & CORNER_TYP)
            s_addAtX<1, &RNGP::dTyp, &RNGP::eTypFlag>(in, pPoint, dX);
        if (eCornerMask & CORNER_MAX)
            s_addAtX<2, &RNGP::dMax, &RNGP::eMaxFlag>(in, pPoint, dX);
        dLastX = dX;
    }
    return 1;
}

/* qry_YRngp for one corner. */
template <double RNGP::*pValue, int RNGP::*pFlag>
int s_yRngp(RNGP **ppCursor, int eDirection, double *pdY, double dX)
{
    LineSteps<pValue, pFlag> steps = {ppCursor};
    return s_walkY(steps, eDirection, pdY, dX);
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
    SumInput in[2] = {};
    int bMade = 0;
    try {
        s_startInput(&in[0], pA);
        s_startInput(&in[1], pB);
        bMade = s_sumPoints(in, eCornerMask, pSum);
    } catch (...) {
        /* A refused allocation of the listed points ends the entry point:
         * the inputs go back as they came, and the sum goes. */
        s_restoreInput(&in[0]);
        s_restoreInput(&in[1]);
        CRV_Free(pSum);
        throw;
    }
    s_restoreInput(&in[0]);
    s_restoreInput(&in[1]);
    if (!bMade) {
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
