/*
 * smspec.cpp - [Submodel Spec] blocks of a submodel.
 */
#include "submdl.h"

int SMSPEC_New(char *, SMSPEC **ppSpec)
{
    *ppSpec = nullptr;
    return 0;
}
void SMSPEC_ReceiveLine(char *, SMSPEC *, const char *) {}
void SMSPEC_Fini(SUBMDL *) {}
void SMSPEC_Free(SMSPEC *) {}
