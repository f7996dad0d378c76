/*
 * ebdmdl.h - board descriptions of .ebd files: [Begin Board Description]
 * records with their pin list, electrical paths (Pin, Fork/Endfork, R/L/C
 * sections, Node, NC) and reference designator map, the checks when a board
 * ends, and the board reference checks of TEST, which read the component
 * and board files a board names in nested runs of the checker.
 *
 * The driver's protocol operations and EBDMDL_TestList are declared in
 * ibis_modules.h.
 */
#ifndef QV_EBDMDL_H
#define QV_EBDMDL_H

#include "ibis_api.h"
#include "ibis_modules.h"
#include "pkgmdl.h" /* SECT, PKG_GrowPointers */

#define EBDMDL_NAME_MAX 40
#define EBDMDL_MANUFACTURER_MAX 40
#define EBDPIN_NAME_MAX 8
#define EBDPIN_SIGNAL_MAX 20
#define EBDPATH_NAME_MAX 40
#define EBDNODE_REFDES_MAX 10
#define EBDNODE_PIN_MAX 8
#define REFDSM_REFDES_MAX 10
#define REFDSM_FILE_NAME_MAX_V3 24 /* file version below 4 */
#define REFDSM_FILE_NAME_MAX 44
#define REFDSM_COMPONENT_MAX 40

/* One [Pin List] row. */
typedef struct EBDPIN {
    char szPin_Name[EBDPIN_NAME_MAX + 1];
    char szSignal_Name[EBDPIN_SIGNAL_MAX + 1];
} EBDPIN;

enum { EBDELEM_FORK = 0, EBDELEM_NODE = 1, EBDELEM_PIN = 2, EBDELEM_SECTION = 3, EBDELEM_NC = 4 };

/* A Node element's designator and pin (the parts before and after the
 * first dot). */
typedef struct EBDNODE {
    char szRefDes[EBDNODE_REFDES_MAX + 1];
    char szPin[EBDNODE_PIN_MAX + 1];
} EBDNODE;

/* One element of a path. pData: fork, the first element of its branch
 * (null while empty); node, an EBDNODE; pin, the pin name text; section, a
 * SECT; NC, null. The element after Endfork continues the chain that holds
 * the fork. */
typedef struct EBDELEM {
    struct EBDELEM *pNext;
    int eElemType;
    void *pData;
} EBDELEM;

/* One [Path Description]. */
typedef struct EBDPATH {
    struct EBDPATH *pNext;
    char szName[EBDPATH_NAME_MAX + 1];
    EBDELEM *pFirst;
} EBDPATH;

/* One [Reference Designator Map] row. */
typedef struct REFDSM {
    struct REFDSM *pNext;
    char szRefDes[REFDSM_REFDES_MAX + 1];
    char szFile_Name[REFDSM_FILE_NAME_MAX + 1];
    char szComponent[REFDSM_COMPONENT_MAX + 1];
    unsigned int bFile_NameValid; /* the file name passed every test */
    unsigned int bComponentGiven; /* a component name was read */
} REFDSM;

typedef struct EBDMDL {
    struct EBDMDL *pNext;
    char szName[EBDMDL_NAME_MAX + 1];
    char szManufacturer[EBDMDL_MANUFACTURER_MAX + 1];
    unsigned int uiNumber_of_Pins;
    EBDPIN **ppPin_Name;         /* uiNumber_of_Pins rows in line order; null: not filled */
    EBDPATH *pPaths;             /* file order */
    REFDSM *pRef_Dsm;            /* newest first */
    unsigned int uiPin_Capacity; /* entries of ppPin_Name; the rest empty */
} EBDMDL;

/* 0 for an empty list, else 1 and in *ppEbdMdl the list's last board. */
int EBDMDL_GetLastLink(EBDMDL **ppEbdMdl);
/* 1 and in *ppFound (when not null) the first board from pList on whose
 * name equals szName exactly; else 0. */
int EBDMDL_FindEbdModel(EBDMDL *pList, const char *szName, EBDMDL **ppFound);

#ifdef __cplusplus
extern "C" {
#endif
/* Switch of the board reference checks (on at load): 1 for a non-zero
 * argument, else 0, stored and returned. */
IBIS_API int EBDMDL_AllowRefTesting(int on);
#ifdef __cplusplus
}
#endif

#endif /* QV_EBDMDL_H */
