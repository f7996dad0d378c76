/*
 * node.cpp - the names of a component's [Node Declarations] block. The
 * names are checked at TEST by the range and circuit-call checks; here they
 * are only kept, each at the front of the list.
 */
#include "cmpnt.h"

#include "cmn.h"
#include "errlog.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"

namespace {

const char *s_nodeName(const NODE *pNode)
{
    return pNode->szName;
}

/* The declared names by name, for the look-ups of the circuit-call checks
 * (one per Port_map line), which then walk no declarations. */
REC_TableIndex<NODE> s_names(s_nodeName);

} // namespace

int NODE_NewList(NODE_LIST **ppNodes)
{
    CMN_ASSERT(ppNodes != nullptr);
    return CMN_malloc(ppNodes, sizeof **ppNodes);
}

int NODE_ParseLine(char *szLine, NODE_LIST *pNodes)
{
    CMN_ASSERT(szLine != nullptr && pNodes != nullptr);
    char *p = szLine;
    for (;;) {
        char *szName = REC_NextToken(&p);
        if (szName == nullptr)
            return 1;
        NODE *pNode = nullptr;
        if (!CMN_malloc(&pNode, sizeof *pNode) ||
            (pNode->szName = CMN_StrMake(szName)) == nullptr) {
            if (pNode != nullptr)
                CMN_free(pNode);
            ERRLOG_BugNew(MSG_NODE_UNABLE_ALLOCATE_MEMORY, REC_HERE);
            return 0;
        }
        REC_Prepend(&pNodes->pFirst, pNode);
    }
}

void NODE_FreeList(NODE_LIST *pNodes)
{
    if (pNodes == nullptr)
        return;
    s_names.Forget(pNodes->pFirst);
    REC_FreeList(pNodes->pFirst, [](NODE *pNode) {
        CMN_free(pNode->szName);
        CMN_free(pNode);
    });
    CMN_free(pNodes);
}

int NODE_IsDeclared(NODE_LIST *pNodes, const char *szName)
{
    CMN_ASSERT(szName != nullptr);
    return pNodes != nullptr && s_names.Find(pNodes->pFirst, szName) != nullptr;
}

void TestNodeErrors(CMPNT *, const char *)
{
    /* Node names are checked at TEST by the range and circuit-call checks. */
}
