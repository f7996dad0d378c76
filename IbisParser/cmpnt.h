/*
 * cmpnt.h - the component family: the [Component] record and its row
 * records ([Pin], [Pin Mapping], [Diff Pin], [Package], [Alternate Package
 * Models], [Node Declarations]), the operations of their modules (cmpnt,
 * pin, pinmpg, difpin, pkg, apkg, node), and the operations the component
 * calls in its series, switch-group, EMI and circuit-call modules.
 *
 * The driver's protocol operations of the component (CMPNT_Init,
 * CMPNT_Fini, CMPNT_ReceiveLine) and its list link, release and check are
 * declared in ibis_modules.h.
 *
 * Row lists (pins, mappings, diff pins, series pins, alternate package
 * names) keep file order; the node list runs from the last declared name to
 * the first; circuit calls are newest first.
 *
 * Names are compared case-sensitively unless a comment says otherwise.
 * A null record, list slot or text handed to these operations is a broken
 * caller precondition (assertion); input never reaches one.
 */
#ifndef QV_CMPNT_H
#define QV_CMPNT_H

#include <stddef.h>

#include <vector>

#include "ibis_modules.h"
#include "rec_index.h"
#include "rng.h"

struct CCALL;
struct SPINMPG;
struct SSWCH;
struct CMPNTEMI;
typedef struct CCALL CCALL;
typedef struct SPINMPG SPINMPG;
typedef struct SSWCH SSWCH;
typedef struct CMPNTEMI CMPNTEMI;
typedef struct MDL MDL;

/* Text limits (characters, without the terminator). */
#define CMPNT_NAME_MAX 40      /* component, manufacturer, package model */
#define PIN_NAME_MAX 5         /* pin names in every table */
#define PIN_SIGNAL_NAME_MAX 40 /* signal and model names from IBIS 4.0 (REC_NameLimit) */
#define PINMPG_LABEL_MAX 15    /* [Pin Mapping] bus labels */
#define APKG_NAME_MAX 40       /* alternate package model names */

/* Si_location and Timing_location codes. */
enum {
    CMPNT_LOCATION_ABSENT = 0,
    CMPNT_LOCATION_INVALID = 1, /* given without a valid value */
    CMPNT_LOCATION_DIE = 2,
    CMPNT_LOCATION_PIN = 3
};

/* [Package]: typ/min/max R_pkg, L_pkg, C_pkg; each null until given. */
typedef struct PKG {
    RNG *pR_pkg;
    RNG *pL_pkg;
    RNG *pC_pkg;
} PKG;

/* One [Pin] row. Value flags: 0 no column or no valid value, 1 given,
 * 2 NA (values 0.0 unless given). */
typedef struct PIN {
    struct PIN *pNext;
    int nCols; /* pin, signal, model and each R/L/C column present */
    char szPin[PIN_NAME_MAX + 1];
    char szSignal_name[PIN_SIGNAL_NAME_MAX + 1];
    char szModel_name[PIN_SIGNAL_NAME_MAX + 1]; /* model, selector or reserved */
    double dR_pin;
    int eR_pinFlag;
    double dL_pin;
    int eL_pinFlag;
    double dC_pin;
    int eC_pinFlag;
} PIN;

/* One [Pin Mapping] row; an absent column leaves its label empty. */
typedef struct PINMPG {
    struct PINMPG *pNext;
    int nCols; /* the pin and each reference present */
    char szPin[PIN_NAME_MAX + 1];
    char szPulldown_ref[PINMPG_LABEL_MAX + 1];
    char szPullup_ref[PINMPG_LABEL_MAX + 1];
    char szGnd_clamp_ref[PINMPG_LABEL_MAX + 1];
    char szPower_clamp_ref[PINMPG_LABEL_MAX + 1];
    char szExt_ref[PINMPG_LABEL_MAX + 1];
} PINMPG;

/* One [Diff Pin] row. Flags: 0 absent or invalid, 1 given (NA is stored as
 * a value with flag 1: 0.0, and tdelay_typ for tdelay_max). */
typedef struct DIFPIN {
    struct DIFPIN *pNext;
    int nCols;
    char szPin[PIN_NAME_MAX + 1]; /* the non-inverting pin */
    char szInv_pin[PIN_NAME_MAX + 1];
    double dVdiff;
    int eVdiffFlag;
    double dTdelay_typ;
    int eTdelay_typFlag;
    double dTdelay_min;
    int eTdelay_minFlag;
    double dTdelay_max;
    int eTdelay_maxFlag;
} DIFPIN;

/* One [Alternate Package Models] name. */
typedef struct APKG {
    struct APKG *pNext;
    char szName[APKG_NAME_MAX + 1];
} APKG;

