/*
 * curves.h - the tables of a model: I-V curves (CRV, crv.cpp), V-T and I-T
 * waveforms with their fixtures (WVFRM, wvfrm.cpp), the ramp (RAMP,
 * ramp.cpp); the point-list queries and curve sums over their table lines
 * (query.cpp); and the checks built on them: DC and AC consistency
 * (acdc.cpp) and the range checks (chk.cpp).
 *
 * The owning record modules (model, submodel, series elements, test data)
 * create a table on its keyword line, hand it every data line and complete
 * it when the next keyword arrives: New, ReceiveLine, Fini. Table lines are
 * RNGP lines (rngp.h) in file order.
 *
 * The whole-tree checks that TEST runs (acdc_CheckAllModels and the like)
 * are declared in ibis_modules.h.
 */
#ifndef QV_CURVES_H
#define QV_CURVES_H

#include <stddef.h>

#include <initializer_list>

#include "ibis_api.h"
#include "rng.h"
#include "rngp.h"

struct MDL;
struct SUBMDL;
struct CMPNT;
struct PIN;
struct PKG;
struct NODE;

/* ---- shared records ----------------------------------------------------- */

/* Column tracker of the monotonicity messages. */
enum { MONO_NO_VALUE = 0, MONO_RUNNING = 1, MONO_REPORTED = 2 };
enum { MONO_UNDECIDED = 0, MONO_RISING = 1, MONO_FALLING = 2 };
typedef struct MONOTONIC_STATE {
    double dLast;   /* last value seen */
    int eStatus;    /* MONO_NO_VALUE, MONO_RUNNING, MONO_REPORTED */
    int eDirection; /* MONO_UNDECIDED, MONO_RISING, MONO_FALLING */
} MONOTONIC_STATE;

/* The lowest or highest voltage of an I-V table read so far. */
typedef struct VOLTAGE_EXTREME {
    double dVoltage;
    double dTypical; /* typical current on that line */
    int bSet;        /* an extreme is held */
    int eTypicalFlag;
} VOLTAGE_EXTREME;

/* ---- I-V tables (crv.cpp) ---------------------------------------------- */

typedef struct CRV {
    RNGP *pLines; /* x: voltage; typ/min/max: current */
} CRV;

/* Starts a table in *ppCrv (a table already there is reported and freed);
 * 1, or 0 when the record could not be allocated (*ppCrv then null). */
int CRV_New(const char *szLine, const char *szName, CRV **ppCrv);
/* Parses, links and checks one data line; a null table drops the line. */
void CRV_ReceiveLine(const char *szLine, CRV *pCrv, const char *szName);
/* Completion checks when the table ends. eModelType is the owner's
 * Model_type code, eKeyword the table's keyword code (KW_PULLDOWN to
 * KW_POWER_CLAMP, KW_SERIES_CURRENT, KW_SERIES_MOSFET, KW_ISSO_PD,
 * KW_ISSO_PU), szKind "Model" or "Submodel". A null table does nothing. */
void CRV_Fini(const char *szOwner, int eModelType, int eKeyword, CRV *pCrv, const char *szName,
              const char *szKind);
/* Releases the lines and the record; null does nothing. */
void CRV_Free(CRV *pCrv);
/* The currents at dVoltage, each a new double the caller frees with
 * CMN_free, or null where the table gives none. */
void CRV_GetRefValCurrent(CRV *pCrv, double **ppTyp, double **ppMin, double **ppMax,
                          double dVoltage);
/* A new table with copies of the lines that have a voltage: 1, or 0 with
 * *ppCopy null. */
int CRV_CopyCrv(CRV *pCrv, CRV **ppCopy);
/* NA on the first or last line of a table (first and last in file order):
 * error eCode (MSG_CRV_VALUE_NA_BEGINNING_LINE for I-V tables,
 * MSG_WVFRM_VALUE_NA_WAVEFORM_BEGINNING_LINE for waveforms) with "First" or
 * "Last", the column, szName and the begin line, for the typical column
 * always and for the minimum and maximum only when some line gives one. */
void CRV_CheckEndsNotNA(const RNGP *pFirst, const RNGP *pLast, int eCode, const char *szName,
                        int nBeginLine);
/* One step of a column tracker on the next given value: 1 when the column
 * turns against its direction (the tracker is then MONO_REPORTED and the
 * caller reports it), else 0. Trackers start with eStatus MONO_NO_VALUE. */
int CRV_TrackerStep(MONOTONIC_STATE *pState, double dValue);

/* ---- waveforms (wvfrm.cpp) ---------------------------------------------- */

/* Completion modes of WVFRM_Fini. */
enum {
    WVFRM_MODE_WAVEFORM = 0,
    WVFRM_MODE_PULSE = 1,
    WVFRM_MODE_GOLDEN = 2,
    WVFRM_MODE_COMPOSITE = 3
};

