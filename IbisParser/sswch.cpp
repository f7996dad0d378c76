/*
 * sswch.cpp - [Series Switch Groups] entries: a state, On or Off, and the
 * function groups in that state, ended by "/". An entry may go on over
 * several data lines; gbContinue tells the driver that one is still open
 * when a keyword line arrives. TEST warns about groups that no [Series Pin
 * Mapping] row uses.
 */
#include "series.h"

#include <string.h>

#include "errlog.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"

int gbContinue = 0;

namespace {

SSWCH *gpSswch = nullptr; /* the entry read last; open while gbContinue */

/* The group names of one entry, so that a repeated name is found without
 * walking the names before it: the table follows the entry it was built
 * for (and the number of names it has seen), is built afresh for any
 * other, and forgets its entry when that is released. */
REC_NameTable<int> gGroupNames;
const SSWCH *gpNamesOf = nullptr;
unsigned int gnNamesSeen = 0;

/* How many of the entry's names equal szName. */
int s_namesBefore(const SSWCH *pSswch, const char *szName)
{
    if (pSswch != gpNamesOf || pSswch->nGroupNames != gnNamesSeen) {
        gGroupNames.Clear();
        gpNamesOf = nullptr;
        for (unsigned int i = 0; i < pSswch->nGroupNames; i++)
            gGroupNames.Add(pSswch->ppGroupNames[i], 0);
        gpNamesOf = pSswch;
        gnNamesSeen = pSswch->nGroupNames;
    }
    const REC_NameTable<int>::Entry *pEntry = gGroupNames.Find(szName);
    return pEntry != nullptr ? pEntry->nCount : 0;
}

/* The end of the list appended to last. Entries are only appended, so an
 * entry without a successor is in a list only as its last: appending, and
 * asking whether the entry of a continued line is linked, walk nothing.
 * Forgotten when that list is released. */
REC_TAIL<SSWCH> gTail;

/* The group names of every entry of one list, for the look-ups of the
 * [Series Pin Mapping] checks (one per row): built for the list it is
 * asked about, afresh when that list has grown since (a new entry, or a
 * name added to its open last entry), forgotten when the list is released. */
REC_NameTable<int> gListNames;
const SSWCH *gpListNamesOf = nullptr;
const SSWCH *gpListNamesLast = nullptr;
unsigned int gnListNamesLast = 0;

void s_forgetListNames(void)
{
    gListNames.Clear();
    gpListNamesOf = nullptr;
    gpListNamesLast = nullptr;
    gnListNamesLast = 0;
}

const char *s_functionGroup(const SPINMPG *pRow)
{
    return pRow->szFunction_table_group;
}

void s_freeEntry(SSWCH *pSswch)
{
    if (pSswch == gpNamesOf) {
        gGroupNames.Clear();
        gpNamesOf = nullptr;
    }
    for (unsigned int i = 0; i < pSswch->nGroupNames; i++)
        CMN_free(pSswch->ppGroupNames[i]);
    if (pSswch->ppGroupNames)
        CMN_free(pSswch->ppGroupNames);
    CMN_free(pSswch);
}

/* The name array holds room for a power of two of names, at least
 * kFirstRoom: it grows by doubling when full, so an entry of n names costs
 * a few reallocations, not n. The room follows from the count alone. */
const unsigned int kFirstRoom = 4;

bool s_arrayIsFull(unsigned int nNames)
{
    return nNames == 0 || (nNames >= kFirstRoom && (nNames & (nNames - 1)) == 0);
}

/* Adds one group name to the entry: 0 when no room could be had. */
int s_addName(SSWCH *pSswch, const char *szToken)
{
    const unsigned int nNames = pSswch->nGroupNames;
    if (s_arrayIsFull(nNames)) {
        char **ppGrown = pSswch->ppGroupNames;
        const size_t nRoom = nNames == 0 ? kFirstRoom : static_cast<size_t>(nNames) * 2;
        if (!CMN_realloc(&ppGrown, nRoom * sizeof(char *))) {
            ERRLOG_LineErrorNew(MSG_SSWCH_UNABLE_ALLOCATE_NEW_SERIES_SWITCH);
            return 0;
        }
        pSswch->ppGroupNames = ppGrown;
    }
    char *szName = nullptr;
    if (!CMN_malloc(&szName, SERIES_GROUP_MAX + 1)) {
        ERRLOG_LineErrorNew(MSG_SSWCH_UNABLE_ALLOCATE_NEW_SERIES_SWITCH);
        return 0;
    }
    if (strlen(szToken) > SERIES_GROUP_MAX)
        ERRLOG_LineErrorNew(MSG_SSWCH_SERIES_SWITCH_GROUP_NAME_OVER, szToken, SERIES_GROUP_MAX);
    CMN_strncpy(szName, szToken, SERIES_GROUP_MAX);
    if (strcmp(szName, "On") == 0 || strcmp(szName, "Off") == 0)
        ERRLOG_LineErrorNew(MSG_SSWCH_SERIES_SWITCH_GROUP_NAME_OFF);
    /* A repeated name is reported once, against its first place in the entry. */
    if (s_namesBefore(pSswch, szName) > 0)
        ERRLOG_LineErrorNew(MSG_SSWCH_DUPLICATE_SERIES_SWITCH_GROUP_NAME, szName);
    CMN_ReservedWordErr(szName);
    pSswch->ppGroupNames[pSswch->nGroupNames++] = szName;
    gGroupNames.Add(szName, 0);
    gnNamesSeen = pSswch->nGroupNames;
    return 1;
}

/* Reads names from the cursor on until "/" (the entry closes) or the end of
 * the line (the entry stays open for the next line). */
int s_readNames(SSWCH *pSswch, char *szCursor)
{
    for (char *szTok = REC_NextToken(&szCursor); szTok; szTok = REC_NextToken(&szCursor)) {
        if (strcmp(szTok, "/") == 0)
            return 1;
        if (!s_addName(pSswch, szTok))
            return 0;
    }
    gbContinue = 1;
    return 1;
}

} // namespace

