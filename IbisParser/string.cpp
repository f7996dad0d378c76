/*
 * string.cpp - string lists and the string counter table (declared in
 * strlist.h).
 */
#include "strlist.h"

#include <stdarg.h>
#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "record.h"

namespace {

/* The counter table: entries used from the front in the order their keys
 * first appear. It starts with room for 30 keys and grows as needed, so no
 * number of distinct keys in the input can overrun it. */
const int kInitialRoom = 30;
STR_INT_ENTRY s_InitialTable[kInitialRoom];
STR_INT_ENTRY *s_pTable = s_InitialTable;
int s_iRoom = kInitialRoom;
int STR_INT_cnt = 0;

bool s_Same(const char *sz1, const char *sz2)
{
    return strcmp(sz1, sz2) == 0;
}

int s_FindKey(const char *szKey)
{
    for (int i = 0; i < STR_INT_cnt; ++i)
        if (s_Same(s_pTable[i].szKey, szKey))
            return i;
    return -1;
}

/* Doubles the room of the counter table; false (after the allocation
 * message and bug 2100) when it cannot. */
bool s_GrowTable()
{
    const int iRoom = s_iRoom * 2;
    STR_INT_ENTRY *pNew = nullptr;
    if (!CMN_malloc(&pNew, sizeof(STR_INT_ENTRY) * static_cast<size_t>(iRoom))) {
        ERRLOG_BugNew(MSG_STRING_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return false;
    }
    memcpy(pNew, s_pTable, sizeof(STR_INT_ENTRY) * static_cast<size_t>(STR_INT_cnt));
    if (s_pTable != s_InitialTable)
        CMN_free(s_pTable);
    s_pTable = pNew;
    s_iRoom = iRoom;
    return true;
}

} // namespace

extern "C" {

STR_LIST *STR_LIST_add(STR_LIST *pList, const char *szString)
{
    STR_LIST *pNode = nullptr;
    if (!CMN_malloc(&pNode, sizeof *pNode)) {
        ERRLOG_BugNew(MSG_STRING_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return nullptr;
    }
    pNode->szString = szString;
    pNode->pNext = pList;
    return pNode;
}

STR_LIST *STR_LIST_add_list(STR_LIST *pList, ...)
{
    va_list args;
    va_start(args, pList);
    for (const char *sz = va_arg(args, const char *); sz != nullptr;
         sz = va_arg(args, const char *))
        pList = STR_LIST_add(pList, sz);
    va_end(args);
    return pList;
}

STR_LIST *STR_LIST_add_unique(STR_LIST *pList, const char *szString)
{
    if (STR_LIST_find(pList, szString))
        return pList;
    return STR_LIST_add(pList, szString);
}

int STR_LIST_find(const STR_LIST *pList, const char *szString)
{
    CMN_ASSERT(szString != nullptr);
    for (; pList != nullptr; pList = pList->pNext)
        if (s_Same(pList->szString, szString))
            return 1;
    return 0;
}

STR_LIST *STR_LIST_next(const STR_LIST *pNode)
{
    return pNode ? pNode->pNext : nullptr;
}

const char *STR_LIST_string(const STR_LIST *pNode)
{
    return pNode ? pNode->szString : nullptr;
}

void STR_LIST_free(STR_LIST *pList)
{
    while (pList != nullptr) {
        STR_LIST *pNext = pList->pNext;
        CMN_free(pList);
        pList = pNext;
    }
}

void STR_INT_init(void)
{
    STR_INT_cnt = 0;
}

void STR_INT_incr(const char *szKey)
{
    CMN_ASSERT(szKey != nullptr);
    const int i = s_FindKey(szKey);
    if (i >= 0) {
        ++s_pTable[i].nCount;
        return;
    }
    if (STR_INT_cnt == s_iRoom && !s_GrowTable())
        return;
    s_pTable[STR_INT_cnt].szKey = szKey;
    s_pTable[STR_INT_cnt].nCount = 1;
    ++STR_INT_cnt;
}

int STR_INT_value(const char *szKey)
{
    CMN_ASSERT(szKey != nullptr);
    const int i = s_FindKey(szKey);
    if (i >= 0)
        return s_pTable[i].nCount;
    ERRLOG_BugNew(MSG_STRING_UNREACHABLE, REC_HERE);
    return 0;
}

} /* extern "C" */
