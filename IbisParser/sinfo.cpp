/*
 * sinfo.cpp - sets of series elements: the R, L, C values with their
 * parasitics, the [Series Current] table and the [Series MOSFET] tables
 * between the two pins of a Series model, or of one state ([On] or [Off])
 * of a Series_switch model.
 *
 * The model module fills the values and the current table; this module
 * creates the sets and checks each one when its model is complete.
 */
#include <string.h>

#include "cmn.h"
#include "curves.h"
#include "errlog.h"
#include "mspec.h"
#include "rec_words.h"

int SINFO_New(char *szLine, SINFO **ppSinfo, const char *szLabel)
{
    CMN_ASSERT(szLine != nullptr && ppSinfo != nullptr && szLabel != nullptr);
    REC_ReplaceRepeated(ppSinfo, SINFO_Free, MSG_SINFO_SERIES_INFO_ALREADY_DEFINED_MODEL, szLabel);
    if (!SINFO_Alloc(ppSinfo))
        return 0;
    char *pRest = szLine;
    if (!CMN_EatKeyword(&pRest)) {
        ERRLOG_LineBugNew(MSG_SINFO_UNREACHABLE, REC_HERE);
    }
    REC_ExpectNoItems(pRest, szLabel, MSG_SINFO_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                      MSG_SINFO_UNABLE_PARSE, ERRLOG_BUG, REC_HERE);
    return 1;
}

int SINFO_Alloc(SINFO **ppSinfo)
{
    CMN_ASSERT(ppSinfo != nullptr);
    if (!CMN_malloc(ppSinfo, sizeof **ppSinfo)) {
        ERRLOG_BugNew(MSG_SINFO_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    return 1;
}

void SINFO_Test(SINFO *pSinfo, const char *szModelName, const char *szLabel)
{
    CMN_ASSERT(pSinfo != nullptr && szModelName != nullptr && szLabel != nullptr);
    const SINFO *p = pSinfo;
    if (p->rngR_series == nullptr && p->rngL_series == nullptr && p->rngC_series == nullptr &&
        p->pSeries_current == nullptr && p->pSeries_MOSFET == nullptr)
        ERRLOG_ErrorNew(MSG_SINFO_NO_SERIES_DATA_FOUND, szModelName, szLabel);
    /* A switch that is off conducts no MOSFET current. */
    if (strcmp(szLabel, "[Off]") == 0 && p->pSeries_MOSFET != nullptr)
        ERRLOG_ErrorNew(MSG_SINFO_SERIES_MOSFET_NOT_ALLOWED_CONJUNCTION, szModelName);
    /* The parasitics belong to the element they are in series with. */
    if (p->rngRl_series != nullptr && p->rngL_series == nullptr)
        ERRLOG_ErrorNew(MSG_SINFO_RL_SERIES_SPECIFIED_IF_L, szModelName, szLabel);
    if (p->rngRc_series != nullptr && p->rngC_series == nullptr)
        ERRLOG_ErrorNew(MSG_SINFO_RC_SERIES_SPECIFIED_IF_C, szModelName, szLabel);
    if (p->rngLc_series != nullptr && p->rngC_series == nullptr)
        ERRLOG_ErrorNew(MSG_SINFO_LC_SERIES_SPECIFIED_IF_C, szModelName, szLabel);
    if (p->pSeries_MOSFET != nullptr)
        SMOS_TestList(p->pSeries_MOSFET, szModelName, szLabel);
}

void SINFO_Free(SINFO *pSinfo)
{
    CMN_ASSERT(pSinfo != nullptr);
    RNG_Free(pSinfo->rngR_series);
    RNG_Free(pSinfo->rngL_series);
    RNG_Free(pSinfo->rngRl_series);
    RNG_Free(pSinfo->rngC_series);
    RNG_Free(pSinfo->rngRc_series);
    RNG_Free(pSinfo->rngLc_series);
    CRV_Free(pSinfo->pSeries_current);
    SMOS_FreeList(pSinfo->pSeries_MOSFET);
    CMN_free(pSinfo);
}
