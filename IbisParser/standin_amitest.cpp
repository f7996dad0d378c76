/*
 * standin_amitest.cpp - stand-in for the parameter-file check until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

#include "cmn.h"
#include "parse.h"

void AMI_Test(void)
{
    if (gsBuffer)
        CMN_freeSetNull(&gsBuffer);
}
