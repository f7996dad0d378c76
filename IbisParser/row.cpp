/*
 * row.cpp - the rows of a package matrix: a row per [Row] keyword, named by
 * a pin, checked against the order of the model's [Pin Numbers], and the
 * values of its data lines in the form of its matrix (full, banded, banded
 * circle-back, sparse).
 */
#include "pkgmdl.h"

#include <stdint.h>
#include <string.h>

#include <new>

#include "cmn.h"
#include "errlog.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"

namespace {

/* Storage for the slots up to uiSlot of a row (uiSlot < uiColumnCount):
 * values and filled flags in one block that grows as values arrive, so a
 * row as wide as a declared pin count holds only what its lines give. 0
 * when the block cannot grow (the allocator's message given). */
int s_reserveSlots(ROW *pRow, unsigned int uiSlot)
{
    if (uiSlot < pRow->uiAllocated)
        return 1;
    const unsigned int uiNew = PKG_NextCapacity(pRow->uiAllocated, uiSlot, pRow->uiColumnCount);
    const size_t slot = sizeof(double) + 1;
    if (static_cast<uint64_t>(uiNew) > SIZE_MAX / slot)
        return 0;
    void *pBlock = nullptr;
    if (!CMN_malloc(&pBlock, uiNew * slot))
        return 0;
    double *pdValues = static_cast<double *>(pBlock);
    unsigned char *pbFilled = reinterpret_cast<unsigned char *>(pdValues + uiNew);
    if (pRow->pdColumns) {
        memcpy(pdValues, pRow->pdColumns, pRow->uiAllocated * sizeof(double));
        memcpy(pbFilled, pRow->pbFilled, pRow->uiAllocated);
        CMN_free(pRow->pdColumns);
    }
    pRow->pdColumns = pdValues;
    pRow->pbFilled = pbFilled;
    pRow->uiAllocated = uiNew;
    return 1;
}

/* Storage for uiCount values of a sparse row, with their columns, in one
 * block that doubles as values arrive: 0 when it cannot grow (the
 * allocator's message given). */
int s_reserveSparse(ROW *pRow, unsigned int uiCount)
{
    if (uiCount <= pRow->uiAllocated)
        return 1;
    uint64_t next = pRow->uiAllocated ? 2 * static_cast<uint64_t>(pRow->uiAllocated) : 1;
    if (next < uiCount)
        next = uiCount;
    const unsigned int uiNew = next > UINT32_MAX ? UINT32_MAX : static_cast<unsigned int>(next);
    const size_t entry = sizeof(double) + sizeof(unsigned int);
    if (static_cast<uint64_t>(uiNew) > SIZE_MAX / entry)
        return 0;
    void *pBlock = nullptr;
    if (!CMN_malloc(&pBlock, uiNew * entry))
        return 0;
    double *pdValues = static_cast<double *>(pBlock);
    unsigned int *puiColumns = reinterpret_cast<unsigned int *>(pdValues + uiNew);
    if (pRow->pdColumns) {
        memcpy(pdValues, pRow->pdColumns, pRow->uiFilled * sizeof(double));
        memcpy(puiColumns, pRow->puiSparseColumns, pRow->uiFilled * sizeof(unsigned int));
        CMN_free(pRow->pdColumns);
    }
    pRow->pdColumns = pdValues;
    pRow->puiSparseColumns = puiColumns;
    pRow->uiAllocated = uiNew;
    return 1;
}

bool s_isFilled(const ROW *pRow, unsigned int uiSlot)
{
    return uiSlot < pRow->uiAllocated && pRow->pbFilled[uiSlot];
}

/* Whether the last row of a sparse matrix, at position uiRowPos, holds a
 * value in column uiColumn already. */
bool s_sparseFilled(const ROW *pRow, unsigned int uiRowPos, unsigned int uiColumn,
                    const ROW_COLUMNS *pColumns)
{
    if (pColumns && !pColumns->bIncomplete)
        return uiColumn <= pColumns->uiSize && pColumns->puiRowOf[uiColumn - 1] == uiRowPos;
    for (unsigned int i = 0; i < pRow->uiFilled; ++i)
        if (pRow->puiSparseColumns[i] == uiColumn)
            return true;
    return false;
}

/* Notes that the row at uiRowPos filled column uiColumn (from 1, at most
 * uiLimit). The array grows with the columns named; when it cannot, the
 * columns are marked incomplete and rows are looked at from then on. */
void s_noteColumn(ROW_COLUMNS *pColumns, unsigned int uiRowPos, unsigned int uiColumn,
                  unsigned int uiLimit)
{
    if (!pColumns || pColumns->bIncomplete)
        return;
    if (uiColumn > pColumns->uiSize) {
        const unsigned int uiNew = PKG_NextCapacity(pColumns->uiSize, uiColumn - 1, uiLimit);
        unsigned int *puiNew = pColumns->puiRowOf;
        if (static_cast<uint64_t>(uiNew) > SIZE_MAX / sizeof(unsigned int) ||
            !CMN_realloc(&puiNew, static_cast<size_t>(uiNew) * sizeof(unsigned int))) {
            pColumns->bIncomplete = 1;
            return;
        }
        memset(puiNew + pColumns->uiSize, 0,
               static_cast<size_t>(uiNew - pColumns->uiSize) * sizeof(unsigned int));
        pColumns->puiRowOf = puiNew;
        pColumns->uiSize = uiNew;
    }
    pColumns->puiRowOf[uiColumn - 1] = uiRowPos;
}

const char *s_rowName(const ROW *pRow)
{
    return pRow->szPin_Number;
}

void s_freeRow(ROW *pRow)
{
    if (pRow->pdColumns)
        CMN_free(pRow->pdColumns);
    CMN_free(pRow);
}

/* Reads one value word: 1 with the value, 0 after
 * MSG_ROW_UNABLE_CONVERT_ROW_DATA; a number followed by suspicious text warns
 * MSG_ROW_SUSPICIOUS_ROW_DATA and is used. */
int s_readValue(const char *szWord, double *pdValue)
{
    const int r = CMN_Get_Value(szWord, pdValue);
    if (r == 0) {
        ERRLOG_LineErrorNew(MSG_ROW_UNABLE_CONVERT_ROW_DATA);
        return 0;
    }
    if (r == 2)
        ERRLOG_LineWarnNew(MSG_ROW_SUSPICIOUS_ROW_DATA);
    return 1;
}

/* Stores a value in an empty slot: 0 after MSG_ROW_UNABLE_ADD_ROW_DATA when
 * there is no room. */
int s_store(ROW *pRow, unsigned int uiSlot, double dValue)
{
    if (!s_reserveSlots(pRow, uiSlot)) {
        ERRLOG_LineErrorNew(MSG_ROW_UNABLE_ADD_ROW_DATA);
        return 0;
    }
    pRow->pdColumns[uiSlot] = dValue;
    pRow->pbFilled[uiSlot] = 1;
    ++pRow->uiFilled;
    return 1;
}

/* Full and banded rows fill their slots in order, so the first empty slot
 * is the count of filled ones (circle-back widening adds empty slots at the
 * end only). */
unsigned int s_firstEmpty(const ROW *pRow)
{
    return pRow->uiFilled;
}

/* Banded row full: decides whether the extra value shows a circle-back
 * matrix (the row is one of the shortened end rows) and widens the rows;
 * 1 when the value may go into the slot after the row's old last one. */
int s_wrapForExtraValue(ROW *pRow, unsigned int uiRowPos)
{
    unsigned int uiBandwidth = 0;
    if (!MTX_GetBandwidth(&uiBandwidth))
        return 0;
    const uint64_t ullFull = static_cast<uint64_t>(uiBandwidth) + 1;
    if (pRow->uiColumnCount == ullFull) {
        ERRLOG_LineErrorNew(MSG_ROW_ONLY_COLUMNS_DATA_ALLOWED_ROW,
                            static_cast<unsigned int>(ullFull));
        return 0;
    }
    unsigned int uiRowCount = 0;
    if (!MTX_GetRowCount(&uiRowCount))
        return 0;
    if (static_cast<uint64_t>(pRow->uiColumnCount) + uiRowPos <= uiRowCount ||
        MTX_IsBandedTypeWrap() == 1) {
        ERRLOG_LineErrorNew(MSG_ROW_ONLY_COLUMNS_DATA_ALLOWED_ROW, pRow->uiColumnCount);
        return 0;
    }
    if (pRow->uiColumnCount > ullFull) {
        ERRLOG_LineBugNew(MSG_ROW_NEW_COLUMN_COUNT_NOT_ABOVE_LAST, REC_HERE,
                          static_cast<unsigned int>(ullFull), pRow->uiColumnCount);
        return 0;
    }
    /* A bandwidth as large as its type has no b + 1 in it; the limit check
     * refuses it anyway. */
    return MTX_SetBandedTypeToWrap(ullFull > UINT32_MAX ? UINT32_MAX
                                                        : static_cast<unsigned int>(ullFull));
}

/* Values of a full or banded row; bBanded lets a value beyond the row's
 * width turn the matrix circle-back. */
void s_addOrderedRowData(ROW *pRow, unsigned int uiRowPos, char *szText, bool bBanded)
{
    char *pCursor = szText;
    for (char *szWord = REC_NextToken(&pCursor); szWord; szWord = REC_NextToken(&pCursor)) {
        double dValue = 0;
        if (!s_readValue(szWord, &dValue))
            return;
        unsigned int uiSlot = s_firstEmpty(pRow);
        if (uiSlot >= pRow->uiColumnCount) {
            if (!bBanded) {
                ERRLOG_LineErrorNew(MSG_ROW_MORE_ROW_DATA_ALLOWED_ROW);
                return;
            }
            const unsigned int uiOldWidth = pRow->uiColumnCount;
            if (!s_wrapForExtraValue(pRow, uiRowPos) || uiOldWidth >= pRow->uiColumnCount)
                return;
            uiSlot = uiOldWidth;
        }
        if (!s_store(pRow, uiSlot, dValue))
            return;
        pRow->bSelfCoupled = 1;
    }
}

} // namespace

