/*
 * ebdmdl.cpp - board descriptions of .ebd files: the [Begin Board
 * Description] records with their pin list, electrical paths and reference
 * designator map, the checks when a board ends, and the board reference
 * checks of TEST, which follow every Node of every path to the file and
 * component its designator names.
 *
 * A referenced file is read and tested in a run of its own (INIT, PARSE,
 * TEST, FINI) one level deep: a nested run checks references into its own
 * file but reads no further files.
 */
#include "ebdmdl.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "cmn.h"
#include "cmpnt.h"
#include "errlog.h"
#include "hdr.h"
#include "ibis.h"
#include "keywords.h"
#include "parse.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"
#include "record.h"

namespace {

/* ---- reading state (one board is read at a time) -------------------------- */

EBDMDL *gpEbdMdl = nullptr;
int gbNumber_PinsFound = 0;
int gbPin_ListFound = 0;
int gbRef_DsmFound = 0;
int gbEnd_Ebd_ModelFound = 0;
unsigned int uiPinCount = 0;
EBDPATH *gpCurrEbdPath = nullptr;
REC_CHAIN<EBDELEM> gChain; /* the elements of the path being read */
int gbAllowRefTesting = 1;
/* The pin names of the board being read (borrowed from its rows), so that
 * the repeated-pin check of a row walks no earlier row. */
REC_NameTable<int> gPinRows;

const char *s_pathName(const EBDPATH *pPath)
{
    return pPath->szName;
}

/* The board's paths by name, for the repeated-name check of a new path. */
REC_TableIndex<EBDPATH> gPaths(s_pathName);

const char *s_boardName(const EBDMDL *b)
{
    return b->szName;
}

/* Boards by name, for the look-ups of the reference checks. A board is
 * named by the line that opens it, so the list never holds a board whose
 * name is still to come. */
REC_TableIndex<EBDMDL> gBoards(s_boardName);

void s_clearReadingState(void)
{
    gbNumber_PinsFound = gbPin_ListFound = gbRef_DsmFound = gbEnd_Ebd_ModelFound = 0;
    uiPinCount = 0;
    gpCurrEbdPath = nullptr;
    gChain.Clear();
    gPinRows.Clear();
}

/* ---- element chains ---------------------------------------------------------- */

/* Walks a chain depth first (a fork's branch before the elements after the
 * fork) without recursion: a path may nest forks as deep as it has lines.
 * visit(element) returns false to end the chain it stands in. */
template <typename F>
void s_walkChain(EBDELEM *pHead, F visit)
{
    std::vector<EBDELEM *> resume;
    EBDELEM *p = pHead;
    for (;;) {
        while (p) {
            EBDELEM *pNext = p->pNext;
            if (!visit(p)) {
                pNext = nullptr;
            } else if (p->eElemType == EBDELEM_FORK && p->pData) {
                resume.push_back(pNext);
                pNext = static_cast<EBDELEM *>(p->pData);
            }
            p = pNext;
        }
        if (resume.empty())
            return;
        p = resume.back();
        resume.pop_back();
    }
}

void s_freeElement(EBDELEM *p)
{
    if (p->eElemType == EBDELEM_SECTION)
        SECT_Free(static_cast<SECT *>(p->pData));
    else if (p->eElemType != EBDELEM_FORK && p->pData)
        CMN_free(p->pData);
    CMN_free(p);
}

void s_freeChain(EBDELEM *pHead)
{
    /* Collect first: a visited fork still leads to its branch. */
    std::vector<EBDELEM *> elements;
    s_walkChain(pHead, [&](EBDELEM *p) {
        elements.push_back(p);
        return true;
    });
    for (EBDELEM *p : elements)
        s_freeElement(p);
}

/* Number of pin rows from the first up to the first empty entry. */
unsigned int s_countPinRows(const EBDMDL *b)
{
    const unsigned int uiEnd =
        b->uiPin_Capacity < b->uiNumber_of_Pins ? b->uiPin_Capacity : b->uiNumber_of_Pins;
    unsigned int n = 0;
    if (b->ppPin_Name)
        while (n < uiEnd && b->ppPin_Name[n])
            ++n;
    return n;
}

/* 1 when the board has a first pin row (s_countPinRows is not 0), seen
 * without counting the rows. */
bool s_hasPinRows(const EBDMDL *b)
{
    return b->ppPin_Name != nullptr && b->uiPin_Capacity > 0 && b->uiNumber_of_Pins > 0 &&
           b->ppPin_Name[0] != nullptr;
}

/* The pin names of the boards that references lead to, for the look-ups
 * of one reference check: each board's rows are gathered once, not walked
 * for every reference. A reference finds its board by name (the first
 * board of that name), so the boards are kept by name; a board of a name
 * met before replaces that board's names. Names and boards are borrowed
 * and outlive the check. The check runs between nested entry points, so a
 * refused allocation is not an error here: the rows are walked instead. */
class BoardPins {
public:
    BoardPins() = default;
    BoardPins(const BoardPins &) = delete;
    BoardPins &operator=(const BoardPins &) = delete;
    ~BoardPins()
    {
        REC_FreeList(m_pFirst, [](Pins *p) { delete p; });
    }

    /* 1 when a pin row of the board b names szPin. */
    bool Has(const EBDMDL *b, const char *szPin)
    {
        const Pins *pPins = s_pinsOf(b);
        if (pPins != nullptr)
            return pPins->names.Find(szPin) != nullptr;
        const unsigned int n = s_countPinRows(b);
        for (unsigned int i = 0; i < n; ++i)
            if (strcmp(b->ppPin_Name[i]->szPin_Name, szPin) == 0)
                return true;
        return false;
    }

private:
    struct Pins {
        Pins() : names(REC_WALK_WHEN_FULL) {}
        const EBDMDL *pBoard = nullptr;
        REC_NameTable<int> names;
        bool bComplete = false; /* every row's name is in names */
        Pins *pNext = nullptr;
    };

    /* The names of b's rows, gathered when b is first asked about; null
     * when memory for them was refused. */
    const Pins *s_pinsOf(const EBDMDL *b)
    {
        REC_NameTable<Pins *>::Entry *pEntry = m_boards.Find(b->szName);
        if (pEntry == nullptr) {
            Pins *pNew = new (std::nothrow) Pins();
            if (pNew == nullptr)
                return nullptr;
            if (m_boards.Add(b->szName, pNew) < 0) {
                delete pNew;
                return nullptr;
            }
            REC_Prepend(&m_pFirst, pNew);
            pEntry = m_boards.Find(b->szName);
        }
        Pins *pPins = pEntry->first;
        if (pPins->pBoard != b) {
            pEntry->szKey = b->szName;
            pPins->pBoard = b;
            pPins->names.Clear();
            pPins->bComplete = true;
            const unsigned int n = s_countPinRows(b);
            for (unsigned int i = 0; i < n && pPins->bComplete; ++i)
                pPins->bComplete = pPins->names.Add(b->ppPin_Name[i]->szPin_Name, 0) >= 0;
        }
        return pPins->bComplete ? pPins : nullptr;
    }

