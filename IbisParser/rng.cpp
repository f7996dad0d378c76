/*
 * rng.cpp - typ/min/max triples.
 *
 * Missing, surplus and unreadable columns are reported with the caller's
 * name and reading goes on: the triple holds what could be read.
 */
#include "rng.h"

#include "cmn.h"
#include "errlog.h"
#include "rec_words.h"

namespace {

// The order is that of the value and flag arrays in RNG_ParseRange, which share one index with it.
const char *const s_labels[3] = {"Typical", "Minimum", "Maximum"};

void s_reportCount(int nCount, const char *szName)
{
    // A count of 1 gives two reports, minimum and maximum; 0 or 4 gives only the count report
    // below.
    if (nCount == 1)
        ERRLOG_LineErrorNew(MSG_RNG_NO_VALUE_PROVIDED, "minimum", szName);
    if (nCount == 1 || nCount == 2)
        ERRLOG_LineErrorNew(MSG_RNG_NO_VALUE_PROVIDED, "maximum", szName);
    if (nCount < 1 || nCount > 3)
        ERRLOG_LineErrorNew(MSG_RNG_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, nCount, szName, 3);
}

/* Typical strictly below or strictly above both other corners. */
bool s_typOutside(const RNG &r)
{
    // Equality with a corner passes, and swapped corners do too: typ 5, min 8, max 2 is not
    // outside.
    return (r.dTyp < r.dMin && r.dTyp < r.dMax) || (r.dTyp > r.dMin && r.dTyp > r.dMax);
}

} // namespace

int RNG_ParseRange(const char *szText, const char *szName, RNG **ppRng)
{
    CMN_ASSERT(ppRng != nullptr && szText != nullptr);
    *ppRng = nullptr;
    CMN_ARGS args;
    if (!REC_SplitLine(szText, 3, szName, MSG_RNG_UNABLE_PARSE, REC_HERE, &args, '\0'))
        return 0;
    // The count is only reported: it does not by itself turn the result to 0.
    s_reportCount(args.iCount, szName);
    RNG *pRng = nullptr;
    if (!CMN_malloc(&pRng, sizeof *pRng)) {
        ERRLOG_BugNew(MSG_RNG_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        CMN_ArgFree(&args);
        return 0;
    }
    double *values[3] = {&pRng->dTyp, &pRng->dMin, &pRng->dMax};
    int *flags[3] = {&pRng->eTypFlag, &pRng->eMinFlag, &pRng->eMaxFlag};
    int result = 1;
    // An unreadable column clears the result without ending the loop, so later columns are still
    // read.
    for (int i = 0; i < 3; ++i)
        if (!CMN_GetColValue(args.ppArgs[i], szName, s_labels[i], values[i], flags[i]))
            result = 0;
    CMN_ArgFree(&args);
    // All three must be given, since an absent corner holds 0: typ 5, min 3 and no maximum would
    // otherwise warn.
    if (pRng->eTypFlag == RNG_GIVEN && pRng->eMinFlag == RNG_GIVEN && pRng->eMaxFlag == RNG_GIVEN &&
        s_typOutside(*pRng))
        ERRLOG_LineWarnNew(MSG_RNG_TYP_VALUE_NOT_BETWEEN_MIN);
    *ppRng = pRng;
    return result;
}

void RNG_Free(RNG *pRng)
{
    if (pRng)
        CMN_free(pRng);
}
