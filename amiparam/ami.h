/*
 * ami.h - the parsed AMI parameter tree.
 *
 * GetParsedTree turns an IBIS-AMI parameter string, a parenthesised tree of
 * named branches and leaves with values such as
 *     (Redriver_FRL_Signal_Path (EQ 8) (VOD 3))
 * into a PTREE: a flat array of node entries in text order whose branches
 * list their children. Every value is classified (string, integer, float,
 * boolean) and reserved words and parameter-file keywords are marked.
 *
 * The text is read in one forward scan with a depth counter, in a bounded
 * number of turns that each make at most one node. How that scan reads
 * malformed text (the result codes below) is part of the contract: the
 * parameter parser and the .ami file checker both rely on it.
 *
 * The parser stands on its own: it uses the standard library only and keeps
 * no message log. An allocation that fails is handed to the report function
 * a program sets (SetAllocationReport); the checker's text routines set the
 * one that logs it.
 *
 * Linkage: C, like the other procedural modules (see errlog.h).
 */
#ifndef QV_AMI_H
#define QV_AMI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* eNodeType of a NODE_STRUCT. */
enum { AMI_NODE_BRANCH = 0, AMI_NODE_LEAF = 1 };

/* eValueType of a VALUE_STRUCT (GetValueType). */
enum {
    AMI_VALUE_NONE = -1,   /* null or empty text */
    AMI_VALUE_STRING = 0,  /* quoted text or any other word */
    AMI_VALUE_INTEGER = 1, /* base-10 integer, the whole text */
    AMI_VALUE_BOOLEAN = 2, /* exactly True or False */
    AMI_VALUE_FLOAT = 3    /* real number, the whole text */
};

/* eStringType of a string value: the reserved word it is (exact match). */
enum {
    AMI_STR_NONE = -1,
    AMI_STR_IN = 0,
    AMI_STR_OUT = 1,
    AMI_STR_INFO = 2,
    AMI_STR_INOUT = 3,
    AMI_STR_FLOAT = 4,
    AMI_STR_INTEGER = 5,
    AMI_STR_STRING = 6,
    AMI_STR_BOOLEAN = 7,
    AMI_STR_TAP = 8,
    AMI_STR_UI = 9,
    AMI_STR_VALUE = 10,
    AMI_STR_RANGE = 11,
    AMI_STR_LIST = 12,
    AMI_STR_CORNER = 13,
    AMI_STR_INCREMENT = 14,
    AMI_STR_STEPS = 15,
    AMI_STR_TABLE = 16,
    AMI_STR_GAUSSIAN = 17,
    AMI_STR_DUAL_DIRAC = 18,
    AMI_STR_DJRJ = 19
};

/* eParamKeyword of a leaf: the parameter-file keyword its name is. */
enum {
    AMI_KEY_NONE = 0,
    AMI_KEY_USAGE = 1,
    AMI_KEY_TYPE = 2,
    AMI_KEY_FORMAT = 3,
    AMI_KEY_DEFAULT = 4,
    AMI_KEY_DESCRIPTION = 5,
    AMI_KEY_LABELS = 6
};

/* Results of GetParsedTree. */
enum {
    AMI_PARSE_OK = 0,
    AMI_PARSE_UNBALANCED = 1,      /* parentheses outside quotes do not balance */
    AMI_PARSE_NO_OPEN = 2,         /* first non-blank character is not '(' */
    AMI_PARSE_NO_ROOT = 3,         /* null argument, or no root branch */
    AMI_PARSE_NO_MEMORY = 4,       /* an allocation failed */
    AMI_PARSE_NO_PARENT = 5,       /* a node finds no parent on the level stack */
    AMI_PARSE_MISPLACED_CLOSE = 6, /* ')' where a name belongs */
    AMI_PARSE_TOO_MANY = 7,        /* more nodes than '(' counted */
    AMI_PARSE_EMPTY_WORD = 8       /* a name or value ends before it starts */
};

/* One entry of the tree: a branch or a leaf, or no node at all (a dropped
 * leaf, or an entry after the last node made). */
typedef struct NODE_STRUCT {
    int eNodeType; /* AMI_NODE_BRANCH or AMI_NODE_LEAF */
    int iLevel;    /* nesting level: the root 1, its children 2, ... */
    void *pNode;   /* BRANCH_STRUCT or LEAF_STRUCT, or null */
} NODE_STRUCT;

typedef struct _tagBranchStruct {
    char *szName;        /* may be empty */
    NODE_STRUCT *pItems; /* copies of the children's entries, text order */
    int nItems;
} BRANCH_STRUCT;

typedef struct VALUE_STRUCT {
    char *szValue;   /* the value text, double quotes kept */
    int eValueType;  /* AMI_VALUE_... */
    int eStringType; /* AMI_STR_...; AMI_STR_NONE unless a reserved word */
} VALUE_STRUCT;

typedef struct _tagLeafStruct {
    char *szName;
    VALUE_STRUCT *pItems; /* null when the leaf has no values */
    int nItems;
    int eParamKeyword; /* AMI_KEY_... */
} LEAF_STRUCT;

/* The tree owns every node, name, value and array through pNodes; the
 * children arrays of branches only hold copies of entries. */
typedef struct _tagTree {
    NODE_STRUCT *pNodes; /* one entry per '(' outside double quotes */
    int nNodes;
} * PTREE;

/* Parses szText. 0: *ppTree receives a new tree that the caller frees with
 * FreeParsedTree. Any other result (AMI_PARSE_...): *ppTree is untouched and
 * nothing stays allocated. The text is not modified. */
int GetParsedTree(const char *szText, PTREE *ppTree);

/* Frees the tree and sets *ppTree to null; a null address or a null tree is
 * accepted. */
void FreeParsedTree(PTREE *ppTree);

/* 1 when the parentheses outside double quotes balance, with *piCount (when
 * not null) the number of '(' outside quotes; else 0 with *piCount 0. A
 * null or empty text gives 1 and 0. */
int ISValidBuffer(const char *szText, int *piCount);

/* Value type of a value text (AMI_VALUE_...). Numbers are read as in the C
 * locale. */
int GetValueType(const char *szValue);

/* The number a value text of type AMI_VALUE_INTEGER or AMI_VALUE_FLOAT
 * stands for, read as in the C locale whatever locale the process has set. */
double GetValueNumber(const char *szValue);

/* What a parse could not allocate. The node or value concerned is left out,
 * or the parse fails with AMI_PARSE_NO_MEMORY, as GetParsedTree says. */
enum {
    AMI_ALLOC_BLOCK = 0, /* a zero-filled block of n bytes: tree, entries, node, level stack */
    AMI_ALLOC_GROW = 1,  /* an array of values or children grown to n bytes */
    AMI_ALLOC_COPY = 2   /* the copy of the text to parse, n bytes */
};
typedef void (*AMI_ALLOC_REPORT)(int eWhat, size_t n);

/* Sets the function told of every allocation of the parser that fails and
 * returns the one it replaces; null (as at load) tells nobody. Set it before
 * parsing starts: the checker's text routines set theirs when the program
 * or library is loaded. */
AMI_ALLOC_REPORT SetAllocationReport(AMI_ALLOC_REPORT pfnReport);

#ifdef __cplusplus
}
#endif

#endif /* QV_AMI_H */