/* One declared node (owned name of any length). */
typedef struct NODE {
    char *szName;
    struct NODE *pNext;
} NODE;

/* A component's [Node Declarations] list. It exists from the keyword on,
 * also when the block declares no name (pFirst null then); each name is
 * added at the front, so pFirst is the last name declared. */
typedef struct NODE_LIST {
    NODE *pFirst;
} NODE_LIST;

/* One [Component]. New records are zero: no rows, counts and codes 0,
 * texts empty. */
typedef struct CMPNT {
    struct CMPNT *pNext;
    char szName[CMPNT_NAME_MAX + 1];
    char szManufacturer[CMPNT_NAME_MAX + 1];
    PKG *pPkg;    /* null until [Package] */
    int nPinCols; /* 1 + header names of [Pin]; 0 until [Pin] */
    PIN *pPins;
    char szPackage_Model[CMPNT_NAME_MAX + 1]; /* empty when absent */
    int nPinMpgCols;
    PINMPG *pPinMpgs;
    int nDiffPinCols;
    DIFPIN *pDiffPins;
    int eSi_location;     /* CMPNT_LOCATION_... */
    int eTiming_location; /* CMPNT_LOCATION_... */
    SSWCH *pSswch;
    int nSpinMpgCols;
    SPINMPG *pSpinMpgs;
    APKG *pApkg;
    NODE_LIST *pNodes; /* null until [Node Declarations] */
    CCALL *pCcalls;    /* newest first */
    CMPNTEMI *pEmi;    /* null when absent */
} CMPNT;

/* ---- component (cmpnt.cpp) ------------------------------------------- */

/* Which models the pins of [Diff Pin] pairs use, directly or as entries of
 * the model selector a pin names: a check that asks this of many models
 * makes it once, which walks every pair of every component of the current
 * root once, and each question is then one look-up. The pairs are met
 * components newest first, rows in file order, the Diff_Pin before the
 * inv_pin; a pair pin is the first [Pin] row of its name. The tree must not
 * change while it is asked (the checks of TEST only read it). */
class CMPNT_DiffPinModels {
public:
    CMPNT_DiffPinModels();
    CMPNT_DiffPinModels(const CMPNT_DiffPinModels &) = delete;
    CMPNT_DiffPinModels &operator=(const CMPNT_DiffPinModels &) = delete;

private:
    friend int CMPNT_IsDifferentialPinModel(CMPNT_DiffPinModels *pIndex, MDL *pModel, PIN **ppPin);
    int Ask(MDL *pModel, PIN **ppPin);

    /* A pair pin, by its place among all the pair pins met. */
    struct Use {
        size_t iPlace;
        PIN *pPin;
    };

    /* Whether a pin of a [Diff Pin] pair uses the model, asked of the index
     * made for the check: 1 when one does, the first such pin going to *ppPin
     * when ppPin is not null, and the model's differential mark set to 0.
     * Every selector named by a pair pin met before that first pin (by any
     * pair pin, when none uses the model) is marked as not differential.
     * Without a root (MSG_CMPNT_NO_IBIS_FOR_LINE) or without components
     * (MSG_CMPNT_UNABLE_GET_COMPONENTS): 0, and the bug is raised at each
     * question. */
    int CMPNT_IsDifferentialPinModel(CMPNT_DiffPinModels *pIndex, MDL *pModel, PIN **ppPin);
    struct Selector {
        size_t iPlace; /* the first pair pin that names it */
        MSEL *pMsel;
    };
    void AddPin(size_t iPlace, PIN *pPin, MSEL *pMsels);

    int m_eMissing = 0;                /* the bug each question raises, or 0 */
    REC_NameTable<Use> m_models;       /* model name -> the first pair pin using it */
    REC_NameTable<int> m_expanded;     /* selectors whose entries were added */
    std::vector<Selector> m_selectors; /* in the order pair pins name them */
    size_t m_nMarked = 0;              /* m_selectors marked so far */
};

/* ---- pins (pin.cpp) --------------------------------------------------- */

/* One [Pin] data row into a new record; aiRlcOrder gives the value column
 * (0 to 2) of R_pin, L_pin and C_pin. 0 only when no record was made. */
int PIN_ParseLine(char *szLine, int nHeaderCols, PIN **ppPin, const int aiRlcOrder[3]);
void PIN_LinkPin(PIN **ppList, PIN *pPin);
void PIN_TestList(PIN *pPins, PINMPG *pPinMpgs, DIFPIN *pDiffPins, const char *szCmpntName,
                  const char *szPackage_Model);
