/*
 * hdr.cpp - the file header module.
 *
 * A header opens at an [IBIS Ver] line and closes at the first keyword line
 * that is neither a header keyword nor [IBIS Ver]. Header keywords after
 * that find no open header ("orphans").
 */
#include "hdr.h"

#include <stdlib.h>
#include <string.h>

#include "cmn.h"
#include "cmn_chars.h"
#include "errlog.h"
#include "ibis.h"
#include "keywords.h"
#include "parse.h"
#include "rec_list.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "record.h"

extern "C" {
int gbAllowAnyFile_name = 0;
int gbAllow1xVersions = 0;
int gbAllowAnyVersion = 0;
}

namespace {

HDR *gpHdr = nullptr;
int gbFoundIBIS_Ver = 0;
int gbFoundFile_name = 0;
int gbFoundFile_Rev = 0;
int gbFoundDate = 0;
int gbFoundSource = 0;
int gbFoundNotes = 0;
int gbFoundDisclaimer = 0;
int gbFoundCopyright = 0;

/* A text grows by a line feed and the new part; a text that cannot grow
 * is reported and stays as it was. The text keeps its length and room, so
 * a part costs its own length (the room grows by doubling), not that of
 * the text so far, whatever text the part before went to. */
void s_addText(HDR_TEXT *pText, const char *szPart)
{
    const bool bHadText = pText->szText != nullptr;
    const size_t partLen = strlen(szPart);
    const size_t need = pText->nLength + (bHadText ? 1 : 0) + partLen + 1;
    if (need > pText->nRoom) {
        const size_t room = need > 2 * pText->nRoom ? need : 2 * pText->nRoom;
        char *szGrown = static_cast<char *>(realloc(pText->szText, room));
        if (!szGrown) {
            ERRLOG_LineErrorNew(MSG_HDR_UNABLE_ADD_TEXT);
            return;
        }
        pText->szText = szGrown;
        pText->nRoom = room;
    }
    char *p = pText->szText + pText->nLength;
    if (bHadText)
        *p++ = '\n';
    memcpy(p, szPart, partLen + 1);
    pText->nLength = need - 1;
}

/* Versions the [IBIS Ver] value may name, exactly, with the version each
 * stands for. */
const REC_NAMECODE s_versions[] = {
    {"2.0", 2}, {"2.1", 2}, {"3.0", 3}, {"3.1", 3}, {"3.2", 3},
    {"4.0", 4}, {"4.1", 4}, {"4.2", 4}, {"5.0", 5}, {"NOT_VER", 0},
};

void s_versionRule(const char *szValue)
{
    if (gbAllowAnyVersion) {
        geFileVersion = 5;
        return;
    }
    if (!*szValue)
        return; /* MSG_CMN_ZERO_LENGTH_VALUE_KEYWORD has been reported */
    if (const REC_NAMECODE *pRow = REC_FindRow(s_versions, REC_ROWS(s_versions), szValue)) {
        geFileVersion = pRow->eCode;
        return;
    }
    if (gbAllow1xVersions && strncmp(szValue, "1.", 2) == 0) {
        geFileVersion = 1;
        return;
    }
    ERRLOG_LineErrorNew(MSG_HDR_ILLEGAL_IBIS_VERSION, szValue);
    /* A value such as 5.1 names a version this checker does not know, but
     * the pre-scan took its first digit and the banner promised the rules
     * of that version: the file is read under them rather than under
     * whatever version the previous file left. */
    if (geBannerVersion >= 2 && szValue[0] == '0' + geBannerVersion)
        geFileVersion = geBannerVersion;
}

bool s_anyOtherFound();

void s_ibisVer(const char *szValue)
{
    if (s_anyOtherFound())
        ERRLOG_LineErrorNew(MSG_HDR_IBIS_VERSION_FIRST_KEYWORD);
    if (gbFoundIBIS_Ver) {
        ERRLOG_LineErrorNew(MSG_HDR_DUPLICATE_IBIS_VER_KEYWORD);
        return;
    }
    gbFoundIBIS_Ver = 1;
    if (CMN_SetKeywordStr(gpHdr->szIBIS_Ver, szValue, HDR_IBIS_VER_MAX, "IBIS_Version"))
        s_versionRule(gpHdr->szIBIS_Ver);
}

/* Characters besides letters and digits that a DOS file name may hold. */
const char s_dosExtras[] = "!#$%&'()-.@^_`{}~";

bool s_dosCharacter(char c)
{
    return CMN_IsAlphaC(c) || CMN_IsDigitC(c) || (c != '\0' && strchr(s_dosExtras, c));
}

void s_checkFileNameCharacters(const char *szName)
{
    bool bPeriod = false;
    for (const char *p = szName; *p; ++p) {
        if (CMN_IsUpperC(*p))
            ERRLOG_LineErrorNew(MSG_HDR_FILE_NAME_CONTAINS_UPPER_CASE, szName, *p);
        else if (!s_dosCharacter(*p))
            ERRLOG_LineErrorNew(MSG_HDR_FILE_NAME_CONTAINS_CHARACTER_ILLEGAL, szName, *p);
        if (*p == '.') {
            if (bPeriod)
                ERRLOG_LineErrorNew(MSG_HDR_FILE_NAME_CONTAINS_MORE_ONE, szName);
            bPeriod = true;
        }
    }
    if (!bPeriod)
        ERRLOG_LineErrorNew(MSG_HDR_FILE_NAME_CONTAIN_ONE_PERIOD, szName);
}

bool s_storeFileName(const char *szValue)
{
    char *szDest = gpHdr->szFile_name;
    if (geFileVersion <= 2)
        return CMN_SetKeywordStr(szDest, szValue, 12, "File_name") != 0;
    const unsigned int max = geFileVersion == 3 ? 24 : 44;
    return CMN_SetFilenameStr(szDest, szValue, max, "File_name") != 0;
}

void s_fileName(const char *szValue)
{
    if (gbFoundFile_name) {
        ERRLOG_LineErrorNew(MSG_HDR_DUPLICATE_FILE_NAME_KEYWORD);
        return;
    }
    gbFoundFile_name = 1;
    if (!s_storeFileName(szValue))
        return;
    const char *szName = gpHdr->szFile_name;
    if (gbAllowAnyFile_name || !*szName)
        return;
    s_checkFileNameCharacters(szName);
    char szOpened[PARSE_FILENAME_SIZE];
    PARSE_GetFileName(szOpened);
    if (!CMN_StrSameIC(szOpened, szName))
        ERRLOG_LineErrorNew(MSG_HDR_FILE_NAME_OPENED_NOT_SAME, szOpened, szName);
    CMN_ReservedWordErr(szName);
}

/* [File Rev] and [Date]: a copy, then the reserved-word check. */
void s_shortText(int *pbFound, int eDuplicate, char *szDest, unsigned int max, const char *szLabel,
                 const char *szValue)
{
    if (*pbFound) {
        ERRLOG_LineErrorNew(eDuplicate);
        return;
    }
    *pbFound = 1;
    CMN_SetKeywordStr(szDest, szValue, max, szLabel);
    CMN_ReservedWordErr(szDest);
}

/* [Source], [Notes], [Disclaimer], [Copyright]: eDuplicate 0 means a second
 * block adds to the first without a message. */
void s_longText(int *pbFound, int eDuplicate, HDR_TEXT *pText, const char *szValue)
{
    if (*pbFound && eDuplicate) {
        ERRLOG_LineErrorNew(eDuplicate);
        return;
    }
    *pbFound = 1;
    s_addText(pText, szValue);
}

/* ---- the header keywords: one row each -------------------------------- */

/* What a header keyword's row names: its found flag, the error a second
 * one in the same header reports (0: a second block adds to the first
 * without a message), and, for the keywords whose block is a text, the
 * text its lines are added to. */
enum { HDR_FIELD_ONCE, HDR_FIELD_TEXT };
struct HDR_FIELD {
    int eType = HDR_FIELD_ONCE;
    int *pbFound = nullptr;
    int eDuplicate = 0;
    HDR_TEXT HDR::*pText = nullptr;

