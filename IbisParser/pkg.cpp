/*
 * pkg.cpp - the [Package] values of a component.
 */
#include "cmpnt.h"

int PKG_New(PKG **pp) { *pp = nullptr; return 0; }
void PKG_ReceiveLine(PKG *, char *) {}
void PKG_Test(PKG *, const char *) {}
void PKG_Free(PKG *) {}
