/*
 * pkgmdl.cpp - [Define Package Model] records of component and package
 * files: their texts and pin count, the pin list (plain, or R/L/C sections
 * per pin with Fork/Endfork branches), the matrices, the completion checks
 * when a record ends, the duplicate-name check of TEST, the pin lookups, and
 * the search that reads a component's package model from the package files
 * of the component file's directory.
 */
#include "pkgmdl.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "keywords.h"
#include "parse.h"
#include "pkglist.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"
#include "record.h"

namespace {

/* ---- reading state (one record is read at a time) ------------------------ */

PKGMDL *gpPkgMdl = nullptr;
int gbPin_NumbersFound = 0;
int gbModel_DataFound = 0;
int gbEnd_Model_DataFound = 0;
int gbEnd_Package_ModelFound = 0;
int gbPin_SectionsFound = 0;
int eCurrentMatrix = KW_NOT_KEY;
unsigned int uiPinCount = 0;     /* names stored by plain pin lines */
unsigned int uiPinCountSect = 0; /* names stored by sectioned pin lines */
unsigned int uiCurrPin = 0;      /* index of the pin whose sections are read */
REC_CHAIN<PKGELEM> gChain;       /* the sections of the pin being read */
unsigned int ui = 0;             /* PKGMDL_GetPin_Number's position */

/* First position (1-based) of each pin name of the record being read, so
 * the matrix rows and the duplicate test find a pin without walking the
 * list. Keys point at the record's own name texts (the text at that
 * position). */
REC_NameTable<unsigned int> gPinIndex;

/* When a sectioned list rewrites the names of a plain list of the same
 * record, entry by entry from the first, a rewritten name's first position
 * may move to a later entry of the same name. gNextSame[i] is the next
 * position after i (0-based) holding the name that i held when the chain
 * was built, or UINT_MAX; gRewriteNext is the position where the chain
 * expects the next rewrite. */
std::vector<unsigned int> gNextSame;
unsigned int gRewriteNext = 0;

const char *s_modelName(const PKGMDL *p)
{
    return p->szName;
}

/* Package models by name, for the look-ups of TEST (one per pin of a
 * component's package). A model is named by the line that opens it, so
 * the list never holds a model whose name is still to come. */
REC_TableIndex<PKGMDL> gModels(s_modelName);

/* ---- helpers ------------------------------------------------------------- */

/* Every element of a section list, fork branches at any depth included,
 * without recursion: a file may nest forks as deep as it has lines. */
template <typename F>
void s_forEachElement(PKGELEM *pHead, F visit)
{
    std::vector<PKGELEM *> chains;
    if (pHead)
        chains.push_back(pHead);
    while (!chains.empty()) {
        PKGELEM *p = chains.back();
        chains.pop_back();
        while (p) {
            PKGELEM *pNext = p->pNext;
            if (p->eElemType == PKGELEM_FORK && p->pData)
                chains.push_back(static_cast<PKGELEM *>(p->pData));
            visit(p);
            p = pNext;
        }
    }
}

unsigned int s_countSections(PKGELEM *pHead)
{
    unsigned int uiCount = 0;
    s_forEachElement(pHead, [&](PKGELEM *p) {
        if (p->eElemType == PKGELEM_SECTION)
            ++uiCount;
    });
    return uiCount;
}

void s_freeElements(PKGELEM *pHead)
{
    s_forEachElement(pHead, [](PKGELEM *p) {
        if (p->eElemType == PKGELEM_SECTION)
            SECT_Free(static_cast<SECT *>(p->pData));
        CMN_free(p);
    });
}

/* Number of stored names from the first entry up to the first empty one. */
unsigned int s_countNames(const PKGMDL *p)
{
    const unsigned int uiEnd =
        p->uiPin_Capacity < p->uiNumber_of_Pins ? p->uiPin_Capacity : p->uiNumber_of_Pins;
    unsigned int n = 0;
    if (p->ppszPin_Numbers)
        while (n < uiEnd && p->ppszPin_Numbers[n])
            ++n;
    return n;
}

/* Chains every stored name to the next entry of the same name. */
void s_buildNextSame(void)
{
    const unsigned int n = s_countNames(gpPkgMdl);
    gNextSame.assign(n, UINT_MAX);
    REC_NameTable<unsigned int> later; /* name -> the nearest later position */
    for (unsigned int i = n; i-- > 0;) {
        const char *szName = gpPkgMdl->ppszPin_Numbers[i];
        REC_NameTable<unsigned int>::Entry *pLater = later.Find(szName);
        if (pLater == nullptr) {
            later.Add(szName, i);
        } else {
            gNextSame[i] = pLater->first;
            pLater->first = i;
        }
    }
}

/* The entry at uiIndex (0-based), which holds szOld, is about to hold
 * szNew: the index follows both names. Rewrites come in order from the
 * first entry, and the entries after the rewritten one are as the chain saw
 * them, so the next entry of the old name is one step away; a rewrite out
 * of that order builds the chain again (one walk). */
void s_reindexRewrite(const char *szOld, const char *szNew, unsigned int uiIndex)
{
    if (gNextSame.size() <= uiIndex || uiIndex != gRewriteNext)
        s_buildNextSame();
    gRewriteNext = uiIndex + 1;
    REC_NameTable<unsigned int>::Entry *pOld = gPinIndex.Find(szOld);
    if (pOld != nullptr && pOld->first == uiIndex + 1) {
        /* the old name's first entry moves on to its next one (same text) */
        const unsigned int uiNext = gNextSame[uiIndex];
        if (uiNext != UINT_MAX) {
            pOld->szKey = gpPkgMdl->ppszPin_Numbers[uiNext];
            pOld->first = uiNext + 1;
        } else {
            gPinIndex.Remove(pOld);
        }
    }
    REC_NameTable<unsigned int>::Entry *pNow = gPinIndex.Find(szNew);
    if (pNow == nullptr) {
        gPinIndex.Add(szNew, uiIndex + 1);
    } else if (pNow->first > uiIndex + 1) {
        pNow->szKey = szNew;
        pNow->first = uiIndex + 1;
    }
}

void s_clearReadingState(void)
{
    gbPin_NumbersFound = gbModel_DataFound = gbEnd_Model_DataFound = 0;
    gbEnd_Package_ModelFound = gbPin_SectionsFound = 0;
    uiPinCount = uiPinCountSect = uiCurrPin = 0;
    gChain.Clear();
    eCurrentMatrix = KW_NOT_KEY;
    gPinIndex.Clear();
    gNextSame.clear();
    gRewriteNext = 0;
}

/* Reads [Number Of Pins] or [Number Of Sections]: codes for a blank value,
 * a repeated keyword, trailing text (a warning), no number and zero. */
struct CountCodes {
    int blank, duplicate, suspicious, bad, zero;
};

/* The checks before a count is read: false after a message (blank value,
 * or a count given already), the count then left as it was. */
bool s_mayReadCount(const char *szValue, unsigned int uiCount, const CountCodes &codes)
{
    if (*szValue == '\0') {
        ERRLOG_LineErrorNew(codes.blank);
        return false;
    }
    if (uiCount != 0) {
        ERRLOG_LineErrorNew(codes.duplicate);
        return false;
    }
    return true;
}

/* Reads the count: no number leaves it as it was; trailing text warns and
 * keeps the number; zero is reported. */
void s_storeCount(const char *szValue, unsigned int *puiCount, const CountCodes &codes)
{
    unsigned int uiValue = 0;
    const int r = CMN_StrToUI(szValue, &uiValue);
    if (r == 0) {
        ERRLOG_LineErrorNew(codes.bad);
        return;
    }
    *puiCount = uiValue;
    if (r == 2)
        ERRLOG_LineWarnNew(codes.suspicious);
    if (uiValue == 0)
        ERRLOG_LineErrorNew(codes.zero);
}

/* ---- keyword lines ------------------------------------------------------- */

/* [Pin Numbers], [Model Data], [End Model Data], [End Package Model]: once
 * per record, with no value. */
void s_flagKeyword(int *pbFound, const char *szWord, const char *szValue)
{
    if (*pbFound) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_DUPLICATE_KEYWORD_FOUND, szWord);
        return;
    }
    *pbFound = 1;
    if (*szValue != '\0')
        ERRLOG_LineErrorNew(MSG_PKGMDL_EXTRANEOUS_DATA_LINE, szWord);
}