typedef struct WVFRM {
    struct WVFRM *pNext; /* next waveform of the same list (file order) */
    double *pR_fixture;  /* fixture values, null until given */
    double *pV_fixture;
    double *pV_fixture_min;
    double *pV_fixture_max;
    double *pC_fixture;
    double *pL_fixture;
    double *pR_dut;
    double *pL_dut;
    double *pC_dut;
    RNGP *pLines;             /* x: time; typ/min/max: the values */
    struct WVFRM *pComposite; /* the [Composite Current] after it, or null */
} WVFRM;

/* The record being filled (null between tables) and its keyword line. */
extern WVFRM *gCurrentWvfrm;
extern unsigned long gCurrentWvfrmBeginLine;

/* Appends a new record to the list in *ppList and makes it current: 1, or
 * 0 when it could not be allocated (no record is current then). */
int WVFRM_New(const char *szLine, WVFRM **ppList, const char *szName);
/* The last record of the list in *ppList (null when empty), found without
 * a walk when WVFRM_New made it. */
WVFRM *WVFRM_Last(WVFRM **ppList);
/* A fixture sub-parameter or time/value line of the current record; with
 * no current record the line is dropped. */
void WVFRM_ReceiveLine(const char *szLine, const char *szName);
/* Completion checks of the current record (eMode WVFRM_MODE_*); ends with
 * no current record. */
void WVFRM_Fini(const char *szLabel, int eMode);
/* Releases the record, every record after it, and what each owns. */
void WVFRM_Free(WVFRM *pFirst);
/* 1 when the waveform and its composite current have the same time points;
 * else MSG_WVFRM_WAVEFORM_COMPOSITE_CURRENT_DONT_IDENTICAL and 0. */
int WVFRM_Compare(WVFRM *pWvfrm, WVFRM *pComposite, int iIndex, const char *szModel,
                  const char *szEdge);

/* ---- ramp (ramp.cpp) ---------------------------------------------------- */

typedef struct RAMP_RATIOS {
    double dDV_typ, dDT_typ;
    int eTypFlag; /* RNG_ABSENT, RNG_GIVEN, RNG_NA */
    double dDV_min, dDT_min;
    int eMinFlag;
    double dDV_max, dDT_max;
    int eMaxFlag;
} RAMP_RATIOS;

typedef struct RAMP {
    RAMP_RATIOS *pdVdt_r; /* null until its line was read */
    RAMP_RATIOS *pdVdt_f;
    double dR_load;
    int bR_load;
} RAMP;

extern unsigned long gRampBeginLine;

/* Starts a [Ramp] block in *ppRamp (one already there is reported and
 * freed): 1, or 0 when the record could not be allocated. */
int RAMP_New(const char *szLine, RAMP **ppRamp);
/* One dV/dt_r, dV/dt_f or R_load line; a null ramp drops the line. */
void RAMP_ReceiveLine(const char *szLine, RAMP *pRamp, const char *szOwner);
/* Completion check; a null ramp does nothing. */
void RAMP_Fini(RAMP *pRamp);
void RAMP_Free(RAMP *pRamp);

/* ---- point-list queries and curve sums (query.cpp) ----------------------- */

const char *qry_ProcessString(int eCorner);
int qry_GetRngVal(const RNG *pRng, int eCorner, double *pdValue);
/* POWER clamp, pullup, GND clamp and pulldown reference voltages of the
 * corner. */
void qry_GetRefs4Process(const MDL *pMdl, int eCorner, double *pdUpc, double *pdUpu, double *pdUgc,
                         double *pdUpd);
int qry_RngpIsBad(RNGP *pFirst, int eCorner);
int qry_PointsInRngp(RNGP *pFirst, int eCorner);

RNGP *qry_ThisXPoint(RNGP *pPoint, double *pdX);
RNGP *qry_FirstXPoint(RNGP *pPoint, double *pdX);
RNGP *qry_NextXPoint(RNGP *pPoint, double *pdX);
RNGP *qry_PrevXPoint(RNGP *pPoint, double *pdX);
RNGP *qry_LastXPoint(RNGP *pFirst, double *pdX);
RNGP *qry_ThisYPoint(RNGP *pPoint, int eCorner, double *pdX, double *pdY);
RNGP *qry_FirstYPoint(RNGP *pPoint, int eCorner, double *pdX, double *pdY);
RNGP *qry_NextYPoint(RNGP *pPoint, int eCorner, double *pdX, double *pdY);
RNGP *qry_PrevYPoint(RNGP *pPoint, int eCorner, double *pdX, double *pdY);
RNGP *qry_LastYPoint(RNGP *pFirst, int eCorner, double *pdX, double *pdY);

void qry_ShiftX(RNGP *pFirst, double dDx);
void qry_NegateX(RNGP *pFirst);
RNGP *qry_ReverseRngpLinks(RNGP *pFirst);
int qry_ValueDirection(RNGP *pFirst);

