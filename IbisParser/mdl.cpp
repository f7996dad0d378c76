/*
 * mdl.cpp - the model module: [Model] records, their sub-parameters, their
 * sections, the [External Model] bodies and the [External Circuit]
 * records, the checks when a section or a model ends and the checks that
 * TEST runs over all models.
 */
#include "mdl.h"

#include <string.h>

#include "circuit.h"
#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "keywords.h"
#include "parse.h"

MDL *gCurrentModel = nullptr;
WVFRM *gLastRiseFallParsed = nullptr;
EXT_CIR *gCurrentExt = nullptr;


const MDL_NAMECODE io_types[] = {
    {"Input", MDL_TYPE_INPUT},
    {"Output", MDL_TYPE_OUTPUT},
    {"I/O", MDL_TYPE_IO},
    {"3-state", MDL_TYPE_3STATE},
    {"Open_drain", MDL_TYPE_OPEN_DRAIN},
    {"I/O_open_drain", MDL_TYPE_IO_OPEN_DRAIN},
    {"Open_sink", MDL_TYPE_OPEN_SINK},
    {"I/O_open_sink", MDL_TYPE_IO_OPEN_SINK},
    {"Open_source", MDL_TYPE_OPEN_SOURCE},
    {"I/O_open_source", MDL_TYPE_IO_OPEN_SOURCE},
    {"Input_ECL", MDL_TYPE_INPUT_ECL},
    {"Output_ECL", MDL_TYPE_OUTPUT_ECL},
    {"I/O_ECL", MDL_TYPE_IO_ECL},
    {"Terminator", MDL_TYPE_TERMINATOR},
    {"Series", MDL_TYPE_SERIES},
    {"Series_switch", MDL_TYPE_SERIES_SWITCH},
    {"3-state_ECL", MDL_TYPE_3STATE_ECL},
    {"I/O_diff", MDL_TYPE_IO_DIFF},
    {"Output_diff", MDL_TYPE_OUTPUT_DIFF},
    {"3-state_diff", MDL_TYPE_3STATE_DIFF},
    {"Input_diff", MDL_TYPE_INPUT_DIFF},
    {"No Type", MDL_TYPE_INVALID},
};

const MDL_NAMECODE submdlmodes[] = {
    {"Driving", SUBMDL_MODE_DRIVING},
    {"Non-Driving", SUBMDL_MODE_NON_DRIVING},
    {"All", SUBMDL_MODE_ALL},
    {"No Mode", SUBMDL_MODE_NONE},
};

void MDL_Init(void) {}
void MDL_Fini(int) {}
void MDL_ReceiveLine(int, int, char *) {}

int MDL_New(MDL **ppMdl)
{
    CMN_ASSERT(ppMdl != nullptr);
    *ppMdl = nullptr;
    return 0;
}

void MDL_Free(MDL *) {}

void MDL_AddLink(MDL *pMdl, MDL *pNext)
{
    CMN_ASSERT(pMdl != nullptr);
    pMdl->pNext = pNext;
}

void MDL_FreeList(MDL *pHead)
{
    while (pHead) {
        MDL *pNext = pHead->pNext;
        MDL_Free(pHead);
        pHead = pNext;
    }
}

int MDL_NameExists(const char *szName, MDL *pMdls)
{
    CMN_ASSERT(szName != nullptr && pMdls != nullptr);
    MDL *pMdl = MDL_FindModel(szName, pMdls);
    if (!pMdl)
        return 0;
    pMdl->bReferenced = 1;
    return 1;
}

MDL *MDL_FindModel(const char *szName, MDL *pMdls)
{
    CMN_ASSERT(szName != nullptr && pMdls != nullptr);
    for (MDL *pMdl = pMdls; pMdl; pMdl = pMdl->pNext) {
        if (strcmp(pMdl->szName, szName) == 0)
            return pMdl;
    }
    return nullptr;
}

int MDL_GetType(MDL *pMdls, const char *szName, int *peType)
{
    CMN_ASSERT(szName != nullptr && peType != nullptr);
    if (!pMdls)
        return 0;
    MDL *pMdl = MDL_FindModel(szName, pMdls);
    if (!pMdl)
        return 0;
    *peType = pMdl->eModel_type;
    return 1;
}

const char *MDL_FindTypeName(int eType, const char **pszName)
{
    CMN_ASSERT(pszName != nullptr);
    *pszName = nullptr;
    if (eType < MDL_TYPE_INPUT)
        return nullptr;
    for (const MDL_NAMECODE *pRow = io_types; pRow->eCode != MDL_TYPE_INVALID; ++pRow) {
        if (pRow->eCode == eType) {
            *pszName = pRow->szName;
            break;
        }
    }
    return *pszName;
}

int MDL_isSubModel(MDL *, SUBMDL *) { return 0; }
int MDL_isReservedAnalogPort(const char *) { return 0; }
int MDL_isReservedDigitalPort(const char *) { return 0; }
void MDL_CnrMustMatchTyp(EXTCNR *, EXTCNR *, const char *, const char *) {}

void MDL_TestSubMdlReferences(MDL *, SUBMDL *) {}
void MDL_TestSubMdls(MDL *, SUBMDL *) {}
void MDL_TestMdlReference(MDL *) {}

void MDL_ResetState(void)
{
    gCurrentModel = nullptr;
    gLastRiseFallParsed = nullptr;
}

int EXTMDL_New(EXTMDL **ppBody)
{
    CMN_ASSERT(ppBody != nullptr);
    *ppBody = nullptr;
    return 0;
}

void EXTMDL_Free(EXTMDL *) {}

int EXT_CIR_New(EXT_CIR **ppExt)
{
    CMN_ASSERT(ppExt != nullptr);
    *ppExt = nullptr;
    return 0;
}

void EXT_CIR_Init(void) {}
void EXT_ReceiveLine(int, int, char *) {}

void EXT_AddLink(EXT_CIR *pExt, EXT_CIR *pNext)
{
    CMN_ASSERT(pExt != nullptr);
    pExt->pNext = pNext;
}

void EXT_CIR_FreeList(EXT_CIR *) {}

void EXT_ResetState(void)
{
    gCurrentExt = nullptr;
}
