/*
 * pkgmdl.h - package models: [Define Package Model] records of component and
 * package files, their pin lists (plain, or R/L/C sections per pin with
 * Fork/Endfork branches), their resistance, inductance and capacitance
 * matrices, and the search that reads a component's package model from the
 * package files of the component file's directory.
 *
 * Modules: pkgmdl (the record, its completion checks, lookups and the
 * package-file search), mtx (a matrix and its storage form), row (the rows
 * of a matrix and their values), sect (one R/L/C section, shared with the
 * board paths of ebdmdl.h). The driver's protocol operations of the package
 * model are declared in ibis_modules.h.
 */
#ifndef QV_PKGMDL_H
#define QV_PKGMDL_H

#include "ibis_modules.h"

#include <stdint.h>
#include <string.h>

#include "cmn.h"

/* ---- storage sized by input ------------------------------------------------ */

/* A pin count or matrix order read from a file says how much a record may
 * hold, not how much the file gives: arrays and row slots grow with what is
 * read, so a declared count as large as its type costs nothing until the
 * lines are there.
 *
 * Grows *pppArray (uiOld pointers, or null) to uiNew pointers, the new ones
 * null. 1; 0 when the size does not fit or the allocator refused (its
 * message given), the old array kept. */
template <typename T>
int PKG_GrowPointers(T ***pppArray, unsigned int uiOld, unsigned int uiNew)
{
    if (uiNew <= uiOld)
        return 1;
    if (static_cast<uint64_t>(uiNew) > SIZE_MAX / sizeof(T *))
        return 0;
    T **ppNew = *pppArray;
    if (!CMN_realloc(&ppNew, static_cast<size_t>(uiNew) * sizeof(T *)))
        return 0;
    memset(ppNew + uiOld, 0, static_cast<size_t>(uiNew - uiOld) * sizeof(T *));
    *pppArray = ppNew;
    return 1;
}

/* The capacity to grow to so that index uiIndex fits: doubling, at most
 * uiLimit (uiIndex < uiLimit). */
inline unsigned int PKG_NextCapacity(unsigned int uiCapacity, unsigned int uiIndex,
                                     unsigned int uiLimit)
{
    uint64_t next = uiCapacity < 8 ? 8 : 2 * static_cast<uint64_t>(uiCapacity);
    if (next < static_cast<uint64_t>(uiIndex) + 1)
        next = static_cast<uint64_t>(uiIndex) + 1;
    return next > uiLimit ? uiLimit : static_cast<unsigned int>(next);
}

/* ---- R/L/C sections (sect) ---------------------------------------------- */

/* One Len/L/R/C section closed by a slash. A value pointer is null when the
 * sub-parameter was not given; a given one points into adValues, so a
 * section is one allocation. Len = 0 is a lumped section. */
typedef struct SECT {
    double *pdLen;
    double *pdL;
    double *pdR;
    double *pdC;
    double adValues[4]; /* storage behind the pointers above */
} SECT;

/* Reads one section from szText. *ppSect is null at first; result 1: a
 * section was read (*ppSect set) or none is left (*ppSect null, stop); result
 * 0: the text ended inside a section (MSG_SECT_PREMATURE_END_R_L_C). *ppNext
 * receives where the next call starts. */
int SECT_ParseSection(char *szText, SECT **ppSect, char **ppNext);
/* Releases a section; null does nothing. */
void SECT_Free(SECT *pSect);
/* 1 when szWord is a word of the section and fork syntax of package pin
 * lines and board paths ("Len", "Fork", "Endfork", "L", "R", "C"): a pin
 * or node so named points at a syntax error. */
int SECT_IsSyntaxWord(const char *szWord);

/* ---- matrix rows (row) ---------------------------------------------------- */

#define ROW_PIN_NUMBER_MAX 5

/* One [Row] of a matrix. Slot i of a full or banded row holds column k + i
 * (k the row's position, circle-back rows wrap past the last column); slot
 * j - 1 of a sparse row holds column j. A full or banded slot is empty
 * until its flag in pbFilled is set; values and flags are one allocation
 * per row. A sparse row keeps only the values its lines give, in the order
 * given, each with its column in puiSparseColumns (values and columns one
 * allocation, pbFilled unused), so a row that names a far column costs no
 * more than one that names its own. */
