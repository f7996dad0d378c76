/*
 * ibis.cpp - the root record of a parsed file set and the stack of roots.
 */
#include "ibis.h"

#include "cmn.h"
#include "errlog.h"
#include "rec_list.h"

extern "C" {
// Roots are linked through pNext from here. IBIS_New puts a root in front, IBIS_GetIBIS reads the
// front one, and IBIS_Free takes a root out before releasing it.
IBIS *gpIbis = nullptr;
}

int IBIS_New(void)
{
    IBIS *pIbis = nullptr;
    // The root is linked only after the allocation has succeeded, so a failure is reported and
    // leaves the stack as it was.
    if (!CMN_malloc(&pIbis, sizeof *pIbis)) {
        ERRLOG_ErrorNew(MSG_IBIS_CREATE_FAILED);
        return 0;
    }
    REC_Prepend(&gpIbis, pIbis);
    return 1;
}

// Lends the top root without popping it; it stays on the stack until IBIS_Free. With an empty
// stack the result is 0 and the caller's slot is not written.
int IBIS_GetIBIS(IBIS **ppIbis)
{
    CMN_ASSERT(ppIbis != nullptr);
    if (!gpIbis)
        return 0;
    *ppIbis = gpIbis;
    return 1;
}

namespace {

/* Takes the root out of the stack wherever it stands. */
void s_unlink(IBIS *pIbis)
{
    // pp points at the link that leads to the current root, first gpIbis and then each pNext, so
    // the top needs no special case. With A, B, C on the stack, taking out B stores C in A's pNext
    // and leaves gpIbis at A. A root that is not found changes nothing.
    for (IBIS **pp = &gpIbis; *pp; pp = &(*pp)->pNext) {
        if (*pp == pIbis) {
            *pp = pIbis->pNext;
            return;
        }
    }
}

/* Gives the list's head when it is not empty. */
template <typename T>
int s_getList(IBIS *pIbis, T *pHead, T **ppOut)
{
    CMN_ASSERT(pIbis != nullptr && ppOut != nullptr);
    if (!pHead)
        return 0;
    *ppOut = pHead;
    return 1;
}

/* Links the record in front of the list's head through the module's link
 * operation and makes it the head. */
template <typename T>
void s_addList(IBIS *pIbis, T **ppHead, T *pRecord, void (*link)(T *, T *))
{
    CMN_ASSERT(pIbis != nullptr && pRecord != nullptr);
    // The old head must be linked before it is overwritten, or the record would point to itself.
    // Adding C to a list B, A gives C, B, A.
    link(pRecord, *ppHead);
    *ppHead = pRecord;
}

} // namespace

void IBIS_Free(IBIS *pIbis)
{
    CMN_ASSERT(pIbis != nullptr);
    s_unlink(pIbis);
    /* No module may keep a current record inside the tree released here. */
    IBIS_ResetModuleStates();
    // The root owns its lists, so a list added to IBIS needs a release here too.
    HDR_FreeList(pIbis->pHdrs);
    CMPNT_FreeList(pIbis->pCmpnts);
    MDL_FreeList(pIbis->pMdls);
    EXT_CIR_FreeList(pIbis->pExts);
    SUBMDL_FreeList(pIbis->pSubMdls);
    PKGMDL_FreeList(pIbis->pPkgMdls);
    EBDMDL_FreeList(pIbis->pEbdMdls);
    MSEL_FreeList(pIbis->pMsels);
    TESTDATA_FreeList(pIbis->pTestData);
    TESTLOAD_FreeList(pIbis->pTestLoad);
    // The root goes last because the list heads above are read from it.
    CMN_free(pIbis);
}

int IBIS_GetHdrs(IBIS *p, HDR **pp)
{
    // The argument is evaluated before the call, so a null root is passed on as a null head and
    // reaches the assertion in s_getList instead of being dereferenced here.
    return s_getList(p, p ? p->pHdrs : nullptr, pp);
}
int IBIS_GetCmpnts(IBIS *p, CMPNT **pp)
{
    return s_getList(p, p ? p->pCmpnts : nullptr, pp);
}
int IBIS_GetMdls(IBIS *p, MDL **pp)
{
    return s_getList(p, p ? p->pMdls : nullptr, pp);
}
int IBIS_GetExts(IBIS *p, EXT_CIR **pp)
{
    return s_getList(p, p ? p->pExts : nullptr, pp);
}
int IBIS_GetSubMdls(IBIS *p, SUBMDL **pp)
{
    return s_getList(p, p ? p->pSubMdls : nullptr, pp);
}
int IBIS_GetPkgMdls(IBIS *p, PKGMDL **pp)
{
    return s_getList(p, p ? p->pPkgMdls : nullptr, pp);
}
int IBIS_GetEbdMdls(IBIS *p, EBDMDL **pp)
{
    return s_getList(p, p ? p->pEbdMdls : nullptr, pp);
}
int IBIS_GetMsels(IBIS *p, MSEL **pp)
{
    return s_getList(p, p ? p->pMsels : nullptr, pp);
}
int IBIS_GetTestData(IBIS *p, TESTDATA **pp)
{
    return s_getList(p, p ? p->pTestData : nullptr, pp);
}
int IBIS_GetTestLoad(IBIS *p, TESTLOAD **pp)
{
    return s_getList(p, p ? p->pTestLoad : nullptr, pp);
}

void IBIS_AddHdr(IBIS *p, HDR *r)
{
    // Checked here as well as in s_addList, because the address of the list head is formed from p
    // before that call.
    CMN_ASSERT(p != nullptr);
    s_addList(p, &p->pHdrs, r, HDR_AddLink);
}
void IBIS_AddCmpnt(IBIS *p, CMPNT *r)
{
    CMN_ASSERT(p != nullptr);
    s_addList(p, &p->pCmpnts, r, CMPNT_AddLink);
}
void IBIS_AddMdl(IBIS *p, MDL *r)
{
    CMN_ASSERT(p != nullptr);
    s_addList(p, &p->pMdls, r, MDL_AddLink);
}
void IBIS_AddExt(IBIS *p, EXT_CIR *r)
{
    CMN_ASSERT(p != nullptr);
    s_addList(p, &p->pExts, r, EXT_AddLink);
}
void IBIS_AddSubMdl(IBIS *p, SUBMDL *r)
{
    CMN_ASSERT(p != nullptr);
    s_addList(p, &p->pSubMdls, r, SUBMDL_AddLink);
}
void IBIS_AddPkgMdl(IBIS *p, PKGMDL *r)
{
    CMN_ASSERT(p != nullptr);
    s_addList(p, &p->pPkgMdls, r, PKGMDL_AddLink);
}
void IBIS_AddEbdMdl(IBIS *p, EBDMDL *r)
{
    CMN_ASSERT(p != nullptr);
    s_addList(p, &p->pEbdMdls, r, EBDMDL_AddLink);
}
void IBIS_AddMsel(IBIS *p, MSEL *r)
{
    CMN_ASSERT(p != nullptr);
    s_addList(p, &p->pMsels, r, MSEL_AddLink);
}
void IBIS_AddTestData(IBIS *p, TESTDATA *r)
{
    CMN_ASSERT(p != nullptr);
    s_addList(p, &p->pTestData, r, TESTDATA_AddLink);
}
void IBIS_AddTestLoad(IBIS *p, TESTLOAD *r)
{
    CMN_ASSERT(p != nullptr);
    s_addList(p, &p->pTestLoad, r, TESTLOAD_AddLink);
}