ROW *ROW_AddRow(ROW **ppRows, unsigned int uiWidth, const char *szPin, bool bSparse,
                ROW_NAMES *pNames, unsigned int uiPos)
{
    CMN_ASSERT(ppRows != nullptr && szPin != nullptr && uiWidth >= 1 && pNames != nullptr);
    ROW *pRow = nullptr;
    if (!CMN_malloc(&pRow, sizeof *pRow)) {
        ERRLOG_LineErrorNew(MSG_ROW_UNABLE_ADD_NEW_MATRIX_ROW);
        return nullptr;
    }
    if (*szPin == '\0')
        ERRLOG_LineErrorNew(MSG_ROW_UNKNOWN_PIN_NUMBER);
    else if (strlen(szPin) > ROW_PIN_NUMBER_MAX)
        ERRLOG_LineErrorNew(MSG_ROW_PIN_NUMBER_STRING_TOO_LONG);
    CMN_strncpy(pRow->szPin_Number, szPin, ROW_PIN_NUMBER_MAX);
    CMN_ReservedWordErr(pRow->szPin_Number);
    pRow->uiColumnCount = uiWidth;
    if (!(bSparse ? s_reserveSparse(pRow, 1) : s_reserveSlots(pRow, 0))) {
        ERRLOG_LineErrorNew(MSG_ROW_UNABLE_CREATE_PIN_ENTRY_ARRAY);
        CMN_free(pRow);
        return nullptr;
    }
    unsigned int uiIndex = 0;
    const int bKnown = PKGMDL_GetPinIndex(pRow->szPin_Number, &uiIndex);
    if (!bKnown)
        ERRLOG_LineErrorNew(MSG_ROW_UNABLE_FIND_PIN_PACKAGE_MODEL, pRow->szPin_Number);
    /* A repeated row is reported once, against the first row of its pin. */
    if (pNames->Append(ppRows, pRow) > 0)
        ERRLOG_LineErrorNew(MSG_ROW_REPEATED_ROW, pRow->szPin_Number);
    if (bKnown && uiPos != uiIndex)
        ERRLOG_LineErrorNew(MSG_ROW_EXPECTED_PIN_MATRIX_ROW_INDEX, pRow->szPin_Number, uiIndex,
                            uiPos);
    return pRow;
}

