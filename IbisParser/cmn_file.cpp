/*
 * cmn_file.cpp - opening IBIS-family files (default extensions, the
 * directory of the last file, case retries), the line readers with their
 * illegal-character check, and the [IBIS Ver] pre-scan.
 */
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "cmn.h"
#include "cmn_chars.h"
#include "errlog.h"

extern "C" {
char gsFilePath_ibs[CMN_PATH_SIZE] = "";
int gbAllowAnyCharacter = 0;
}

namespace {

const size_t kMaxPath = CMN_PATH_SIZE - 1;

/* The separators of a path: Windows takes '/' as well as '\\'. */
#ifdef _WIN32
const char kPathSeparators[] = "/\\";
#else
const char kPathSeparators[] = "/";
#endif

const char kCtrlZ = 26;

/* Default extension and the error for a wrong one, by file type 1-4. */
struct FileType {
    const char *szExtension;
    int iWrongExtension;
};
const FileType s_FileTypes[] = {
    {".ibs", MSG_CMN_FILE_NAME_REQUIRES_IBS_EXTENSION},
    {".pkg", MSG_CMN_FILE_NAME_REQUIRES_PKG_EXTENSION},
    {".ebd", MSG_CMN_FILE_NAME_REQUIRES_EBD_EXTENSION},
    {".ami", MSG_CMN_FILE_NAME_REQUIRES_AMI_EXTENSION},
};

/* The last path separator of szPath, or null. */
const char *s_LastSeparator(const char *szPath)
{
    const char *pLast = nullptr;
    for (const char *p = szPath; *p != '\0'; ++p)
        if (strchr(kPathSeparators, *p) != nullptr)
            pLast = p;
    return pLast;
}

/* Splits szName at its last separator: the base name goes to szBase, a
 * directory part (separator included) replaces gsFilePath_ibs. */
void s_SplitName(const char *szName, char *szBase)
{
    const char *pSep = s_LastSeparator(szName);
    if (pSep == nullptr) {
        CMN_strncpy(szBase, szName, kMaxPath);
        return;
    }
    CMN_strncpy(szBase, pSep + 1, kMaxPath);
    CMN_strncpy(gsFilePath_ibs, szName, static_cast<size_t>(pSep - szName) + 1);
}

/* The base name must carry the type's extension; a name without '.' gets it.
 * 0 after the error of the type (or MSG_CMN_UNABLE_APPEND_FILENAME_EXTENSION
 * when it does not fit). */
int s_CheckExtension(char *szBase, const FileType &type)
{
    const char *pDot = strrchr(szBase, '.');
    if (pDot != nullptr) {
        if (CMN_StrSameIC(pDot, type.szExtension))
            return 1;
        ERRLOG_ErrorNew(type.iWrongExtension);
        return 0;
    }
    if (strlen(szBase) + strlen(type.szExtension) > kMaxPath) {
        ERRLOG_ErrorNew(MSG_CMN_UNABLE_APPEND_FILENAME_EXTENSION);
        return 0;
    }
    strcat(szBase, type.szExtension);
    return 1;
}

/* Opens a path for reading only when it names a regular file. Anything else
 * is refused before the open: a FIFO (or a device) would block the open or
 * the reads for ever, and some systems open a directory as a stream that
 * reads as an empty file. The check after the open catches a file swapped
 * for a directory in between. */
FILE *s_OpenForReading(const char *szPath)
{
    struct stat st;
    if (stat(szPath, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    FILE *fp = CMN_fopen(szPath, "r");
    if (fp == nullptr)
        return nullptr;
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(fp);
        return nullptr;
    }
    return fp;
}

/* Opens szPath as given, in lower case, then in upper case; a case form
 * that opens is applied to gsFilePath_ibs as well. */
FILE *s_OpenAnyCase(char *szPath)
{
    FILE *fp = s_OpenForReading(szPath);
    if (fp != nullptr)
        return fp;
    CMN_ConvertToLower(szPath);
    fp = s_OpenForReading(szPath);
    if (fp != nullptr) {
        CMN_ConvertToLower(gsFilePath_ibs);
        return fp;
    }
    CMN_ConvertToUpper(szPath);
    fp = s_OpenForReading(szPath);
    if (fp != nullptr)
        CMN_ConvertToUpper(gsFilePath_ibs);
    return fp;
}

/* ---- line readers ---- */

/* The class word of an illegal character, or null for a legal one. Tab is
 * the one legal control character; DEL (127) is legal. */
const char *s_IllegalClass(int c)
{
    if (c == 0)
        return "NUL";
    if (c < 32 && c != '\t')
        return "control";
    if (c >= 128)
        return "non-7-bit ASCII";
    return nullptr;
}

/* While the version pre-scan reads, illegal characters become blanks as
 * always but are only counted: the read of the file reports them. */
bool s_bQuietCheck = false;
unsigned long s_ulQuietIllegal = 0;

/* Checks one character read: an illegal one is reported (the suffix told
 * only when the character is stored) and becomes a blank, unless any
 * character is allowed. */
int s_CheckChar(int c, bool bStored)
{
    const char *szClass = s_IllegalClass(c);
    if (szClass == nullptr || gbAllowAnyCharacter)
        return c;
    if (s_bQuietCheck)
        ++s_ulQuietIllegal;
    else
        ERRLOG_LineErrorNew(MSG_CMN_FOUND_ILLEGAL_CHARACTER_CODE, szClass,
                            static_cast<unsigned int>(c), bStored ? "  Converting to space." : "");
    return ' ';
}

/* One character of the file. The line readers are the only readers of the
 * stream while they run, so the stream's lock is not taken per character
 * where the C library offers that. */
int s_GetChar(FILE *fp)
{
#ifdef _WIN32
    return getc(fp);
#else
    return getc_unlocked(fp);
#endif
}

/* A character that is neither illegal nor the start of a line end. */
bool s_IsPlain(int c)
{
    return (c >= 32 && c < 128) || c == '\t';
}

/* Whether nothing but line ends (CR, LF) follows up to the end of the
 * file; they are then consumed. Otherwise the stream is put back where it
 * was. The look-ahead reaches at most to the next other character, so a
 * file is scanned at most twice whatever its Ctrl-Z characters. */
bool s_OnlyLineEndsFollow(FILE *fp)
{
    fpos_t pos;
    if (fgetpos(fp, &pos) != 0)
        return false;
    int c = s_GetChar(fp);
    while (c == '\r' || c == '\n')
        c = s_GetChar(fp);
    if (c == EOF)
        return true;
    fsetpos(fp, &pos);
    return false;
}

/* What ends a line at character c (already read): LF, CR LF, or Ctrl-Z
 * with nothing but line ends after it up to the end of the file (a DOS
 * end-of-text mark, often followed by a last line end). The CR or Ctrl-Z
 * that ends nothing stays a character of the line. */
enum LineEnd { kNotEnd, kEndWithLf, kEndOfFile };

LineEnd s_LineEnd(int c, FILE *fp)
{
    if (c == EOF)
        return kEndOfFile;
    if (c == '\n')
        return kEndWithLf;
    if (c == kCtrlZ)
        return s_OnlyLineEndsFollow(fp) ? kEndOfFile : kNotEnd;
    if (c != '\r')
        return kNotEnd;
    const int next = s_GetChar(fp);
    if (next == '\n')
        return kEndWithLf;
    if (next != EOF)
        ungetc(next, fp);
    return kNotEnd;
}

/* A growing heap text for the unbounded reader. */
struct GrowingText {
    char *szText = nullptr;
    size_t nLength = 0;
    size_t nRoom = 0;
};

/* Appends one character, keeping room for the terminator; false (after the
 * allocation message, the text freed) when the text cannot grow. */
bool s_Append(GrowingText &text, char c)
{
    if (text.nLength + 1 >= text.nRoom) {
        const size_t nRoom = text.nRoom == 0 ? 128 : text.nRoom * 2;
        char *szOld = text.szText;
        if (!CMN_realloc(&text.szText, nRoom)) {
            if (szOld != nullptr)
                CMN_free(szOld);
            return false;
        }
        text.nRoom = nRoom;
    }
    text.szText[text.nLength++] = c;
    text.szText[text.nLength] = '\0';
    return true;
}

} // namespace

extern "C" {

/* ---- files ------------------------------------------------------------- */

FILE *CMN_fopen(const char *szPath, const char *szMode)
{
    CMN_ASSERT(szPath != nullptr);
    CMN_ASSERT(szMode != nullptr);
#ifdef _WIN32
    /* Binary mode: the line readers see carriage returns themselves, as in
     * the Linux build. */
    char szBinMode[16];
    const size_t n = strlen(szMode);
    CMN_ASSERT(n > 0 && n + 2 <= sizeof szBinMode);
    szBinMode[0] = szMode[0];
    szBinMode[1] = 'b';
    CMN_strncpy(szBinMode + 2, szMode + 1, n - 1);
    return fopen(szPath, szBinMode);
#else
    return fopen(szPath, szMode);
#endif
}

int CMN_OpenFile(const char *szName, int type, FILE **ppFile, char *szBaseName)
{
    CMN_ASSERT(szName != nullptr);
    CMN_ASSERT(ppFile != nullptr);
    CMN_ASSERT(szBaseName != nullptr);
    CMN_ASSERT(type >= FILE_IBS && type <= FILE_AMI);
    *ppFile = nullptr;
    /* A name this long comes from input (a file name in a file): refuse it
     * with a message rather than stop the process. */
    if (strlen(szName) >= kMaxPath) {
        ERRLOG_ErrorNew(MSG_CMN_UNABLE_ASSEMBLE_FILENAME);
        return 0;
    }
    s_SplitName(szName, szBaseName);
    if (!s_CheckExtension(szBaseName, s_FileTypes[type - 1]))
        return 0;

    const size_t nDir = strlen(gsFilePath_ibs);
    const size_t nBase = strlen(szBaseName);
    if (nDir + nBase > kMaxPath) {
        ERRLOG_ErrorNew(MSG_CMN_UNABLE_ASSEMBLE_FILENAME);
        return 0;
    }
    char szPath[CMN_PATH_SIZE];
    memcpy(szPath, gsFilePath_ibs, nDir);
    memcpy(szPath + nDir, szBaseName, nBase + 1);

    FILE *fp = s_OpenAnyCase(szPath);
    if (fp == nullptr) {
        ERRLOG_ErrorNew(MSG_CMN_UNABLE_OPEN_FILE, gsFilePath_ibs, szBaseName);
        return 0;
    }
    *ppFile = fp;
    return 1;
}

char *CMN_GetIbsPath(char *szBuf)
{
    CMN_ASSERT(szBuf != nullptr);
    return CMN_strncpy(szBuf, gsFilePath_ibs, kMaxPath);
}

char *CMN_getBasename(char *szPath)
{
    CMN_ASSERT(szPath != nullptr);
    const char *pSep = s_LastSeparator(szPath);
    char *szBase = pSep != nullptr ? szPath + (pSep - szPath) + 1 : szPath;
#ifdef _WIN32
    char *pDot = strrchr(szBase, '.');
    if (pDot != nullptr)
        *pDot = '\0';
#endif
    return szBase;
}

/* ---- lines ------------------------------------------------------------- */

char *CMN_GetLine(char *szBuf, unsigned int size, FILE *fp)
{
    if (size == 0 || fp == nullptr || szBuf == nullptr)
        return nullptr;
    if (size == 1) {
        szBuf[0] = '\0';
        return szBuf;
    }
    int c = s_GetChar(fp);
    if (c == EOF)
        return nullptr;
    const unsigned int uRoom = size - 1;
    unsigned int n = 0;
    for (;; c = s_GetChar(fp)) {
        /* Plain characters, the bulk of every line, are stored as they come;
         * the rest take the checks below. */
        while (s_IsPlain(c) && n < uRoom) {
            szBuf[n++] = static_cast<char>(c);
            c = s_GetChar(fp);
        }
        const LineEnd end = s_LineEnd(c, fp);
        if (end == kEndWithLf && n < uRoom)
            szBuf[n++] = '\n';
        if (end != kNotEnd)
            break;
        const bool bStored = n < uRoom;
        const int stored = s_CheckChar(c, bStored);
        if (bStored)
            szBuf[n++] = static_cast<char>(stored);
    }
    szBuf[n] = '\0';
    return szBuf;
}

char *CMN_GetInfiniteLine(unsigned int *puLength, FILE *fp)
{
    CMN_ASSERT(puLength != nullptr);
    CMN_ASSERT(fp != nullptr);
    *puLength = 0;
    int c = getc(fp);
    if (c == EOF)
        return nullptr;
    GrowingText text;
    /* An empty line still gets its terminator. */
    if (!s_Append(text, '\0'))
        return nullptr;
    text.nLength = 0;
    for (;; c = getc(fp)) {
        const LineEnd end = s_LineEnd(c, fp);
        if (end == kEndWithLf && !s_Append(text, '\n'))
            return nullptr;
        if (end != kNotEnd)
            break;
        if (!s_Append(text, static_cast<char>(s_CheckChar(c, true))))
            return nullptr;
    }
    *puLength = static_cast<unsigned int>(text.nLength + 1);
    return text.szText;
}

int CMN_AllowAnyCharacter(int flag)
{
    gbAllowAnyCharacter = flag ? 1 : 0;
    return gbAllowAnyCharacter;
}

/* ---- version pre-scan -------------------------------------------------- */

int CMN_getIbisVer(const char *szPath, unsigned long *pulLines, int type)
{
    CMN_ASSERT(szPath != nullptr);
    CMN_ASSERT(pulLines != nullptr);
    char szName[CMN_PATH_SIZE];
    char szBase[CMN_PATH_SIZE];
    CMN_strncpy(szName, szPath, kMaxPath);
    FILE *fp = nullptr;
    if (!CMN_OpenFile(szName, type, &fp, szBase))
        return 0;

    /* The first line whose first non-blank character is '[' decides. The
     * count goes up before each read, so a line's messages carry its own
     * number. */
    const unsigned long ulFirst = *pulLines;
    s_bQuietCheck = true;
    s_ulQuietIllegal = 0;
    int iVersion = 0;
    char szLine[121];
    for (;;) {
        ++*pulLines;
        if (CMN_GetLine(szLine, sizeof szLine, fp) == nullptr) {
            --*pulLines;
            break;
        }
        char *p = szLine;
        CMN_EatWhitespace(&p);
        if (*p != '[')
            continue;
        if (CMN_StrSameICn(p, "[IBIS Ver]", 10) || CMN_StrSameICn(p, "[IBIS_Ver]", 10)) {
            p += 10;
            CMN_EatWhitespace(&p);
            if (*p >= '1' && *p <= '5')
                iVersion = *p - '0';
        }
        break;
    }
    s_bQuietCheck = false;

    /* A file without a version the parser reads (2 to 5) is not read again,
     * so the illegal characters of the lines scanned are reported here,
     * once, on a second pass over the same lines. */
    if (iVersion < 2 && s_ulQuietIllegal > 0 && fseek(fp, 0, SEEK_SET) == 0) {
        const unsigned long ulLast = *pulLines;
        *pulLines = ulFirst;
        while (*pulLines < ulLast) {
            ++*pulLines;
            if (CMN_GetLine(szLine, sizeof szLine, fp) == nullptr)
                break;
        }
        *pulLines = ulLast;
    }
    fclose(fp);
    return iVersion;
}

} /* extern "C" */
