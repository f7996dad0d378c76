/*
 * mspec.h - the sub-records of a [Model] that this family reads for the
 * model module: [Model Spec] (MSPEC), [Receiver Thresholds] (RCVTH), the
 * series element sets of [On] and [Off] (SINFO) with their [Series MOSFET]
 * tables (SMOS), and [Driver Schedule] (DRVSH) with the delays of its rows
 * (DLY).
 *
 * The model module creates each record when its keyword arrives, forwards
 * the block's data lines, calls the block's Fini when the next keyword line
 * ends it, and frees the records with the model. RCVTH_Check and
 * DRVSH_Test run over the whole model list during TEST (ibis_modules.h).
 *
 * A null line, record, name or slot is a caller error (CMN_ASSERT).
 */
#ifndef QV_MSPEC_H
#define QV_MSPEC_H

#include "ibis_modules.h"
#include "rng.h"

struct MDL;
struct CRV;

/* ---- [Model Spec] ----------------------------------------------------- */

/* One value per sub-parameter, null while the sub-parameter has not been
 * read. A value is "present" when not null (an NA typical value too) and
 * "numeric" when present with a typical flag RNG_GIVEN. */
typedef struct MSPEC {
    int bAllHysteresis; /* the four hysteresis thresholds are all present */
    RNG *rngVinh;
    RNG *rngVinl;
    RNG *rngVinh_plus;
    RNG *rngVinh_minus;
    RNG *rngVinl_plus;
    RNG *rngVinl_minus;
    RNG *rngS_overshoot_low;
    RNG *rngS_overshoot_high;
    RNG *rngD_overshoot_low;
    RNG *rngD_overshoot_high;
    RNG *rngD_overshoot_time;
    RNG *rngPulse_high;
    RNG *rngPulse_low;
    RNG *rngPulse_time;
    RNG *rngVmeas;
    RNG *rngVref;
    RNG *rngCref;
    RNG *rngRref;
    RNG *rngRref_diff;
    RNG *rngCref_diff;
    RNG *rngVref_rising;
    RNG *rngVref_falling;
    RNG *rngCref_rising;
    RNG *rngCref_falling;
    RNG *rngRref_rising;
    RNG *rngRref_falling;
    RNG *rngVmeas_rising;
    RNG *rngVmeas_falling;
    RNG *rngD_overshoot_amp_h;
    RNG *rngD_overshoot_amp_l;
    RNG *rngD_overshoot_area_h;
    RNG *rngD_overshoot_area_l;
} MSPEC;

/* Line number of the [Model Spec] keyword line of the block opened last;
 * every completion message quotes it. */
extern unsigned long gMspecBeginLine;

/* Opens a block: a record already in *ppMspec is reported and replaced.
 * 1 with the new record stored, 0 on allocation failure (*ppMspec null). */
int MSPEC_New(char *szLine, MSPEC **ppMspec);
/* One sub-parameter line of the block. pMspec may be null when the record
 * could not be made; the line is then dropped. */
void MSPEC_ReceiveLine(char *szLine, MSPEC *pMspec, const char *szModelName);
/* Completion checks of the model's [Model Spec] block. */
int MSPEC_Fini(MDL *pMdl);
void MSPEC_Free(MSPEC *pMspec);

/* ---- [Receiver Thresholds] -------------------------------------------- */

/* Each numeric field is null while its sub-parameter has not been read; it
 * becomes present (0.0) as soon as its line is accepted for parsing. */
typedef struct RCVTH {
    double *pdVth;
    double *pdVth_min;
    double *pdVth_max;
    double *pdVinh_ac;
    double *pdVinh_dc;
    double *pdVinl_ac;
    double *pdVinl_dc;
    double *pdThreshold_sensitivity;
    char *szReference_supply;
    double *pdVcross_low;
    double *pdVcross_high;
    double *pdVdiff_ac;
    double *pdVdiff_dc;
    double *pdTslew_ac;
    double *pdTdiffslew_ac;
} RCVTH;

int RCVTH_New(char *szLine, RCVTH **ppRcvth);
/* pRcvth may be null when the record could not be made (line dropped). */
void RCVTH_ReceiveLine(char *szLine, RCVTH *pRcvth, const char *szModelName);
void RCVTH_Fini(MDL *pMdl);
void RCVTH_Free(RCVTH *pRcvth);
/* RCVTH_Check (ibis_modules.h): the TEST check; marks differential models. */

