/*
 * standin_cmpnt.cpp - stand-in for the component module until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

void CMPNT_Init(void) {}
void CMPNT_Fini(int) {}
void CMPNT_ReceiveLine(int, int, char *) {}
void CMPNT_AddLink(CMPNT *, CMPNT *) {}
void CMPNT_FreeList(CMPNT *) {}
void CMPNT_TestList(CMPNT *, EXT_CIR *, MDL *) {}
void CMPNT_ResetState(void) {}
