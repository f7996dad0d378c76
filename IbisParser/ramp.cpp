/*
 * ramp.cpp - the [Ramp] block (skeleton: filled in next).
 */
#include "curves.h"

unsigned long gRampBeginLine = 0;

int RAMP_New(const char *, RAMP **) { return 0; }
void RAMP_ReceiveLine(const char *, RAMP *, const char *) {}
void RAMP_Fini(RAMP *) {}
void RAMP_Free(RAMP *) {}
