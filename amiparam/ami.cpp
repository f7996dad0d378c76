/*
 * ami.cpp - the AMI parameter-tree parser.
 *
 * GetParsedTree works in three stages: a balance check counts the '(' outside
 * double quotes (K, the number of entries the tree gets); a forward scan over
 * a heap copy of the text makes at most one node per turn, for at most K
 * turns, and records each node's nesting level; the linking pass then hangs
 * every node below the nearest open branch one level up.
 *
 * The scan's depth counter d moves in half levels: the '(' that opens a node
 * adds one, making a branch adds a second, so a node of level L sits at
 * d = 2L - 1 (leaf) or 2L (branch). The scan deliberately reads malformed
 * text the same way every time, and the result codes it gives for it are
 * relied on by the parameter parser and by the .ami file checker.
 */
#include "ami.h"
#include "c_numeric.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <climits>

namespace {

/* Told of every allocation that fails (SetAllocationReport). */
std::atomic<AMI_ALLOC_REPORT> g_pfnAllocReport{nullptr};

void s_ReportAllocation(int eWhat, size_t n)
{
    const AMI_ALLOC_REPORT pfnReport = g_pfnAllocReport.load(std::memory_order_relaxed);
    if (pfnReport)
        pfnReport(eWhat, n);
}

/* A zero-filled block of n bytes into *ppBlock; false (reported) when none. */
template <typename T>
bool s_Alloc(T **ppBlock, size_t n)
{
    *ppBlock = static_cast<T *>(calloc(n, 1));
    if (*ppBlock)
        return true;
    s_ReportAllocation(AMI_ALLOC_BLOCK, n);
    return false;
}

/* Whitespace as in the C locale: blank, tab, newline, vertical tab, form
 * feed, carriage return. Bytes 0x80-0xFF are none of them. */
bool s_IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/* Moves the cursor past whitespace, however long the run. */
void s_SkipSpace(char **pp)
{
    while (s_IsSpace(**pp))
        ++*pp;
}


/* Reserved words of string values, each at the index that is its code. */
const char *const s_reservedWords[] = {"In",      "Out",    "Info",     "InOut",      "Float",
                                       "Integer", "String", "Boolean",  "Tap",        "UI",
                                       "Value",   "Range",  "List",     "Corner",     "Increment",
                                       "Steps",   "Table",  "Gaussian", "Dual-Dirac", "DjRj"};

struct ParamKeyword {
    const char *szName;
    int eCode;
};

/* Leaf names that are keywords of parameter files. */
const ParamKeyword s_paramKeywords[] = {{"Usage", AMI_KEY_USAGE},
                                        {"Type", AMI_KEY_TYPE},
                                        {"Format", AMI_KEY_FORMAT},
                                        {"Default", AMI_KEY_DEFAULT},
                                        {"Description", AMI_KEY_DESCRIPTION},
                                        {"Labels", AMI_KEY_LABELS}};

/* State of one scan; lives for one GetParsedTree call. */
struct Scan {
    char *r; /* where the next turn starts */
    int d;   /* depth counter, in half levels */
    int i;   /* turns done */
    int n;   /* nodes made (entries used) */
    int K;   /* capacity: the number of entries */
    NODE_STRUCT *pNodes;
    bool bIdle; /* the last turn ran off the end and left r alone */
};

bool s_IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/* The base-10 text-to-long conversion consumes the whole text: leading
 * whitespace, an optional sign and at least one digit. Checked by hand so
 * the answer is that of the C locale whatever the process has set. */
bool s_IsWholeInteger(const char *sz)
{
    while (s_IsSpace(*sz))
        ++sz;
    if (*sz == '+' || *sz == '-')
        ++sz;
    if (!s_IsDigit(*sz))
        return false;
    while (s_IsDigit(*sz))
        ++sz;
    return *sz == '\0';
}

/* The text-to-double conversion (C locale) consumes the whole text. */
bool s_IsWholeReal(const char *sz)
{
    char *pEnd = nullptr;
    StrtodC(sz, &pEnd);
    return pEnd != sz && pEnd != nullptr && *pEnd == '\0';
}

void s_setStringType(int *peStringType, const char *szValue)
{
    const int count = static_cast<int>(sizeof s_reservedWords / sizeof *s_reservedWords);
    for (int code = 0; code < count; ++code) {
        if (strcmp(szValue, s_reservedWords[code]) == 0) {
            *peStringType = code;
            return;
        }
    }
}

int s_ParamKeyword(const char *szName)
{
    for (const ParamKeyword &k : s_paramKeywords)
        if (strcmp(szName, k.szName) == 0)
            return k.eCode;
    return AMI_KEY_NONE;
}

/* Heap copy of [start, end) without trailing whitespace; null on failure,
 * which the caller answers by leaving the name or value out. */
char *s_CopyTrimmed(const char *start, const char *end)
{
    while (end > start && s_IsSpace(end[-1]))
        --end;
    const size_t n = static_cast<size_t>(end - start);
    char *sz = static_cast<char *>(malloc(n + 1));
    if (sz) {
        memcpy(sz, start, n);
        sz[n] = '\0';
    }
    return sz;
}

/* Arrays grow to the next power of two when their count reaches one, so a
 * count alone tells when to grow (the structures keep no capacity). */
bool s_IsFull(int count)
{
    return (count & (count - 1)) == 0;
}

/* Makes room for one more item of an array holding `count` items. False
 * (reported) leaves the array as it was. */
template <typename T>
bool s_Reserve(T **ppItems, int count)
{
    if (!s_IsFull(count))
        return true;
    const size_t capacity = count == 0 ? 1 : 2 * static_cast<size_t>(count);
    T *pItems = static_cast<T *>(realloc(*ppItems, capacity * sizeof(T)));
    if (!pItems) {
        s_ReportAllocation(AMI_ALLOC_GROW, capacity * sizeof(T));
        return false;
    }
    *ppItems = pItems;
    return true;
}

void s_FreeLeaf(LEAF_STRUCT *pLeaf)
{
    for (int k = 0; k < pLeaf->nItems; ++k)
        if (pLeaf->pItems[k].szValue)
            free(pLeaf->pItems[k].szValue);
    if (pLeaf->pItems)
        free(pLeaf->pItems);
    if (pLeaf->szName)
        free(pLeaf->szName);
}

void s_FreeBranch(BRANCH_STRUCT *pBranch)
{
    if (pBranch->szName)
        free(pBranch->szName);
    if (pBranch->pItems)
        free(pBranch->pItems);
}

/* Frees the entry's node; the entry keeps its type and level. */
void s_FreeNode(NODE_STRUCT *pEntry)
{
    if (!pEntry->pNode)
        return;
    if (pEntry->eNodeType == AMI_NODE_BRANCH)
        s_FreeBranch(static_cast<BRANCH_STRUCT *>(pEntry->pNode));
    else
        s_FreeLeaf(static_cast<LEAF_STRUCT *>(pEntry->pNode));
    free(pEntry->pNode);
    pEntry->pNode = nullptr;
}

/* A node whose allocation fails is left out (the entry holds no node); the
 * message log has reported it. */
BRANCH_STRUCT *s_NewBranch(const char *name, const char *end)
{
    BRANCH_STRUCT *pBranch = nullptr;
    if (!s_Alloc(&pBranch, sizeof *pBranch))
        return nullptr;
    pBranch->szName = s_CopyTrimmed(name, end);
    if (!pBranch->szName) {
        free(pBranch);
        return nullptr;
    }
    return pBranch;
}

LEAF_STRUCT *s_NewLeaf(const char *name, const char *end)
{
    LEAF_STRUCT *pLeaf = nullptr;
    if (!s_Alloc(&pLeaf, sizeof *pLeaf))
        return nullptr;
    pLeaf->szName = s_CopyTrimmed(name, end);
    if (!pLeaf->szName) {
        free(pLeaf);
        return nullptr;
    }
    pLeaf->eParamKeyword = s_ParamKeyword(pLeaf->szName);
    return pLeaf;
}

/* Appends the value [start, end) to the leaf (none when the leaf was not
 * made or an allocation fails: the value is left out). */
void s_AppendValue(LEAF_STRUCT *pLeaf, const char *start, const char *end)
{
    if (!pLeaf)
        return;
    char *szValue = s_CopyTrimmed(start, end);
    if (!szValue)
        return;
    if (!s_Reserve(&pLeaf->pItems, pLeaf->nItems)) {
        free(szValue);
        return;
    }
    VALUE_STRUCT &value = pLeaf->pItems[pLeaf->nItems++];
    value.szValue = szValue;
    value.eValueType = GetValueType(szValue);
    value.eStringType = AMI_STR_NONE;
    if (value.eValueType == AMI_VALUE_STRING)
        s_setStringType(&value.eStringType, szValue);
}

/* Past the double quote that closes the run opened at p, or the end. */
char *s_SkipQuoted(char *p)
{
    char *close = strchr(p + 1, '"');
    return close ? close + 1 : p + strlen(p);
}

void s_MakeBranch(Scan &s, const char *name, const char *end, char *p)
{
    s.d += 1;
    NODE_STRUCT &entry = s.pNodes[s.n];
    entry.eNodeType = AMI_NODE_BRANCH;
    entry.iLevel = s.d / 2;
    entry.pNode = s_NewBranch(name, end);
    s.n += 1;
    s.r = p;
}

/* A '(' inside a leaf's values: the leaf is dropped and its whole group,
 * nested parentheses and quoted runs included, is skipped. */
int s_DropLeaf(Scan &s, NODE_STRUCT &entry, char *p, int e)
{
    s_FreeNode(&entry);
    int nesting = 1;
    while (*p != '\0') {
        if (*p == '"') {
            p = s_SkipQuoted(p);
            continue;
        }
        if (*p == '(') {
            ++nesting;
        } else if (*p == ')' && --nesting == 0) {
            ++p;
            s_SkipSpace(&p);
            if (e == 1)
                return AMI_PARSE_MISPLACED_CLOSE;
            s.r = p;
            s.d -= 1;
            return AMI_PARSE_OK; /* the entry is reused by the next node */
        }
        ++p;
    }
    s.n += 1; /* the text ended inside the group: the entry stays, empty */
    s.d = e;
    return AMI_PARSE_OK;
}

/* A name followed by whitespace and another character: a leaf whose values
 * run to its ')'. p stands on the first character after the gap. */
int s_MakeLeaf(Scan &s, char *p, const char *name, const char *gap)
{
    int e = s.d + 1;
    if (s.n == s.K)
        return AMI_PARSE_TOO_MANY;
    if (name > gap)
        return AMI_PARSE_EMPTY_WORD;
    NODE_STRUCT &entry = s.pNodes[s.n];
    entry.eNodeType = AMI_NODE_LEAF;
    entry.iLevel = e / 2;
    LEAF_STRUCT *pLeaf = s_NewLeaf(name, gap);
    entry.pNode = pLeaf;

    char *v = p;
    char *valueGap = nullptr;
    s.r = p;
    while (*p != '\0') {
        const char c = *p;
        if (c == '(')
            return s_DropLeaf(s, entry, p, e);
        if (c == ')') {
            if (v > p)
                return AMI_PARSE_EMPTY_WORD;
            s_AppendValue(pLeaf, v, p);
            ++p;
            s_SkipSpace(&p);
            if (e == 1)
                return AMI_PARSE_MISPLACED_CLOSE;
            s.r = p;
            e = s.d - 1;
            break;
        }
        if (s_IsSpace(c)) {
            if (!valueGap)
                valueGap = p;
            ++p;
        } else if (valueGap) {
            if (v > valueGap)
                return AMI_PARSE_EMPTY_WORD;
            s_AppendValue(pLeaf, v, valueGap);
            valueGap = nullptr;
            s_SkipSpace(&p);
            v = s.r = p;
        } else if (c == '"') {
            /* A quote in a value's first word starts a quoted run and drops
             * what stood before it in that value. */
            v = s.r = p;
            p = s_SkipQuoted(p);
        } else {
            ++p;
        }
    }
    s.n += 1;
    s.d = e;
    return AMI_PARSE_OK;
}

/* A '(' ends a name: the name up to its gap (or up to the '(') is a branch. */
int s_EndName(Scan &s, char *p, const char *name, const char *gap)
{
    const char *end = gap ? gap : p;
    if (s.n == s.K)
        return AMI_PARSE_TOO_MANY;
    if (name > end)
        return AMI_PARSE_EMPTY_WORD;
    s_MakeBranch(s, name, end, p);
    return AMI_PARSE_OK;
}

/* Reads a name from p. A ')' on the way closes a branch (the turn is not
 * counted and the name starts afresh); the gap, the first whitespace after
 * the name, survives it. Double quotes have no meaning in names. */
int s_NameScan(Scan &s, char *p, const char *name)
{
    const char *gap = nullptr;
    for (;;) {
        const char c = *p;
        if (c == ')') {
            ++p;
            s_SkipSpace(&p);
            if (s.d <= 1 || s.i == 0)
                return AMI_PARSE_MISPLACED_CLOSE;
            s.i -= 1;
            s_SkipSpace(&p);
            s.r = p;
            if (*p == '(') {
                ++p;
                s.d -= 1;
            } else {
                s.d -= 2;
            }
            s_SkipSpace(&p);
            name = p;
        } else if (s_IsSpace(c)) {
            if (!gap)
                gap = p;
            ++p;
        } else if (gap) {
            return s_MakeLeaf(s, p, name, gap);
        } else {
            ++p;
        }
        if (*p == '\0')
            return AMI_PARSE_OK;
        if (*p == '(')
            return s_EndName(s, p, name, gap);
    }
}

/* One turn from r: makes at most one node. */
int s_TurnSteps(Scan &s)
{
    char *p = s.r;
    if (*p == '(') {
        s.d += 1;
        ++p;
        s_SkipSpace(&p);
        if (*p == '(') {
            if (s.n == s.K)
                return AMI_PARSE_TOO_MANY;
            s_MakeBranch(s, p, p, p); /* empty name */
            return AMI_PARSE_OK;
        }
    }
    if (*p == '\0')
        return AMI_PARSE_OK;
    return s_NameScan(s, p, p);
}

int s_Turn(Scan &s)
{
    char *const start = s.r;
    const int nBefore = s.n;
    const int rc = s_TurnSteps(s);
    /* A turn that made no node and met no ')' (either moves r) ran off the
     * end of the text; every later turn would repeat it exactly. */
    s.bIdle = rc == AMI_PARSE_OK && s.r == start && s.n == nBefore;
    return rc;
}

/* Makes at most K nodes; returns 0, 6, 7 or 8 and lowers *piCount to the
 * number of nodes made. Text after the point reached is never looked at. */
int ScanForNodes(char *szText, NODE_STRUCT *pNodes, int *piCount)
{
    Scan s = {szText, 0, 0, 0, *piCount, pNodes, false};
    while (s.i < s.K && !s.bIdle) {
        const int rc = s_Turn(s);
        if (rc != AMI_PARSE_OK)
            return rc;
        s.i += 1;
    }
    if (s.n < s.K)
        *piCount = s.n;
    return AMI_PARSE_OK;
}

void s_AppendChild(BRANCH_STRUCT *pParent, const NODE_STRUCT &child)
{
    if (s_Reserve(&pParent->pItems, pParent->nItems))
        pParent->pItems[pParent->nItems++] = child;
}

/* Hangs each of the first c entries below the nearest branch one level up.
 * The stack holds entry indices; -1 is the empty entry (level 0, no node)
 * that stands at the bottom when entry 0 is not a branch. */
int s_Link(NODE_STRUCT *pNodes, int c)
{
    if (c < 1)
        return AMI_PARSE_NO_ROOT; /* the only node was dropped */
    int maxLevel = 0;
    for (int j = 0; j < c; ++j)
        if (pNodes[j].iLevel > maxLevel)
            maxLevel = pNodes[j].iLevel;
    /* Levels on the stack rise strictly from the bottom entry's, which may be
     * 0, so it holds at most maxLevel + 1 entries. */
    int *stack = nullptr;
    if (!s_Alloc(&stack, (static_cast<size_t>(maxLevel) + 1) * sizeof *stack))
        return AMI_PARSE_NO_MEMORY;
    auto levelOf = [pNodes](int k) { return k < 0 ? 0 : pNodes[k].iLevel; };

    int size = 0;
    stack[size++] = pNodes[0].eNodeType == AMI_NODE_BRANCH ? 0 : -1;
    int rc = AMI_PARSE_OK;
    for (int j = 1; j < c && rc == AMI_PARSE_OK; ++j) {
        const int level = pNodes[j].iLevel;
        while (size > 0 && levelOf(stack[size - 1]) >= level)
            --size;
        if (size == 0) {
            rc = AMI_PARSE_NO_PARENT;
            break;
        }
        const int parent = stack[size - 1];
        if (parent < 0 || !pNodes[parent].pNode) {
            rc = AMI_PARSE_NO_ROOT;
            break;
        }
        if (level != levelOf(parent) + 1)
            continue; /* more than one level deeper: left out */
        s_AppendChild(static_cast<BRANCH_STRUCT *>(pNodes[parent].pNode), pNodes[j]);
        if (pNodes[j].eNodeType == AMI_NODE_BRANCH)
            stack[size++] = j;
    }
    free(stack);
    if (rc == AMI_PARSE_OK && (pNodes[0].eNodeType != AMI_NODE_BRANCH || !pNodes[0].pNode))
        rc = AMI_PARSE_NO_ROOT; /* a leaf (or nothing) where the root belongs */
    return rc;
}

} // namespace

