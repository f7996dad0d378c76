/*
 * algmod.h - the [Algorithmic Model] block of a model (ALGMOD) with its
 * Executable lines, and the parameter-file check (algmod.cpp).
 *
 * The model module calls ALGMOD_New at the keyword line, ALGMOD_ReceiveLine
 * for every data line of the block, ALGMOD_Fini when the next keyword ends
 * the block, and ALGMOD_Free with the model. During TEST, ALGMOD_Test
 * (ibis_modules.h) looks up the files every entry names and checks each
 * parameter file; AMI_Test (ibis_modules.h) checks a parameter file read on
 * its own.
 *
 * A null line or record where one is required is a caller error
 * (CMN_ASSERT).
 */
#ifndef QV_ALGMOD_H
#define QV_ALGMOD_H

#include "ami.h"

/* Longest platform, compiler and file name kept (characters). */
#define ALGMOD_NAME_MAX 44

/* One Executable line. */
typedef struct ALGMOD_EXEC {
    struct ALGMOD_EXEC *pNext;
    char szPlatform[ALGMOD_NAME_MAX + 1];
    char szCompiler[ALGMOD_NAME_MAX + 1];
    int iBits;                             /* -1 until a valid number is read */
    char szFileName[ALGMOD_NAME_MAX + 1];  /* the executable model file */
    char szParamFile[ALGMOD_NAME_MAX + 1]; /* its .ami parameter file */
    /* the parameter file's tree, kept after its check by the one entry of
     * the check that read the file; null before, and in the other entries */
    PTREE pTree;
} ALGMOD_EXEC;

/* One model's [Algorithmic Model] block: its entries, newest first. */
typedef struct ALGMOD {
    ALGMOD_EXEC *pExecs;
} ALGMOD;

/* Line of the most recent [Algorithmic Model] keyword; the block-end
 * messages print it. */
extern unsigned long gAlgmodBeginLine;

/* The keyword line: a second block in the model is reported and replaces
 * the first. 1, or 0 when the record cannot be allocated. */
int ALGMOD_New(char *szLine, ALGMOD **ppAlgMod);
/* One Executable line of the block. */
void ALGMOD_ReceiveLine(char *szLine, ALGMOD *pAlgMod);
/* Block-end checks (bits, duplicate entries); a null block does nothing. */
void ALGMOD_Fini(ALGMOD *pAlgMod);
/* Releases the entries, their trees and the record; null does nothing. */
void ALGMOD_Free(ALGMOD *pAlgMod);

#endif /* QV_ALGMOD_H */
