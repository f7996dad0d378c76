/*
 * standin_extern.cpp - stand-in for the external-circuit module until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

void EXT_CIR_Init(void) {}
void EXT_ReceiveLine(int, int, char *) {}
void EXT_AddLink(EXT_CIR *, EXT_CIR *) {}
void EXT_CIR_FreeList(EXT_CIR *) {}
void EXT_ResetState(void) {}