int ISValidBuffer(const char *szText, int *piCount)
{
    long long opened = 0;
    long long closed = 0;
    bool inQuote = false;
    for (const char *p = szText; p && *p; ++p) {
        if (*p == '"')
            inQuote = !inQuote;
        else if (!inQuote && *p == '(')
            ++opened;
        else if (!inQuote && *p == ')')
            ++closed;
    }
    /* A count beyond int cannot be held by the tree: such a text is refused. */
    const bool valid = opened == closed && opened <= INT_MAX;
    if (piCount)
        *piCount = valid ? static_cast<int>(opened) : 0;
    return valid ? 1 : 0;
}

int GetValueType(const char *szValue)
{
    if (!szValue || szValue[0] == '\0')
        return AMI_VALUE_NONE;
    if (szValue[0] == '"')
        return AMI_VALUE_STRING;
    if (s_IsWholeInteger(szValue))
        return AMI_VALUE_INTEGER;
    if (s_IsWholeReal(szValue))
        return AMI_VALUE_FLOAT;
    if (strcmp(szValue, "True") == 0 || strcmp(szValue, "False") == 0)
        return AMI_VALUE_BOOLEAN;
    return AMI_VALUE_STRING;
}

double GetValueNumber(const char *szValue)
{
    return StrtodC(szValue, nullptr);
}

