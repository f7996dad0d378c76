/*
 * standin_testdata.cpp - stand-in for the test-data module until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

void TESTDATA_Init(void) {}
void TESTDATA_Fini(int) {}
void TESTDATA_ReceiveLine(int, int, char *) {}
void TESTDATA_AddLink(TESTDATA *, TESTDATA *) {}
void TESTDATA_FreeList(TESTDATA *) {}
void TESTDATA_TestList(TESTDATA *) {}
void TESTDATA_ResetState(void) {}
