/*
 * standin_sswch.cpp - stand-in for the series switch group module until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

int gbContinue = 0;

void SSWCH_ResetState(void)
{
    gbContinue = 0;
}