    REC_NameTable<Pins *> m_boards{REC_WALK_WHEN_FULL}; /* by board name */
    Pins *m_pFirst = nullptr;                           /* every Pins, to release */
};

const char *s_refDesName(const REFDSM *r)
{
    return r->szRefDes;
}

/* The board's designator rows by name: duplicates are counted as the rows
 * come, and the checks find a designator without walking the rows. */
REC_TableIndex<REFDSM> s_refDsmIndex(s_refDesName);

REFDSM *s_findRefDsm(const EBDMDL *b, const char *szRefDes)
{
    return s_refDsmIndex.Find(b->pRef_Dsm, szRefDes);
}

/* ---- keyword lines ------------------------------------------------------------ */

void s_numberOfPins(const char *szValue)
{
    if (gbNumber_PinsFound)
        ERRLOG_LineErrorNew(MSG_EBDMDL_DUPLICATE_NUMBER_OF_PINS_BRACKETED);
    gbNumber_PinsFound = 1;
    if (*szValue == '\0') {
        ERRLOG_LineErrorNew(MSG_EBDMDL_BLANK_NUMBER_PINS_VALUE);
        return;
    }
    if (gpEbdMdl->uiNumber_of_Pins != 0) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_DUPLICATE_NUMBER_OF_PINS);
        return;
    }
    unsigned int uiValue = 0;
    const int r = CMN_StrToUI(szValue, &uiValue);
    if (r == 0) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_BAD_NUMBER_PINS_VALUE);
        return;
    }
    gpEbdMdl->uiNumber_of_Pins = uiValue;
    if (r == 2)
        ERRLOG_LineWarnNew(MSG_EBDMDL_SUSPICIOUS_NUMBER_PINS_VALUE);
    if (uiValue == 0)
        ERRLOG_LineErrorNew(MSG_EBDMDL_NUMBER_PINS_0);
}

void s_pinList(char *szValue)
{
    if (gbPin_ListFound) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_DUPLICATE_PIN_LIST_KEYWORD_FOUND);
        return;
    }
    gbPin_ListFound = 1;
    char *pCursor = szValue;
    const char *szHeader = REC_NextToken(&pCursor);
    if (!szHeader) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_UNABLE_FIND_SIGNAL_NAME_AFTER);
        return;
    }
    if (!CMN_StrSameIC(szHeader, "signal_name"))
        ERRLOG_LineErrorNew(MSG_EBDMDL_SIGNAL_NAME_COLUMN_HEADER_NOT);
    if (REC_NextToken(&pCursor))
        ERRLOG_LineErrorNew(MSG_EBDMDL_UNRECOGNIZED_DATA_AFTER_SIGNAL_NAME);
}

void s_pathDescription(const char *szValue)
{
    if (!gChain.forks.empty()) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_DETECTED_PREVIOUS_UNTERMINATED_FORKS);
        gChain.forks.clear();
    }
    gpCurrEbdPath = nullptr;
    gChain.pCurrent = nullptr;
    EBDPATH *pPath = nullptr;
    if (!CMN_malloc(&pPath, sizeof *pPath)) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_UNABLE_CREATE_NEW_EBDPATH);
        return;
    }
    CMN_SetStr(pPath->szName, szValue, EBDPATH_NAME_MAX, "Path Description");
    CMN_ReservedWordErr(pPath->szName);
    /* A repeated name is reported once, against the board's first path of it. */
    if (gPaths.Append(&gpEbdMdl->pPaths, pPath) > 0)
        ERRLOG_LineErrorNew(MSG_EBDMDL_DUPLICATE_PATH_DESCRIPTION, pPath->szName);
    gpCurrEbdPath = pPath;
}

/* [Reference Designator Map] and [End Board Description]: once per board,
 * with no value. */
void s_flagKeyword(int *pbFound, const char *szWord, const char *szValue)
{
    if (*pbFound) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_DUPLICATE_KEYWORD_FOUND, szWord);
        return;
    }
    *pbFound = 1;
    if (*szValue != '\0')
        ERRLOG_LineErrorNew(MSG_EBDMDL_EXTRANEOUS_DATA_LINE, szWord);
}

/* ---- [Pin List] rows ------------------------------------------------------------ */

void s_pinRow(char *szLine)
{
    char *pCursor = szLine;
    const char *szPin = REC_NextToken(&pCursor);
    if (!szPin) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_NO_PIN_NAME_FOUND);
        return;
    }
    if (strlen(szPin) > EBDPIN_NAME_MAX)
        ERRLOG_LineErrorNew(MSG_EBDMDL_PIN_LIST_NAME_TOO_LONG);
    EBDMDL *b = gpEbdMdl;
    const unsigned int n = b->uiNumber_of_Pins;
    if (!b->ppPin_Name) {
        if (n == 0) {
            ERRLOG_LineErrorNew(MSG_EBDMDL_NUMBER_PINS_ZERO_UNABLE_ADD);
            return;
        }
        /* The array grows with the rows read, up to the pin count. */
        const unsigned int uiFirst = PKG_NextCapacity(0, 0, n);
        if (!PKG_GrowPointers(&b->ppPin_Name, 0, uiFirst)) {
            ERRLOG_LineErrorNew(MSG_EBDMDL_UNABLE_ALLOCATE_PIN_NAME_ARRAY);
            return;
        }
        b->uiPin_Capacity = uiFirst;
        uiPinCount = 0;
    }
    if (uiPinCount >= n) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_MORE_PIN_NUMBERS_NAMES_NUMBER);
        return;
    }
    if (uiPinCount >= b->uiPin_Capacity) {
        const unsigned int uiNew = PKG_NextCapacity(b->uiPin_Capacity, uiPinCount, n);
        if (!PKG_GrowPointers(&b->ppPin_Name, b->uiPin_Capacity, uiNew)) {
            ERRLOG_LineErrorNew(MSG_EBDMDL_UNABLE_ALLOCATE_PIN_NAME_ARRAY);
            return;
        }
        b->uiPin_Capacity = uiNew;
    }
    EBDPIN *pRow = nullptr;
    if (!CMN_malloc(&pRow, sizeof *pRow)) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_UNABLE_ALLOCATE_PIN);
        return;
    }
    CMN_strncpy(pRow->szPin_Name, szPin, EBDPIN_NAME_MAX);
    if (gPinRows.Add(pRow->szPin_Name, 0) > 0)
        ERRLOG_LineErrorNew(MSG_EBDMDL_DUPLICATE_PIN, pRow->szPin_Name);
    gpEbdMdl->ppPin_Name[uiPinCount++] = pRow;
    const char *szSignal = REC_NextToken(&pCursor);
    if (!szSignal) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_NO_SIGNAL_NAME_FOUND);
        return;
    }
    if (strlen(szSignal) > EBDPIN_SIGNAL_MAX)
        ERRLOG_LineErrorNew(MSG_EBDMDL_SIGNAL_NAME_TOO_LONG_TRUNCATED);
    CMN_strncpy(pRow->szSignal_Name, szSignal, EBDPIN_SIGNAL_MAX);
    if (REC_NextToken(&pCursor))
        ERRLOG_LineErrorNew(MSG_EBDMDL_UNEXPECTED_DATA_AFTER_SIGNAL_NAME);
}

