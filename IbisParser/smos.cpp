/*
 * smos.cpp - [Series MOSFET] tables of a series element set.
 */
#include "mspec.h"

int SMOS_New(char *, SMOS **, SMOS **ppSmos)
{
    *ppSmos = nullptr;
    return 0;
}
void SMOS_ReceiveLine(char *) {}
void SMOS_Fini(MDL *, int) {}
void SMOS_TestList(SMOS *, const char *, const char *) {}
void SMOS_FreeList(SMOS *) {}
