/*
 * standin_submdl.cpp - stand-in for the submodel module until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

void SUBMDL_Init(void) {}
void SUBMDL_Fini(int) {}
void SUBMDL_ReceiveLine(int, int, char *) {}
void SUBMDL_AddLink(SUBMDL *, SUBMDL *) {}
void SUBMDL_FreeList(SUBMDL *) {}
void SUBMDL_ResetState(void) {}
