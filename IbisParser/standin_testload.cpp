/*
 * standin_testload.cpp - stand-in for the test-load module until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

void TESTLOAD_Init(void) {}
void TESTLOAD_Fini(int) {}
void TESTLOAD_ReceiveLine(int, int, char *) {}
void TESTLOAD_AddLink(TESTLOAD *, TESTLOAD *) {}
void TESTLOAD_FreeList(TESTLOAD *) {}
void TESTLOAD_TestList(TESTLOAD *) {}
void TESTLOAD_ResetState(void) {}