/* The matrix field of a matrix keyword's code, or null for another code. */
MTX **s_matrixField(int eCode);

/* A matrix keyword: a repeated matrix (eDuplicate) is reported and the
 * matrix defined first stays in use. */
void s_matrixKeyword(int eCode, MTX **ppMtx, int eDuplicate, const char *szValue)
{
    eCurrentMatrix = eCode;
    if (*ppMtx) {
        ERRLOG_LineErrorNew(eDuplicate);
        return;
    }
    MTX_New(ppMtx, szValue, gpPkgMdl->uiNumber_of_Pins);
}

void s_bandwidthKeyword(int ePrevious, const char *szValue)
{
    if (MTX **ppMtx = s_matrixField(ePrevious)) {
        if (*ppMtx)
            MTX_SetBandwidth(*ppMtx, szValue);
    } else if (ePrevious == KW_BANDWIDTH) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_MULTIPLE_BANDWIDTH_KEYWORDS);
    } else {
        ERRLOG_LineErrorNew(MSG_PKGMDL_BANDWIDTH_KEYWORD_WRONG_LOCATION);
    }
}

void s_rowKeyword(const char *szValue)
{
    MTX **ppMtx = s_matrixField(eCurrentMatrix);
    if (!ppMtx) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_ROW_KEYWORD_WRONG_LOCATION);
        return;
    }
    if (*ppMtx)
        MTX_AddRow(*ppMtx, szValue);
}

void s_numberOfPins(const char *szValue)
{
    static const CountCodes codes = {MSG_PKGMDL_BLANK_NUMBER_PINS_VALUE,
                                     MSG_PKGMDL_DUPLICATE_NUMBER_PINS_KEYWORD,
                                     MSG_PKGMDL_SUSPICIOUS_NUMBER_PINS_VALUE,
                                     MSG_PKGMDL_BAD_NUMBER_PINS_VALUE, MSG_PKGMDL_NUMBER_PINS_0};
    if (s_mayReadCount(szValue, gpPkgMdl->uiNumber_of_Pins, codes))
        s_storeCount(szValue, &gpPkgMdl->uiNumber_of_Pins, codes);
}

void s_numberOfSections(const char *szValue)
{
    static const CountCodes codes = {
        MSG_PKGMDL_BLANK_NUMBER_SECTIONS_VALUE, MSG_PKGMDL_DUPLICATE_NUMBER_SECTIONS_KEYWORD,
        MSG_PKGMDL_SUSPICIOUS_NUMBER_SECTIONS_VALUE, MSG_PKGMDL_BAD_NUMBER_SECTIONS_VALUE,
        MSG_PKGMDL_NUMBER_SECTIONS_0};
    if (!s_mayReadCount(szValue, gpPkgMdl->uiNumber_of_Sections, codes))
        return;
    if (gpPkgMdl->ppszPin_Numbers)
        ERRLOG_LineErrorNew(MSG_PKGMDL_NUMBER_SECTIONS_SPECIFIED_BEFORE_PIN);
    s_storeCount(szValue, &gpPkgMdl->uiNumber_of_Sections, codes);
    gbPin_SectionsFound = 1;
}

/* ---- pin lines ----------------------------------------------------------- */

/* Room in the name array (and the section array, when the record has one)
 * for the entry at uiIndex (< uiNumber_of_Pins): 0 after a message. */
