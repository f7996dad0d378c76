/*
 * algmod.cpp - the [Algorithmic Model] block of a model and the
 * parameter-file check.
 */
#include "algmod.h"

#include "cmn.h"
#include "ibis_modules.h"
#include "parse.h"

unsigned long gAlgmodBeginLine = 0;

int ALGMOD_New(char *szLine, ALGMOD **ppAlgMod)
{
    CMN_ASSERT(szLine != nullptr);
    CMN_ASSERT(ppAlgMod != nullptr);
    return 0;
}

void ALGMOD_ReceiveLine(char *szLine, ALGMOD *pAlgMod)
{
    CMN_ASSERT(szLine != nullptr);
    CMN_ASSERT(pAlgMod != nullptr);
}

void ALGMOD_Fini(ALGMOD *) {}

void ALGMOD_Free(ALGMOD *) {}

void ALGMOD_Test(MDL *) {}

void AMI_Test(void)
{
    if (gsBuffer)
        CMN_freeSetNull(&gsBuffer);
}