void ROW_AddFullRowData(ROW *pLastRow, char *szText)
{
    CMN_ASSERT(pLastRow != nullptr && szText != nullptr);
    s_addOrderedRowData(pLastRow, 0, szText, false);
}

void ROW_AddBandedRowData(ROW *pLastRow, unsigned int uiRowPos, char *szText)
{
    CMN_ASSERT(pLastRow != nullptr && szText != nullptr);
    s_addOrderedRowData(pLastRow, uiRowPos, szText, true);
}

ROW_NAMES *ROW_NewNameIndex(void)
{
    return new ROW_NAMES(s_rowName);
}

void ROW_FreeNameIndex(ROW_NAMES *pNames)
{
    delete pNames;
}

void ROW_FreeColumns(ROW_COLUMNS *pColumns)
{
    if (pColumns->puiRowOf)
        CMN_free(pColumns->puiRowOf);
    pColumns->puiRowOf = nullptr;
    pColumns->uiSize = 0;
}

void ROW_AddSparseRowData(ROW *pLastRow, unsigned int uiRowPos, char *szText, ROW_COLUMNS *pColumns)
{
    CMN_ASSERT(pLastRow != nullptr && szText != nullptr);
    char *pCursor = szText;
    const char *szColumn = REC_NextToken(&pCursor);
    if (!szColumn) {
        ERRLOG_LineErrorNew(MSG_ROW_NO_COLUMN_INDEX);
        return;
    }
    if (strcmp(szColumn, pLastRow->szPin_Number) == 0)
        pLastRow->bSelfCoupled = 1;
    unsigned int uiColumn = 0;
    if (!PKGMDL_GetPinIndex(szColumn, &uiColumn)) {
        ERRLOG_LineErrorNew(MSG_ROW_UNABLE_FIND_PIN_PACKAGE_MODEL, szColumn);
        return;
    }
    if (uiColumn < uiRowPos) {
        ERRLOG_LineErrorNew(MSG_ROW_COLUMN_INDEX_DEFINES_ENTRY);
        return;
    }
    if (uiColumn > pLastRow->uiColumnCount) {
        ERRLOG_LineBugNew(MSG_ROW_COLUMN_INDEX_ABOVE_LAST, REC_HERE);
        return;
    }
    if (s_sparseFilled(pLastRow, uiRowPos, uiColumn, pColumns)) {
        ERRLOG_LineErrorNew(MSG_ROW_DUPLICATE_ROW_COLUMN_INDEX, uiColumn);
        return;
    }
    const char *szValue = REC_NextToken(&pCursor);
    if (!szValue) {
        ERRLOG_LineErrorNew(MSG_ROW_NO_ROW_DATA);
        return;
    }
    double dValue = 0;
    if (!s_readValue(szValue, &dValue))
        return;
    if (!s_reserveSparse(pLastRow, pLastRow->uiFilled + 1)) {
        ERRLOG_LineErrorNew(MSG_ROW_UNABLE_ADD_ROW_DATA);
        return;
    }
    pLastRow->pdColumns[pLastRow->uiFilled] = dValue;
    pLastRow->puiSparseColumns[pLastRow->uiFilled] = uiColumn;
    ++pLastRow->uiFilled;
    s_noteColumn(pColumns, uiRowPos, uiColumn, pLastRow->uiColumnCount);
    if (const char *szExtra = REC_NextToken(&pCursor))
        ERRLOG_LineErrorNew(MSG_ROW_EXCESSIVE_DATA_ONLY_INDEX_VALUE, szExtra);
}

