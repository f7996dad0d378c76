/*
 * parse_state.h - what the message log and the text routines read of the
 * IBIS parse driver's state: the number of the line being parsed, the name
 * of the file being parsed, and the line-length switch.
 *
 * C linkage, like every procedural header of this folder.
 */
#ifndef QV_PARSE_STATE_H
#define QV_PARSE_STATE_H

#include "ibis_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size of a file-name buffer: 1024 characters and the terminator. */
#define PARSE_FILENAME_SIZE 1025

/* Number of lines the parse driver has read so far from the file it parses
 * (0 at load). */
unsigned long PARSE_GetLineNum(void);

/* Copies the name of the file being parsed (at most 1024 characters and a
 * terminator) into szBuf, which holds PARSE_FILENAME_SIZE characters; returns
 * szBuf. A null buffer is a caller error. */
char *PARSE_GetFileName(char *szBuf);

/* The driver's setters: the line count and the file name as the driver
 * reads and opens files (the name is kept up to 1024 characters). */
void PARSE_SetLineNum(unsigned long ulLineNum);
void PARSE_SetFileName(const char *szName);

/* Non-zero switches off the line-length errors of the parse driver (0 at
 * load); the parser sets it while it reads a parameter file. The text
 * scanners (CMN_EatWhitespace and the others) scan any length either way. */
extern int gbAllowAnyLineLength;

/* Sets gbAllowAnyLineLength to 1 for a non-zero flag, else to 0. */
IBIS_API void PARSE_AllowAnyLineLength(int flag);

#ifdef __cplusplus
}
#endif

#endif /* QV_PARSE_STATE_H */
