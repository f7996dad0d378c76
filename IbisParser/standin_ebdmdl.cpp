/*
 * standin_ebdmdl.cpp - stand-in for the board-description module until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

void EBDMDL_Init(void) {}
void EBDMDL_Fini(int) {}
void EBDMDL_ReceiveLine(int, int, char *) {}
void EBDMDL_AddLink(EBDMDL *, EBDMDL *) {}
int EBDMDL_FreeList(EBDMDL *) { return 1; }
void EBDMDL_TestList(EBDMDL *, int) {}
void EBDMDL_ResetState(void) {}
