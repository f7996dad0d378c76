/*
 * pkg.cpp - the [Package] values of a component: typ/min/max R_pkg, L_pkg
 * and C_pkg, each required once.
 */
#include "cmpnt.h"

#include "cmn.h"
#include "errlog.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "rec_words.h"

namespace {

enum { PKG_R, PKG_L, PKG_C };

const REC_NAMECODE s_subParams[] = {
    {"R_pkg", PKG_R},
    {"L_pkg", PKG_L},
    {"C_pkg", PKG_C},
    {"NOT_SUB", -1},
};

/* The record's slot of a sub-parameter and its duplicate message. */
RNG **s_slot(PKG *pPkg, int eSub, int *peDuplicateCode)
{
    switch (eSub) {
    case PKG_R:
        *peDuplicateCode = MSG_PKG_DUPLICATE_R_PKG_SUB_PARAMETER;
        return &pPkg->pR_pkg;
    case PKG_L:
        *peDuplicateCode = MSG_PKG_DUPLICATE_L_PKG_SUB_PARAMETER;
        return &pPkg->pL_pkg;
    default:
        *peDuplicateCode = MSG_PKG_DUPLICATE_C_PKG_SUB_PARAMETER;
        return &pPkg->pC_pkg;
    }
}

} // namespace

int PKG_New(PKG **ppPkg)
{
    CMN_ASSERT(ppPkg != nullptr);
    if (!CMN_malloc(ppPkg, sizeof **ppPkg)) {
        ERRLOG_LineErrorNew(MSG_PKG_UNABLE_ALLOCATE_PACKAGE);
        return 0;
    }
    return 1;
}

void PKG_ReceiveLine(PKG *pPkg, char *szLine)
{
    CMN_ASSERT(pPkg != nullptr && szLine != nullptr);
    /* A split that fails is reported by the splitter alone. */
    CMN_ARGS args;
    if (!REC_SplitLine(szLine, 4, "Package", 0, REC_HERE, &args, '\0'))
        return;
    const int nItems = args.iCount;
    const REC_NAMECODE *pRow =
        nItems == 4 ? REC_FindIgnoringCase(s_subParams, REC_ROWS(s_subParams), args.ppArgs[0])
                    : nullptr;
    int eDuplicateCode = 0;
    RNG **ppSlot = pRow != nullptr ? s_slot(pPkg, pRow->eCode, &eDuplicateCode) : nullptr;
    if (nItems != 4) {
        ERRLOG_LineErrorNew(MSG_PKG_EXPECTED_COLUMNS_PACKAGE_SUB_PARAMETER, 4, nItems);
    } else if (pRow == nullptr) {
        ERRLOG_LineErrorNew(MSG_PKG_UNKNOWN_PACKAGE_SUBPARAMETER);
    } else if (*ppSlot != nullptr) {
        ERRLOG_LineErrorNew(eDuplicateCode);
    } else {
        /* The values follow the name on the line. */
        char *szValues = szLine;
        REC_NextToken(&szValues);
        RNG *pRng = nullptr;
        if (!RNG_ParseRange(szValues, args.ppArgs[0], &pRng)) {
            ERRLOG_LineErrorNew(MSG_PKG_UNABLE_PARSE_DATA_PACKAGE_SUBPARAMETER, args.ppArgs[0]);
            RNG_Free(pRng);
        } else {
            *ppSlot = pRng;
            if (pRng->eTypFlag == RNG_NA)
                ERRLOG_LineErrorNew(MSG_PKG_TYPICAL_COLUMN_SPECIFIED);
        }
    }
    CMN_ArgFree(&args);
}

void PKG_Test(PKG *pPkg, const char *szCmpntName)
{
    CMN_ASSERT(pPkg != nullptr && szCmpntName != nullptr);
    if (pPkg->pR_pkg == nullptr)
        ERRLOG_ErrorNew(MSG_PKG_REQUIRED_SUB_PARAMETER_R_PKG, szCmpntName);
    if (pPkg->pL_pkg == nullptr)
        ERRLOG_ErrorNew(MSG_PKG_REQUIRED_SUB_PARAMETER_L_PKG, szCmpntName);
    if (pPkg->pC_pkg == nullptr)
        ERRLOG_ErrorNew(MSG_PKG_REQUIRED_SUB_PARAMETER_C_PKG, szCmpntName);
}

void PKG_Free(PKG *pPkg)
{
    CMN_ASSERT(pPkg != nullptr);
    RNG_Free(pPkg->pR_pkg);
    RNG_Free(pPkg->pL_pkg);
    RNG_Free(pPkg->pC_pkg);
    CMN_free(pPkg);
}