/* y of the corner at x along the points from *ppCursor (interpolated, or
 * extrapolated along the end segment); the cursor moves forward. */
int qry_YRngp(RNGP **ppCursor, int eDirection, int eCorner, double *pdY, double dX);
int qry_Y(CRV *pCrv, int eCorner, double *pdY, double dX);
void qry_AddYRngpAtX(RNGP **ppCursorA, RNGP **ppCursorB, int eDirection, int eCorner, RNGP *pPoint,
                     double dX);
void qry_AddYAtX(CRV *pA, CRV *pB, RNGP *pPoint, double dX);
/* Point-by-point sum of two tables for the corners of the mask on the union
 * of their voltages: a new table (CRV_Free), or null. */
CRV *qry_AddCrvsProcess(CRV *pA, CRV *pB, int eCornerMask);
/* The shared zero curve (0 A at 0 V and at 1 V); read only. */
CRV *qry_NullYFriendlyCrv(void);
CRV *qry_NullYFriendlyCrvSpecV(double dX1, double dX2);
void qry_UnsetPoint(RNGP *pPoint);
void qry_SetPoint(RNGP *pPoint, int eCorner, double dX, double dY);
int qry_IsSingleEndedType(int eModelType);
/* 1 when the Model_type code is one of the codes given. */
int qry_TypeIsOneOf(int eModelType, std::initializer_list<int> types);
/* Input_ECL, Output_ECL, I/O_ECL and 3-state_ECL. */
int qry_IsEclType(int eModelType);

/* ---- DC and AC consistency checks (acdc.cpp) ---------------------------- */

int acdc_CheckModel(MDL *pMdl);
int acdc_CheckModelProcess(MDL *pMdl, int eCorner);
int acdc_CheckModelProcessWave(MDL *pMdl, int eCorner, WVFRM *pWvfrm, CRV *pPulldown, CRV *pPullup,
                               int bRising);
int acdc_CheckModelProcessTestLoad(MDL *pMdl, int eCorner, CRV *pPulldown, CRV *pPullup);
/* Operating point of the curve loaded by dR to dVs: 1 with *pdV and *pdI,
 * or 0 when there is none. dVt picks among several crossings. */
int acdc_VI_Given_VIC_VR(CRV *pCrv, int eCorner, double *pdV, double *pdI, double dVs, double dR,
                         double dVt);
/* Crossing of y = m1 x + b1 and y = m2 x + b2: 1, or 0 for parallel lines
 * and for a crossing that is not a finite point. */
int acdc_Interesction(double *pdX, double *pdY, double dM1, double dB1, double dM2, double dB2);
int acdc_checkIsso(MDL *pMdl, int eCorner);
int acdc_CheckShuntCurrents(MDL *pMdl);
int acdc_CurrentNotExcessive(CRV *pCrv, const char *szModel, const char *szLabel, double dVoltage,
                             double dLimit);
int acdc_CheckOpenEndedCurrents(MDL *pMdl);
int acdc_CurrentNotZero(CRV *pCrv);
int acdc_CheckSubModelClamps(MDL *pMdls, SUBMDL *pSubMdls, int eCorner);

/* ---- range checks (chk.cpp) --------------------------------------------- */

int chk_CheckComponent(CMPNT *pCmpnt);
int chk_CheckModel(MDL *pMdl);
int chk_CheckSubModel(SUBMDL *pSubMdl);
int chk_RngValIsInRange(const RNG *pRng, int eCode, const char *szName, double dLo, double dHi,
                        double dScale);
int chk_RngValMinMax(const RNG *pRng, int eCode, const char *szName);
int chk_CheckPackage(PKG *pPkg, const char *szCmpnt);
int chk_CheckPin(PIN *pPin, const char *szCmpnt);
int chk_RampLineIsInRange(const RAMP_RATIOS *pRatios, const char *szEdge, const char *szName,
                          const char *szKind, double dLimit);
int chk_CheckModelRange(MDL *pMdl);
int chk_CheckModelCurves(MDL *pMdl);
int chk_CheckModelWaves(MDL *pMdl);
int chk_CheckSubModelRange(SUBMDL *pSubMdl);
int chk_CheckNode(CMPNT *pCmpnt);
int chk_UniqueNode(CMPNT *pCmpnt, NODE *pNode, NODE *pAfter);

/* ---- switches (0 at load for large tables, 1 for the check gates) ------- */

#ifdef __cplusplus
extern "C" {
#endif

IBIS_API void CRV_AllowLargeTables(int flag);
IBIS_API void acdc_SetCheckGate(int flag);
IBIS_API void chk_SetCheckGate(int flag);

#ifdef __cplusplus
}
#endif

#endif /* QV_CURVES_H */