int s_reservePin(unsigned int uiIndex)
{
    PKGMDL *p = gpPkgMdl;
    if (uiIndex < p->uiPin_Capacity)
        return 1;
    const unsigned int uiNew = PKG_NextCapacity(p->uiPin_Capacity, uiIndex, p->uiNumber_of_Pins);
    if (!PKG_GrowPointers(&p->ppszPin_Numbers, p->uiPin_Capacity, uiNew)) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_UNABLE_ALLOCATE_PIN_NUMBERS_ARRAY);
        return 0;
    }
    if (p->ppPin_Sections && !PKG_GrowPointers(&p->ppPin_Sections, p->uiPin_Capacity, uiNew)) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_UNABLE_ALLOCATE_PIN_SECTIONS_ARRAY);
        return 0;
    }
    p->uiPin_Capacity = uiNew;
    return 1;
}

/* Creates the name array (and, for sectioned lines, the section array) at
 * the first pin name: 0 after a message. The arrays grow with the names
 * read, up to the pin count. */
int s_createPinArrays(bool bSections)
{
    PKGMDL *p = gpPkgMdl;
    if (p->uiNumber_of_Pins == 0) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_NUMBER_PINS_ZERO_UNABLE_ADD);
        return 0;
    }
    const unsigned int uiFirst = PKG_NextCapacity(0, 0, p->uiNumber_of_Pins);
    if (!PKG_GrowPointers(&p->ppszPin_Numbers, 0, uiFirst)) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_UNABLE_ALLOCATE_PIN_NUMBERS_ARRAY);
        return 0;
    }
    if (bSections && !PKG_GrowPointers(&p->ppPin_Sections, 0, uiFirst)) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_UNABLE_ALLOCATE_PIN_SECTIONS_ARRAY);
        return 0;
    }
    p->uiPin_Capacity = uiFirst;
    return 1;
}

/* Stores the first five characters of szName at position *puiCounter: 1
 * with the counter advanced, 0 after a message. */
int s_storePinName(const char *szName, unsigned int *puiCounter)
{
    if (static_cast<uint64_t>(*puiCounter) + 1 > gpPkgMdl->uiNumber_of_Pins) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_MORE_PIN_NUMBERS_NAMES_NUMBER);
        return 0;
    }
    if (!s_reservePin(*puiCounter))
        return 0;
    char *szStored = CMN_StrMakeN(szName, PKGMDL_PIN_NUMBER_MAX);
    if (!szStored) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_UNABLE_ALLOCATE_PIN);
        return 0;
    }
    const REC_NameTable<unsigned int>::Entry *pEarlier = gPinIndex.Find(szStored);
    if (pEarlier != nullptr && pEarlier->first <= *puiCounter)
        ERRLOG_LineErrorNew(MSG_PKGMDL_DUPLICATE_PIN, szStored);
    char **ppSlot = &gpPkgMdl->ppszPin_Numbers[*puiCounter];
    char *szOld = *ppSlot; /* both pin forms in one record */
    if (szOld) {
        s_reindexRewrite(szOld, szStored, *puiCounter);
        CMN_free(szOld);
    } else {
        if (gPinIndex.Find(szStored) == nullptr)
            gPinIndex.Add(szStored, *puiCounter + 1);
        gNextSame.clear(); /* a chain does not know the new entry */
    }
    *ppSlot = szStored;
    ++*puiCounter;
    return 1;
}

void s_plainPinLine(const char *szLine)
{
    if (strlen(szLine) > PKGMDL_PIN_NUMBER_MAX)
        ERRLOG_LineErrorNew(MSG_PKGMDL_PIN_NUMBERS_NAME_STRING_TOO);
    if (!gpPkgMdl->ppszPin_Numbers) {
        if (!s_createPinArrays(false))
            return;
        uiPinCount = 0;
    }
    s_storePinName(szLine, &uiPinCount);
}

/* Links a new element into the current pin's sections (rec_list.h); after a
 * failure left no current element, the chain goes on at its end. 0 when
 * the record has no section lists to link into. */
int s_linkElement(PKGELEM *pElem)
{
    if (!gpPkgMdl->ppPin_Sections || uiPinCountSect == 0)
        return 0;
    gChain.Link(&gpPkgMdl->ppPin_Sections[uiCurrPin], pElem);
    return 1;
}

PKGELEM *s_newElement(int eType, void *pData)
{
    PKGELEM *pElem = nullptr;
    if (!CMN_malloc(&pElem, sizeof *pElem))
        return nullptr;
    pElem->eElemType = eType;
    pElem->pData = pData;
    return pElem;
}

/* Reads the sections from szText on and links each: the number read. */
unsigned int s_readSections(char *szText)
{
    unsigned int uiRead = 0;
    char *p = szText;
    for (;;) {
        SECT *pSect = nullptr;
        char *pNext = p;
        if (!SECT_ParseSection(p, &pSect, &pNext) || !pSect)
            return uiRead;
        p = pNext;
        ++uiRead;
        PKGELEM *pElem = s_newElement(PKGELEM_SECTION, pSect);
        if (!pElem) {
            SECT_Free(pSect);
            gChain.pCurrent = nullptr;
            continue;
        }
        if (!s_linkElement(pElem)) {
            SECT_Free(pSect);
            CMN_free(pElem);
        }
    }
}

bool s_isContinuation(const char *szLine)
{
    if (strncmp(szLine, "Len", 3) != 0)
        return false;
    const char *p = szLine + 3;
    p += strspn(p, " \t");
    return *p == '=';
}

void s_forkLine(void)
{
    if (!gChain.forks.empty())
        ERRLOG_LineErrorNew(MSG_PKGMDL_NEST_FORKS);
    if (uiPinCountSect == 0) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_DETECTED_START_ORPHAN_FORK);
        return;
    }
    PKGELEM *pFork = s_newElement(PKGELEM_FORK, nullptr);
    if (!pFork) {
        gChain.pCurrent = nullptr;
        return;
    }
    if (!s_linkElement(pFork)) {
        CMN_free(pFork);
        return;
    }
    gChain.forks.push_back(pFork);
}