    constexpr HDR_FIELD() = default;
    constexpr HDR_FIELD(int *pb, int eDup) : pbFound(pb), eDuplicate(eDup) {}
    constexpr HDR_FIELD(int *pb, int eDup, HDR_TEXT HDR::*pt)
        : eType(HDR_FIELD_TEXT), pbFound(pb), eDuplicate(eDup), pText(pt)
    {
    }
};

/* One keyword of the header family (record.h). Every keyword step gets
 * the value after the keyword; a data line under a keyword without a data
 * step is an orphan. */
typedef REC_KIND<HDR, HDR_FIELD> HDR_KIND;
typedef REC_KEYWORD<HDR, HDR_FIELD> HDR_KEYWORD;

/* A second [IBIS Ver] does not end the header it arrives in: it is
 * reported as it arrives (and opens a header of its own). */
constexpr HDR_KIND kIbisVer = {
    HDR_FIELD_ONCE,
    [](HDR *, const HDR_KEYWORD &, char *szValue, int) { s_ibisVer(szValue); },
    nullptr,
    nullptr,
    [](HDR *, const HDR_KEYWORD &, int) {
        ERRLOG_LineErrorNew(MSG_HDR_DUPLICATE_IBIS_VER_KEYWORD);
    },
};

constexpr HDR_KIND kFileName = {
    HDR_FIELD_ONCE,
    [](HDR *, const HDR_KEYWORD &, char *szValue, int) { s_fileName(szValue); },
};

constexpr HDR_KIND kFileRev = {
    HDR_FIELD_ONCE,
    [](HDR *h, const HDR_KEYWORD &k, char *szValue, int) {
        s_shortText(k.field.pbFound, k.field.eDuplicate, h->szFile_Rev, HDR_FILE_REV_MAX, k.szBlock,
                    szValue);
    },
};

constexpr HDR_KIND kDate = {
    HDR_FIELD_ONCE,
    [](HDR *h, const HDR_KEYWORD &k, char *szValue, int) {
        s_shortText(k.field.pbFound, k.field.eDuplicate, h->szDate, HDR_DATE_MAX, k.szBlock,
                    szValue);
    },
};

/* [Source], [Notes], [Disclaimer], [Copyright]: the value and each data
 * line are added to the text. */
constexpr HDR_KIND kText = {
    HDR_FIELD_TEXT,
    [](HDR *h, const HDR_KEYWORD &k, char *szValue, int) {
        s_longText(k.field.pbFound, k.field.eDuplicate, &(h->*k.field.pText), szValue);
    },
    [](HDR *h, const HDR_KEYWORD &k, char *szLine) { s_addText(&(h->*k.field.pText), szLine); },
};

/* Codes KW_IBIS_VER to KW_COPYRIGHT in code order: the row of a code is
 * found by its offset from the first. A row's name is the one its messages
 * give. [Comment Char] is the driver's and has no kind. */
constexpr HDR_KEYWORD s_keywords[] = {
    {KW_IBIS_VER,
     "IBIS_Version",
     KW_NOT_KEY,
     {&gbFoundIBIS_Ver, MSG_HDR_DUPLICATE_IBIS_VER_KEYWORD},
     &kIbisVer},
    {KW_COMMENT_CHAR, "Comment Char", KW_NOT_KEY, {}, nullptr},
    {KW_FILE_NAME,
     "File_name",
     KW_NOT_KEY,
     {&gbFoundFile_name, MSG_HDR_DUPLICATE_FILE_NAME_KEYWORD},
     &kFileName},
    {KW_FILE_REV,
     "File_Rev",
     KW_NOT_KEY,
     {&gbFoundFile_Rev, MSG_HDR_DUPLICATE_FILE_REV_KEYWORD},
     &kFileRev},
    {KW_DATE, "Date", KW_NOT_KEY, {&gbFoundDate, MSG_HDR_DUPLICATE_DATE_KEYWORD}, &kDate},
    {KW_SOURCE,
     "Source",
     KW_NOT_KEY,
     {&gbFoundSource, MSG_HDR_DUPLICATE_SOURCE_KEYWORD, &HDR::source},
     &kText},
    {KW_NOTES,
     "Notes",
     KW_NOT_KEY,
     {&gbFoundNotes, MSG_HDR_DUPLICATE_NOTES_KEYWORD, &HDR::notes},
     &kText},
    {KW_DISCLAIMER, "Disclaimer", KW_NOT_KEY, {&gbFoundDisclaimer, 0, &HDR::disclaimer}, &kText},
    {KW_COPYRIGHT,
     "Copyright",
     KW_NOT_KEY,
     {&gbFoundCopyright, MSG_HDR_DUPLICATE_COPYRIGHT_KEYWORD, &HDR::copyright},
     &kText},
};
static_assert(REC_KeywordsOfOwner(s_keywords, OWNER_HDR), "one row for every header code");
static_assert(REC_KeywordsInOrder(s_keywords),
              "header keyword rows in code order, each with a field of its kind's type");

/* The found flags of the keywords. */
void s_clearFound()
{
    for (const HDR_KEYWORD &k : s_keywords)
        if (k.pKind != nullptr)
            *k.field.pbFound = 0;
}

/* Any keyword other than [IBIS Ver] has come in this header. */
bool s_anyOtherFound()
{
    for (const HDR_KEYWORD &k : s_keywords)
        if (k.pKind != nullptr && k.eCode != KW_IBIS_VER && *k.field.pbFound)
            return true;
    return false;
}

/* The keywords every header must give. */
void s_checkRequired(HDR *, int)
{
    CMN_TestRequiredKeyword("IBIS_Version", gbFoundIBIS_Ver);
    CMN_TestRequiredKeyword("File_name", gbFoundFile_name);
    CMN_TestRequiredKeyword("File_Rev", gbFoundFile_Rev);
}

/* Every header keyword continues the header, [IBIS Ver] too; a keyword
 * of another module ends it. */
REC_MODULE<HDR, HDR_FIELD> s_module(s_keywords, gpHdr,
                                    {KW_NOT_KEY, REC_ENDS_AT_FINI, REC_TEXT_REST, REC_RECORD_CLOSES,
                                     MSG_HDR_ORPHAN_FILE_HEADER_KEYWORD, MSG_HDR_ORPHAN_DATA_LINE,
                                     MSG_HDR_ORPHAN_DATA_LINE, MSG_HDR_BAD_KEYWORD_TYPE_PASSED_HDR,
                                     MSG_HDR_BAD_LINE_TYPE_PASSED_HDR, s_checkRequired, nullptr,
                                     REC_HERE});

/* A fixed field counts when it is not empty. */
int s_giveField(char *szField, char **pszOut)
{
    CMN_ASSERT(pszOut != nullptr);
    *pszOut = *szField ? szField : nullptr;
    return *pszOut != nullptr;
}

/* A text counts when it exists, empty or not. */
int s_giveText(const HDR_TEXT &text, char **pszOut)
{
    CMN_ASSERT(pszOut != nullptr);
    *pszOut = text.szText;
    return text.szText != nullptr;
}

} // namespace

