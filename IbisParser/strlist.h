/*
 * strlist.h - string lists and string counters (module `string`).
 *
 * STR_LIST is a singly linked list of borrowed strings, newest first; the
 * empty list is null. The counter table counts how often each key occurs.
 * Neither copies nor frees the strings it refers to.
 *
 * C linkage, like every procedural header of this folder.
 */
#ifndef QV_STRLIST_H
#define QV_STRLIST_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct STR_LIST {
    const char *szString;   /* borrowed from the caller */
    struct STR_LIST *pNext; /* null at the end */
} STR_LIST;

/* A new node holding szString in front of pList; null after
 * MSG_STRING_UNABLE_ALLOCATE_MEMORY when the node cannot be allocated (pList
 * is not freed). */
STR_LIST *STR_LIST_add(STR_LIST *pList, const char *szString);
/* A node in front for each string in argument order, ended by a null
 * string (so the last one comes first). */
STR_LIST *STR_LIST_add_list(STR_LIST *pList, ...);
/* pList unchanged when it holds an equal string; else STR_LIST_add. */
STR_LIST *STR_LIST_add_unique(STR_LIST *pList, const char *szString);
/* 1 when a node holds an equal string (exact comparison), else 0. */
int STR_LIST_find(const STR_LIST *pList, const char *szString);
STR_LIST *STR_LIST_next(const STR_LIST *pNode);
const char *STR_LIST_string(const STR_LIST *pNode);
/* Frees every node, not the strings; null is accepted. */
void STR_LIST_free(STR_LIST *pList);

/* Empties the counter table. */
void STR_INT_init(void);
/* Adds one to the key's count, adding the key with count 1 when new. The
 * table grows as needed, and a key is found by its hash, not by a walk of
 * the keys counted before it. */
void STR_INT_incr(const char *szKey);
/* The key's count; 0 after MSG_STRING_UNREACHABLE when the key is absent. */
int STR_INT_value(const char *szKey);

#ifdef __cplusplus
}
#endif

#endif /* QV_STRLIST_H */
