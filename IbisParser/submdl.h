/*
 * submdl.h - [Submodel] records (SUBMDL) with their [Submodel Spec]
 * (SMSPEC), and [Model Selector] records (MSEL) with their entries.
 *
 * Both are top-level records of an .ibs file, kept newest first in the
 * root's lists; the driver's protocol operations (Init, Fini, ReceiveLine),
 * the list links and releases and MSEL_TestList are declared in
 * ibis_modules.h.
 *
 * A null argument where a value is needed is a caller error (CMN_ASSERT).
 */
#ifndef QV_SUBMDL_H
#define QV_SUBMDL_H

#include "ibis_modules.h"
#include "rng.h"

struct CRV;
struct WVFRM;
struct RAMP;

/* ---- [Submodel Spec] -------------------------------------------------- */

/* Each value null while absent; "present" and "numeric" as for MSPEC. */
typedef struct SMSPEC {
    RNG *rngV_trigger_r;
    RNG *rngV_trigger_f;
    RNG *rngOff_delay;
} SMSPEC;

/* Opens a [Submodel Spec] block: a spec already in *ppSpec is reported and
 * replaced. 1 with the new spec stored, 0 on allocation failure. */
int SMSPEC_New(char *szLine, SMSPEC **ppSpec);
/* One sub-parameter line; pSpec may be null after a failed allocation (the
 * line is then dropped). */
void SMSPEC_ReceiveLine(char *szLine, SMSPEC *pSpec, const char *szSubmodelName);
void SMSPEC_Fini(struct SUBMDL *pSubmdl);
void SMSPEC_Free(SMSPEC *pSpec);

/* ---- [Submodel] ------------------------------------------------------- */

/* Submodel names: 20 characters in every IBIS version. */
#define SUBMDL_NAME_MAX 20

/* Submodel_type codes (eSubmodel_type). */
enum {
    SUBMDL_TYPE_NONE = 0,    /* no Submodel_type line yet */
    SUBMDL_TYPE_INVALID = 1, /* a line without a valid type */
    SUBMDL_TYPE_DYNAMIC_CLAMP = 2,
    SUBMDL_TYPE_BUS_HOLD = 3,
    SUBMDL_TYPE_FALL_BACK = 4
};

typedef struct SUBMDL {
    struct SUBMDL *pNext; /* the next (older) submodel */
    char szName[SUBMDL_NAME_MAX + 1];
    int eSubmodel_type;
    CRV *pPulldown;
    CRV *pPullup;
    CRV *pGND_Clamp;
    CRV *pPOWER_Clamp;
    RAMP *pRamp;
    WVFRM *pRising_Waveform;  /* tables in file order */
    WVFRM *pFalling_Waveform; /* tables in file order */
    WVFRM *pGND_Pulse_Table;
    WVFRM *pPOWER_Pulse_Table;
    SMSPEC *pSubmodel_Spec;
} SUBMDL;

/* 1 with a zeroed record in *ppSubmdl; 0 on allocation failure (null). */
int SUBMDL_New(SUBMDL **ppSubmdl);
/* The first submodel with exactly that name, or null. */
SUBMDL *SUBMDL_NameExists(const char *szName, SUBMDL *pList);
void SUBMDL_Free(SUBMDL *pSubmdl);

/* ---- [Model Selector] ------------------------------------------------- */

/* Selector and model names: 40 characters, 20 up to IBIS 3; an entry's
 * description holds 80 characters minus its name's length. */
#define MSEL_NAME_MAX 40
#define MSEL_LINE_MAX 80

typedef struct MSEL_MODEL {
    struct MSEL_MODEL *pNext;
    char szModel[MSEL_NAME_MAX + 1];
    char szDescription[MSEL_LINE_MAX + 1];
} MSEL_MODEL;

typedef struct MSEL {
    struct MSEL *pNext;  /* the next (older) selector */
    MSEL_MODEL *pModels; /* entries in file order */
    char szName[MSEL_NAME_MAX + 1];
    /* 2 at creation; 0 when the selector's models are differential, 1
     * when they are single-ended (set at TEST, or to 0 by the component
     * module's differential-pin probe). */
    int eDiffState;
} MSEL;

/* The first selector with exactly that name, or null (list may be null). */
MSEL *MSEL_FindMsel(const char *szName, MSEL *pList);
/* 1 when a selector has exactly that name (list may be null). */
int MSEL_NameExists(const char *szName, MSEL *pList);
/* 1 with *ppList moved to the list's last selector; 0 for an empty list. */
int MSEL_GetLastLink(MSEL **ppList);

#endif /* QV_SUBMDL_H */
