/*
 * circuit.cpp - [Circuit Call] blocks and the port and node connectivity
 * check of a component's circuit calls.
 */
#include "circuit.h"

#include "cmn.h"

int CCALL_New(const char *, CCALL **)
{
    return 0;
}

int CCALL_ParseLine(char *szLine, CCALL **ppHead)
{
    CMN_ASSERT(szLine != nullptr);
    CMN_ASSERT(ppHead != nullptr);
    return 1;
}

void CCALL_FreeList(CCALL *) {}

void CCALL_checkPortNode(CMPNT *, EXT_CIR *) {}

const char *CCALL_etype(unsigned int)
{
    return "";
}

unsigned int CCALL_gettype(const EXTPORTTYPE *, const char *, unsigned int uDefault)
{
    return uDefault;
}

void CCALL_checkExtCircuitExist(CCALL *, EXT_CIR *) {}

void TestCcallErrors(void) {}
