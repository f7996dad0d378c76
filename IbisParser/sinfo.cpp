/*
 * sinfo.cpp - sets of series elements ([On], [Off]) and their checks.
 */
#include "mspec.h"

int SINFO_New(char *, SINFO **ppSinfo, const char *)
{
    *ppSinfo = nullptr;
    return 0;
}
int SINFO_Alloc(SINFO **ppSinfo)
{
    *ppSinfo = nullptr;
    return 0;
}
void SINFO_Test(SINFO *, const char *, const char *) {}
void SINFO_Free(SINFO *) {}
