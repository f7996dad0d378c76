/*
 * parse.cpp - the IBIS parse driver.
 *
 * Every line of a component, package or board file is classified (keyword
 * line, data line, comment, the comment-character keyword, [End]) and sent
 * through the sender of the file's version, which looks keywords up in the
 * version's table and drives the record modules through one protocol: the
 * module whose block ends gets its Fini, the module whose block starts its
 * Init, and every line goes to the ReceiveLine of the module in force. The
 * driver never looks inside a record.
 */
#include "parse.h"

#include <string.h>

#include <iterator>


#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "ibis_modules.h"
#include "keywords.h"
#include "rec_index.h"
#include "rec_words.h"

extern "C" {

int geFileVersion = 0;
int geBannerVersion = 0;
int geCurrFileType = 0;
int geCurrentKeyword = KW_NOT_KEY;
int gbIBIS_VerFound = 0;
int gbEndFound = 0;
int gbInSubModel = 0;
int bTabFound = 0;
char gpcComment = '|';
char *gsBuffer = nullptr;
int gbSuppressBanners = 0;

const char gpcBadCommChars[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ[]._/=+-";

} /* extern "C" */

namespace {

/* Lines of component, package and board files are read into this much
 * room; the rest of a longer line is dropped by the line reader. */
constexpr unsigned int kLineBufferSize = 1024;
constexpr size_t kMaxKeywordLength = PARSE_KEYWORD_SIZE - 1;
/* Description lines of a parameter file longer than this are reported. */
constexpr size_t kMaxAmiDescriptionLength = 120;

/* ---- the module protocol --------------------------------------------- */

void s_mselFini(int)
{
    MSEL_Fini();
}

/* The component takes the series switch group lines, whose reader keeps a
 * group open across lines. */
void s_cmpntReset(void)
{
    CMPNT_ResetState();
    SSWCH_ResetState();
}

/* The file types a module takes records and lines in, as bits. */
constexpr unsigned kInComponentFiles = 1u << FILE_IBS;
constexpr unsigned kInPackageFiles = 1u << FILE_PKG;
constexpr unsigned kInBoardFiles = 1u << FILE_EBD;
constexpr unsigned kInEveryFile = kInComponentFiles | kInPackageFiles | kInBoardFiles;

/* One record module: its operations and its file-type gates, under the
 * senders of IBIS 3.x and later and under the 2.x sender, which knows only
 * component files and others. */
struct ModuleOps {
    IbisOwner eOwner;
    void (*init)(void);
    void (*fini)(int);
    void (*receive)(int, int, char *);
    void (*reset)(void); /* forgets the module's current record and reading state */
    unsigned uFileTypes;
    unsigned uFileTypes2x;
};

/* Indexed by IbisOwner. The external circuit has no Fini. */
constexpr ModuleOps s_modules[] = {
    {OWNER_NONE, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {OWNER_HDR, HDR_Init, HDR_Fini, HDR_ReceiveLine, HDR_ResetState, kInEveryFile, kInEveryFile},
    {OWNER_CMPNT, CMPNT_Init, CMPNT_Fini, CMPNT_ReceiveLine, s_cmpntReset, kInComponentFiles,
     kInComponentFiles},
    {OWNER_EXT, EXT_CIR_Init, nullptr, EXT_ReceiveLine, EXT_ResetState, kInComponentFiles,
     kInComponentFiles},
    {OWNER_MDL, MDL_Init, MDL_Fini, MDL_ReceiveLine, MDL_ResetState, kInComponentFiles,
     kInComponentFiles},
    {OWNER_PKGMDL, PKGMDL_Init, PKGMDL_Fini, PKGMDL_ReceiveLine, PKGMDL_ResetState,
     kInComponentFiles | kInPackageFiles, kInEveryFile},
    {OWNER_EBDMDL, EBDMDL_Init, EBDMDL_Fini, EBDMDL_ReceiveLine, EBDMDL_ResetState, kInBoardFiles,
     kInBoardFiles},
    {OWNER_MSEL, MSEL_Init, s_mselFini, MSEL_ReceiveLine, MSEL_ResetState, kInComponentFiles,
     kInComponentFiles},
    {OWNER_SUBMDL, SUBMDL_Init, SUBMDL_Fini, SUBMDL_ReceiveLine, SUBMDL_ResetState,
     kInComponentFiles, kInComponentFiles},
    {OWNER_TESTDATA, TESTDATA_Init, TESTDATA_Fini, TESTDATA_ReceiveLine, TESTDATA_ResetState,
     kInComponentFiles, kInComponentFiles},
    {OWNER_TESTLOAD, TESTLOAD_Init, TESTLOAD_Fini, TESTLOAD_ReceiveLine, TESTLOAD_ResetState,
     kInComponentFiles, kInComponentFiles},
};

/* The table is indexed by owner: a row out of place, or an owner added
 * without its row, would make the driver call the wrong module or past the
 * end. */
constexpr bool s_modulesStandAtTheirOwners()
{
    constexpr int n = static_cast<int>(std::size(s_modules));
    if (n != OWNER_TESTLOAD + 1)
        return false;
    for (int i = 0; i < n; ++i)
        if (s_modules[i].eOwner != i)
            return false;
    return true;
}
static_assert(s_modulesStandAtTheirOwners(), "one module row per keyword owner, at its owner");

/* 2 to 5: which sender serves a file of this version. */
int s_senderVersion(int eVersion)
{
    if (eVersion <= 2)
        return 2;
    return eVersion >= 5 ? 5 : eVersion;
}

bool s_served(int eCode, int eSender)
{
    return KW_Owner(eCode) != OWNER_NONE && KW_FirstVersion(eCode) <= eSender;
}

/* File-type gates: whether the module takes records and lines in the file
 * type being read. */
bool s_accepts(const ModuleOps &module, int eSender)
{
    const unsigned uTypes = eSender == 2 ? module.uFileTypes2x : module.uFileTypes;
    return (uTypes & (1u << geCurrFileType)) != 0;
}

/* The error an opening keyword reports where its module is not accepted:
 * the file type's own, except that the 2.x sender reports every one as a
 * package file's. */
int s_gateError(int eSender)
{
    if (eSender == 2 || geCurrFileType == FILE_PKG)
        return MSG_PARSE_ILLEGAL_KEYWORD_PKG_FILE;
    return geCurrFileType == FILE_EBD ? MSG_PARSE_ILLEGAL_KEYWORD_EBD_FILE
                                      : MSG_PARSE_ILLEGAL_KEYWORD_IBS_FILE;
}

/* ---- keyword lookup -------------------------------------------------- */

/* The rows of one keyword table by name, for a lookup per keyword line
 * that does not walk the table. The first row of a name is the one found,
 * as the table's order decides. */
struct KeywordIndex {
    const IbisKeyword *pTable = nullptr;
    REC_NameTable<const IbisKeyword *> rows;
};

const KeywordIndex &s_keywordIndex(const IbisKeyword *pTable)
{
    /* One index per version's table, built on its first use. */
    static KeywordIndex s_indexes[4];
    for (KeywordIndex &index : s_indexes) {
        if (index.pTable == pTable)
            return index;
        if (index.pTable)
            continue;
        /* Taken only once complete: an index that a failed allocation cut
         * short would miss keywords for the rest of the process. */
        index.rows.Clear();
        for (const IbisKeyword *row = pTable; row->eCode != KW_NOT_KEY; ++row)
            index.rows.Add(row->szName, row);
        index.pTable = pTable;
        return index;
    }
    CMN_ASSERT(!"more keyword tables than indexes");
    return s_indexes[0];
}

/* The first row of the table whose name is the keyword text (any case), or
 * null. */
const IbisKeyword *s_findKeyword(const IbisKeyword *pTable, const char *szText)
{
    char szName[PARSE_KEYWORD_SIZE];
    CMN_strncpy(szName, szText, PARSE_KEYWORD_SIZE - 1);
    CMN_ConvertToUpper(szName);
    const REC_NameTable<const IbisKeyword *>::Entry *pEntry =
        s_keywordIndex(pTable).rows.Find(szName);
    return pEntry != nullptr ? pEntry->first : nullptr;
}

/* Finds the code of a keyword line (starting at its '['). Blanks of the
 * keyword text become '_' in place. */
bool s_getKeyword(char *szLine, const IbisKeyword *pTable, int *peCode)
{
    char *szText = szLine + 1;
    char *szClose = strchr(szText, ']');
    if (!szClose) {
        ERRLOG_LineErrorNew(MSG_PARSE_KEYWORD_MISSING_ENDING_BRACKET);
        return false;
    }
    const size_t len = static_cast<size_t>(szClose - szText);
    if (len == 0 || len > kMaxKeywordLength) {
        ERRLOG_LineErrorNew(MSG_PARSE_INVALID_KEYWORD);
        return false;
    }
    for (size_t i = 0; i < len; ++i)
        if (szText[i] == ' ')
            szText[i] = '_';
    char szKey[PARSE_KEYWORD_SIZE];
    CMN_strncpy(szKey, szText, len);
    const IbisKeyword *pRow = s_findKeyword(pTable, szKey);
    if (pRow) {
        *peCode = pRow->eCode;
        return true;
    }
    ERRLOG_LineErrorNew(MSG_PARSE_INVALID_KEYWORD_NAMED, szKey);
    return false;
}

/* ---- the senders ----------------------------------------------------- */

void s_dispatch(int eSender, int eKind, int eCode, char *szLine)
{
    if (!s_served(eCode, eSender)) {
        ERRLOG_LineBugNew(MSG_PARSE_UNKNOWN_CURRENT_KEYWORD, REC_HERE);
        return;
    }
    const ModuleOps &module = s_modules[KW_Owner(eCode)];
    if (s_accepts(module, eSender))
        module.receive(eKind, eCode, szLine);
}

void s_finiPrevious(int eSender, int ePrevious, int eNewCode)
{
    if (!s_served(ePrevious, eSender))
        return;
    const ModuleOps &ops = s_modules[KW_Owner(ePrevious)];
    if (ops.fini)
        ops.fini(eNewCode);
}

/* A keyword that opens a record: its owner's Init. Every [IBIS Ver] opens a
 * header, a repeated one too (every sender serves it in every file). */
void s_initNew(int eSender, int eCode)
{
    if (eCode == KW_IBIS_VER) {
        if (gbIBIS_VerFound)
            ERRLOG_LineErrorNew(MSG_PARSE_DUPLICATE_IBIS_VER_KEYWORD);
        gbIBIS_VerFound = 1;
    }
    if (!s_served(eCode, eSender))
        return;
    const ModuleOps &module = s_modules[KW_Owner(eCode)];
    if (s_accepts(module, eSender))
        module.init();
    else
        ERRLOG_LineErrorNew(s_gateError(eSender));
}

void s_endKeyword(char *szLine)
{
    char *p = strchr(szLine, ']') + 1;
    CMN_EatWhitespace(&p);
    if (*p)
        ERRLOG_LineErrorNew(MSG_PARSE_EXTRANEOUS_DATA_END_KEYWORD_LINE);
    gbEndFound = 1;
}

void s_sendKeyword(int eSender, char *szLine)
{
    if (eSender >= 3 && gbContinue) {
        ERRLOG_LineErrorNew(MSG_PARSE_PREVIOUS_KEYWORD_NOT_TERMINATED_PROPERLY);
        gbContinue = 0;
    }
    const int ePrevious = geCurrentKeyword;
    int eCode = KW_NOT_KEY;
    if (!s_getKeyword(szLine, KW_TableForVersion(geFileVersion), &eCode)) {
        geCurrentKeyword = KW_NOT_KEY;
        return;
    }
    /* Names that several modules share reach their later codes only here. */
    eCode = KW_Remap(eCode, ePrevious, geCurrFileType == FILE_EBD, gbInSubModel != 0);
    geCurrentKeyword = eCode;
    s_finiPrevious(eSender, ePrevious, eCode);
    if (KW_OpensRecord(eCode))
        s_initNew(eSender, eCode);
    if (eSender >= 3 && eCode == KW_MODEL)
        gbInSubModel = 0;
    if (eSender >= 3 && eCode == KW_SUBMODEL)
        gbInSubModel = 1;
    if (eCode == KW_END)
        s_endKeyword(szLine);
    else
        s_dispatch(eSender, LINE_KEYWORD, eCode, szLine);
}

void s_sendData(int eSender, char *szLine)
{
    if (geCurrentKeyword == KW_NOT_KEY) {
        ERRLOG_LineErrorNew(MSG_PARSE_DATA_UNKNOWN_KEYWORD, szLine);
        return;
    }
    s_dispatch(eSender, LINE_DATA, geCurrentKeyword, szLine);
}

void s_send(int eKind, char *szLine)
{
    const int eSender = s_senderVersion(geFileVersion);
    if (eKind == LINE_KEYWORD)
        s_sendKeyword(eSender, szLine);
    else
        s_sendData(eSender, szLine);
}

/* ---- line handling --------------------------------------------------- */

/* Removes the line feed and reports an over-long line and the first TAB
 * of the file. Returns the line's length. */
size_t s_testLine(char *szLine)
{
    size_t len = strlen(szLine);
    if (len > 0 && szLine[len - 1] == '\n')
        szLine[--len] = '\0';
    const int limit = geFileVersion < 4 ? 80 : 120;
    if (len > static_cast<size_t>(limit) && !gbAllowAnyLineLength)
        ERRLOG_LineErrorNew(MSG_PARSE_EXCEEDS_CHARARACTERS, limit);
    if (!bTabFound && strchr(szLine, '\t')) {
        ERRLOG_LineWarnNew(MSG_PARSE_IBIS_FILES_NOT_CONTAIN_TAB);
        bTabFound = 1;
    }
    return len;
}

bool s_isCommentCharKeyword(const char *szKeyword)
{
    return CMN_StrSameICn(szKeyword, "[COMMENT_CHAR]", 14) ||
           CMN_StrSameICn(szKeyword, "[COMMENT CHAR]", 14);
}

/* [Comment Char] <c>_char: the line as read, not cut at the old comment
 * character. The new character takes effect from the next line. */
void s_commentChar(char *szKeyword)
{
    char *p = szKeyword + 14;
    CMN_EatWhitespace(&p);
    if (!*p || strncmp(p + 1, "_char", 5) != 0) {
        ERRLOG_LineErrorNew(MSG_PARSE_INVALID_COMMENT_CHARACTER_DEFINITION);
        return;
    }
    const char c = *p;
    if (strchr(gpcBadCommChars, c)) {
        ERRLOG_LineErrorNew(MSG_PARSE_INVALID_COMMENT_CHARACTER, c);
        return;
    }
    gpcComment = c;
    p += 6;
    CMN_EatWhitespace(&p);
    if (*p && *p != c)
        ERRLOG_LineErrorNew(MSG_PARSE_TOO_MANY_LINE_ITEMS_KEYWORD);
}

/* The text before the comment character, without trailing whitespace. The
 * text holds a non-blank character before any comment (blank and comment
 * lines never get here), so trimming never reaches its first character. */
void s_cutAndSend(int eKind, char *szText)
{
    char *szComment = strchr(szText, gpcComment);
    if (szComment)
        *szComment = '\0';
    CMN_TerminateEnd(szText);
    s_send(eKind, szText);
}

void s_processLine(char *szLine)
{
    char *p = szLine;
    CMN_EatWhitespace(&p);
    if (*p == '[') {
        const bool bColumn1 = (p == szLine);
        if (!bColumn1 && geCurrentKeyword >= KW_SOURCE && geCurrentKeyword <= KW_COPYRIGHT) {
            if (gbEndFound)
                ERRLOG_LineErrorNew(MSG_PARSE_NON_COMMENT_LINE_EXISTS_AFTER);
            else
                s_cutAndSend(LINE_DATA, szLine);
            return;
        }
        if (!bColumn1)
            ERRLOG_LineErrorNew(MSG_PARSE_KEYWORDS_BEGIN_COLUMN_1);
        if (gbEndFound)
            ERRLOG_LineErrorNew(MSG_PARSE_NON_COMMENT_LINE_EXISTS_AFTER);
        else if (s_isCommentCharKeyword(p))
            s_commentChar(p);
        else
            s_cutAndSend(LINE_KEYWORD, p);
        return;
    }
    if (*p == '\0' || *p == gpcComment)
        return;
    if (gbEndFound)
        ERRLOG_LineErrorNew(MSG_PARSE_NON_COMMENT_LINE_EXISTS_AFTER);
    else
        s_cutAndSend(LINE_DATA, szLine);
}

/* ---- whole files ----------------------------------------------------- */

void s_banner(const char *szPath, const char *szVersion)
{
    if (!gbSuppressBanners) {
        fprintf(stdout, "\nChecking %s for IBIS %s Compatibility...\n\n", szPath, szVersion);
        fflush(stdout);
    }
}

/* Version pre-scan: opens the file once to find its [IBIS Ver] digit and
 * prints the banner; 0 when the file cannot be read as version 2 to 5. */
int s_preScan(const char *szPath, int eFileType)
{
    static const char *const s_versionNames[] = {"2.1", "3.2", "4.2", "5.0"};
    /* Lines the pre-scan reports on are counted from this file's top. */
    gulLineNum = 0;
    const int eVersion = CMN_getIbisVer(szPath, &gulLineNum, eFileType);
    geBannerVersion = 0;
    if (eVersion < 2 || eVersion > 5) {
        ERRLOG_ErrorNew(MSG_PARSE_COULD_NOT_DETERMINE_VERSION_FILE, szPath);
        return 0;
    }
    geBannerVersion = eVersion;
    s_banner(szPath, s_versionNames[eVersion - 2]);
    return eVersion;
}

void s_setBack(int eFileType)
{
    geCurrFileType = eFileType;
    bTabFound = 0;
    gpcComment = '|';
    gulLineNum = 0;
    gsFileName[0] = '\0';
}

/* Closes a file being read however the read ends (a failed allocation ends
 * it at the entry point). */
struct ClosedAtEnd {
    FILE *fp;
    explicit ClosedAtEnd(FILE *file) : fp(file) {}
    ~ClosedAtEnd() { fclose(fp); }
    ClosedAtEnd(const ClosedAtEnd &) = delete;
    ClosedAtEnd &operator=(const ClosedAtEnd &) = delete;
};

bool s_open(const char *szPath, int eFileType, FILE **ppFile)
{
    if (!CMN_OpenFile(szPath, eFileType, ppFile, gsFileName))
        return false;
    if (CMN_AnyUpper(gsFileName))
        ERRLOG_WarnNew(MSG_PARSE_FILENAME_LOWERCASE, gsFileName);
    return true;
}

int s_parseIbisFile(const char *szPath, int eFileType)
{
    if (!s_preScan(szPath, eFileType))
        return 0;
    s_setBack(eFileType);
    geCurrentKeyword = KW_NOT_KEY;
    gbIBIS_VerFound = 0;
    gbEndFound = 0;
    gbInSubModel = 0;
    FILE *fp = nullptr;
    if (!s_open(szPath, eFileType, &fp))
        return 0;
    const ClosedAtEnd closed(fp);
    /* The count goes up before each read: what the reader reports of a
     * line (its illegal characters) carries that line's number. */
    char szLine[kLineBufferSize];
    for (;;) {
        ++gulLineNum;
        if (!CMN_GetLine(szLine, kLineBufferSize, fp)) {
            --gulLineNum;
            break;
        }
        s_testLine(szLine);
        s_processLine(szLine);
    }
    if (!gbEndFound) {
        ERRLOG_ErrorNew(MSG_PARSE_REQUIRED_KEYWORD_END_NOT_FOUND);
        char szEnd[] = "[END]";
        s_send(LINE_KEYWORD, szEnd);
    }
    return 1;
}

/* ---- parameter files ------------------------------------------------- */

/* "(Description" after any whitespace (a longer word counts as well). */
bool s_isDescriptionStart(char *p)
{
    ++p;
    CMN_EatWhitespace(&p);
    return strncmp(p, "Description", 11) == 0;
}

/* Length and room of gsBuffer while a parameter file is read: the text
 * grows by doubling, so long files are read in linear time. */
size_t s_amiLength = 0;
size_t s_amiRoom = 0;

void s_appendAmiText(const char *szText)
{
    const size_t add = strlen(szText);
    if (!gsBuffer || s_amiLength + add + 1 > s_amiRoom) {
        size_t room = s_amiRoom ? s_amiRoom : 256;
        while (room < s_amiLength + add + 1)
            room *= 2;
        char *pNew = gsBuffer;
        if (!CMN_realloc(&pNew, room)) {
            ERRLOG_ErrorNew(MSG_PARSE_UNABLE_ALLOCATE_MEMORY, REC_HERE);
            return;
        }
        gsBuffer = pNew;
        s_amiRoom = room;
    }
    memcpy(gsBuffer + s_amiLength, szText, add + 1);
    s_amiLength += add;
}

/* Cuts a parameter-file line at its comment: the first '|' outside double
 * quotes. A quoted text may run on over several lines, so whether the line
 * starts inside one is carried from line to line in bInQuote. */
void s_cutAmiComment(char *p, bool &bInQuote)
{
    for (; *p != '\0'; ++p) {
        if (*p == '"')
            bInQuote = !bInQuote;
        else if (*p == '|' && !bInQuote) {
            *p = '\0';
            return;
        }
    }
}

/* The text of a parameter file without comments, indentation and trailing
 * blanks. Lines are joined with one blank, so the last word of a line and
 * the first of the next stay two words. */
void s_readAmiLines(FILE *fp)
{
    bool bDescription = false;
    bool bInQuote = false;
    unsigned int uLength = 0;
    /* Counted before each read, as the lines of the other file types. */
    for (;;) {
        ++gulLineNum;
        char *szLine = CMN_GetInfiniteLine(&uLength, fp);
        if (!szLine) {
            --gulLineNum;
            break;
        }
        const size_t len = s_testLine(szLine);
        char *p = szLine;
        CMN_EatWhitespace(&p);
        if (*p != '\0' && (*p != '|' || bInQuote)) {
            if (*p == '(' && !bInQuote)
                bDescription = s_isDescriptionStart(p);
            if (bDescription && len > kMaxAmiDescriptionLength)
                ERRLOG_LineErrorNew(MSG_PARSE_DESCRIPTION_LINE_AMI_FILE_LINE,
                                    static_cast<int>(gulLineNum),
                                    static_cast<int>(kMaxAmiDescriptionLength));
            s_cutAmiComment(p, bInQuote);
            CMN_TerminateEnd(p); /* its first character is never cut */
            if (*p != '\0') {
                if (s_amiLength > 0)
                    s_appendAmiText(" ");
                s_appendAmiText(p);
            }
        }
        CMN_free(szLine);
    }
}

int s_parseAmiFile(const char *szPath)
{
    s_banner(szPath, "5.0");
    s_setBack(FILE_AMI);
    /* The previous text's consumer has released it; a text nobody took is
     * released here rather than lost. */
    if (gsBuffer)
        CMN_freeSetNull(&gsBuffer);
    s_amiLength = 0;
    s_amiRoom = 0;
    const CMN_SavedGlobal<int> anyLength(gbAllowAnyLineLength, 1);
    FILE *fp = nullptr;
    if (!s_open(szPath, FILE_AMI, &fp))
        return 0;
    const ClosedAtEnd closed(fp);
    s_readAmiLines(fp);
    return 1;
}

} // namespace

void IBIS_ResetModuleStates(void)
{
    for (const ModuleOps &module : s_modules)
        if (module.reset)
            module.reset();
}

extern "C" {

int PARSE(const char *szPath, int eFileType)
{
    CMN_ASSERT(szPath != nullptr);
    CMN_ASSERT(eFileType >= FILE_IBS && eFileType <= FILE_AMI);
    return CMN_AllocationBoundary(0, [&] {
        if (giTestDepth == 0)
            IBIS_ResetModuleStates();
        if (eFileType == FILE_AMI)
            return s_parseAmiFile(szPath);
        return s_parseIbisFile(szPath, eFileType);
    });
}

char *PARSE_GetKeywordStr(int eCode, char *szBuf)
{
    CMN_ASSERT(szBuf != nullptr);
    if (eCode == KW_IBIS_VER)
        return CMN_strncpy(szBuf, "IBIS_VER", PARSE_KEYWORD_SIZE - 1);
    for (const IbisKeyword *row = keywords + 1; row->eCode != KW_NOT_KEY; ++row)
        if (row->eCode == eCode)
            return CMN_strncpy(szBuf, row->szName, PARSE_KEYWORD_SIZE - 1);
    ERRLOG_LineBugNew(MSG_PARSE_UNKNOWN_ENUMERATED_KEYWORD_CODE);
    return CMN_strncpy(szBuf, "Unknown enumerated keyword code", PARSE_KEYWORD_SIZE - 1);
}

void PARSE_SuppressBanners(int flag)
{
    gbSuppressBanners = flag ? 1 : 0;
}

} /* extern "C" */
