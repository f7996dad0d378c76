/*
 * mtx.cpp - the resistance, inductance and capacitance matrices of a
 * package model. Each is symmetric and given by its upper triangle, row by
 * row; the storage form (full, banded, sparse) decides the width of each
 * row, and a banded matrix turns out to be circle-back when an end row
 * carries more values than its shortened width.
 */
#include "pkgmdl.h"

#include <stdint.h>

#include "cmn.h"
#include "errlog.h"
#include "rec_subparam.h"
#include "rec_table.h"

namespace {

/* [Matrix Type] names, matched ignoring case. */
const REC_NAMECODE s_matrixTypes[] = {
    {"Banded_matrix", MTX_TYPE_BANDED},
    {"Sparse_matrix", MTX_TYPE_SPARSE},
    {"Full_matrix", MTX_TYPE_FULL},
    {"NOT_MATRIX", MTX_TYPE_NONE},
};

/* The matrix being filled: the one created last, until MTX_Fini. */
MTX *gpMtx = nullptr;

bool s_isBanded(const MTX *pMtx)
{
    return pMtx->eMatrixType == MTX_TYPE_BANDED || pMtx->eMatrixType == MTX_TYPE_BANDED_WRAP;
}

/* Width of the row a [Row] adds, 0 when it adds none. Widths are computed
 * in 64 bits (a bandwidth from input may be as large as the type holds)
 * and never exceed n. */
unsigned int s_rowWidth(const MTX *pMtx)
{
    const uint64_t n = pMtx->uiRowCount;
    const uint64_t c = pMtx->uiRows;
    const uint64_t band = static_cast<uint64_t>(pMtx->uiBandwidth) + 1;
    uint64_t width = 0;
    switch (pMtx->eMatrixType) {
    case MTX_TYPE_FULL:
        width = c >= n ? 0 : n - c;
        break;
    case MTX_TYPE_BANDED:
        width = c >= n ? 0 : (band < n - c ? band : n - c);
        break;
    case MTX_TYPE_BANDED_WRAP:
        /* A circle-back row holds at most the n columns it wraps around; a
         * bandwidth past the limit (reported with
         * MSG_MTX_BANDWIDTH_BANDED_CIRCLE_BACK_MATRIX) asks for more. */
        width = c > n ? 0 : (band < n ? band : n);
        break;
    case MTX_TYPE_SPARSE:
        width = n;
        break;
    default:
        break;
    }
    return static_cast<unsigned int>(width);
}

} // namespace

void MTX_New(MTX **ppMtx, const char *szType, unsigned int uiRowCount)
{
    CMN_ASSERT(ppMtx != nullptr && szType != nullptr);
    MTX_Fini();
    MTX *pMtx = nullptr;
    if (!CMN_malloc(&pMtx, sizeof *pMtx)) {
        ERRLOG_LineErrorNew(MSG_MTX_UNABLE_ALLOCATE_MTX);
        return;
    }
    pMtx->uiRowCount = uiRowCount;
    if (const REC_NAMECODE *pRow =
            REC_FindIgnoringCase(s_matrixTypes, REC_ROWS(s_matrixTypes), szType))
        pMtx->eMatrixType = pRow->eCode;
    else if (*szType == '\0')
        ERRLOG_LineErrorNew(MSG_MTX_MATRIX_TYPE_NOT_SPECIFIED);
    else
        ERRLOG_LineErrorNew(MSG_MTX_UNKNOWN_MATRIX_TYPE, szType);
    *ppMtx = pMtx;
    gpMtx = pMtx;
}

void MTX_SetBandwidth(MTX *pMtx, const char *szText)
{
    CMN_ASSERT(pMtx != nullptr && szText != nullptr);
    if (!s_isBanded(pMtx)) {
        ERRLOG_LineErrorNew(MSG_MTX_BANDWIDTH_ONLY_ALLOWED_BANDED_MATRICES);
        return;
    }
    pMtx->bBandwidthFound = 1;
    unsigned int uiBandwidth = 0;
    const int r = CMN_StrToUI(szText, &uiBandwidth);
    if (r == 0)
        ERRLOG_LineErrorNew(MSG_MTX_BAD_BANDWIDTH_VALUE);
    else
        pMtx->uiBandwidth = uiBandwidth;
    if (r == 2)
        ERRLOG_LineErrorNew(MSG_MTX_SUSPICIOUS_BANDWIDTH_VALUE);
    if (pMtx->uiBandwidth >= pMtx->uiRowCount)
        ERRLOG_LineErrorNew(MSG_MTX_BANDWIDTH_LESS_NUMBER_PINS, pMtx->uiBandwidth,
                            pMtx->uiRowCount);
}

void MTX_AddRow(MTX *pMtx, const char *szPin)
{
    CMN_ASSERT(pMtx != nullptr && szPin != nullptr);
    const unsigned int uiWidth = s_rowWidth(pMtx);
    if (uiWidth == 0)
        return;
    if (!pMtx->pNames)
        pMtx->pNames = ROW_NewNameIndex();
    if (ROW *pRow = ROW_AddRow(&pMtx->pRows, uiWidth, szPin, pMtx->eMatrixType == MTX_TYPE_SPARSE,
                               pMtx->pNames, pMtx->uiRows + 1)) {
        pMtx->pLastRow = pRow;
        ++pMtx->uiRows;
    }
}

