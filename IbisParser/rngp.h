/*
 * rngp.h - one line of a table (an I-V or V-T table, a waveform): the
 * first-column value x and a typ/min/max triple, linked to the lines before
 * and after it. Lines keep file order; the record that owns the table holds
 * its first line.
 */
#ifndef QV_RNGP_H
#define QV_RNGP_H

#include "rng.h"

/* The values come before their flags (eXFlag goes with dX, eTypFlag with
 * dTyp, ...) so that a line packs into 64 bytes without padding: a large
 * file holds hundreds of thousands of lines. */
typedef struct RNGP {
    struct RNGP *pNext; /* next line, null at the end */
    struct RNGP *pPrev; /* previous line, null for the first */
    double dX;
    double dTyp;
    double dMin;
    double dMax;
    int eXFlag;
    int eTypFlag;
    int eMinFlag;
    int eMaxFlag;
} RNGP;

/* Reads one table line into a new RNGP in *ppLine: 1 when the line was made
 * (whatever its columns held), 0 when the split or allocation failed.
 * szName names the table, szXLabel its first column ("Voltage", "Time"). */
int RNGP_ParseLine(const char *szText, const char *szName, const char *szXLabel, RNGP **ppLine);
/* A new line with null links and every value and flag 0: 1, or
 * MSG_RNGP_UNABLE_ALLOCATE_MEMORY and 0. */
int RNGP_New(RNGP **ppLine);
/* Appends the line to the table whose first line *ppList holds and gives
 * the number of lines now in it; with bRepeatCheck a line whose x an
 * earlier line holds is reported, once however many do. */
void RNGP_LinkLine(RNGP **ppList, RNGP *pLine, int *pnCount, int bRepeatCheck);
/* 1 and the previous line in *ppPrev; 0 for the first line. */
int RNGP_Prev(RNGP *pLine, RNGP **ppPrev);
/* Releases one line made by RNGP_New (its links are not followed). */
void RNGP_Free(RNGP *pLine);
/* Releases the line and every line after it; null does nothing. */
void RNGP_FreeList(RNGP *pFirst);

#endif /* QV_RNGP_H */
