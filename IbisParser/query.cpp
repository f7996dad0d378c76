/*
 * query.cpp - point-list queries and curve sums (skeleton: filled in next).
 */
#include "curves.h"

const char *qry_ProcessString(int) { return "UNK"; }
int qry_GetRngVal(const RNG *, int, double *) { return 0; }
void qry_GetRefs4Process(const MDL *, int, double *a, double *b, double *c, double *d)
{
    *a = *b = *c = *d = 0.0;
}
int qry_RngpIsBad(RNGP *, int) { return 1; }
int qry_PointsInRngp(RNGP *, int) { return 0; }
RNGP *qry_ThisXPoint(RNGP *, double *) { return nullptr; }
RNGP *qry_FirstXPoint(RNGP *, double *) { return nullptr; }
RNGP *qry_NextXPoint(RNGP *, double *) { return nullptr; }
RNGP *qry_PrevXPoint(RNGP *, double *) { return nullptr; }
RNGP *qry_LastXPoint(RNGP *, double *) { return nullptr; }
RNGP *qry_ThisYPoint(RNGP *, int, double *, double *) { return nullptr; }
RNGP *qry_FirstYPoint(RNGP *, int, double *, double *) { return nullptr; }
RNGP *qry_NextYPoint(RNGP *, int, double *, double *) { return nullptr; }
RNGP *qry_PrevYPoint(RNGP *, int, double *, double *) { return nullptr; }
RNGP *qry_LastYPoint(RNGP *, int, double *, double *) { return nullptr; }
void qry_ShiftX(RNGP *, double) {}
void qry_NegateX(RNGP *) {}
RNGP *qry_ReverseRngpLinks(RNGP *) { return nullptr; }
int qry_ValueDirection(RNGP *) { return 0; }
int qry_YRngp(RNGP **, int, int, double *, double) { return 0; }
int qry_Y(CRV *, int, double *, double) { return 0; }
void qry_AddYRngpAtX(RNGP **, RNGP **, int, int, RNGP *, double) {}
void qry_AddYAtX(CRV *, CRV *, RNGP *, double) {}
CRV *qry_AddCrvsProcess(CRV *, CRV *, int) { return nullptr; }
CRV *qry_NullYFriendlyCrv(void) { return nullptr; }
CRV *qry_NullYFriendlyCrvSpecV(double, double) { return nullptr; }
void qry_UnsetPoint(RNGP *) {}
void qry_SetPoint(RNGP *, int, double, double) {}
int qry_IsSingleEndedType(int) { return 0; }
