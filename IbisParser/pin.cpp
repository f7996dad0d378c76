/*
 * pin.cpp - the rows of a component's [Pin] table and their checks.
 */
#include "cmpnt.h"

int PIN_ParseLine(char *, int, PIN **ppPin, const int *) { *ppPin = nullptr; return 0; }
void PIN_LinkPin(PIN **, PIN *) {}
void PIN_TestList(PIN *, PINMPG *, DIFPIN *, const char *, const char *) {}
void PIN_FreeList(PIN *) {}
int PIN_PinExists(PIN *, const char *) { return 0; }
PIN *PIN_FindPin(PIN *, const char *) { return nullptr; }
char *PIN_GetModel(PIN *, const char *) { return nullptr; }
int PIN_ModelNameIsPOWER(PIN *, const char *) { return 0; }
int PIN_ModelNameIsGND(PIN *, const char *) { return 0; }
int PIN_ModelNameIsPOWEROrGND(PIN *, const char *) { return 0; }