void s_endforkLine(void)
{
    if (uiPinCountSect == 0) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_DETECTED_START_ORPHAN_ENDFORK);
        return;
    }
    if (gChain.forks.empty()) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_ENDFORK_FOUND_WITHOUT_ENCLOSING_FORK);
        return;
    }
    gChain.pCurrent = gChain.forks.back();
    gChain.forks.pop_back();
    if (!gChain.pCurrent->pData)
        ERRLOG_LineErrorNew(MSG_PKGMDL_EMPTY_FORK_ENDFORK_FOUND);
}

void s_checkPinNameSyntax(const char *szName)
{
    if (strchr(szName, '='))
        ERRLOG_LineWarnNew(MSG_PKGMDL_PIN_NAME_HAS_EQUALS, szName);
    if (strchr(szName, '/'))
        ERRLOG_LineWarnNew(MSG_PKGMDL_PIN_NAME_HAS_SLASH, szName);
    if (SECT_IsSyntaxWord(szName))
        ERRLOG_LineWarnNew(MSG_PKGMDL_FOUND_PIN_NAME_POSSIBLE_SYNTAX, szName);
}

void s_sectionPinLine(char *szLine)
{
    size_t nName = strcspn(szLine, " \t");
    std::string name(szLine, nName);
    gChain.pCurrent = nullptr;
    if (!gChain.forks.empty()) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_NEW_PIN_DEFINED_BEFORE_TERMINATING, name.c_str());
        gChain.forks.clear();
    }
    if (name.size() > PKGMDL_PIN_NUMBER_MAX) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_PIN_NUMBERS_NAME_STRING_TOO);
        name.resize(PKGMDL_PIN_NUMBER_MAX);
    }
    s_checkPinNameSyntax(name.c_str());
    if (!gpPkgMdl->ppszPin_Numbers) {
        if (!s_createPinArrays(true))
            return;
        uiPinCountSect = 0;
    }
    if (!s_storePinName(name.c_str(), &uiPinCountSect))
        return;
    uiCurrPin = uiPinCountSect - 1;
    const unsigned int uiRead = s_readSections(szLine + nName);
    if (uiRead == 0 && !gChain.pCurrent)
        ERRLOG_LineErrorNew(MSG_PKGMDL_NO_SECTIONS_DEFINED_PIN_EVEN);
}

/* s_addPin_Number_Ver3: one line of a sectioned pin list. */
void s_addPin_Number_Ver3(char *szLine)
{
    if (s_isContinuation(szLine)) {
        if (uiPinCountSect == 0 || !gChain.pCurrent) {
            ERRLOG_LineErrorNew(MSG_PKGMDL_DETECTED_START_ORPHAN_R_L);
            return;
        }
        s_readSections(szLine);
    } else if (strcmp(szLine, "Fork") == 0) {
        s_forkLine();
    } else if (strcmp(szLine, "Endfork") == 0) {
        s_endforkLine();
    } else {
        s_sectionPinLine(szLine);
    }
}

/* A data line of a [Row]: a row of the matrix in force. */
void s_matrixDataLine(char *szLine)
{
    MTX **ppMtx = s_matrixField(eCurrentMatrix);
    if (!ppMtx) {
        ERRLOG_LineErrorNew(MSG_PKGMDL_ORPHAN_MATRIX_DATA_LINE);
        return;
    }
    if (*ppMtx)
        MTX_AddRowData(*ppMtx, szLine);
}

/* ---- the package model keywords: one row each -------------------------- */

/* What a package model keyword's row names: the found flag of a keyword
 * given once per record, or a matrix with the error its repeat reports. */
enum { PKGMDL_FIELD_NONE, PKGMDL_FIELD_FLAG, PKGMDL_FIELD_MATRIX };
struct PKGMDL_FIELD {
    int eType = PKGMDL_FIELD_NONE;
    int *pbFound = nullptr;
    MTX *PKGMDL::*pMatrix = nullptr;
    int eDuplicate = 0;

    constexpr PKGMDL_FIELD() = default;
    constexpr PKGMDL_FIELD(int *pb) : eType(PKGMDL_FIELD_FLAG), pbFound(pb) {}
    constexpr PKGMDL_FIELD(MTX *PKGMDL::*p, int eDup)
        : eType(PKGMDL_FIELD_MATRIX), pMatrix(p), eDuplicate(eDup)
    {
    }
};

/* One keyword of the package model family (record.h). Every keyword step
 * gets the value after the keyword; szBlock is the name its messages give.
 * A data line under a keyword without a data step is an orphan matrix
 * line. */
typedef REC_KIND<PKGMDL, PKGMDL_FIELD> PKGMDL_KIND;
typedef REC_KEYWORD<PKGMDL, PKGMDL_FIELD> PKGMDL_KEYWORD;

constexpr PKGMDL_KIND kName = {
    PKGMDL_FIELD_NONE,
    [](PKGMDL *p, const PKGMDL_KEYWORD &k, char *szValue, int) {
        CMN_SetKeywordStr(p->szName, szValue, PKGMDL_NAME_MAX, k.szBlock);
        CMN_ReservedWordErr(p->szName);
    },
};

constexpr PKGMDL_KIND kManufacturer = {
    PKGMDL_FIELD_NONE,
    [](PKGMDL *p, const PKGMDL_KEYWORD &k, char *szValue, int) {
        CMN_SetKeywordStr(p->szManufacturer, szValue, PKGMDL_MANUFACTURER_MAX, k.szBlock);
    },
};

constexpr PKGMDL_KIND kOem = {
    PKGMDL_FIELD_NONE,
    [](PKGMDL *p, const PKGMDL_KEYWORD &k, char *szValue, int) {
        CMN_SetKeywordStr(p->szOEM, szValue, PKGMDL_OEM_MAX, k.szBlock);
    },
};

constexpr PKGMDL_KIND kDescription = {
    PKGMDL_FIELD_NONE,
    [](PKGMDL *p, const PKGMDL_KEYWORD &k, char *szValue, int) {
        CMN_SetKeywordStr(p->szDescription, szValue, PKGMDL_DESCRIPTION_MAX, k.szBlock);
    },
};

