/*
 * standin_pkgmdl.cpp - stand-in for the package-model module until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

void PKGMDL_Init(void) {}
void PKGMDL_Fini(int) {}
void PKGMDL_ReceiveLine(int, int, char *) {}
void PKGMDL_AddLink(PKGMDL *, PKGMDL *) {}
int PKGMDL_FreeList(PKGMDL *) { return 1; }
void PKGMDL_TestList(PKGMDL *) {}
void PKGMDL_ResetState(void) {}
