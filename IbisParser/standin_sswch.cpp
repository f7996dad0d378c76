/*
 * standin_sswch.cpp - stand-in for the series switch group module until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "cmpnt.h"

int gbContinue = 0;

void SSWCH_ResetState(void)
{
    gbContinue = 0;
}

int SSWCH_ParseLine(char *, SSWCH **ppSswch)
{
    *ppSswch = nullptr;
    return 1;
}
void SSWCH_LinkSswch(SSWCH **, SSWCH *) {}
int SSWCH_isLinked(SSWCH *, SSWCH *) { return 1; }
void SSWCH_TestList(SSWCH *, SPINMPG *, const char *) {}
int SSWCH_HasFunction(SSWCH *, const char *) { return 0; }
void SSWCH_FreeList(SSWCH *) {}