constexpr PKGMDL_KIND kNumberOfPins = {
    PKGMDL_FIELD_NONE,
    [](PKGMDL *, const PKGMDL_KEYWORD &, char *szValue, int) { s_numberOfPins(szValue); },
};

/* [Pin Numbers]: plain pin lines, or R/L/C sections per pin when the
 * record gave [Number Of Sections] (IBIS 3.0 on). */
constexpr PKGMDL_KIND kPinNumbers = {
    PKGMDL_FIELD_FLAG,
    [](PKGMDL *, const PKGMDL_KEYWORD &k, char *szValue, int) {
        s_flagKeyword(k.field.pbFound, k.szBlock, szValue);
    },
    [](PKGMDL *, const PKGMDL_KEYWORD &, char *szLine) {
        if (geFileVersion >= 3 && gbPin_SectionsFound)
            s_addPin_Number_Ver3(szLine);
        else
            s_plainPinLine(szLine);
    },
};

/* [Model Data] and [End Package Model]: once per record, with no value;
 * [End Package Model] also closes the matrix in force as it arrives. */
constexpr PKGMDL_KIND kFlag = {
    PKGMDL_FIELD_FLAG,
    [](PKGMDL *, const PKGMDL_KEYWORD &k, char *szValue, int) {
        s_flagKeyword(k.field.pbFound, k.szBlock, szValue);
    },
    nullptr,
    nullptr,
    [](PKGMDL *, const PKGMDL_KEYWORD &k, int) {
        if (k.eCode == KW_END_PACKAGE_MODEL)
            MTX_Fini();
    },
};

/* [End Model Data]: closes the matrix in force as it arrives, and no
 * [Row] follows it. */
constexpr PKGMDL_KIND kEndModelData = {
    PKGMDL_FIELD_FLAG,
    [](PKGMDL *, const PKGMDL_KEYWORD &k, char *szValue, int) {
        eCurrentMatrix = KW_NOT_KEY;
        s_flagKeyword(k.field.pbFound, k.szBlock, szValue);
    },
    nullptr,
    nullptr,
    [](PKGMDL *, const PKGMDL_KEYWORD &, int) { MTX_Fini(); },
};

constexpr PKGMDL_KIND kMatrix = {
    PKGMDL_FIELD_MATRIX,
    [](PKGMDL *p, const PKGMDL_KEYWORD &k, char *szValue, int) {
        s_matrixKeyword(k.eCode, &(p->*k.field.pMatrix), k.field.eDuplicate, szValue);
    },
};

constexpr PKGMDL_KIND kBandwidth = {
    PKGMDL_FIELD_NONE,
    [](PKGMDL *, const PKGMDL_KEYWORD &, char *szValue, int ePrevious) {
        s_bandwidthKeyword(ePrevious, szValue);
    },
};

constexpr PKGMDL_KIND kRow = {
    PKGMDL_FIELD_NONE,
    [](PKGMDL *, const PKGMDL_KEYWORD &, char *szValue, int) { s_rowKeyword(szValue); },
    [](PKGMDL *, const PKGMDL_KEYWORD &, char *szLine) { s_matrixDataLine(szLine); },
};

constexpr PKGMDL_KIND kNumberOfSections = {
    PKGMDL_FIELD_NONE,
    [](PKGMDL *, const PKGMDL_KEYWORD &, char *szValue, int) { s_numberOfSections(szValue); },
};

/* Every code from [Define Package Model] to [Number Of Sections], in code
 * order: the row of a code is found by its offset from the first. */
constexpr PKGMDL_KEYWORD s_keywords[] = {
    {KW_DEFINE_PACKAGE_MODEL, "Define Package Model", KW_NOT_KEY, {}, &kName},
    {KW_PKG_MANUFACTURER, "Manufacturer", KW_NOT_KEY, {}, &kManufacturer},
    {KW_OEM, "OEM", KW_NOT_KEY, {}, &kOem},
    {KW_DESCRIPTION, "Description", KW_NOT_KEY, {}, &kDescription},
    {KW_NUMBER_OF_PINS, "Number Of Pins", KW_NOT_KEY, {}, &kNumberOfPins},
    {KW_PIN_NUMBERS, "Pin_Numbers", KW_NOT_KEY, {&gbPin_NumbersFound}, &kPinNumbers},
    {KW_MODEL_DATA, "Model_Data", KW_NOT_KEY, {&gbModel_DataFound}, &kFlag},
    {KW_RESISTANCE_MATRIX,
     "Resistance Matrix",
     KW_NOT_KEY,
     {&PKGMDL::pResistance_Matrix, MSG_PKGMDL_DUPLICATE_RESISTANCE_MATRIX},
     &kMatrix},
    {KW_INDUCTANCE_MATRIX,
     "Inductance Matrix",
     KW_NOT_KEY,
     {&PKGMDL::pInductance_Matrix, MSG_PKGMDL_DUPLICATE_INDUCTANCE_MATRIX},
     &kMatrix},
    {KW_CAPACITANCE_MATRIX,
     "Capacitance Matrix",
     KW_NOT_KEY,
     {&PKGMDL::pCapacitance_Matrix, MSG_PKGMDL_DUPLICATE_CAPACITANCE_MATRIX},
     &kMatrix},
    {KW_BANDWIDTH, "Bandwidth", KW_NOT_KEY, {}, &kBandwidth},
    {KW_ROW, "Row", KW_NOT_KEY, {}, &kRow},
    {KW_END_MODEL_DATA, "End_Model_Data", KW_NOT_KEY, {&gbEnd_Model_DataFound}, &kEndModelData},
    {KW_END_PACKAGE_MODEL, "End_Package_Model", KW_NOT_KEY, {&gbEnd_Package_ModelFound}, &kFlag},
    {KW_NUMBER_OF_SECTIONS, "Number Of Sections", KW_NOT_KEY, {}, &kNumberOfSections},
};
static_assert(REC_KeywordsOfOwner(s_keywords, OWNER_PKGMDL),
              "one row for every package model keyword");