/* ---- path lines ------------------------------------------------------------------- */

/* Links a new element into the current path (rec_list.h): a path's first
 * element is its Pin; after a failed allocation the chain goes on at its
 * end. */
void s_linkElement(EBDELEM *pElem)
{
    gChain.Link(&gpCurrEbdPath->pFirst, pElem);
}

/* A new element of the type, or null after eFailCode (no current element
 * afterwards). */
EBDELEM *s_newElement(int eType, void *pData, int eFailCode)
{
    EBDELEM *pElem = nullptr;
    if (!CMN_malloc(&pElem, sizeof *pElem)) {
        ERRLOG_LineErrorNew(eFailCode);
        gChain.pCurrent = nullptr;
        return nullptr;
    }
    pElem->eElemType = eType;
    pElem->pData = pData;
    return pElem;
}

void s_pinElement(const char *szName)
{
    if (strlen(szName) > EBDPIN_NAME_MAX)
        ERRLOG_LineErrorNew(MSG_EBDMDL_PATH_PIN_NAME_TOO_LONG);
    if (strchr(szName, '='))
        ERRLOG_LineWarnNew(MSG_EBDMDL_PIN_NAME_HAS_EQUALS, szName);
    if (strchr(szName, '/'))
        ERRLOG_LineWarnNew(MSG_EBDMDL_PIN_NAME_HAS_SLASH, szName);
    if (SECT_IsSyntaxWord(szName))
        ERRLOG_LineWarnNew(MSG_EBDMDL_FOUND_PIN_NAME_POSSIBLE_SYNTAX, szName);
    EBDELEM *pElem = s_newElement(EBDELEM_PIN, nullptr, MSG_EBDMDL_ALLOCATE_PATH_ELEMENT);
    if (!pElem)
        return;
    char *szPin = CMN_StrMakeN(szName, EBDPIN_NAME_MAX);
    if (!szPin) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_ALLOCATE_PATH_ELEMENT_PIN);
        CMN_free(pElem);
        gChain.pCurrent = nullptr;
        return;
    }
    pElem->pData = szPin;
    s_linkElement(pElem);
}

void s_nodeElement(const char *szNode)
{
    EBDELEM *pElem = s_newElement(EBDELEM_NODE, nullptr, MSG_EBDMDL_ALLOCATE_PATH_ELEMENT);
    if (!pElem)
        return;
    EBDNODE *pNode = nullptr;
    if (!CMN_malloc(&pNode, sizeof *pNode)) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_ALLOCATE_PATH_ELEMENT_NODE);
        CMN_free(pElem);
        gChain.pCurrent = nullptr;
        return;
    }
    pElem->pData = pNode;
    const char *pDot = strchr(szNode, '.');
    const std::string refDes(szNode, pDot ? static_cast<size_t>(pDot - szNode) : strlen(szNode));
    CMN_strncpy(pNode->szRefDes, refDes.c_str(), EBDNODE_REFDES_MAX);
    if (pDot) {
        if (strlen(pDot + 1) > EBDNODE_PIN_MAX)
            ERRLOG_LineErrorNew(MSG_EBD_NODE_PIN_TOO_LONG);
        CMN_strncpy(pNode->szPin, pDot + 1, EBDNODE_PIN_MAX);
    } else {
        ERRLOG_LineErrorNew(MSG_EBDMDL_INVALID_NODE_SPECIFIED_MISSING);
    }
    if (refDes.find('=') != std::string::npos)
        ERRLOG_LineWarnNew(MSG_EBD_NODE_HAS_EQUALS, refDes.c_str());
    if (refDes.find('/') != std::string::npos)
        ERRLOG_LineWarnNew(MSG_EBD_NODE_HAS_SLASH, refDes.c_str());
    if (SECT_IsSyntaxWord(refDes.c_str()))
        ERRLOG_LineWarnNew(MSG_EBD_NODE_SUSPICIOUS, refDes.c_str());
    s_linkElement(pElem);
}

void s_forkWord(void)
{
    if (!gChain.pCurrent) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_DETECTED_START_ORPHAN_FORK);
        return;
    }
    if (EBDELEM *pFork =
            s_newElement(EBDELEM_FORK, nullptr, MSG_EBDMDL_COULD_NOT_ALLOCATE_PATH_ELEMENT)) {
        s_linkElement(pFork);
        gChain.forks.push_back(pFork);
    }
}

void s_endforkWord(void)
{
    if (!gChain.pCurrent) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_DETECTED_START_ORPHAN_ENDFORK);
        return;
    }
    if (gChain.forks.empty()) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_ENDFORK_FOUND_WITHOUT_ENCLOSING_FORK);
        return;
    }
    gChain.pCurrent = gChain.forks.back();
    gChain.forks.pop_back();
    if (!gChain.pCurrent->pData)
        ERRLOG_LineErrorNew(MSG_EBDMDL_EMPTY_FORK_ENDFORK_FOUND);
}

/* A section from the word "Len" on: the position after it, or null when
 * the line ended inside it. */
char *s_sectionWord(char *szWord)
{
    SECT *pSect = nullptr;
    char *pNext = szWord;
    if (!SECT_ParseSection(szWord, &pSect, &pNext))
        return nullptr;
    if (pSect) {
        if (EBDELEM *pElem =
                s_newElement(EBDELEM_SECTION, pSect, MSG_EBDMDL_COULD_NOT_ALLOCATE_PATH_ELEMENT))
            s_linkElement(pElem);
        else
            SECT_Free(pSect);
    }
    return pNext;
}

