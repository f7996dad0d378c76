/*
 * smos.cpp - [Series MOSFET] tables of a series element set: each an I-V
 * curve measured at one drain-source voltage, given by the table's first
 * data line "Vds = value".
 *
 * The model module creates the table's curve and calls the end-of-table
 * check; the duplicate-voltage check runs with the set checks.
 */
#include <math.h>
#include <string.h>

#include "cmn.h"
#include "curves.h"
#include "errlog.h"
#include "mdl.h"
#include "mspec.h"
#include "parse.h"
#include "record.h"

namespace {

/* The table being read, the line of its keyword, and whether its next
 * data line is its first (the Vds line). */
SMOS *gCurrentSmos = nullptr;
unsigned long gCurrentSmosBeginLine = 0;
int gbFirstLine = 1;

/* Two tables closer than this in Vds describe the same voltage. */
const double SMOS_VDS_TOLERANCE = 1e-9;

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
    int nTables = 0;
    SMOS *pLast = nullptr;
    for (SMOS *p = *ppList; p != nullptr; p = p->pNext, nTables++)
        pLast = p;
    if (pLast == nullptr)
        *ppList = pSmos;
    else
        pLast->pNext = pSmos;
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
        return; /* the table could not be allocated (bug 2809) */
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
    for (const SMOS *pA = pList; pA != nullptr; pA = pA->pNext) {
        if (pA->pdVds == nullptr)
            continue;
        for (const SMOS *pB = pA->pNext; pB != nullptr; pB = pB->pNext)
            if (pB->pdVds != nullptr && fabs(*pB->pdVds - *pA->pdVds) < SMOS_VDS_TOLERANCE)
                ERRLOG_ErrorNew(MSG_SMOS_FOUND_TWO_SERIES_MOSFETS_IDENTICAL, szModelName, szLabel,
                                *pA->pdVds);
    }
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
