/*
 * fini.cpp - FINI: releases the root on top and prints the message totals.
 * The counters are never reset, so the totals count every message reported
 * since the library was loaded.
 */
#include "cmn.h"
#include "errlog.h"
#include "ibis.h"

extern "C" int FINI(void)
{
    CMN_AllocationBoundary(0, [] {
        if (gpIbis)
            IBIS_Free(gpIbis);
        return 1;
    });
    return ERRLOG_Totals();
}
