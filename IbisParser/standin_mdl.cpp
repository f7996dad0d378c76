/*
 * standin_mdl.cpp - stand-in for the model module until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

void MDL_Init(void) {}
void MDL_Fini(int) {}
void MDL_ReceiveLine(int, int, char *) {}
void MDL_AddLink(MDL *, MDL *) {}
void MDL_FreeList(MDL *) {}
void MDL_TestSubMdlReferences(MDL *, SUBMDL *) {}
void MDL_TestSubMdls(MDL *, SUBMDL *) {}
void MDL_TestMdlReference(MDL *) {}
void MDL_ResetState(void) {}
