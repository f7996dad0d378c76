/*
 * parse.h - the IBIS parse driver: reads one file line by line and hands
 * every line to the record module that owns the keyword in force.
 *
 * Component (.ibs), package (.pkg) and board (.ebd) files go through a
 * version pre-scan, a compatibility banner, the line tests and the keyword
 * dispatch; parameter files (.ami) are read whole into gsBuffer for the
 * parameter-file check.
 *
 * The driver's state is process-wide and serves one PARSE at a time. Names
 * and linkage are C, so a program that loads a model library finds the
 * checker's interface and data under their plain names.
 */
#ifndef QV_PARSE_H
#define QV_PARSE_H

#include "cmn.h" /* the file types FILE_IBS ... FILE_AMI */
#include "parse_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size of a buffer for PARSE_GetKeywordStr: 117 characters and the NUL. */
#define PARSE_KEYWORD_SIZE 118

/* Reads one file into the tree on top of the stack (FILE_IBS, FILE_PKG,
 * FILE_EBD) or into gsBuffer (FILE_AMI). 1 when the file was opened and
 * read to its end, whatever it held; 0 when it did not open or no version
 * 2 to 5 was found. */
IBIS_API int PARSE(const char *szPath, int eFileType);

/* The keyword text of a code into szBuf (PARSE_KEYWORD_SIZE characters), as
 * the IBIS 2.x table names it; a code that table lacks reports
 * MSG_PARSE_UNKNOWN_ENUMERATED_KEYWORD_CODE and gives "Unknown enumerated
 * keyword code". Returns szBuf. */
char *PARSE_GetKeywordStr(int eCode, char *szBuf);

/* Switch: no compatibility banner (0 at load). */
IBIS_API void PARSE_SuppressBanners(int flag);

/* Driver state (see the driver for what each PARSE sets back). */
extern int geFileVersion;    /* 0 at load; then 1 to 5 from [IBIS Ver] */
extern int geCurrFileType;   /* file type of the running parse */
extern int geCurrentKeyword; /* code in force; KW_NOT_KEY before any keyword */
extern int gbIBIS_VerFound;  /* an [IBIS Ver] line came in this file */
extern int gbEndFound;       /* [End] came in this file */
extern int gbInSubModel;     /* [Submodel] came after the last [Model] */
extern int bTabFound;        /* the TAB warning was given in this file */
extern char gpcComment;      /* the comment character */
extern unsigned long gulLineNum;
extern char gsFileName[PARSE_FILENAME_SIZE];
extern int gbSuppressBanners;
/* Text of the last parameter file read, without comments, line ends or
 * indentation; null when it held none. Whoever releases it sets it null. */
extern char *gsBuffer;
/* 2 to 5: the version the pre-scan found in the file being read, whose
 * rules its banner names; 0 when the pre-scan found none. */
extern int geBannerVersion;

/* Characters that may not serve as comment character. */
extern const char gpcBadCommChars[];

#ifdef __cplusplus
}
#endif

/* True while TEST runs: a PARSE then is a nested read (package search,
 * board references, parameter files), not a top-level one. */
extern int giTestDepth;

#endif /* QV_PARSE_H */
