/*
 * wvfrm.cpp - waveform tables (skeleton: filled in next).
 */
#include "curves.h"

WVFRM *gCurrentWvfrm = nullptr;
unsigned long gCurrentWvfrmBeginLine = 0;

int WVFRM_New(const char *, WVFRM **, const char *) { return 0; }
void WVFRM_ReceiveLine(const char *, const char *) {}
void WVFRM_Fini(const char *, int) {}
void WVFRM_Free(WVFRM *) {}
int WVFRM_Compare(WVFRM *, WVFRM *, int, const char *, const char *) { return 1; }