static_assert(REC_KeywordsInOrder(s_keywords),
              "package model keyword rows in code order, each with a field of its kind's type");

MTX **s_matrixField(int eCode)
{
    const PKGMDL_KEYWORD *pKey = REC_FindKeyword(s_keywords, eCode);
    if (pKey == nullptr || pKey->field.eType != PKGMDL_FIELD_MATRIX)
        return nullptr;
    return &(gpPkgMdl->*pKey->field.pMatrix);
}

/* ---- record end ---------------------------------------------------------- */

void s_checkTexts(const PKGMDL *p)
{
    if (p->szName[0] == '\0')
        ERRLOG_ErrorNew(MSG_PKGMDL_KEYWORD_DEFINE_PACKAGE_MODEL_NOT);
    if (p->szManufacturer[0] == '\0')
        ERRLOG_ErrorNew(MSG_PKGMDL_KEYWORD_NOT_FOUND_BLANK_PACKAGE, "Manufacturer", p->szName);
    if (p->szOEM[0] == '\0')
        ERRLOG_ErrorNew(MSG_PKGMDL_OEM_KEYWORD_NOT_FOUND_PACKAGE, p->szName);
    if (p->szDescription[0] == '\0')
        ERRLOG_ErrorNew(MSG_PKGMDL_DESCRIPTION_KEYWORD_NOT_FOUND_PACKAGE, p->szName);
}

void s_checkPins(const PKGMDL *p)
{
    if (p->uiNumber_of_Pins == 0) {
        ERRLOG_ErrorNew(MSG_PKGMDL_NUMBER_PINS_KEYWORD_NOT_FOUND, p->szName);
        if (!gbPin_NumbersFound)
            ERRLOG_ErrorNew(MSG_PKGMDL_REQUIRED_KEYWORD_PIN_NUMBERS_NOT, p->szName);
        return;
    }
    if (!gbPin_NumbersFound) {
        ERRLOG_ErrorNew(MSG_PKGMDL_REQUIRED_KEYWORD_PIN_NUMBERS_NOT, p->szName);
        return;
    }
    const unsigned int uiNames = s_countNames(p);
    if (uiNames == 0)
        ERRLOG_ErrorNew(MSG_PKGMDL_NO_PIN_NUMBERS_NAMES_FOUND, p->szName);
    else if (uiNames != p->uiNumber_of_Pins)
        ERRLOG_ErrorNew(MSG_PKGMDL_NUMBER_PINS_NOT_SAME_COUNT, p->uiNumber_of_Pins, uiNames,
                        p->szName);
}

void s_checkSections(const PKGMDL *p)
{
    if (!gbPin_SectionsFound) {
        if (!gbModel_DataFound)
            ERRLOG_ErrorNew(MSG_PKGMDL_REQUIRED_MODEL_DATA_KEYWORD_NOT, p->szName);
        return;
    }
    if (p->ppPin_Sections && p->uiNumber_of_Pins != 0) {
        if (!gChain.forks.empty()) {
            ERRLOG_ErrorNew(MSG_PKGMDL_SOME_FORK_SUB_PARAMETERS_NOT);
            gChain.forks.clear();
        }
        const unsigned int uiNames = s_countNames(p);
        for (unsigned int i = 0; i < uiNames; ++i) {
            const unsigned int uiCount = s_countSections(p->ppPin_Sections[i]);
            if (uiCount > p->uiNumber_of_Sections)
                ERRLOG_ErrorNew(MSG_PKGMDL_SECTIONS_GREATER_NUMBER_SECTIONS_SPECIFIED,
                                p->ppszPin_Numbers[i], static_cast<int>(uiCount),
                                static_cast<int>(p->uiNumber_of_Sections));
        }
    }
    if (gbModel_DataFound)
        ERRLOG_ErrorNew(MSG_PKGMDL_MODEL_DATA_SPECIFIED_WHEN_NUMBER, p->szName);
}

/* A matrix with sections is an error; without sections it is tested, and
 * the inductance and capacitance matrices are required. */
void s_checkMatrix(MTX *pMtx, const char *szLabel, int codeWithSections, int codeMissing,
                   const char *szName)
{
    if (pMtx) {
        if (gbPin_SectionsFound)
            ERRLOG_ErrorNew(codeWithSections, szName);
        else
            MTX_Test(szLabel, pMtx);
    } else if (!gbPin_SectionsFound && codeMissing) {
        ERRLOG_ErrorNew(codeMissing, szName);
    }
}

/* The record ends: its checks, and the reading state goes with it. */
void s_completeRecord(PKGMDL *p, int)
{
    MTX_Fini();
    s_checkTexts(p);
    s_checkPins(p);
    s_checkSections(p);
    s_checkMatrix(p->pResistance_Matrix, "Resistance",
                  MSG_PKGMDL_RESISTANCE_MATRIX_SPECIFIED_WHEN_NUMBER, 0, p->szName);
    s_checkMatrix(p->pInductance_Matrix, "Inductance",
                  MSG_PKGMDL_INDUCTANCE_MATRIX_SPECIFIED_WHEN_NUMBER,
                  MSG_PKGMDL_INDUCTANCE_MATRIX_NOT_FOUND_PACKAGE, p->szName);
    s_checkMatrix(p->pCapacitance_Matrix, "Capacitance",
                  MSG_PKGMDL_CAPACITANCE_MATRIX_SPECIFIED_WHEN_NUMBER,
                  MSG_PKGMDL_CAPACITANCE_MATRIX_NOT_FOUND_PACKAGE, p->szName);
    if (gbEnd_Model_DataFound && gbPin_SectionsFound)
        ERRLOG_ErrorNew(MSG_PKGMDL_END_MODEL_DATA_SPECIFIED_WHEN, p->szName);
    else if (!gbEnd_Model_DataFound && !gbPin_SectionsFound)
        ERRLOG_ErrorNew(MSG_PKGMDL_REQUIRED_END_MODEL_DATA_KEYWORD, p->szName);
    if (!gbEnd_Package_ModelFound)
        ERRLOG_ErrorNew(MSG_PKGMDL_REQUIRED_END_PACKAGE_MODEL_KEYWORD);
    s_clearReadingState();
}

