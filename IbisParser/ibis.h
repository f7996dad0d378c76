/*
 * ibis.h - the record tree of the IBIS checker and its entry points.
 *
 * Everything read from one file (and from the package files it pulls in)
 * hangs from one root record, IBIS, with one list per kind of top-level
 * record, each newest first. Roots form a stack whose top is gpIbis: the
 * board check pushes a root of its own for a referenced file and pops it
 * again.
 *
 * A checking program calls, per file: INIT, PARSE (parse.h), TEST, FINI.
 */
#ifndef QV_IBIS_H
#define QV_IBIS_H

#include "ibis_api.h"
#include "ibis_modules.h"

typedef struct IBIS {
    struct IBIS *pNext; /* the root below this one on the stack */
    HDR *pHdrs;
    CMPNT *pCmpnts;
    MDL *pMdls;
    EXT_CIR *pExts;
    SUBMDL *pSubMdls;
    PKGMDL *pPkgMdls;
    EBDMDL *pEbdMdls;
    MSEL *pMsels;
    TESTDATA *pTestData;
    TESTLOAD *pTestLoad;
} IBIS;

#ifdef __cplusplus
extern "C" {
#endif

/* Top of the root stack; null at load. */
extern IBIS *gpIbis;

/* Pushes a new empty root: 1, or 0 when it cannot be allocated. */
IBIS_API int INIT(void);
/* FILE_IBS runs IBIS_Test, FILE_AMI the parameter-file check, any other
 * type the board checks (bNested 1 for a file the board check pulled in). */
IBIS_API void TEST(int eFileType, int bNested);
/* Releases the top root, if any, prints the message totals and returns
 * what printing them returned. */
IBIS_API int FINI(void);

#ifdef __cplusplus
}
#endif

/* Root record operations. */
int IBIS_New(void);
int IBIS_GetIBIS(IBIS **ppIbis);
void IBIS_Free(IBIS *pIbis);

/* Forgets every module's current record and reading state (ibis_modules.h):
 * at each top-level PARSE and whenever a root is released. */
void IBIS_ResetModuleStates(void);

/* List accessors: Get gives 1 and the head when the list is not empty (else
 * 0, the slot untouched); Add links the record in front of the head. */
int IBIS_GetHdrs(IBIS *pIbis, HDR **ppHdrs);
int IBIS_GetCmpnts(IBIS *pIbis, CMPNT **ppCmpnts);
int IBIS_GetMdls(IBIS *pIbis, MDL **ppMdls);
int IBIS_GetExts(IBIS *pIbis, EXT_CIR **ppExts);
int IBIS_GetSubMdls(IBIS *pIbis, SUBMDL **ppSubMdls);
int IBIS_GetPkgMdls(IBIS *pIbis, PKGMDL **ppPkgMdls);
int IBIS_GetEbdMdls(IBIS *pIbis, EBDMDL **ppEbdMdls);
int IBIS_GetMsels(IBIS *pIbis, MSEL **ppMsels);
int IBIS_GetTestData(IBIS *pIbis, TESTDATA **ppTestData);
int IBIS_GetTestLoad(IBIS *pIbis, TESTLOAD **ppTestLoad);

void IBIS_AddHdr(IBIS *pIbis, HDR *pHdr);
void IBIS_AddCmpnt(IBIS *pIbis, CMPNT *pCmpnt);
void IBIS_AddMdl(IBIS *pIbis, MDL *pMdl);
void IBIS_AddExt(IBIS *pIbis, EXT_CIR *pExt);
void IBIS_AddSubMdl(IBIS *pIbis, SUBMDL *pSubMdl);
void IBIS_AddPkgMdl(IBIS *pIbis, PKGMDL *pPkgMdl);
void IBIS_AddEbdMdl(IBIS *pIbis, EBDMDL *pEbdMdl);
void IBIS_AddMsel(IBIS *pIbis, MSEL *pMsel);
void IBIS_AddTestData(IBIS *pIbis, TESTDATA *pTestData);
void IBIS_AddTestLoad(IBIS *pIbis, TESTLOAD *pTestLoad);

/* The check sequences of TEST. */
void IBIS_Test(void);
void EBD_Test(int bNested);

#endif /* QV_IBIS_H */
