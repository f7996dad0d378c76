/*
 * dly.cpp - the delay columns of a [Driver Schedule] row.
 */
#include "mspec.h"

int DLY_ParseDly(const char *, const char *, DLY **ppDelays)
{
    *ppDelays = nullptr;
    return 0;
}
void DLY_Free(DLY *) {}
