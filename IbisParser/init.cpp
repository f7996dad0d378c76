/*
 * init.cpp - INIT: the first call of a checking run; pushes a new root.
 */
#include "ibis.h"

extern "C" int INIT(void)
{
    return IBIS_New();
}