/* s_addPath: the elements of one line of the current path. */
void s_addPath(char *szLine)
{
    char *p = szLine;
    for (;;) {
        p += strspn(p, " \t");
        if (*p == '\0')
            return;
        if (*p == '=' || *p == '/') {
            ERRLOG_LineErrorNew(*p == '=' ? MSG_EBDMDL_UNEXPECTED_EQUALS
                                          : MSG_EBDMDL_UNEXPECTED_SLASH);
            ++p;
            continue;
        }
        char *szWord = p;
        const size_t nWord = strcspn(p, " \t=");
        const std::string word(szWord, nWord);
        p += nWord;
        if (word == "Len") {
            if (!gChain.pCurrent) {
                ERRLOG_LineErrorNew(MSG_EBDMDL_DETECTED_START_ORPHAN_R_L);
                return;
            }
            p = s_sectionWord(szWord);
            if (!p)
                return;
        } else if (word == "NC") {
            if (!gChain.pCurrent)
                ERRLOG_LineErrorNew(MSG_EBDMDL_DETECTED_START_ORPHAN_NC);
            else if (EBDELEM *pElem = s_newElement(EBDELEM_NC, nullptr,
                                                   MSG_EBDMDL_COULD_NOT_ALLOCATE_PATH_ELEMENT))
                s_linkElement(pElem);
        } else if (word == "Fork") {
            s_forkWord();
        } else if (word == "Endfork") {
            s_endforkWord();
        } else if (word == "Pin") {
            const char *szName = REC_NextToken(&p, REC_WORDS_BLANK);
            if (!szName) {
                ERRLOG_LineErrorNew(MSG_EBDMDL_NO_PIN_NAME_FOUND_AFTER);
                return;
            }
            s_pinElement(szName);
        } else if (word == "Node") {
            const char *szNode = REC_NextToken(&p, REC_WORDS_BLANK);
            if (!szNode) {
                ERRLOG_LineErrorNew(MSG_EBDMDL_NO_REF_DESIGNATIOR_PIN_FOUND);
                return;
            }
            if (!gChain.pCurrent)
                ERRLOG_LineErrorNew(MSG_EBDMDL_DETECTED_ORPHAN_NODE_SUB_PARAM);
            else
                s_nodeElement(szNode);
        } else {
            ERRLOG_LineErrorNew(MSG_EBDMDL_UNKNOWN_TOKEN_FOUND, word.c_str());
        }
    }
}

/* ---- [Reference Designator Map] rows ------------------------------------------------ */

bool s_isDosFileNameCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && strchr("!#$%&'()-.^_{}~@`", c) != nullptr;
}

/* The file-name tests of a designator row: 1 when the name passed all. */
unsigned int s_testFileName(const char *szName)
{
    unsigned int bValid = 1;
    const char *pExt = strrchr(szName, '.');
    if (!pExt) {
        ERRLOG_LineErrorNew(MSG_EBD_FILE_NO_EXTENSION, szName);
        bValid = 0;
    } else if (strcmp(pExt, ".ibs") != 0 && strcmp(pExt, ".ebd") != 0) {
        ERRLOG_LineErrorNew(MSG_EBD_FILE_BAD_EXTENSION, pExt);
        bValid = 0;
    }
    bool bDotSeen = false;
    for (const char *p = szName; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') {
            ERRLOG_LineErrorNew(MSG_EBD_FILE_UPPER_CASE, szName, *p);
            bValid = 0;
        }
        if (!s_isDosFileNameCharacter(*p)) {
            ERRLOG_LineErrorNew(MSG_EBD_FILE_DOS_CHARACTER, szName, *p);
            bValid = 0;
        }
        if (*p == '.') {
            if (bDotSeen) {
                ERRLOG_LineErrorNew(MSG_EBD_FILE_PERIODS, szName);
                bValid = 0;
            }
            bDotSeen = true;
        }
    }
    return bValid;
}

void s_designatorRow(char *szLine)
{
    REFDSM *r = nullptr;
    if (!CMN_malloc(&r, sizeof *r)) {
        ERRLOG_LineErrorNew(MSG_EBD_REFDES_ALLOC);
        return;
    }
    REC_Prepend(&gpEbdMdl->pRef_Dsm, r);
    char *pCursor = szLine;
    const char *szRefDes = REC_NextToken(&pCursor);
    if (!szRefDes) {
        s_refDsmIndex.AddHead(r); /* a row without a name stays in the list */
        ERRLOG_LineErrorNew(MSG_EBD_REFDES_MISSING);
        return;
    }
    if (strlen(szRefDes) > REFDSM_REFDES_MAX)
        ERRLOG_LineErrorNew(MSG_EBD_REFDES_TOO_LONG, szRefDes);
    CMN_strncpy(r->szRefDes, szRefDes, REFDSM_REFDES_MAX);
    /* A repeated designator is reported once, against its first row. */
    if (s_refDsmIndex.AddHead(r) > 0)
        ERRLOG_LineErrorNew(MSG_EBD_REFDES_DUPLICATE, r->szRefDes);
    const char *szFile = REC_NextToken(&pCursor);
    if (!szFile) {
        ERRLOG_LineErrorNew(MSG_EBD_REFDES_NO_FILE);
        return;
    }
    const unsigned int uiMax = REC_NameLimit(REFDSM_FILE_NAME_MAX, REFDSM_FILE_NAME_MAX_V3);
    if (strlen(szFile) > uiMax)
        ERRLOG_LineErrorNew(MSG_EBD_REFDES_FILE_TOO_LONG, szFile);
    r->bFile_NameValid = s_testFileName(szFile);
    CMN_strncpy(r->szFile_Name, szFile, uiMax);
    CMN_EatWhitespace(&pCursor);
    if (*pCursor == '\0') {
        ERRLOG_LineErrorNew(MSG_EBD_REFDES_NO_COMPONENT);
        return;
    }
    if (strlen(pCursor) > REFDSM_COMPONENT_MAX)
        ERRLOG_LineErrorNew(MSG_EBD_REFDES_COMPONENT_TOO_LONG, pCursor);
    CMN_strncpy(r->szComponent, pCursor, REFDSM_COMPONENT_MAX);
    r->bComponentGiven = 1;
}

/* ---- the board keywords: one row each ------------------------------------------- */

/* What a board keyword's row names: the found flag of a keyword given once
 * per board. */
enum { EBDMDL_FIELD_NONE, EBDMDL_FIELD_FLAG };
struct EBDMDL_FIELD {
    int eType = EBDMDL_FIELD_NONE;
    int *pbFound = nullptr;

    constexpr EBDMDL_FIELD() = default;
    constexpr EBDMDL_FIELD(int *pb) : eType(EBDMDL_FIELD_FLAG), pbFound(pb) {}
};

/* One keyword of the board family (record.h). Every keyword step gets the
 * value after the keyword; szBlock is the name its messages give. A data
 * line under a keyword without a data step is an orphan. */