void MTX_AddRowData(MTX *pMtx, char *szText)
{
    CMN_ASSERT(pMtx != nullptr && szText != nullptr);
    if (!pMtx->pLastRow)
        return;
    switch (pMtx->eMatrixType) {
    case MTX_TYPE_SPARSE:
        ROW_AddSparseRowData(pMtx->pLastRow, pMtx->uiRows, szText, &pMtx->columns);
        break;
    case MTX_TYPE_FULL:
        ROW_AddFullRowData(pMtx->pLastRow, szText);
        break;
    case MTX_TYPE_BANDED:
    case MTX_TYPE_BANDED_WRAP:
        ROW_AddBandedRowData(pMtx->pLastRow, pMtx->uiRows, szText);
        break;
    default:
        break;
    }
}

void MTX_Fini(void)
{
    if (!gpMtx)
        return;
    ROW_Fini();
    if (gpMtx->uiRows != gpMtx->uiRowCount)
        ERRLOG_LineErrorNew(MSG_MTX_EXPECTED_ROWS_FOUND_MATRIX_ENDING, gpMtx->uiRowCount,
                            gpMtx->uiRows);
    if (gpMtx->pRows) {
        int iMode = 0;
        if (gpMtx->eMatrixType == MTX_TYPE_SPARSE)
            iMode = 0;
        else if (gpMtx->eMatrixType != MTX_TYPE_NONE)
            iMode = 1;
        else
            ERRLOG_LineBugNew(MSG_MTX_UNKNOWN_TYPE_TO_COUNT_COLUMNS);
        ROW_CheckColumns(gpMtx->pRows, iMode);
    }
    /* Rows seldom come after the end (a repeated matrix keyword sends them
     * back here); the index is built again by one walk when they do. */
    ROW_FreeNameIndex(gpMtx->pNames);
    gpMtx->pNames = nullptr;
    gpMtx = nullptr;
}

void MTX_Test(const char *szLabel, MTX *pMtx)
{
    CMN_ASSERT(szLabel != nullptr && pMtx != nullptr);
    if (s_isBanded(pMtx) && !pMtx->bBandwidthFound)
        ERRLOG_ErrorNew(MSG_MTX_MATRIX_BANDED_REQUIRES_BANDWIDTH_KEYWORD, szLabel);
}

void MTX_Free(MTX *pMtx)
{
    if (!pMtx)
        return;
    if (pMtx == gpMtx)
        gpMtx = nullptr;
    ROW_FreeNameIndex(pMtx->pNames);
    ROW_FreeColumns(&pMtx->columns);
    ROW_FreeList(pMtx->pRows);
    CMN_free(pMtx);
}

int MTX_GetBandwidth(unsigned int *puiBandwidth)
{
    CMN_ASSERT(puiBandwidth != nullptr);
    if (!gpMtx) {
        ERRLOG_LineBugNew(MSG_MTX_NO_MATRIX_TO_FIND_BANDWIDTH);
        return 0;
    }
    if (!s_isBanded(gpMtx)) {
        ERRLOG_LineBugNew(MSG_MTX_NOT_BANDED_TO_FIND_BANDWIDTH);
        return 0;
    }
    *puiBandwidth = gpMtx->uiBandwidth;
    return 1;
}

int MTX_GetRowCount(unsigned int *puiRowCount)
{
    CMN_ASSERT(puiRowCount != nullptr);
    if (!gpMtx) {
        ERRLOG_LineBugNew(MSG_MTX_NO_MATRIX_TO_COUNT_ROWS);
        return 0;
    }
    *puiRowCount = gpMtx->uiRowCount;
    return 1;
}

int MTX_IsBandedTypeWrap(void)
{
    if (!gpMtx) {
        ERRLOG_LineBugNew(MSG_MTX_NO_MATRIX_TO_FIND_WRAP);
        return 0;
    }
    if (!s_isBanded(gpMtx)) {
        ERRLOG_LineBugNew(MSG_MTX_NOT_BANDED_TO_FIND_WRAP);
        return 0;
    }
    return gpMtx->eMatrixType == MTX_TYPE_BANDED_WRAP ? 1 : 0;
}

int MTX_SetBandedTypeToWrap(unsigned int uiNewWidth)
{
    CMN_ASSERT(uiNewWidth >= 1);
    if (!gpMtx) {
        ERRLOG_LineBugNew(MSG_MTX_NO_MATRIX_TO_RESET_WRAP);
        return 0;
    }
    if (gpMtx->eMatrixType == MTX_TYPE_BANDED_WRAP) {
        ERRLOG_LineBugNew(MSG_MTX_ALREADY_BANDED_WRAP);
        return 0;
    }
    if (gpMtx->eMatrixType != MTX_TYPE_BANDED) {
        ERRLOG_LineBugNew(MSG_MTX_NOT_BANDED_TO_RESET_WRAP);
        return 0;
    }
    gpMtx->eMatrixType = MTX_TYPE_BANDED_WRAP;
    /* Row k's band wraps to column 1 only while it cannot meet itself from
     * the other side: at most (n - 1) / 2 columns on each side. */
    const unsigned int uiLimit = gpMtx->uiRowCount > 0 ? (gpMtx->uiRowCount - 1) / 2 : 0;
    if (gpMtx->uiBandwidth > uiLimit) {
        ERRLOG_LineErrorNew(MSG_MTX_BANDWIDTH_BANDED_CIRCLE_BACK_MATRIX, uiLimit);
        return 0;
    }
    return ROW_ResizeColumns(gpMtx->pRows, uiNewWidth);
}

void MTX_ResetState(void)
{
    gpMtx = nullptr;
}
