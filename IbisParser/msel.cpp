/*
 * msel.cpp - [Model Selector] records.
 */
#include "submdl.h"

void MSEL_Init(void) {}
void MSEL_Fini(void) {}
void MSEL_ReceiveLine(int, int, char *) {}
void MSEL_AddLink(MSEL *pMsel, MSEL *pNext) { pMsel->pNext = pNext; }
void MSEL_FreeList(MSEL *) {}
void MSEL_TestList(MSEL *) {}
void MSEL_ResetState(void) {}
MSEL *MSEL_FindMsel(const char *, MSEL *) { return nullptr; }
int MSEL_NameExists(const char *, MSEL *) { return 0; }
int MSEL_GetLastLink(MSEL **) { return 0; }