void HDR_Init(void)
{
    const auto pfnNew = [](HDR **ppHdr) {
        if (CMN_malloc(ppHdr, sizeof **ppHdr))
            return 1;
        ERRLOG_ErrorNew(MSG_HDR_UNABLE_CREATE_NEW_FILE_HEADER);
        return 0;
    };
    if (s_module.Init(pfnNew, IBIS_AddHdr, MSG_HDR_UNABLE_GET_PTR_IBIS_STRUCT, REC_HERE))
        s_clearFound();
}

void HDR_ReceiveLine(int eKind, int eCode, char *szLine)
{
    s_module.ReceiveLine(eKind, eCode, szLine);
}

void HDR_Fini(int eNewCode)
{
    s_module.Fini(eNewCode);
}

void HDR_ResetState(void)
{
    s_module.Reset();
    s_clearFound();
}

void HDR_AddLink(HDR *pHdr, HDR *pNext)
{
    CMN_ASSERT(pHdr != nullptr);
    pHdr->pNext = pNext;
}

void HDR_FreeList(HDR *pHead)
{
    REC_FreeList(pHead, [](HDR *pHdr) {
        /* The texts the rows name; the other fields are the record's own. */
        for (const HDR_KEYWORD &k : s_keywords)
            if (k.field.pText != nullptr)
                free((pHdr->*k.field.pText).szText);
        CMN_free(pHdr);
    });
}