/* A package model keyword other than [Define Package Model] continues the
 * record; a data line under a keyword that takes none is an orphan. */
REC_MODULE<PKGMDL, PKGMDL_FIELD>
    s_module(s_keywords, gpPkgMdl,
             {KW_DEFINE_PACKAGE_MODEL, REC_ENDS_AT_FINI, REC_TEXT_REST, REC_RECORD_CLOSES,
              MSG_PKGMDL_ORPHAN_PACKAGE_MODEL_KEYWORD, MSG_PKGMDL_ORPHAN_DATA_LINE,
              MSG_PKGMDL_ORPHAN_MATRIX_DATA_LINE, MSG_PKGMDL_ILLEGAL_KEYWORD,
              MSG_PKGMDL_ILLEGAL_LINE_TYPE_RECEIVED, s_completeRecord, nullptr, REC_HERE});

void s_freeRecord(PKGMDL *p)
{
    const unsigned int uiNames = s_countNames(p);
    for (unsigned int i = 0; i < uiNames; ++i) {
        CMN_free(p->ppszPin_Numbers[i]);
        if (p->ppPin_Sections)
            s_freeElements(p->ppPin_Sections[i]);
    }
    if (p->ppszPin_Numbers)
        CMN_free(p->ppszPin_Numbers);
    if (p->ppPin_Sections)
        CMN_free(p->ppPin_Sections);
    MTX_Free(p->pResistance_Matrix);
    MTX_Free(p->pCapacitance_Matrix);
    MTX_Free(p->pInductance_Matrix);
    CMN_free(p);
}

/* ---- package-file search -------------------------------------------------- */

/* One package file of the component file's directory, and whether this
 * check has read it into the tree. */
struct PackageFile {
    std::string name;
    bool bRead = false;
};

/* The text after one [Define Package Model] keyword of a package file. */
struct PackageText {
    std::string text;
    size_t iFile; /* its file, in PackageDirectory::files */
};

/* The names a check searched for in the listed directory. */
struct SearchedNames {
    REC_JoinedKeys keys;
    REC_NameTable<int> names;
};

/* The package files of one directory, listed and scanned at the first
 * search of a check; later searches of the same check use them as they
 * are, so no file is scanned or read twice. The texts are sorted, so that
 * those that begin with a name stand together from the first that is not
 * below it, and a search walks only them. A name searched for again walks
 * nothing: its first search read every file those texts belong to. Each
 * text is then walked once per name it begins with that the check asks
 * for, and package model names are short. */
struct PackageDirectory {
    bool bListed = false;
    std::string dir;
    std::vector<PackageFile> files;
    std::vector<PackageText> texts;
    std::unique_ptr<SearchedNames> pSearched; /* made at the first search */
};
PackageDirectory gPkgDir;
/* A search is reading files: a read that resets the module states (one
 * started outside TEST) must not drop the listing being walked. */
bool gbSearching = false;

bool s_isDefinePackageModelLine(const char *p)
{
    static const char *const aszForms[] = {"[DEFINE PACKAGE MODEL]", "[DEFINE PACKAGE_MODEL]",
                                           "[DEFINE_PACKAGE MODEL]", "[DEFINE_PACKAGE_MODEL]"};
    if (*p != '[')
        return false;
    for (const char *szForm : aszForms)
        if (CMN_StrSameICn(p, szForm, 22))
            return true;
    return false;
}

/* The [Define Package Model] texts of file iFile of the listing, lines read
 * with room for 120 characters. Illegal characters are the file's own
 * read's to report, with their true line numbers, so the scan keeps quiet. */
void s_scanPackageFile(PackageDirectory &listed, size_t iFile)
{
    FILE *fp = nullptr;
    char szBaseName[CMN_PATH_SIZE];
    if (!CMN_OpenFile(listed.files[iFile].name.c_str(), FILE_PKG, &fp, szBaseName))
        return;
    const CMN_SavedGlobal<int> anyCharacter(gbAllowAnyCharacter, 1);
    char szLine[121];
    while (CMN_GetLine(szLine, sizeof szLine, fp)) {
        char *p = szLine + strspn(szLine, " \t");
        if (!s_isDefinePackageModelLine(p))
            continue;
        char *szText = strchr(p, ']') + 1;
        szText += strspn(szText, " \t");
        szText[strcspn(szText, "\n")] = '\0';
        listed.texts.push_back({szText, iFile});
    }
    fclose(fp);
}

void s_listPackageFiles(const char *szDir)
{
    /* Kept only once complete: a listing that a failed allocation ended
     * would hide the files it had not reached from every later search. */
    PackageDirectory listed;
    listed.bListed = true;
    listed.dir = szDir;
    for (std::string &name : PKGLIST_PackageFiles(szDir)) {
        listed.files.emplace_back();
        listed.files.back().name = std::move(name);
        s_scanPackageFile(listed, listed.files.size() - 1);
    }
    std::sort(listed.texts.begin(), listed.texts.end(),
              [](const PackageText &a, const PackageText &b) { return a.text < b.text; });
    gPkgDir = std::move(listed);
}

/* The files not read yet that define a model whose name begins with
 * szModel, in the listing's order. A search by the beginning of a name,
 * which no index of whole names (REC_NameTable) can answer. */
