/*
 * standin_mdlemi.cpp - stand-in for the model EMI block until that module
 * is built: it creates no block and accepts every line silently. Delete
 * this file when the module arrives.
 */
#include "mdl.h"

int MDLEMI_New(char *, MDLEMI **) { return 0; }
void MDLEMI_ReceiveLine(char *, MDLEMI *) {}
void MDLEMI_Fini(MDL *) {}
void MDLEMI_Free(MDLEMI *) {}