/* ---- series elements ([On], [Off]) and [Series MOSFET] ---------------- */

/* One [Series MOSFET] table. */
typedef struct SMOS {
    double *pdVds;      /* null until the table's Vds line is read */
    CRV *pCurve;        /* the table's I-V curve */
    struct SMOS *pNext; /* next table of the same set */
} SMOS;

/* One set of series elements: [On] (also the set of a Series model) or
 * [Off]. Every field is null while absent. */
typedef struct SINFO {
    RNG *rngR_series;
    RNG *rngL_series;
    RNG *rngRl_series;
    RNG *rngC_series;
    RNG *rngRc_series;
    RNG *rngLc_series;
    CRV *pSeries_current;
    SMOS *pSeries_MOSFET; /* tables in file order */
} SINFO;

/* A set holds this many [Series MOSFET] tables without complaint. */
#define SMOS_MAX_TABLES 100

/* [On] or [Off] (szLabel "[On]" or "[Off]"): a set already in *ppSinfo is
 * reported and replaced. 1 with the new set stored, 0 on failure. */
int SINFO_New(char *szLine, SINFO **ppSinfo, const char *szLabel);
/* A bare set for series keywords that arrive without [On] or [Off]. */
int SINFO_Alloc(SINFO **ppSinfo);
/* The checks of one set; szLabel "[On]", "[Off]" or "" for a Series model. */
void SINFO_Test(SINFO *pSinfo, const char *szModelName, const char *szLabel);
void SINFO_Free(SINFO *pSinfo);

/* Appends a table to the set's list *ppList; the new table is handed back
 * in *ppSmos so that the caller creates its curve (CRV_New, label
 * "Series_MOSFET") in (*ppSmos)->pCurve. 1, or 0 on allocation failure. */
int SMOS_New(char *szLine, SMOS **ppList, SMOS **ppSmos);
/* A data line of the current table: its Vds line first, then curve rows. */
void SMOS_ReceiveLine(char *szLine);
/* End of the current table (eCode is KW_SERIES_MOSFET). */
void SMOS_Fini(MDL *pMdl, int eCode);
/* Tables of one set with the same Vds: each table that a later one
 * repeats is reported once. */
void SMOS_TestList(SMOS *pList, const char *szModelName, const char *szLabel);
void SMOS_FreeList(SMOS *pList);

/* ---- [Driver Schedule] and its delays --------------------------------- */

typedef struct DLY_VALUE {
    double dValue; /* seconds; 0.0 unless given */
    int eGiven;    /* RNG_ABSENT, RNG_GIVEN or RNG_NA */
} DLY_VALUE;

typedef struct DLY {
    DLY_VALUE Rise_on_dly;
    DLY_VALUE Rise_off_dly;
    DLY_VALUE Fall_on_dly;
    DLY_VALUE Fall_off_dly;
} DLY;

/* Model names of a schedule row: 40 characters, 20 up to IBIS 3. */
#define DRVSH_NAME_MAX 40

typedef struct DRVSH_ROW {
    struct DRVSH_ROW *pNext;
    char szModel[DRVSH_NAME_MAX + 1];
    DLY *pDelays; /* null when the row has no name or its delays failed */
} DRVSH_ROW;

typedef struct DRVSH {
    DRVSH_ROW *pRows; /* newest row first */
} DRVSH;

int DRVSH_New(char *szLine, DRVSH **ppDrvsh);
/* pDrvsh may be null when the block could not be made (line dropped). */
void DRVSH_ReceiveLine(char *szLine, DRVSH *pDrvsh, const char *szModelName);
/* The row count check at the end of the block; a null block does nothing. */
void DRVSH_Fini(DRVSH *pDrvsh, const char *szModelName);
/* DRVSH_Test (ibis_modules.h): the TEST check over the model list. */
void DRVSH_Free(DRVSH *pDrvsh);

/* The four delay columns of a row: 1 when they were read and passed the
 * combination checks, else 0. */
int DLY_ParseDly(const char *szText, const char *szRowName, DLY **ppDelays);
void DLY_Free(DLY *pDelays);

#endif /* QV_MSPEC_H */
