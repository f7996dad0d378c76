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

/* What a sub-parameter fills, and the message of a second line of it. */
struct PkgField {
    RNG *PKG::*pField;
    int eDuplicate;
};

/* Names are matched ignoring case. */
constexpr REC_SUBPARAM<PkgField> s_subParams[] = {
    {"R_pkg", {&PKG::pR_pkg, MSG_PKG_DUPLICATE_R_PKG_SUB_PARAMETER}},
    {"L_pkg", {&PKG::pL_pkg, MSG_PKG_DUPLICATE_L_PKG_SUB_PARAMETER}},
    {"C_pkg", {&PKG::pC_pkg, MSG_PKG_DUPLICATE_C_PKG_SUB_PARAMETER}},
};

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
    const REC_SUBPARAM<PkgField> *pRow =
        nItems == 4 ? REC_FindSubParam(s_subParams, args.ppArgs[0], true) : nullptr;
    RNG **ppSlot = pRow != nullptr ? &(pPkg->*pRow->field.pField) : nullptr;
    if (nItems != 4) {
        ERRLOG_LineErrorNew(MSG_PKG_EXPECTED_COLUMNS_PACKAGE_SUB_PARAMETER, 4, nItems);
    } else if (pRow == nullptr) {
        ERRLOG_LineErrorNew(MSG_PKG_UNKNOWN_PACKAGE_SUBPARAMETER);
    } else if (*ppSlot != nullptr) {
        ERRLOG_LineErrorNew(pRow->field.eDuplicate);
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
    for (const REC_SUBPARAM<PkgField> &sub : s_subParams)
        RNG_Free(pPkg->*sub.field.pField);
    CMN_free(pPkg);
}
