/*
 * smos.cpp - [Series MOSFET] tables of a series element set: each an I-V
 * curve measured at one drain-source voltage, given by the table's first
 * data line "Vds = value".
 *
 * The model module creates the table's curve and calls the end-of-table
 * check; the duplicate-voltage check runs with the set checks.
 */
#include <string.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

#include "cmn.h"
#include "curves.h"
#include "errlog.h"
#include "mdl.h"
#include "mspec.h"
#include "parse.h"
#include "rec_list.h"
#include "rec_subparam.h"
#include "rec_words.h"

namespace {

/* The table being read, the line of its keyword, and whether its next
 * data line is its first (the Vds line). */
SMOS *gCurrentSmos = nullptr;
unsigned long gCurrentSmosBeginLine = 0;
int gbFirstLine = 1;

/* Where the last table was appended: a set of n tables is linked and
 * counted in n steps. */
REC_TAIL<SMOS> gTail;

/* Two tables closer than this in Vds describe the same voltage. */
const double SMOS_VDS_TOLERANCE = 1e-9;

/* For each table of the set, in set order, whether a later table has a Vds
 * closer than the tolerance. The voltages are sorted once; the tables
 * close to one voltage are a run of that order, which moves up with it, and
 * a queue keeps the latest table of the run in front, so no two tables are
 * compared pair by pair. A Vds that is not finite is close to none. */
std::vector<bool> s_closeToALaterTable(const SMOS *pList)
{
    std::vector<std::pair<double, size_t>> byVds; /* (Vds, place in the set) */
    size_t nTables = 0;
    for (const SMOS *p = pList; p != nullptr; p = p->pNext, ++nTables)
        if (p->pdVds != nullptr && std::isfinite(*p->pdVds))
            byVds.emplace_back(*p->pdVds, nTables);
    std::sort(byVds.begin(), byVds.end());
    std::vector<bool> bLater(nTables, false);
    std::deque<size_t> run; /* entries of byVds in the run, latest place first */
    size_t iLow = 0;
    size_t iHigh = 0;
    for (size_t i = 0; i < byVds.size(); ++i) {
        const double dVds = byVds[i].first;
        for (; iHigh < byVds.size() && byVds[iHigh].first - dVds < SMOS_VDS_TOLERANCE; ++iHigh) {
            while (!run.empty() && byVds[run.back()].second < byVds[iHigh].second)
                run.pop_back();
            run.push_back(iHigh);
        }
        while (dVds - byVds[iLow].first >= SMOS_VDS_TOLERANCE)
            ++iLow;
        while (run.front() < iLow)
            run.pop_front();
        bLater[byVds[i].second] = byVds[run.front()].second > byVds[i].second;
    }
    return bLater;
}

const REC_SUBCODES s_vdsCodes = {MSG_SMOS_UNABLE_PARSE,
                                 MSG_SMOS_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                                 MSG_SMOS_INVALID_LINE, MSG_SMOS_INVALID_VALUE, 0};

/* The table's first data line must be its Vds line; the value is made
 * before the line is read, so a malformed Vds line leaves 0.0. */
void s_vdsLine(const char *szLine)
{
    char szName[8];
    REC_FirstToken(szLine, szName, sizeof szName);
    if (strcmp(szName, "Vds") != 0) {
        ERRLOG_LineErrorNew(MSG_SMOS_UNKNOWN_DATA_LINE_SERIES_MOSFET);
        return;
    }
    if (!CMN_malloc(&gCurrentSmos->pdVds, sizeof *gCurrentSmos->pdVds)) {
        ERRLOG_BugNew(MSG_SMOS_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return;
    }
    REC_ReadNameValue(szLine, "Vds", &s_vdsCodes, REC_HERE, gCurrentSmos->pdVds);
}

} // namespace

int SMOS_New(char *szLine, SMOS **ppList, SMOS **ppSmos)
{
    CMN_ASSERT(szLine != nullptr && ppList != nullptr && ppSmos != nullptr);
    *ppSmos = nullptr;
    SMOS *pSmos = nullptr;
    if (!CMN_malloc(&pSmos, sizeof *pSmos)) {
        ERRLOG_BugNew(MSG_SMOS_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        /* The lines of a table that could not be made are dropped; they
         * must not reach the table read before it. */
        gCurrentSmos = nullptr;
        return 0;
    }
    const size_t nTables = REC_Append(ppList, &gTail, pSmos);
    if (nTables >= SMOS_MAX_TABLES)
        ERRLOG_LineErrorNew(MSG_SMOS_MORE_THAN_100_TABLES);
    char *pRest = szLine;
    if (!CMN_EatKeyword(&pRest)) {
        ERRLOG_LineBugNew(MSG_SMOS_UNREACHABLE, REC_HERE);
    }
    REC_ExpectNoItems(pRest, "[Series_MOSFET]", MSG_SMOS_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                      MSG_SMOS_UNABLE_PARSE, ERRLOG_BUG, REC_HERE);
    gbFirstLine = 1;
    gCurrentSmosBeginLine = PARSE_GetLineNum();
    gCurrentSmos = pSmos;
    *ppSmos = pSmos;
    return 1;
}

void SMOS_ReceiveLine(char *szLine)
{
    CMN_ASSERT(szLine != nullptr);
    if (gCurrentSmos == nullptr)
        return; /* the table could not be allocated (MSG_SMOS_UNABLE_ALLOCATE_MEMORY) */
    if (gbFirstLine) {
        s_vdsLine(szLine);
        gbFirstLine = 0;
        return;
    }
    CRV_ReceiveLine(szLine, gCurrentSmos->pCurve, "Series_MOSFET");
}

void SMOS_Fini(MDL *pMdl, int eCode)
{
    CMN_ASSERT(pMdl != nullptr);
    if (gCurrentSmos == nullptr)
        return;
    const int iLine = static_cast<int>(gCurrentSmosBeginLine);
    if (gCurrentSmos->pdVds == nullptr)
        ERRLOG_ErrorNew(MSG_SMOS_VDS_NOT_SPECIFIED_SERIES_MOSFET, pMdl->szName, iLine);
    else if (*gCurrentSmos->pdVds < 0.0)
        ERRLOG_ErrorNew(MSG_SMOS_VDS_0_SERIES_MOSFET_DEFINED, pMdl->szName, iLine);
    if (gCurrentSmos->pCurve != nullptr)
        CRV_Fini(pMdl->szName, pMdl->eModel_type, eCode, gCurrentSmos->pCurve, "Series_MOSFET",
                 "Model");
}

void SMOS_TestList(SMOS *pList, const char *szModelName, const char *szLabel)
{
    CMN_ASSERT(pList != nullptr && szModelName != nullptr && szLabel != nullptr);
    /* A voltage given by k tables is reported k-1 times: once by each
     * table that a later table repeats, not once per pair. */
    const std::vector<bool> bLater = s_closeToALaterTable(pList);
    size_t i = 0;
    for (const SMOS *pA = pList; pA != nullptr; pA = pA->pNext, ++i)
        if (bLater[i])
            ERRLOG_ErrorNew(MSG_SMOS_FOUND_TWO_SERIES_MOSFETS_IDENTICAL, szModelName, szLabel,
                            *pA->pdVds);
}

void SMOS_FreeList(SMOS *pList)
{
    REC_FreeList(pList, [](SMOS *pSmos) {
        if (pSmos == gCurrentSmos)
            gCurrentSmos = nullptr;
        if (pSmos->pdVds != nullptr)
            CMN_free(pSmos->pdVds);
        CRV_Free(pSmos->pCurve);
        CMN_free(pSmos);
    });
}