int HDR_GetIBIS_Ver(HDR *p, char **pp)
{
    CMN_ASSERT(p != nullptr);
    return s_giveField(p->szIBIS_Ver, pp);
}
int HDR_GetFile_name(HDR *p, char **pp)
{
    CMN_ASSERT(p != nullptr);
    return s_giveField(p->szFile_name, pp);
}
int HDR_GetFile_Rev(HDR *p, char **pp)
{
    CMN_ASSERT(p != nullptr);
    return s_giveField(p->szFile_Rev, pp);
}
int HDR_GetDate(HDR *p, char **pp)
{
    CMN_ASSERT(p != nullptr);
    return s_giveField(p->szDate, pp);
}
int HDR_GetSource(HDR *p, char **pp)
{
    CMN_ASSERT(p != nullptr);
    return s_giveText(p->source, pp);
}
int HDR_GetNotes(HDR *p, char **pp)
{
    CMN_ASSERT(p != nullptr);
    return s_giveText(p->notes, pp);
}
int HDR_GetDisclaimer(HDR *p, char **pp)
{
    CMN_ASSERT(p != nullptr);
    return s_giveText(p->disclaimer, pp);
}
int HDR_GetCopyright(HDR *p, char **pp)
{
    CMN_ASSERT(p != nullptr);
    return s_giveText(p->copyright, pp);
}

extern "C" {

int HDR_AllowAnyFile_name(int on)
{
    return gbAllowAnyFile_name = (on != 0);
}

int HDR_Allow1xVersions(int on)
{
    return gbAllow1xVersions = (on != 0);
}

int HDR_AllowAnyVersion(int on)
{
    return gbAllowAnyVersion = (on != 0);
}

} /* extern "C" */