std::vector<size_t> s_unreadFilesDefining(const char *szModel)
{
    std::vector<size_t> found;
    const std::vector<PackageText> &texts = gPkgDir.texts;
    auto it = std::lower_bound(
        texts.begin(), texts.end(), szModel,
        [](const PackageText &t, const char *szName) { return t.text.compare(szName) < 0; });
    const size_t n = strlen(szModel);
    for (; it != texts.end() && it->text.compare(0, n, szModel) == 0; ++it)
        if (!gPkgDir.files[it->iFile].bRead)
            found.push_back(it->iFile);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

/* 1 when this listing was searched for szModel before; the name is
 * remembered. */
bool s_searchedBefore(const char *szModel)
{
    if (gPkgDir.pSearched == nullptr)
        gPkgDir.pSearched = std::make_unique<SearchedNames>();
    SearchedNames &searched = *gPkgDir.pSearched;
    if (searched.names.Find(szModel) != nullptr)
        return true;
    searched.names.Add(searched.keys.Keep({szModel}), 0);
    return false;
}

} // namespace

/* ---- the driver's protocol ------------------------------------------------- */

void PKGMDL_Init(void)
{
    const auto pfnNew = [](PKGMDL **ppPkgMdl) {
        if (CMN_malloc(ppPkgMdl, sizeof **ppPkgMdl))
            return 1;
        ERRLOG_LineErrorNew(MSG_PKGMDL_UNABLE_CREATE_NEW_PKGMDL);
        return 0;
    };
    if (s_module.Init(pfnNew, IBIS_AddPkgMdl, MSG_PKGMDL_INIT_UNABLE_GET_IBIS, REC_HERE))
        s_clearReadingState();
}

void PKGMDL_ReceiveLine(int eKind, int eCode, char *szLine)
{
    s_module.ReceiveLine(eKind, eCode, szLine);
}

void PKGMDL_Fini(int eNewCode)
{
    s_module.Fini(eNewCode);
}

void PKGMDL_ResetState(void)
{
    s_module.Reset();
    ui = 0;
    s_clearReadingState();
    gModels.Reset();
    MTX_ResetState();
    if (!gbSearching)
        gPkgDir = PackageDirectory();
}

/* ---- list ---------------------------------------------------------------- */

void PKGMDL_AddLink(PKGMDL *pPkgMdl, PKGMDL *pNext)
{
    CMN_ASSERT(pPkgMdl != nullptr);
    pPkgMdl->pNext = pNext;
}

int PKGMDL_GetLastLink(PKGMDL **ppPkgMdl)
{
    CMN_ASSERT(ppPkgMdl != nullptr);
    if (!*ppPkgMdl)
        return 0;
    while ((*ppPkgMdl)->pNext)
        *ppPkgMdl = (*ppPkgMdl)->pNext;
    return 1;
}

int PKGMDL_FreeList(PKGMDL *pHead)
{
    gModels.Forget(pHead);
    REC_FreeList(pHead, [](PKGMDL *p) {
        if (s_module.Forget(p))
            s_clearReadingState();
        s_freeRecord(p);
    });
    return 1;
}

void PKGMDL_TestList(PKGMDL *pPkgMdls)
{
    /* Each repeated model is reported once, against the one of its name
     * given first (the last of the newest-first list): k models of one name
     * give k-1 messages. */
    REC_TableIndex<PKGMDL> names(s_modelName);
    for (PKGMDL *p = pPkgMdls; p; p = p->pNext)
        if (names.FindLast(pPkgMdls, p->szName) != p)
            ERRLOG_ErrorNew(MSG_PKGMDL_DEFINE_PACKAGE_MODEL_DUPLICATED_WITHIN, p->szName);
}

/* ---- lookups ------------------------------------------------------------- */

int PKGMDL_FindPackageModel(PKGMDL *pList, const char *szName, PKGMDL **ppFound)
{
    CMN_ASSERT(szName != nullptr);
    PKGMDL *p = gModels.Find(pList, szName);
    if (!p)
        return 0;
    if (ppFound)
        *ppFound = p;
    return 1;
}

int PKGMDL_GetPinIndex(const char *szPin, unsigned int *puiIndex)
{
    CMN_ASSERT(szPin != nullptr && puiIndex != nullptr);
    *puiIndex = 0;
    if (!gpPkgMdl || !gpPkgMdl->ppszPin_Numbers || gpPkgMdl->uiNumber_of_Pins == 0)
        return 0;
    const REC_NameTable<unsigned int>::Entry *pEntry = gPinIndex.Find(szPin);
    if (pEntry == nullptr)
        return 0;
    *puiIndex = pEntry->first;
    return 1;
}

int PKGMDL_GetPin_Number(PKGMDL *pList, const char *szModel, int bFirst, char **pszPin)
{
    CMN_ASSERT(szModel != nullptr && pszPin != nullptr);
    PKGMDL *p = nullptr;
    if (!PKGMDL_FindPackageModel(pList, szModel, &p))
        return 0;
    if (bFirst == 1)
        ui = 0;
    else
        ++ui;
    if (ui >= p->uiNumber_of_Pins || ui >= p->uiPin_Capacity || !p->ppszPin_Numbers ||
        !p->ppszPin_Numbers[ui])
        return 0;
    *pszPin = p->ppszPin_Numbers[ui];
    return 1;
}

int PKGMDL_FindPkgFile(const char *szModel)
{
    CMN_ASSERT(szModel != nullptr);
    char szDir[CMN_PATH_SIZE];
    CMN_GetIbsPath(szDir);
    if (!gPkgDir.bListed || gPkgDir.dir != szDir)
        s_listPackageFiles(szDir);
    if (!s_searchedBefore(szModel)) {
        const CMN_SavedGlobal<bool> searching(gbSearching, true);
        for (size_t iFile : s_unreadFilesDefining(szModel)) {
            PackageFile &file = gPkgDir.files[iFile];
            file.bRead = true;
            PARSE(file.name.c_str(), FILE_PKG);
        }
    }
    IBIS *pIbis = nullptr;
    PKGMDL *pPkgMdls = nullptr;
    return IBIS_GetIBIS(&pIbis) && IBIS_GetPkgMdls(pIbis, &pPkgMdls) &&
           PKGMDL_FindPackageModel(pPkgMdls, szModel, nullptr);
}
