/*
 * drvsh.cpp - [Driver Schedule] blocks of a model and their TEST check.
 */
#include "mspec.h"

int DRVSH_New(char *, DRVSH **ppDrvsh)
{
    *ppDrvsh = nullptr;
    return 0;
}
void DRVSH_ReceiveLine(char *, DRVSH *, const char *) {}
void DRVSH_Fini(DRVSH *, const char *) {}
void DRVSH_Free(DRVSH *) {}
void DRVSH_Test(MDL *) {}