void PIN_FreeList(PIN *pPins);
int PIN_PinExists(PIN *pPins, const char *szPin);
PIN *PIN_FindPin(PIN *pPins, const char *szPin);
char *PIN_GetModel(PIN *pPins, const char *szPin);
/* The model name of the first row of the pin, ignoring case; 0 for no pin. */
int PIN_ModelNameIsPOWER(PIN *pPins, const char *szPin);
int PIN_ModelNameIsGND(PIN *pPins, const char *szPin);
int PIN_ModelNameIsPOWEROrGND(PIN *pPins, const char *szPin);

/* ---- pin mapping (pinmpg.cpp) ----------------------------------------- */

int PINMPG_ParseLine(char *szLine, int nHeaderCols, PINMPG **ppPinMpg);
void PINMPG_LinkPinMpg(PINMPG **ppList, PINMPG *pPinMpg);
void PINMPG_TestList(PINMPG *pPinMpgs, PIN *pPins, const char *szCmpntName);
int PINMPG_TestPin(PINMPG *pPinMpgs, const char *szPin);
void PINMPG_FreeList(PINMPG *pPinMpgs);

/* ---- differential pins (difpin.cpp) ----------------------------------- */

int DIFPIN_ParseLine(char *szLine, int nHeaderCols, DIFPIN **ppDiffPin);
void DIFPIN_LinkDIFPIN(DIFPIN **ppList, DIFPIN *pDiffPin);
void DIFPIN_TestList(DIFPIN *pDiffPins, PIN *pPins, const char *szCmpntName);
void DIFPIN_FreeList(DIFPIN *pDiffPins);
/* 1 when a row of the list (or null) holds szPin as its Diff_Pin or its
 * inv_pin, else 0. */
int DIFPIN_HoldsPin(DIFPIN *pDiffPins, const char *szPin);

/* ---- package values (pkg.cpp) ----------------------------------------- */

int PKG_New(PKG **ppPkg);
void PKG_ReceiveLine(PKG *pPkg, char *szLine);
void PKG_Test(PKG *pPkg, const char *szCmpntName);
void PKG_Free(PKG *pPkg);

/* ---- alternate package models (apkg.cpp) ------------------------------ */

void APKG_ReceiveLine(APKG **ppList, char *szLine);
void APKG_Fini(APKG *pApkgs);
int APKG_FreeList(APKG *pApkgs);
void APKG_TestList(APKG *pApkgs);

/* ---- node declarations (node.cpp) ------------------------------------- */

/* A new empty node list: 1, or 0 after the allocator's message. */
int NODE_NewList(NODE_LIST **ppNodes);
int NODE_ParseLine(char *szLine, NODE_LIST *pNodes);
void NODE_FreeList(NODE_LIST *pNodes);
/* 1 when the list (or null) declares a node of exactly the name szName,
 * else 0. */
int NODE_IsDeclared(NODE_LIST *pNodes, const char *szName);
void TestNodeErrors(CMPNT *pCmpnt, const char *szText);

/* ---- series pin mapping and switch groups (spinmpg.cpp, sswch.cpp) ---- */

int SPINMPG_ParseLine(char *szLine, int nHeaderCols, SPINMPG **ppSpinMpg);
void SPINMPG_LinkSpinMpg(SPINMPG **ppList, SPINMPG *pSpinMpg);
void SPINMPG_TestList(SPINMPG *pSpinMpgs, PIN *pPins, const char *szCmpntName, SSWCH *pSswch);
void SPINMPG_FreeList(SPINMPG *pSpinMpgs);

int SSWCH_ParseLine(char *szLine, SSWCH **ppSswch);
void SSWCH_LinkSswch(SSWCH **ppList, SSWCH *pSswch);
int SSWCH_isLinked(SSWCH *pList, SSWCH *pSswch);
void SSWCH_TestList(SSWCH *pSswch, SPINMPG *pSpinMpgs, const char *szCmpntName);
int SSWCH_HasFunction(SSWCH *pList, const char *szGroup);
void SSWCH_FreeList(SSWCH *pSswch);

/* ---- EMI component block (cmpntemi.cpp) ------------------------------- */

/* For keyword lines szLine is the text after the keyword. */
void CMPNTEMI_ReceiveLine(int eLineKind, int eKeyword, char *szLine, CMPNTEMI **ppEmi);
void CMPNTEMI_Fini(int eNewKeyword);
int CMPNTEMI_InProgress(void);
void CMPNTEMI_Test(CMPNT *pCmpnt, CMPNTEMI *pEmi);
void CMPNTEMI_Free(CMPNTEMI *pEmi);

#endif /* QV_CMPNT_H */
