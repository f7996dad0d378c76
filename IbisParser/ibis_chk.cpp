/*
 * ibis_chk.cpp - the check sequences of TEST: IBIS_Test over a component
 * file's tree and EBD_Test over a board file's.
 *
 * Every list holds its newest record first, so each check meets the records
 * last one first, and so do its messages.
 */
#include "errlog.h"
#include "ibis.h"

namespace {

void s_testModels(IBIS *pIbis)
{
    MDL *pMdls = nullptr;
    if (!IBIS_GetMdls(pIbis, &pMdls))
        return;
    RCVTH_Check(pMdls);
    acdc_CheckAllModels(pMdls);
    chk_CheckAllModels(pMdls);
    DRVSH_Test(pMdls);
    ALGMOD_Test(pMdls);
}

void s_testComponents(IBIS *pIbis)
{
    CMPNT *pCmpnts = nullptr;
    if (!IBIS_GetCmpnts(pIbis, &pCmpnts)) {
        ERRLOG_ErrorNew(MSG_IBIS_NO_COMPONENT);
        return;
    }
    EXT_CIR *pExts = nullptr;
    MDL *pMdls = nullptr;
    IBIS_GetExts(pIbis, &pExts);
    IBIS_GetMdls(pIbis, &pMdls);
    chk_CheckAllComponents(pCmpnts);
    CMPNT_TestList(pCmpnts, pExts, pMdls);
}

void s_testSubModels(IBIS *pIbis)
{
    MDL *pMdls = nullptr;
    SUBMDL *pSubMdls = nullptr;
    IBIS_GetMdls(pIbis, &pMdls);
    if (IBIS_GetSubMdls(pIbis, &pSubMdls)) {
        MDL_TestSubMdlReferences(pMdls, pSubMdls);
        chk_CheckAllSubModels(pSubMdls);
        acdc_CheckAllSubModels(pMdls, pSubMdls);
    }
    MDL_TestSubMdls(pMdls, pSubMdls);
    if (pMdls)
        MDL_TestMdlReference(pMdls);
}

} // namespace

void IBIS_Test(void)
{
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis))
        return;
    s_testModels(pIbis);
    MSEL *pMsels = nullptr;
    if (IBIS_GetMsels(pIbis, &pMsels))
        MSEL_TestList(pMsels);
    s_testComponents(pIbis);
    /* The package search of the component checks may have added package
     * models to this root: they are tested with the file's own. */
    PKGMDL *pPkgMdls = nullptr;
    if (IBIS_GetPkgMdls(pIbis, &pPkgMdls))
        PKGMDL_TestList(pPkgMdls);
    TESTDATA *pTestData = nullptr;
    if (IBIS_GetTestData(pIbis, &pTestData))
        TESTDATA_TestList(pTestData);
    TESTLOAD *pTestLoad = nullptr;
    if (IBIS_GetTestLoad(pIbis, &pTestLoad))
        TESTLOAD_TestList(pTestLoad);
    s_testSubModels(pIbis);
}

void EBD_Test(int bNested)
{
    IBIS *pIbis = nullptr;
    EBDMDL *pEbdMdls = nullptr;
    if (IBIS_GetIBIS(&pIbis) && IBIS_GetEbdMdls(pIbis, &pEbdMdls))
        EBDMDL_TestList(pEbdMdls, bNested);
}