typedef struct ROW {
    struct ROW *pNext;
    char szPin_Number[ROW_PIN_NUMBER_MAX + 1];
    unsigned int bSelfCoupled;      /* the row holds its diagonal entry */
    unsigned int uiColumnCount;     /* number of slots */
    double *pdColumns;              /* values of the first uiAllocated slots */
    unsigned char *pbFilled;        /* their flags: slot holds a value */
    unsigned int *puiSparseColumns; /* sparse: the column (from 1) of each value */
    unsigned int uiAllocated;       /* slots (sparse: values) with storage */
    unsigned int uiFilled;          /* slots holding a value */
} ROW;

/* The rows of one matrix by name, so that a [Row] finds the earlier rows of
 * its pin without walking the list (ROW_NewNameIndex, ROW_FreeNameIndex). */
template <typename T>
class REC_TableIndex;
typedef REC_TableIndex<ROW> ROW_NAMES;

/* The columns a sparse matrix's rows have filled: per column (from 1), the
 * position of the last row that gave it a value, so a column repeated in
 * one row is found without looking at the row's other values. Only the
 * last row of a matrix takes values, and positions only grow, so nothing
 * is ever cleared. bIncomplete: the array could not grow, rows are looked
 * at instead. */
typedef struct ROW_COLUMNS {
    unsigned int *puiRowOf;
    unsigned int uiSize;
    int bIncomplete;
} ROW_COLUMNS;

/* Appends a row of uiWidth (>= 1) empty slots named szPin to *ppRows,
 * stored sparse when bSparse; the row added, or null when none was. pNames
 * is the index of this list (repeated names are counted there, no row is
 * walked); the row takes position uiPos (from 1). */
ROW *ROW_AddRow(ROW **ppRows, unsigned int uiWidth, const char *szPin, bool bSparse,
                ROW_NAMES *pNames, unsigned int uiPos);
/* A new, empty index of row names (refused memory ends the entry point
 * through the allocation report), and its release. */
ROW_NAMES *ROW_NewNameIndex(void);
void ROW_FreeNameIndex(ROW_NAMES *pNames);
/* Values of one data line into the last row of a matrix, pLastRow, which
 * stands at position uiRowPos (from 1) of its list. The matrix keeps its
 * last row, so a data line never walks the list. The text is split in
 * place. A sparse row's matrix hands over its filled columns (null: the
 * row's values are looked at). */
void ROW_AddFullRowData(ROW *pLastRow, char *szText);
void ROW_AddBandedRowData(ROW *pLastRow, unsigned int uiRowPos, char *szText);
void ROW_AddSparseRowData(ROW *pLastRow, unsigned int uiRowPos, char *szText,
                          ROW_COLUMNS *pColumns = nullptr);
void ROW_FreeColumns(ROW_COLUMNS *pColumns);
/* Widens every row of the list to uiWidth slots (storage follows the values
 * as they come): 1, or 0 after a message. */
int ROW_ResizeColumns(ROW *pRows, unsigned int uiWidth);
/* Column and self-coupling check at a matrix's end: mode 1 every slot
 * filled (full and banded), mode 0 at least one value (sparse). */
void ROW_CheckColumns(ROW *pRows, int iMode);
void ROW_FreeList(ROW *pRows);
/* Ends the row being created (nothing to change: rows are complete when
 * added). */
void ROW_Fini(void);

/* ---- matrices (mtx) ------------------------------------------------------- */

enum {
    MTX_TYPE_NONE = 0,
    MTX_TYPE_BANDED = 1,
    MTX_TYPE_BANDED_WRAP = 2, /* banded circle-back */
    MTX_TYPE_SPARSE = 3,
    MTX_TYPE_FULL = 4
};

