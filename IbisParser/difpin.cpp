/*
 * difpin.cpp - the rows of a component's [Diff Pin] table and their checks.
 */
#include "cmpnt.h"

int DIFPIN_ParseLine(char *, int, DIFPIN **pp) { *pp = nullptr; return 0; }
void DIFPIN_LinkDIFPIN(DIFPIN **, DIFPIN *) {}
void DIFPIN_TestList(DIFPIN *, PIN *, const char *) {}
void DIFPIN_FreeList(DIFPIN *) {}