int ROW_ResizeColumns(ROW *pRows, unsigned int uiWidth)
{
    for (ROW *pRow = pRows; pRow; pRow = pRow->pNext) {
        if (pRow->uiColumnCount > uiWidth) {
            ERRLOG_LineBugNew(MSG_ROW_COLUMN_COUNT_ABOVE_NEW, REC_HERE);
            return 0;
        }
        /* The new slots are empty; their storage comes with their values. */
        pRow->uiColumnCount = uiWidth;
    }
    return 1;
}

void ROW_CheckColumns(ROW *pRows, int iMode)
{
    bool bNoColumnError = true;
    for (ROW *pRow = pRows; pRow; pRow = pRow->pNext) {
        if (iMode == 1 && pRow->uiColumnCount >= 1 && pRow->uiFilled < pRow->uiColumnCount) {
            unsigned int uiBefore = 0;
            while (s_isFilled(pRow, uiBefore))
                ++uiBefore;
            /* "found 1 column." has no plural letter and still its stop. */
            if (uiBefore == 1)
                ERRLOG_LineErrorNew(MSG_ROW_COLUMN_COUNT_MISMATCH_SINGULAR, pRow->uiColumnCount,
                                    pRow->szPin_Number, uiBefore);
            else
                ERRLOG_LineErrorNew(MSG_ROW_COLUMN_COUNT_MISMATCH, pRow->uiColumnCount,
                                    pRow->szPin_Number, uiBefore, 's');
            bNoColumnError = false;
        } else if (iMode == 0 && pRow->uiFilled == 0) {
            ERRLOG_LineErrorNew(MSG_ROW_EXPECTED_LEAST_ONE_COLUMN_ROW, pRow->szPin_Number);
            bNoColumnError = false;
        } else if (bNoColumnError && !pRow->bSelfCoupled) {
            ERRLOG_LineErrorNew(MSG_ROW_CONTAIN_SELF_COUPLED_INDEX, pRow->szPin_Number);
        }
    }
}

void ROW_FreeList(ROW *pRows)
{
    REC_FreeList(pRows, s_freeRow);
}

void ROW_Fini(void) {}
