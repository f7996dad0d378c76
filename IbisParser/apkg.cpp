/*
 * apkg.cpp - the names of a component's [Alternate Package Models] list.
 */
#include "cmpnt.h"

void APKG_ReceiveLine(APKG **, char *) {}
void APKG_Fini(APKG *) {}
int APKG_FreeList(APKG *) { return 1; }
void APKG_TestList(APKG *) {}