typedef REC_KIND<EBDMDL, EBDMDL_FIELD> EBDMDL_KIND;
typedef REC_KEYWORD<EBDMDL, EBDMDL_FIELD> EBDMDL_KEYWORD;

constexpr EBDMDL_KIND kName = {
    EBDMDL_FIELD_NONE,
    [](EBDMDL *b, const EBDMDL_KEYWORD &k, char *szValue, int) {
        CMN_SetKeywordStr(b->szName, szValue, EBDMDL_NAME_MAX, k.szBlock);
        CMN_ReservedWordErr(b->szName);
    },
};

constexpr EBDMDL_KIND kManufacturer = {
    EBDMDL_FIELD_NONE,
    [](EBDMDL *b, const EBDMDL_KEYWORD &k, char *szValue, int) {
        CMN_SetKeywordStr(b->szManufacturer, szValue, EBDMDL_MANUFACTURER_MAX, k.szBlock);
    },
};

constexpr EBDMDL_KIND kNumberOfPins = {
    EBDMDL_FIELD_NONE,
    [](EBDMDL *, const EBDMDL_KEYWORD &, char *szValue, int) { s_numberOfPins(szValue); },
};

constexpr EBDMDL_KIND kPinList = {
    EBDMDL_FIELD_NONE,
    [](EBDMDL *, const EBDMDL_KEYWORD &, char *szValue, int) { s_pinList(szValue); },
    [](EBDMDL *, const EBDMDL_KEYWORD &, char *szLine) { s_pinRow(szLine); },
};

constexpr EBDMDL_KIND kPathDescription = {
    EBDMDL_FIELD_NONE,
    [](EBDMDL *, const EBDMDL_KEYWORD &, char *szValue, int) { s_pathDescription(szValue); },
    [](EBDMDL *, const EBDMDL_KEYWORD &, char *szLine) {
        if (gpCurrEbdPath) /* none after a failed allocation: lines ignored */
            s_addPath(szLine);
    },
};

constexpr EBDMDL_KIND kDesignatorMap = {
    EBDMDL_FIELD_FLAG,
    [](EBDMDL *, const EBDMDL_KEYWORD &k, char *szValue, int) {
        s_flagKeyword(k.field.pbFound, k.szBlock, szValue);
    },
    [](EBDMDL *, const EBDMDL_KEYWORD &, char *szLine) { s_designatorRow(szLine); },
};

constexpr EBDMDL_KIND kFlag = {
    EBDMDL_FIELD_FLAG,
    [](EBDMDL *, const EBDMDL_KEYWORD &k, char *szValue, int) {
        s_flagKeyword(k.field.pbFound, k.szBlock, szValue);
    },
};

/* Every code from [Begin Board Description] to [End Board Description], in
 * code order: the row of a code is found by its offset from the first. */
constexpr EBDMDL_KEYWORD s_keywords[] = {
    {KW_BEGIN_BOARD_DESCRIPTION, "Define Ebd Model", KW_NOT_KEY, {}, &kName},
    {KW_EBD_MANUFACTURER, "Manufacturer", KW_NOT_KEY, {}, &kManufacturer},
    {KW_EBD_NUMBER_OF_PINS, "Number Of Pins", KW_NOT_KEY, {}, &kNumberOfPins},
    {KW_PIN_LIST, "Pin List", KW_NOT_KEY, {}, &kPinList},
    {KW_PATH_DESCRIPTION, "Path Description", KW_NOT_KEY, {}, &kPathDescription},
    {KW_REFERENCE_DESIGNATOR_MAP,
     "Reference_Designator_Map",
     KW_NOT_KEY,
     {&gbRef_DsmFound},
     &kDesignatorMap},
    {KW_END_BOARD_DESCRIPTION,
     "End_Board_Description",
     KW_NOT_KEY,
     {&gbEnd_Ebd_ModelFound},
     &kFlag},
};
static_assert(REC_KeywordsOfOwner(s_keywords, OWNER_EBDMDL), "one row for every board keyword");
static_assert(REC_KeywordsInOrder(s_keywords),
              "board keyword rows in code order, each with a field of its kind's type");


/* ---- board end ---------------------------------------------------------------------- */

/* How often each pin is named by a Pin element of the board's paths (the
 * count of its name). */
void s_countPinOccurrence(const EBDMDL *b, REC_NameTable<int> *pCounts)
{
    for (EBDPATH *pPath = b->pPaths; pPath; pPath = pPath->pNext)
        s_walkChain(pPath->pFirst, [&](EBDELEM *p) {
            if (p->eElemType == EBDELEM_PIN)
                pCounts->Add(static_cast<const char *>(p->pData), 0);
            return true;
        });
}

void s_checkPins(const EBDMDL *b)
{
    if (b->uiNumber_of_Pins == 0) {
        ERRLOG_ErrorNew(MSG_EBDMDL_NUMBER_PINS_KEYWORD_NOT_FOUND, b->szName);
        if (!gbPin_ListFound)
            ERRLOG_ErrorNew(MSG_EBDMDL_REQUIRED_KEYWORD_PIN_LIST_NOT);
        return;
    }
    if (!gbPin_ListFound) {
        ERRLOG_ErrorNew(MSG_EBDMDL_REQUIRED_KEYWORD_PIN_LIST_NOT);
        return;
    }
    const unsigned int uiRows = s_countPinRows(b);
    if (uiRows == 0) {
        ERRLOG_ErrorNew(MSG_EBDMDL_NO_PIN_NUMBERS_NAMES_FOUND);
        return;
    }
    REC_NameTable<int> counts;
    s_countPinOccurrence(b, &counts);
    for (unsigned int i = 0; i < uiRows; ++i) {
        const EBDPIN *pPin = b->ppPin_Name[i];
        const REC_NameTable<int>::Entry *pCount = counts.Find(pPin->szPin_Name);
        const int iCount = pCount == nullptr ? 0 : pCount->nCount;
        if (iCount >= 1) {
            if (strcmp(pPin->szSignal_Name, "POWER") == 0 ||
                strcmp(pPin->szSignal_Name, "GND") == 0)
                ERRLOG_WarnNew(MSG_EBDMDL_REFERENCED_ELECTRICAL_PATHS_BUT_IMPLICITLY,
                               pPin->szPin_Name);
            else if (iCount > 1)
                ERRLOG_ErrorNew(MSG_EBDMDL_REFERENCED_TIMES_ELECTRICAL_PATHS, pPin->szPin_Name,
                                iCount);
        } else if (CMN_ReservedWord(pPin->szSignal_Name) != 0) {
            ERRLOG_ErrorNew(MSG_EBDMDL_NOT_REFERENCED_ELECTRICAL_PATH, pPin->szPin_Name);
        }
    }
    if (uiRows != b->uiNumber_of_Pins)
        ERRLOG_ErrorNew(MSG_EBDMDL_NUMBER_PINS_NOT_SAME_COUNT, b->uiNumber_of_Pins, uiRows);
}

