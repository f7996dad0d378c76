/*
 * init.cpp - INIT: the first call of a checking run; pushes a new root.
 */
#include "ibis.h"

#include "cmn.h"

extern "C" int INIT(void)
{
    return CMN_AllocationBoundary(0, [] { return IBIS_New(); });
}
