/*
 * submdl.cpp - [Submodel] records.
 */
#include "submdl.h"

void SUBMDL_Init(void) {}
void SUBMDL_Fini(int) {}
void SUBMDL_ReceiveLine(int, int, char *) {}
void SUBMDL_AddLink(SUBMDL *pSubmdl, SUBMDL *pNext) { pSubmdl->pNext = pNext; }
void SUBMDL_FreeList(SUBMDL *) {}
void SUBMDL_ResetState(void) {}
int SUBMDL_New(SUBMDL **ppSubmdl)
{
    *ppSubmdl = nullptr;
    return 0;
}
SUBMDL *SUBMDL_NameExists(const char *, SUBMDL *) { return nullptr; }
void SUBMDL_Free(SUBMDL *) {}