/* The board's pin names, for the path checks of its end. */
void s_pinRowNames(const EBDMDL *b, REC_NameTable<int> *pNames)
{
    const unsigned int n = s_countPinRows(b);
    for (unsigned int i = 0; i < n; ++i)
        pNames->Add(b->ppPin_Name[i]->szPin_Name, 0);
}

/* s_testPathElement: pins and designators of a path must be defined, and NC
 * ends its chain. */
void s_testPathElement(const EBDMDL *b, const EBDPATH *pPath, const REC_NameTable<int> &pinRows)
{
    s_walkChain(pPath->pFirst, [&](EBDELEM *p) {
        switch (p->eElemType) {
        case EBDELEM_PIN:
            if (pinRows.Find(static_cast<const char *>(p->pData)) == nullptr)
                ERRLOG_ErrorNew(MSG_EBDMDL_USED_PATH_NOT_DEFINED,
                                static_cast<const char *>(p->pData), pPath->szName);
            break;
        case EBDELEM_NODE: {
            const EBDNODE *pNode = static_cast<const EBDNODE *>(p->pData);
            if (!s_findRefDsm(b, pNode->szRefDes))
                ERRLOG_ErrorNew(MSG_EBDMDL_REFERENCE_DESIGNATOR_USED_PATH_NOT, pNode->szRefDes,
                                pPath->szName);
            break;
        }
        case EBDELEM_NC:
            if (p->pNext)
                ERRLOG_ErrorNew(MSG_EBDMDL_PATH_BRANCH_DOES_NOT_TERMINATE, pPath->szName);
            return false;
        default:
            break;
        }
        return true;
    });
}

/* The board ends: its checks, and the reading state goes with it. */
void s_completeBoard(EBDMDL *b, int)
{
    if (b->szName[0] == '\0')
        ERRLOG_ErrorNew(MSG_EBDMDL_EBD_MODEL_KEYWORD_BEGIN_BOARD);
    if (b->szManufacturer[0] == '\0')
        ERRLOG_ErrorNew(MSG_EBDMDL_KEYWORD_NOT_FOUND_BLANK_EBD, "Manufacturer", b->szName);
    s_checkPins(b);
    if (!gChain.forks.empty()) {
        ERRLOG_LineErrorNew(MSG_EBDMDL_DETECTED_PREVIOUS_UNTERMINATED_FORKS);
        gChain.forks.clear();
    }
    if (!b->pPaths)
        ERRLOG_ErrorNew(MSG_EBDMDL_NO_PATHS_DEFINED, b->szName);
    REC_NameTable<int> pinRows;
    s_pinRowNames(b, &pinRows);
    for (const EBDPATH *pPath = b->pPaths; pPath; pPath = pPath->pNext) {
        if (!pPath->pFirst)
            ERRLOG_ErrorNew(MSG_EBDMDL_PATH_DESCRIPTOR_NO_SEGMENTS, pPath->szName);
        else
            s_testPathElement(b, pPath, pinRows);
    }
    if (!gbEnd_Ebd_ModelFound)
        ERRLOG_ErrorNew(MSG_EBDMDL_REQUIRED_END_BOARD_DESCRIPTION_KEYWORD);
    s_clearReadingState();
}

/* A board keyword other than [Begin Board Description] continues the
 * board; a data line under a keyword that takes none is an orphan. */
REC_MODULE<EBDMDL, EBDMDL_FIELD>
    s_module(s_keywords, gpEbdMdl,
             {KW_BEGIN_BOARD_DESCRIPTION, REC_ENDS_AT_FINI, REC_TEXT_REST, REC_RECORD_CLOSES,
              MSG_EBDMDL_ORPHAN_ELECTRICAL_BOARD_DESCRIPTION_KEYWORD, MSG_EBDMDL_ORPHAN_DATA_LINE,
              MSG_EBDMDL_ORPHAN_DATA_LINE, MSG_EBDMDL_ILLEGAL_KEYWORD,
              MSG_EBDMDL_ILLEGAL_LINE_TYPE_RECEIVED, s_completeBoard, nullptr, REC_HERE});

void s_freeBoard(EBDMDL *b)
{
    const unsigned int uiRows = s_countPinRows(b);
    for (unsigned int i = 0; i < uiRows; ++i)
        CMN_free(b->ppPin_Name[i]);
    if (b->ppPin_Name)
        CMN_free(b->ppPin_Name);
    gPaths.Forget(b->pPaths);
    REC_FreeList(b->pPaths, [](EBDPATH *pPath) {
        s_freeChain(pPath->pFirst);
        CMN_free(pPath);
    });
    s_refDsmIndex.Forget(b->pRef_Dsm);
    REC_FreeList(b->pRef_Dsm, [](REFDSM *r) { CMN_free(r); });
    CMN_free(b);
}

/* ---- board reference checks ------------------------------------------------------------ */

/* One reference into another file: the component (or board) the designator
 * row names, the board whose path holds the node, and the node's pin. */
struct PINREF {
    std::string szComponent;
    std::string szBoard;
    std::string szPin;
};

/* One referenced file with its references, newest first. */
struct FILEREF {
    std::string szFile_Name;
    std::vector<PINREF> pinRefs; /* in collection order; walked newest first */
};

/* The referenced files of one EBDMDL_TestList, newest last. The list
 * belongs to that run: a nested run has its own. */
struct FILEREFS {
    std::vector<FILEREF> list;
    /* Position in list by file name (names borrowed from the boards'
     * [Reference Designator Map] rows), so a node finds its file without
     * walking the others. */
    REC_NameTable<size_t> byName;
};

/* Runs of EBDMDL_TestList in progress: a run inside another never reads
 * further files, so references are followed one level deep whatever the
 * caller passes. */
int giRunDepth = 0;

/* The [File Name] of the current tree's first header (the last of the
 * newest-first list; empty when that header has none); false when the tree
 * has no header. A designator row naming a file then names another file. */
bool s_currentFileName(std::string *pName)
{
    IBIS *pIbis = nullptr;
    HDR *pHdr = nullptr;
    if (!IBIS_GetIBIS(&pIbis) || !IBIS_GetHdrs(pIbis, &pHdr))
        return false;
    while (pHdr->pNext)
        pHdr = pHdr->pNext;
    char *szName = nullptr;
    *pName = HDR_GetFile_name(pHdr, &szName) ? szName : "";
    return true;
}

