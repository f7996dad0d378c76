/*
 * mspec.cpp - [Model Spec] blocks of a model.
 */
#include "mspec.h"

unsigned long gMspecBeginLine = 0;

int MSPEC_New(char *, MSPEC **ppMspec)
{
    *ppMspec = nullptr;
    return 0;
}
void MSPEC_ReceiveLine(char *, MSPEC *, const char *) {}
int MSPEC_Fini(MDL *) { return 0; }
void MSPEC_Free(MSPEC *) {}
