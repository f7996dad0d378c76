/*
 * cmpnt.cpp - the [Component] record: its keyword lines, the column-header
 * lines of its tables, the dispatch of its data lines to the row modules,
 * the checks when a component ends and the checks of all components at
 * TEST.
 */
#include "cmpnt.h"

#include "ibis.h"

void CMPNT_Init(void) {}
void CMPNT_Fini(int) {}
void CMPNT_ReceiveLine(int, int, char *) {}
void CMPNT_AddLink(CMPNT *pCmpnt, CMPNT *pNext) { pCmpnt->pNext = pNext; }
void CMPNT_FreeList(CMPNT *) {}
void CMPNT_TestList(CMPNT *, EXT_CIR *, MDL *) {}
void CMPNT_ResetState(void) {}
int CMPNT_IsDifferentialPinModel(MDL *, PIN **) { return 0; }