void SSWCH_ResetState(void)
{
    gbContinue = 0;
    gpSswch = nullptr;
    gTail = REC_TAIL<SSWCH>();
    s_forgetListNames();
}

int SSWCH_ParseLine(char *szLine, SSWCH **ppSswch)
{
    CMN_ASSERT(szLine != nullptr && ppSswch != nullptr);
    char *szCursor = szLine;
    if (gbContinue && gpSswch != nullptr) {
        gbContinue = 0;
        *ppSswch = gpSswch;
        return s_readNames(gpSswch, szCursor);
    }
    gbContinue = 0;
    *ppSswch = nullptr;
    char *szState = REC_NextToken(&szCursor);
    if (szState == nullptr || (strcmp(szState, "On") != 0 && strcmp(szState, "Off") != 0)) {
        ERRLOG_LineErrorNew(MSG_SSWCH_UNKNOWN_SUB_PARAMETER, szState ? szState : "");
        return 0;
    }
    SSWCH *pSswch = nullptr;
    if (!CMN_malloc(&pSswch, sizeof *pSswch)) {
        ERRLOG_LineErrorNew(MSG_SSWCH_UNABLE_ALLOCATE_NEW_SSWCH);
        ERRLOG_LineErrorNew(MSG_SSWCH_UNABLE_ADD_SERIES_SWITCH_GROUPS);
        return 0;
    }
    CMN_strncpy(pSswch->szState, szState, SSWCH_STATE_MAX);
    gpSswch = pSswch;
    *ppSswch = pSswch;
    CMN_EatWhitespace(&szCursor);
    if (*szCursor == '\0') {
        ERRLOG_LineErrorNew(MSG_SSWCH_NO_GROUP_NAMES_SPECIFIED_LINE);
        return 1;
    }
    if (s_readNames(pSswch, szCursor))
        return 1;
    /* A new entry that could not take its names is not linked: release it
     * rather than lose it. */
    s_freeEntry(pSswch);
    gpSswch = nullptr;
    *ppSswch = nullptr;
    gbContinue = 0;
    return 0;
}

void SSWCH_LinkSswch(SSWCH **ppList, SSWCH *pSswch)
{
    CMN_ASSERT(ppList != nullptr && pSswch != nullptr);
    REC_Append(ppList, &gTail, pSswch);
}

int SSWCH_isLinked(SSWCH *pList, SSWCH *pSswch)
{
    CMN_ASSERT(pSswch != nullptr);
    if (pSswch->pNext == nullptr)
        return pSswch == gTail.Last(pList);
    /* an entry with a successor stands in some list: whether in this one
     * takes a walk (the reader asks only about new entries and the last) */
    return REC_FindIf(pList, [pSswch](SSWCH *p) { return p == pSswch; }) != nullptr;
}

int SSWCH_HasFunction(SSWCH *pList, const char *szGroup)
{
    CMN_ASSERT(szGroup != nullptr);
    const SSWCH *pLast = gTail.Last(pList);
    if (pLast == nullptr)
        return 0;
    if (pList != gpListNamesOf || pLast != gpListNamesLast ||
        pLast->nGroupNames != gnListNamesLast) {
        s_forgetListNames();
        for (const SSWCH *p = pList; p; p = p->pNext)
            for (unsigned int i = 0; i < p->nGroupNames; i++)
                gListNames.Add(p->ppGroupNames[i], 0);
        gpListNamesOf = pList;
        gpListNamesLast = pLast;
        gnListNamesLast = pLast->nGroupNames;
    }
    return gListNames.Find(szGroup) != nullptr;
}

void SSWCH_TestList(SSWCH *pSswch, SPINMPG *pSpinMpgs, const char *szCmpntName)
{
    CMN_ASSERT(szCmpntName != nullptr);
    /* the rows by their function group: each name is looked up, not
     * searched for among the rows */
    REC_TableIndex<SPINMPG> byGroup(s_functionGroup);
    for (const SSWCH *p = pSswch; p; p = p->pNext)
        for (unsigned int i = 0; i < p->nGroupNames; i++) {
            const char *szGroup = p->ppGroupNames[i];
            if (byGroup.Find(pSpinMpgs, szGroup) == nullptr)
                ERRLOG_WarnNew(MSG_SSWCH_COMPONENT_SERIES_SWITCH_FUNCTION_USED, szCmpntName,
                               szGroup);
        }
}

void SSWCH_FreeList(SSWCH *pSswch)
{
    if (pSswch != nullptr && pSswch == gTail.pFirst)
        gTail = REC_TAIL<SSWCH>();
    if (pSswch != nullptr && pSswch == gpListNamesOf)
        s_forgetListNames();
    REC_FreeList(pSswch, s_freeEntry);
}
