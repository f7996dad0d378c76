/*
 * standin_spinmpg.cpp - stand-in for the series pin mapping module until
 * that module is built: it keeps no row and reports nothing, so the
 * component reads its [Series Pin Mapping] lines without messages. Delete
 * this file when the module arrives.
 */
#include "cmpnt.h"

int SPINMPG_ParseLine(char *, int, SPINMPG **ppSpinMpg)
{
    *ppSpinMpg = nullptr;
    return 1;
}
void SPINMPG_LinkSpinMpg(SPINMPG **, SPINMPG *) {}
void SPINMPG_TestList(SPINMPG *, PIN *, const char *, SSWCH *) {}
void SPINMPG_FreeList(SPINMPG *) {}
