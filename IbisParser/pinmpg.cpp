/*
 * pinmpg.cpp - the rows of a component's [Pin Mapping] table and their
 * checks.
 */
#include "cmpnt.h"

int PINMPG_ParseLine(char *, int, PINMPG **pp) { *pp = nullptr; return 0; }
void PINMPG_LinkPinMpg(PINMPG **, PINMPG *) {}
void PINMPG_TestList(PINMPG *, PIN *, const char *) {}
int PINMPG_TestPin(PINMPG *, const char *) { return 0; }
void PINMPG_FreeList(PINMPG *) {}