AMI_ALLOC_REPORT SetAllocationReport(AMI_ALLOC_REPORT pfnReport)
{
    return g_pfnAllocReport.exchange(pfnReport);
}

void FreeParsedTree(PTREE *ppTree)
{
    if (!ppTree || !*ppTree)
        return;
    PTREE pTree = *ppTree;
    if (pTree->pNodes) {
        for (int j = 0; j < pTree->nNodes; ++j)
            s_FreeNode(&pTree->pNodes[j]);
        free(pTree->pNodes);
    }
    free(pTree);
    *ppTree = nullptr;
}

int GetParsedTree(const char *szText, PTREE *ppTree)
{
    if (!szText || !ppTree)
        return AMI_PARSE_NO_ROOT;
    char *p = const_cast<char *>(szText); /* only read */
    s_SkipSpace(&p);
    if (*p != '(')
        return AMI_PARSE_NO_OPEN;
    int K = 0;
    if (!ISValidBuffer(p, &K))
        return AMI_PARSE_UNBALANCED;
    /* Names and values are measured in int. */
    const size_t length = strlen(p);
    if (length > static_cast<size_t>(INT_MAX))
        return AMI_PARSE_NO_MEMORY;

    PTREE pTree = nullptr;
    if (!s_Alloc(&pTree, sizeof *pTree))
        return AMI_PARSE_NO_MEMORY;
    if (!s_Alloc(&pTree->pNodes, static_cast<size_t>(K) * sizeof(NODE_STRUCT))) {
        FreeParsedTree(&pTree);
        return AMI_PARSE_NO_MEMORY;
    }
    pTree->nNodes = K;
    char *szCopy = static_cast<char *>(malloc(length + 1));
    if (!szCopy) {
        s_ReportAllocation(AMI_ALLOC_COPY, length + 1);
        FreeParsedTree(&pTree);
        return AMI_PARSE_NO_MEMORY;
    }
    memcpy(szCopy, p, length + 1);

    int made = K;
    int rc = ScanForNodes(szCopy, pTree->pNodes, &made);
    if (rc == AMI_PARSE_OK)
        rc = s_Link(pTree->pNodes, made);
    free(szCopy);
    if (rc != AMI_PARSE_OK) {
        FreeParsedTree(&pTree);
        return rc;
    }
    *ppTree = pTree;
    return AMI_PARSE_OK;
}
