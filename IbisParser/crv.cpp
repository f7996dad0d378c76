/*
 * crv.cpp - I-V tables (skeleton: filled in next).
 */
#include "curves.h"

int CRV_New(const char *, const char *, CRV **) { return 0; }
void CRV_ReceiveLine(const char *, CRV *, const char *) {}
void CRV_Fini(const char *, int, int, CRV *, const char *, const char *) {}
void CRV_Free(CRV *) {}
void CRV_GetRefValCurrent(CRV *, double **ppTyp, double **ppMin, double **ppMax, double)
{
    *ppTyp = *ppMin = *ppMax = nullptr;
}
int CRV_CopyCrv(CRV *, CRV **ppCopy)
{
    *ppCopy = nullptr;
    return 0;
}
extern "C" void CRV_AllowLargeTables(int) {}