typedef struct MTX {
    int eMatrixType;
    unsigned int uiRowCount; /* n: the model's pin count when the matrix began */
    unsigned int bBandwidthFound;
    unsigned int uiBandwidth;
    ROW *pRows;
    ROW *pLastRow;       /* last row of pRows, where row data goes */
    unsigned int uiRows; /* rows in pRows */
    ROW_NAMES *pNames;   /* pRows by name while rows come; null: none yet */
    ROW_COLUMNS columns; /* sparse: the columns its rows filled */
} MTX;

/* Finishes the matrix being filled, creates one in *ppMtx from the type
 * text and makes it the matrix being filled. */
void MTX_New(MTX **ppMtx, const char *szType, unsigned int uiRowCount);
void MTX_SetBandwidth(MTX *pMtx, const char *szText);
void MTX_AddRow(MTX *pMtx, const char *szPin);
void MTX_AddRowData(MTX *pMtx, char *szText);
/* Ends the matrix being filled (row count and column checks). */
void MTX_Fini(void);
/* Record-end check: a banded matrix without [Bandwidth]. */
void MTX_Test(const char *szLabel, MTX *pMtx);
void MTX_Free(MTX *pMtx);
/* Queries on the matrix being filled, for the row module. */
int MTX_GetBandwidth(unsigned int *puiBandwidth);
int MTX_GetRowCount(unsigned int *puiRowCount);
int MTX_IsBandedTypeWrap(void);
int MTX_SetBandedTypeToWrap(unsigned int uiNewWidth);
/* Forgets the matrix being filled (its tree is being released). */
void MTX_ResetState(void);

/* ---- package models (pkgmdl) ---------------------------------------------- */

#define PKGMDL_NAME_MAX 40
#define PKGMDL_MANUFACTURER_MAX 40
#define PKGMDL_OEM_MAX 40
#define PKGMDL_DESCRIPTION_MAX 60
#define PKGMDL_PIN_NUMBER_MAX 5

enum { PKGELEM_FORK = 0, PKGELEM_SECTION = 1 };

/* One element of a pin's section list: a section, or a fork whose pData is
 * the first element of its branch (null while the branch is empty). The
 * element after Endfork continues the chain that holds the fork. */
typedef struct PKGELEM {
    struct PKGELEM *pNext;
    int eElemType;
    void *pData;
} PKGELEM;

typedef struct PKGMDL {
    struct PKGMDL *pNext;
    char szName[PKGMDL_NAME_MAX + 1];
    char szManufacturer[PKGMDL_MANUFACTURER_MAX + 1];
    char szOEM[PKGMDL_OEM_MAX + 1];
    char szDescription[PKGMDL_DESCRIPTION_MAX + 1];
    unsigned int uiNumber_of_Pins;
    unsigned int uiNumber_of_Sections;
    char **ppszPin_Numbers;   /* uiNumber_of_Pins names; null: not filled */
    PKGELEM **ppPin_Sections; /* section list per pin (sectioned form only) */
    MTX *pResistance_Matrix;
    MTX *pInductance_Matrix;
    MTX *pCapacitance_Matrix;
    unsigned int uiPin_Capacity; /* entries of the two arrays; the rest empty */
} PKGMDL;

/* 0 for an empty list, else 1 and in *ppPkgMdl the list's last record. */
int PKGMDL_GetLastLink(PKGMDL **ppPkgMdl);
/* 1 and in *ppFound (when not null) the first record from pList on whose
 * name equals szName exactly; else 0. */
int PKGMDL_FindPackageModel(PKGMDL *pList, const char *szName, PKGMDL **ppFound);
/* 1-based position of szPin among the pin names of the record being read;
 * 0 (and *puiIndex 0) when it is not there. */
int PKGMDL_GetPinIndex(const char *szPin, unsigned int *puiIndex);
/* Iterates the pin names of the model named szModel: bFirst 1 starts over,
 * any other value moves on; 1 and the name in *pszPin, or 0 at the end. */
int PKGMDL_GetPin_Number(PKGMDL *pList, const char *szModel, int bFirst, char **pszPin);
/* Reads into the current root every package file of the component file's
 * directory that defines a model whose name begins with szModel and that
 * this check has not read yet. 1 when the root then holds a package model
 * of exactly that name, else 0. */
int PKGMDL_FindPkgFile(const char *szModel);

#endif /* QV_PKGMDL_H */
