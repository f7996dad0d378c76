/*
 * ibis_modules.h - what the parse driver and the record tree need of the
 * record modules: the line protocol, the list links and releases, the
 * checks that TEST runs, and the reset of each module's reading state.
 *
 * The line protocol (driver calls only):
 *  - Init: start a new top-level record, add it to the tree on top of the
 *    stack and make it the module's current record;
 *  - Fini (new code): the block of one of the module's keywords ends because
 *    a new keyword line was recognised. The module's record driver
 *    (REC_MODULE, record.h) runs the end step of the block left and the
 *    arrival step of the new code, unless the module checks block ends as
 *    its keyword lines arrive (it then returns at once for a code of its
 *    own); a code of the module other than the one that opens a record
 *    (and that one's end keyword) goes on with the current record, and any
 *    other code completes and checks the current record and closes it (a
 *    block whose end step keeps it open holds the record until a new record
 *    of the module starts);
 *  - ReceiveLine (kind, code, line): one line of the block, kind
 *    LINE_KEYWORD (the text starts at its '[') or LINE_DATA, with the code
 *    of the keyword line or of the keyword in force.
 *
 * ResetState: forgets the module's current record and reading state. Each
 * module's row of the driver's module table (parse.cpp) carries it, and
 * IBIS_ResetModuleStates runs them all: at each top-level PARSE and when the
 * root releases a tree, so no module ever points into a released tree.
 */
#ifndef QV_IBIS_MODULES_H
#define QV_IBIS_MODULES_H

struct HDR;
struct CMPNT;
struct MDL;
struct EXT_CIR;
struct SUBMDL;
struct PKGMDL;
struct EBDMDL;
struct MSEL;
struct TESTDATA;
struct TESTLOAD;

/* Line kinds passed to every ReceiveLine operation. */
enum { LINE_KEYWORD = 1, LINE_DATA = 4 };

/* Header (hdr.h has the rest). */
void HDR_Init(void);
void HDR_Fini(int eNewCode);
void HDR_ReceiveLine(int eKind, int eCode, char *szLine);
void HDR_AddLink(HDR *pHdr, HDR *pNext);
void HDR_FreeList(HDR *pHead);
void HDR_ResetState(void);

/* Component. */
void CMPNT_Init(void);
void CMPNT_Fini(int eNewCode);
void CMPNT_ReceiveLine(int eKind, int eCode, char *szLine);
void CMPNT_AddLink(CMPNT *pCmpnt, CMPNT *pNext);
void CMPNT_FreeList(CMPNT *pHead);
void CMPNT_TestList(CMPNT *pCmpnts, EXT_CIR *pExts, MDL *pMdls);
void CMPNT_ResetState(void);

/* External circuit: no Fini; [End External Circuit] ends the block. */
void EXT_CIR_Init(void);
void EXT_ReceiveLine(int eKind, int eCode, char *szLine);
void EXT_AddLink(EXT_CIR *pExt, EXT_CIR *pNext);
void EXT_CIR_FreeList(EXT_CIR *pHead);
void EXT_ResetState(void);

/* Model. */
void MDL_Init(void);
void MDL_Fini(int eNewCode);
void MDL_ReceiveLine(int eKind, int eCode, char *szLine);
void MDL_AddLink(MDL *pMdl, MDL *pNext);
void MDL_FreeList(MDL *pHead);
void MDL_TestSubMdlReferences(MDL *pMdls, SUBMDL *pSubMdls);
void MDL_TestSubMdls(MDL *pMdls, SUBMDL *pSubMdls);
void MDL_TestMdlReference(MDL *pMdls);
void MDL_ResetState(void);

/* Package model. */
void PKGMDL_Init(void);
void PKGMDL_Fini(int eNewCode);
void PKGMDL_ReceiveLine(int eKind, int eCode, char *szLine);
void PKGMDL_AddLink(PKGMDL *pPkgMdl, PKGMDL *pNext);
int PKGMDL_FreeList(PKGMDL *pHead);
void PKGMDL_TestList(PKGMDL *pPkgMdls);
void PKGMDL_ResetState(void);

/* Board description. */
void EBDMDL_Init(void);
void EBDMDL_Fini(int eNewCode);
void EBDMDL_ReceiveLine(int eKind, int eCode, char *szLine);
void EBDMDL_AddLink(EBDMDL *pEbdMdl, EBDMDL *pNext);
int EBDMDL_FreeList(EBDMDL *pHead);
void EBDMDL_TestList(EBDMDL *pEbdMdls, int bNested);
void EBDMDL_ResetState(void);

/* Model selector: [Model Selector] has no sub-keywords, so Fini takes no
 * code. */
void MSEL_Init(void);
void MSEL_Fini(void);
void MSEL_ReceiveLine(int eKind, int eCode, char *szLine);
void MSEL_AddLink(MSEL *pMsel, MSEL *pNext);
void MSEL_FreeList(MSEL *pHead);
void MSEL_TestList(MSEL *pMsels);
void MSEL_ResetState(void);

/* Submodel. */
void SUBMDL_Init(void);
void SUBMDL_Fini(int eNewCode);
void SUBMDL_ReceiveLine(int eKind, int eCode, char *szLine);
void SUBMDL_AddLink(SUBMDL *pSubMdl, SUBMDL *pNext);
void SUBMDL_FreeList(SUBMDL *pHead);
void SUBMDL_ResetState(void);

/* Test data and test loads. */
void TESTDATA_Init(void);
void TESTDATA_Fini(int eNewCode);
void TESTDATA_ReceiveLine(int eKind, int eCode, char *szLine);
void TESTDATA_AddLink(TESTDATA *pTestData, TESTDATA *pNext);
void TESTDATA_FreeList(TESTDATA *pHead);
void TESTDATA_TestList(TESTDATA *pTestData);
void TESTDATA_ResetState(void);

void TESTLOAD_Init(void);
void TESTLOAD_Fini(int eNewCode);
void TESTLOAD_ReceiveLine(int eKind, int eCode, char *szLine);
void TESTLOAD_AddLink(TESTLOAD *pTestLoad, TESTLOAD *pNext);
void TESTLOAD_FreeList(TESTLOAD *pHead);
void TESTLOAD_TestList(TESTLOAD *pTestLoads);
void TESTLOAD_ResetState(void);

/* Series switch groups: a group line that has not been closed yet; the
 * driver reports and clears it at the next keyword line (3.x and later). */
extern int gbContinue;
void SSWCH_ResetState(void);

/* Checks that run over the whole tree during TEST. */
void RCVTH_Check(MDL *pMdls);
int acdc_CheckAllModels(MDL *pMdls);
int acdc_CheckAllSubModels(MDL *pMdls, SUBMDL *pSubMdls);
int chk_CheckAllModels(MDL *pMdls);
int chk_CheckAllComponents(CMPNT *pCmpnts);
int chk_CheckAllSubModels(SUBMDL *pSubMdls);
void DRVSH_Test(MDL *pMdls);
void ALGMOD_Test(MDL *pMdls);

/* The parameter-file check: reads and releases gsBuffer (parse.h), which
 * it sets back to null. */
void AMI_Test(void);

#endif /* QV_IBIS_MODULES_H */
