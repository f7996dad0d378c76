/*
 * hdr.h - the file header module: [IBIS Ver], [File Name], [File Rev],
 * [Date], [Source], [Notes], [Disclaimer] and [Copyright].
 *
 * One HDR per [IBIS Ver] line, in the header list of the current root. The
 * module sets the parser-wide file version, checks the file name against
 * the naming rules and the opened file, and reports missing required
 * keywords when the header block ends. The driver's protocol operations
 * are declared in ibis_modules.h.
 */
#ifndef QV_HDR_H
#define QV_HDR_H

#include <stddef.h>

#include "ibis_api.h"
#include "ibis_modules.h"

#define HDR_IBIS_VER_MAX 70
#define HDR_FILE_NAME_MAX 1024
#define HDR_FILE_REV_MAX 70
#define HDR_DATE_MAX 40

/* A text of the header: the keyword-line value and the data lines, joined
 * by LF, on the heap (null until the keyword comes), with its length and
 * the room it was given, so that a line is added in time of its own length
 * whichever text the line before went to. */
typedef struct HDR_TEXT {
    char *szText;
    size_t nLength;
    size_t nRoom;
} HDR_TEXT;

typedef struct HDR {
    struct HDR *pNext; /* next (older) header */
    char szIBIS_Ver[HDR_IBIS_VER_MAX + 1];
    char szFile_name[HDR_FILE_NAME_MAX + 1];
    char szFile_Rev[HDR_FILE_REV_MAX + 1];
    char szDate[HDR_DATE_MAX + 1];
    HDR_TEXT source;
    HDR_TEXT notes;
    HDR_TEXT disclaimer;
    HDR_TEXT copyright;
} HDR;

/* Field reads: 1 and the text when it is not empty (heap texts: not null);
 * else null in the slot and 0. */
int HDR_GetIBIS_Ver(HDR *pHdr, char **pszOut);
int HDR_GetFile_name(HDR *pHdr, char **pszOut);
int HDR_GetFile_Rev(HDR *pHdr, char **pszOut);
int HDR_GetDate(HDR *pHdr, char **pszOut);
int HDR_GetSource(HDR *pHdr, char **pszOut);
int HDR_GetNotes(HDR *pHdr, char **pszOut);
int HDR_GetDisclaimer(HDR *pHdr, char **pszOut);
int HDR_GetCopyright(HDR *pHdr, char **pszOut);

#ifdef __cplusplus
extern "C" {
#endif

/* Switches (0 at load); each returns the new setting. */
IBIS_API int HDR_AllowAnyFile_name(int on); /* no file-name checks */
IBIS_API int HDR_Allow1xVersions(int on);   /* [IBIS Ver] "1.x" gives version 1 */
IBIS_API int HDR_AllowAnyVersion(int on);   /* any [IBIS Ver] value gives version 5 */

#ifdef __cplusplus
}
#endif

#endif /* QV_HDR_H */