EBDMDL *s_findBoardWithPins(const char *szName)
{
    IBIS *pIbis = nullptr;
    EBDMDL *pBoards = nullptr;
    if (!IBIS_GetIBIS(&pIbis) || !IBIS_GetEbdMdls(pIbis, &pBoards))
        return nullptr;
    EBDMDL *b = nullptr;
    if (!EBDMDL_FindEbdModel(pBoards, szName, &b) || !s_hasPinRows(b))
        return nullptr;
    return b;
}

/* A node whose designator names a board of this very file. */
void s_checkLocalReference(const EBDMDL *b, REFDSM *r, const EBDNODE *pNode,
                           const std::string &currentFile, BoardPins &targets)
{
    if (strcmp(r->szComponent, b->szName) == 0) {
        ERRLOG_ErrorNew(MSG_EBDREF_SELF_REFERENCE, r->szRefDes, r->szComponent);
        r->bComponentGiven = 0;
        return;
    }
    const EBDMDL *pTarget = s_findBoardWithPins(r->szComponent);
    if (!pTarget)
        ERRLOG_ErrorNew(MSG_EBDREF_COMPONENT_NOT_FOUND, r->szComponent, currentFile.c_str());
    else if (!targets.Has(pTarget, pNode->szPin))
        ERRLOG_ErrorNew(MSG_EBDREF_PIN_NOT_FOUND, pNode->szPin, r->szComponent,
                        currentFile.c_str());
}

/* s_locateAndCollectRefDsm: every node of the chain, fork branches at any
 * depth included. pCurrentFile is the current tree's [File Name]
 * (s_currentFileName), null when the tree has no header. */
void s_locateAndCollectRefDsm(const EBDMDL *b, EBDELEM *pChain, const std::string *pCurrentFile,
                              FILEREFS &files, BoardPins &targets)
{
    s_walkChain(pChain, [&](EBDELEM *p) {
        if (p->eElemType != EBDELEM_NODE)
            return true;
        const EBDNODE *pNode = static_cast<const EBDNODE *>(p->pData);
        REFDSM *r = s_findRefDsm(b, pNode->szRefDes);
        if (!r || !pCurrentFile || !r->bFile_NameValid || !r->bComponentGiven)
            return true;
        const std::string &currentFile = *pCurrentFile;
        if (currentFile == r->szFile_Name) {
            s_checkLocalReference(b, r, pNode, currentFile, targets);
            return true;
        }
        const REC_NameTable<size_t>::Entry *pKnown = files.byName.Find(r->szFile_Name);
        if (pKnown == nullptr) {
            files.list.push_back(FILEREF{r->szFile_Name, {}});
            files.byName.Add(r->szFile_Name, files.list.size() - 1);
        }
        FILEREF &file = files.list[pKnown ? pKnown->first : files.list.size() - 1];
        file.pinRefs.push_back(PINREF{r->szComponent, b->szName, pNode->szPin});
        return true;
    });
}

const char *s_cmpntName(const CMPNT *c)
{
    return c->szName;
}

/* One reference into a component file: its place among the references,
 * its component (null when none has its name, or its pin is too long to
 * look up) and whether that component has its pin. */
struct PinLookup {
    size_t iRef;
    const CMPNT *pOwner;
    bool bHasPin;
};

bool s_hasPin(const CMPNT *c, const std::string &pin)
{
    return c->pPins != nullptr && PIN_FindPin(c->pPins, pin.c_str()) != nullptr;
}

void s_reportPinRef(const PINREF &p, const CMPNT *pOwner, bool bHasPin, const std::string &path)
{
    if (p.szPin.size() > 5)
        ERRLOG_ErrorNew(MSG_EBDREF_PIN_TOO_LONG, p.szPin.c_str(), p.szComponent.c_str());
    else if (pOwner == nullptr)
        ERRLOG_ErrorNew(MSG_EBDREF_COMPONENT_NOT_FOUND, p.szComponent.c_str(), path.c_str());
    else if (!bHasPin)
        ERRLOG_ErrorNew(MSG_EBDREF_PIN_NOT_FOUND, p.szPin.c_str(), p.szComponent.c_str(),
                        path.c_str());
}

/* The references into a component file, looked up in its tree and
 * reported last reference first. A pin is found in the index of its
 * component's pins, which is made again whenever another component's pins
 * are asked: the pins are looked up component by component (references to
 * two components in turn would otherwise remake it at each one), and the
 * answers reported in the references' order. This runs inside the nested
 * run, between its TEST and its FINI, so its memory is a record's
 * (CMN_malloc, which reports a refusal): without it the references are
 * looked up one by one, and the run is still finished. */
void s_lookUpInComponentFile(const FILEREF &f, const std::string &path)
{
    IBIS *pIbis = nullptr;
    CMPNT *pCmpnts = nullptr;
    if (IBIS_GetIBIS(&pIbis))
        IBIS_GetCmpnts(pIbis, &pCmpnts);
    /* the file's components by name: a reference finds the first (newest)
     * component of its name without walking the list */
    REC_TableIndex<CMPNT> cmpnts(s_cmpntName);
    auto ownerOf = [&](const PINREF &p) -> const CMPNT * {
        return p.szPin.size() <= 5 ? cmpnts.Find(pCmpnts, p.szComponent.c_str()) : nullptr;
    };
    const size_t nRefs = f.pinRefs.size();
    if (nRefs == 0)
        return;
    PinLookup *pLookups = nullptr;
    if (!CMN_malloc(&pLookups, nRefs * sizeof *pLookups)) {
        for (size_t i = nRefs; i-- > 0;) {
            const CMPNT *c = ownerOf(f.pinRefs[i]);
            s_reportPinRef(f.pinRefs[i], c, c != nullptr && s_hasPin(c, f.pinRefs[i].szPin), path);
        }
        return;
    }
    PinLookup *pEnd = pLookups + nRefs;
    for (size_t i = 0; i < nRefs; ++i)
        pLookups[i] = {i, ownerOf(f.pinRefs[i]), false};
    std::sort(pLookups, pEnd, [](const PinLookup &a, const PinLookup &b) {
        return std::less<const CMPNT *>()(a.pOwner, b.pOwner);
    });
    for (PinLookup *p = pLookups; p != pEnd; ++p)
        p->bHasPin = p->pOwner != nullptr && s_hasPin(p->pOwner, f.pinRefs[p->iRef].szPin);
    std::sort(pLookups, pEnd,
              [](const PinLookup &a, const PinLookup &b) { return a.iRef < b.iRef; });
    for (size_t i = nRefs; i-- > 0;)
        s_reportPinRef(f.pinRefs[i], pLookups[i].pOwner, pLookups[i].bHasPin, path);
    CMN_free(pLookups);
}

/* The references into a board file, looked up in its tree; the file's last
 * defined board must not map a designator back to the calling board. */
