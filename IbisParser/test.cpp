/*
 * test.cpp - TEST: the checks of the file just read, by file type.
 */
#include "cmn.h"
#include "ibis.h"
#include "parse.h"

/* The checks re-enter PARSE (package search, board references, parameter
 * files); those reads are nested in the file under test, not new files. */
int giTestDepth = 0;

extern "C" void TEST(int eFileType, int bNested)
{
    ++giTestDepth;
    CMN_AllocationBoundary(0, [&] {
        if (eFileType == FILE_IBS)
            IBIS_Test();
        else if (eFileType == FILE_AMI)
            AMI_Test();
        else
            EBD_Test(bNested);
        return 1;
    });
    --giTestDepth;
}
