/*
 * apkg.cpp - the names of a component's [Alternate Package Models] list.
 * Each data line is one package model name, inner blanks included; the
 * component looks each name up at TEST like its [Package Model].
 */
#include "cmpnt.h"

#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "rec_index.h"
#include "rec_list.h"

namespace {

const char *s_apkgName(const APKG *p)
{
    return p->szName;
}

/* The names of the list being read, for the repeated-name check. */
REC_TableIndex<APKG> gNames(s_apkgName);

} // namespace

void APKG_ReceiveLine(APKG **ppList, char *szLine)
{
    CMN_ASSERT(ppList != nullptr && szLine != nullptr);
    char szName[APKG_NAME_MAX + 1];
    if (strlen(szLine) > APKG_NAME_MAX)
        ERRLOG_LineErrorNew(MSG_APKG_INVALID_PACKAGE_MODEL_NAME_TOO, szLine);
    CMN_strncpy(szName, szLine, APKG_NAME_MAX);
    if (szName[0] == '\0') {
        ERRLOG_LineErrorNew(MSG_APKG_MISSING_PACKAGE_MODEL_NAME);
        return;
    }
    if (gNames.Find(*ppList, szName) != nullptr)
        ERRLOG_LineErrorNew(MSG_APKG_PACKAGE_MODEL_NAME_PREVIOUSLY_DEFINED, szName);
    APKG *pNew = nullptr;
    if (!CMN_malloc(&pNew, sizeof *pNew)) {
        ERRLOG_LineErrorNew(MSG_APKG_UNABLE_CREATE_NEW_APKG);
        return;
    }
    memcpy(pNew->szName, szName, sizeof szName);
    gNames.Append(ppList, pNew);
}

void APKG_Fini(APKG *pApkgs)
{
    if (pApkgs == nullptr)
        ERRLOG_LineErrorNew(MSG_APKG_ALTERNATE_PACKAGE_MODEL_NO_PACKAGE);
    else if (pApkgs->pNext == nullptr)
        ERRLOG_LineWarnNew(MSG_APKG_ALTERNATE_PACKAGE_MODEL_ONLY_ONE);
}

int APKG_FreeList(APKG *pApkgs)
{
    gNames.Forget(pApkgs);
    REC_FreeList(pApkgs, CMN_free);
    return 1;
}

void APKG_TestList(APKG *pApkgs)
{
    /* The names are tested by the component's package model search. */
    for (APKG *p = pApkgs; p != nullptr; p = p->pNext) {
    }
}