void s_lookUpInBoardFile(const FILEREF &f, const std::string &path, bool bCallerKnown,
                         const std::string &callerFile)
{
    IBIS *pIbis = nullptr;
    EBDMDL *pBoards = nullptr;
    if (IBIS_GetIBIS(&pIbis))
        IBIS_GetEbdMdls(pIbis, &pBoards);
    bool bFirst = true;
    BoardPins targets;
    for (auto it = f.pinRefs.rbegin(); it != f.pinRefs.rend(); ++it) {
        const PINREF &p = *it;
        if (!pBoards) {
            ERRLOG_ErrorNew(MSG_EBDREF_COMPONENT_NOT_FOUND, p.szComponent.c_str(), path.c_str());
            continue;
        }
        if (bFirst && bCallerKnown)
            for (const REFDSM *r = pBoards->pRef_Dsm; r; r = r->pNext)
                if (callerFile == r->szFile_Name && p.szBoard == r->szComponent)
                    ERRLOG_ErrorNew(MSG_EBDREF_RECURSIVE, path.c_str(), p.szBoard.c_str(),
                                    callerFile.c_str());
        bFirst = false;
        const EBDMDL *pTarget = s_findBoardWithPins(p.szComponent.c_str());
        if (!pTarget)
            ERRLOG_ErrorNew(MSG_EBDREF_COMPONENT_NOT_FOUND, p.szComponent.c_str(), path.c_str());
        else if (!targets.Has(pTarget, p.szPin.c_str()))
            ERRLOG_ErrorNew(MSG_EBDREF_PIN_NOT_FOUND, p.szPin.c_str(), p.szComponent.c_str(),
                            path.c_str());
    }
}

/* s_testRefDsm: reads and tests a referenced file in a run of its own.
 * szDir is the board file's directory, fixed before the first nested run:
 * a referenced name passed the file-name tests (no separators, one dot),
 * so joining it to that directory never leaves it. callerFile is the
 * board file's [File Name] (empty when not known). */
void s_testRefDsm(const FILEREF &f, const std::string &dir, const std::string &callerFile)
{
    const bool bCallerKnown = !callerFile.empty();
    const size_t nDot = f.szFile_Name.rfind('.');
    const int eType =
        nDot != std::string::npos && f.szFile_Name.compare(nDot, std::string::npos, ".ibs") == 0
            ? FILE_IBS
            : FILE_EBD;
    std::string path = dir;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += f.szFile_Name;
    /* Without a root of its own the file would be read into the caller's
     * tree, and FINI would release that: nothing is read then. */
    if (!INIT())
        return;
    if (PARSE(path.c_str(), eType) == 1) {
        TEST(eType, 1);
        if (eType == FILE_IBS)
            s_lookUpInComponentFile(f, path);
        else
            s_lookUpInBoardFile(f, path, bCallerKnown, callerFile);
    }
    FINI();
}

} // namespace

/* ---- the driver's protocol ------------------------------------------------------------ */

void EBDMDL_Init(void)
{
    const auto pfnNew = [](EBDMDL **ppBoard) {
        if (CMN_malloc(ppBoard, sizeof **ppBoard))
            return 1;
        ERRLOG_LineErrorNew(MSG_EBDMDL_UNABLE_CREATE_NEW_EBDMDL);
        return 0;
    };
    if (s_module.Init(pfnNew, IBIS_AddEbdMdl, MSG_EBDMDL_INIT_UNABLE_GET_IBIS, REC_HERE))
        s_clearReadingState();
}

void EBDMDL_ReceiveLine(int eKind, int eCode, char *szLine)
{
    s_module.ReceiveLine(eKind, eCode, szLine);
}

void EBDMDL_Fini(int eNewCode)
{
    s_module.Fini(eNewCode);
}

void EBDMDL_ResetState(void)
{
    s_module.Reset();
    s_clearReadingState();
    gBoards.Reset();
    gPaths.Reset();
}

/* ---- list ------------------------------------------------------------------------------- */

void EBDMDL_AddLink(EBDMDL *pEbdMdl, EBDMDL *pNext)
{
    CMN_ASSERT(pEbdMdl != nullptr);
    pEbdMdl->pNext = pNext;
}

int EBDMDL_GetLastLink(EBDMDL **ppEbdMdl)
{
    CMN_ASSERT(ppEbdMdl != nullptr);
    if (!*ppEbdMdl)
        return 0;
    while ((*ppEbdMdl)->pNext)
        *ppEbdMdl = (*ppEbdMdl)->pNext;
    return 1;
}

int EBDMDL_FindEbdModel(EBDMDL *pList, const char *szName, EBDMDL **ppFound)
{
    CMN_ASSERT(szName != nullptr);
    EBDMDL *b = gBoards.Find(pList, szName);
    if (!b)
        return 0;
    if (ppFound)
        *ppFound = b;
    return 1;
}

int EBDMDL_FreeList(EBDMDL *pHead)
{
    gBoards.Forget(pHead);
    REC_FreeList(pHead, [](EBDMDL *b) {
        if (s_module.Forget(b))
            s_clearReadingState();
        s_freeBoard(b);
    });
    return 1;
}

/* ---- board reference checks -------------------------------------------------------------- */

void EBDMDL_TestList(EBDMDL *pEbdMdls, int bNested)
{
    const bool bReadFiles = !bNested && giRunDepth == 0;
    char szDir[CMN_PATH_SIZE];
    CMN_GetIbsPath(szDir);
    const std::string dir = szDir;
    FILEREFS files;
    /* Each repeated board is reported once, against the one of its name
     * given first (the last of the newest-first list). */
    REC_TableIndex<EBDMDL> names(s_boardName);
    BoardPins targets;
    /* The file's own name, found once: a file of many headers is not
     * walked per node. Every nested run ends with this tree current again. */
    std::string currentFile;
    const bool bHasHeader = s_currentFileName(&currentFile);
    for (EBDMDL *b = pEbdMdls; b; b = b->pNext) {
        if (names.FindLast(pEbdMdls, b->szName) != b)
            ERRLOG_ErrorNew(MSG_EBDREF_DUPLICATE_BOARD, b->szName);
        if (gbAllowRefTesting)
            for (EBDPATH *pPath = b->pPaths; pPath; pPath = pPath->pNext)
                s_locateAndCollectRefDsm(b, pPath->pFirst, bHasHeader ? &currentFile : nullptr,
                                         files, targets);
    }
    if (!bReadFiles)
        return;
    ++giRunDepth;
    for (auto it = files.list.rbegin(); it != files.list.rend(); ++it)
        s_testRefDsm(*it, dir, currentFile);
    --giRunDepth;
}

extern "C" int EBDMDL_AllowRefTesting(int on)
{
    gbAllowRefTesting = on ? 1 : 0;
    return gbAllowRefTesting;
}
