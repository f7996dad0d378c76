/*
 * testdata.h - the test fixtures of a component file: [Test Data] blocks
 * (golden waveforms with the driver model and test load they were taken
 * with) and [Test Load] blocks (the fixture itself). Their driver protocol
 * is declared in ibis_modules.h.
 */
#ifndef QV_TESTDATA_H
#define QV_TESTDATA_H

#include "curves.h"
#include "ibis_modules.h"
#include "rng.h"

#define TESTDATA_NAME_MAX 109 /* [Test Data] and [Test Load] names */
#define TESTDATA_MODEL_MAX 40 /* driver and receiver models; 20 before 4.0 */
#define TESTDATA_LOAD_MAX 110 /* Test_load */

/* Test_data_type and Test_load_type codes (0 not given, 1 given without a
 * valid value). */
enum { TEST_TYPE_SINGLE_ENDED = 2, TEST_TYPE_DIFFERENTIAL = 3 };

struct TESTDATA {
    struct TESTDATA *pNext;
    char szName[TESTDATA_NAME_MAX + 1];
    int eTest_data_type;
    char szDriver_model[TESTDATA_MODEL_MAX + 1];
    char szDriver_model_inv[TESTDATA_MODEL_MAX + 1];
    char szTest_load[TESTDATA_LOAD_MAX + 1];
    WVFRM *pRising_Waveform_Near;
    WVFRM *pFalling_Waveform_Near;
    WVFRM *pRising_Waveform_Far;
    WVFRM *pFalling_Waveform_Far;
    WVFRM *pDiff_Rising_Waveform_Near;
    WVFRM *pDiff_Falling_Waveform_Near;
    WVFRM *pDiff_Rising_Waveform_Far;
    WVFRM *pDiff_Falling_Waveform_Far;
};

struct TESTLOAD {
    struct TESTLOAD *pNext;
    char szName[TESTDATA_NAME_MAX + 1];
    int eTest_load_type;
    double *pdC1_near;
    double *pdRs_near;
    double *pdLs_near;
    double *pdC2_near;
    double *pdRp1_near;
    double *pdRp2_near;
    double *pdTd;
    double *pdZo;
    double *pdRp1_far;
    double *pdRp2_far;
    double *pdC2_far;
    double *pdLs_far;
    double *pdRs_far;
    double *pdC1_far;
    RNG *rngV_term1;
    RNG *rngV_term2;
    double *pdR_diff_near;
    double *pdR_diff_far;
    char szReceiver_model[TESTDATA_MODEL_MAX + 1];
    char szReceiver_model_inv[TESTDATA_MODEL_MAX + 1];
};

int TESTDATA_New(TESTDATA **ppTestData);
void TESTDATA_Free(TESTDATA *pTestData);
int TESTDATA_NameExists(const char *szName, TESTDATA *pList);

int TESTLOAD_New(TESTLOAD **ppTestLoad);
void TESTLOAD_Free(TESTLOAD *pTestLoad);
int TESTLOAD_NameExists(const char *szName, TESTLOAD *pList);
/* The first test load from pList on whose name equals szName exactly (the
 * newest of that name in the newest-first list), or null. */
TESTLOAD *TESTLOAD_FindTestLoad(const char *szName, TESTLOAD *pList);

#endif /* QV_TESTDATA_H */
