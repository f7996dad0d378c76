/*
 * standin_msel.cpp - stand-in for the model-selector module until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

void MSEL_Init(void) {}
void MSEL_Fini(void) {}
void MSEL_ReceiveLine(int, int, char *) {}
void MSEL_AddLink(MSEL *, MSEL *) {}
void MSEL_FreeList(MSEL *) {}
void MSEL_TestList(MSEL *) {}
void MSEL_ResetState(void) {}
