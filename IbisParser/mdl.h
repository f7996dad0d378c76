/*
 * mdl.h - the model family: the [Model] record (MDL) with its lookups, the
 * Model_type names and codes (io_types) that every model message prints,
 * the [Add Submodel] entries, the external-model body (EXTMDL) shared by
 * [External Model] and [External Circuit], the [External Circuit] record
 * (EXT_CIR) and its converter lines (A2D, D2A).
 *
 * The model owns every value and sub-record it points to; the sub-records
 * (curves, waveforms, ramp, Model Spec, Receiver Thresholds, series sets,
 * Driver Schedule, algorithmic model, EMI block) belong to their own
 * modules, whose headers this one includes so that a file reaching a model
 * finds everything hanging from it here. The driver's protocol operations
 * (Init, Fini, ReceiveLine, AddLink, FreeList, the TEST checks, ResetState)
 * are declared in ibis_modules.h.
 */
#ifndef QV_MDL_H
#define QV_MDL_H

#include "algmod.h"
#include "curves.h"
#include "ibis_modules.h"
#include "mspec.h"
#include "rec_subparam.h"
#include "rng.h"
#include "submdl.h"

struct MDLEMI;

/* Longest model and external-circuit name from IBIS 4 on (REC_NameLimit
 * gives the shorter limit of earlier files). */
#define MDL_NAME_MAX 40
/* Longest [Add Submodel] name. */
#define ADDSUBMDL_NAME_MAX 20

/* Model_type codes: the codes of the io_types rows. 0 not given, 1 given
 * without a valid value. */
enum {
    MDL_TYPE_NONE = 0,
    MDL_TYPE_INVALID = 1, /* also the code of io_types' end row "No Type" */
    MDL_TYPE_INPUT = 2,
    MDL_TYPE_OUTPUT = 3,
    MDL_TYPE_IO = 4,
    MDL_TYPE_3STATE = 5,
    MDL_TYPE_OPEN_DRAIN = 6,
    MDL_TYPE_IO_OPEN_DRAIN = 7,
    MDL_TYPE_OPEN_SINK = 8,
    MDL_TYPE_IO_OPEN_SINK = 9,
    MDL_TYPE_OPEN_SOURCE = 10,
    MDL_TYPE_IO_OPEN_SOURCE = 11,
    MDL_TYPE_INPUT_ECL = 12,
    MDL_TYPE_OUTPUT_ECL = 13,
    MDL_TYPE_IO_ECL = 14,
    MDL_TYPE_TERMINATOR = 15,
    MDL_TYPE_SERIES = 16,
    MDL_TYPE_SERIES_SWITCH = 17,
    MDL_TYPE_3STATE_ECL = 18,
    MDL_TYPE_IO_DIFF = 19,
    MDL_TYPE_OUTPUT_DIFF = 20,
    MDL_TYPE_3STATE_DIFF = 21,
    MDL_TYPE_INPUT_DIFF = 22
};

/* Polarity and Enable codes (0 not given, 1 given without a valid value). */
enum { MDL_POLARITY_NON_INVERTING = 2, MDL_POLARITY_INVERTING = 3 };
enum { MDL_ENABLE_ACTIVE_HIGH = 2, MDL_ENABLE_ACTIVE_LOW = 3 };

/* [Add Submodel] modes: the codes of the submdlmodes rows. */
enum {
    SUBMDL_MODE_DRIVING = 0,
    SUBMDL_MODE_NON_DRIVING = 1,
    SUBMDL_MODE_ALL = 2,
    SUBMDL_MODE_NONE = 3 /* not given or not valid */
};

/* eDiffState of a new model; the component module sets 0 for the model of
 * a [Diff Pin] pin. */
#define MDL_DIFF_STATE_NEW 2

/* Model_type names in row order, then the end row {"No Type",
 * MDL_TYPE_INVALID}. */
extern const REC_NAMECODE io_types[];
/* "Driving" 0, "Non-Driving" 1, "All" 2, then {"No Mode", 3}. */
extern const REC_NAMECODE submdlmodes[];

/* One [Add Submodel] data line. */
typedef struct ADDSUBMDL {
    char szName[ADDSUBMDL_NAME_MAX + 1];
    int eMode;               /* SUBMDL_MODE_...; SUBMDL_MODE_NONE at creation */
    struct ADDSUBMDL *pNext; /* next entry, file order */
} ADDSUBMDL;

struct EXTMDL;

/* One [Model]. Every pointer is null until its keyword or sub-parameter is
 * read; a present field means the item was given, whatever its value. */
typedef struct MDL {
    struct MDL *pNext; /* the model read before this one */
    char szName[MDL_NAME_MAX + 1];
    int eModel_type; /* MDL_TYPE_... */
    int ePolarity;
    int eEnable;
    double *pdVinl;
    double *pdVinh;
    RNG *rngC_comp;
    RNG *rngC_comp_pullup;
    RNG *rngC_comp_pulldown;
    RNG *rngC_comp_power_clamp;
    RNG *rngC_comp_gnd_clamp;
    double *pdVmeas;
    double *pdCref;
    double *pdRref;
    double *pdVref;
    double *pdCref_diff;
    double *pdRref_diff;
    RNG *rngTemperature_Range;
    RNG *rngVoltage_Range;
    RNG *rngPullup_Reference;
    RNG *rngPulldown_Reference;
    RNG *rngPOWER_Clamp_Reference;
    RNG *rngGND_Clamp_Reference;
    RNG *rngExternal_Reference;
    RNG *rngTTgnd;
    RNG *rngTTpower;
    struct DRVSH *pDriver_Schedule;
    struct MSPEC *pModel_Spec;
    struct RCVTH *pReceiver_Thresholds;
    struct SINFO *pOn;  /* [On]; also the series set of a Series model */
    struct SINFO *pOff; /* [Off] */
    ADDSUBMDL *pAdd_Submodel;
    struct CRV *pPulldown;
    struct CRV *pPullup;
    struct CRV *pGND_Clamp;
    struct CRV *pPOWER_Clamp;
    RNG *rngRgnd;
    RNG *rngRpower;
    RNG *rngRac;
    RNG *rngCac;
    struct RAMP *pRamp;
    struct WVFRM *pRising_Waveform;  /* tables in file order */
    struct WVFRM *pFalling_Waveform; /* tables in file order */
    struct EXTMDL *pExternal_Model;
    struct ALGMOD *pAlgorithmic_Model;
    struct CRV *pISSO_PU;
    struct CRV *pISSO_PD;
    struct MDLEMI *pEmi;
    int bReferenced; /* set by MDL_NameExists and the [Driver Schedule] test */
    int eDiffState;  /* MDL_DIFF_STATE_NEW, 0 for a model of a [Diff Pin] pin */
} MDL;

/* ---- external models and circuits ------------------------------------- */

/* Language codes of an external body (0 not given or not valid). */
enum {
    EXT_LANGUAGE_SPICE = 27, /* also VHDL-A(MS) and Verilog-A(MS) */
    EXT_LANGUAGE_VHDL_AMS = 28,
    EXT_LANGUAGE_VERILOG_AMS = 29
};

/* Most items of an external sub-parameter line that are kept: the
 * sub-parameter name and 29 more. */
#define EXT_MAX_ITEMS 30

/* One A_to_D line. */
typedef struct A2D {
    char *szD_port;
    char *szPort1;
    char *szPort2;
    double dVlow;
    double dVhigh;
    unsigned int ulLine; /* number of the line */
    struct A2D *pNext;
} A2D;

/* One D_to_A line. */
typedef struct D2A {
    char *szD_port;
    char *szPort1;
    char *szPort2;
    double dVlow;
    double dVhigh;
    double dTrise;
    double dTfall;
    unsigned int ulLine;
    struct D2A *pNext;
} D2A;

/* One corner of an external body. */
typedef struct EXTCNR {
    char *szFile_name;
    char *szCircuit_name;
    D2A *pD2A; /* newest first */
    A2D *pA2D; /* newest first */
} EXTCNR;

/* A port or parameter name. */
typedef struct EXTPORT {
    char *szName;
    struct EXTPORT *pNext;
} EXTPORT;

/* One Port_type entry. */
typedef struct EXTPORTTYPE {
    char *szPort;
    int ePort_type; /* port-type bits of the circuit calls (circuit.h) */
    struct EXTPORTTYPE *pNext;
} EXTPORTTYPE;

/* The body of one [External Model] or [External Circuit]. */
typedef struct EXTMDL {
    int eLanguage; /* EXT_LANGUAGE_..., 0 not given or not valid */
    EXTCNR *pTyp;
    EXTCNR *pMin;
    EXTCNR *pMax;
    EXTPORT *pDigitalPorts;  /* digital ports of a circuit's converter lines */
    EXTPORT *pParameters;    /* file order */
    EXTPORT *pPorts;         /* newest first */
    EXTPORTTYPE *pPortTypes; /* newest first */
} EXTMDL;

/* One [External Circuit]. */
typedef struct EXT_CIR {
    char szName[MDL_NAME_MAX + 1];
    EXTMDL *pExtModel;   /* created with the record */
    unsigned int ulLine; /* number of the line that started the circuit */
    struct EXT_CIR *pNext;
} EXT_CIR;

/* ---- module state ----------------------------------------------------- */

/* The model being read; null outside a model. */
extern MDL *gCurrentModel;
/* The waveform table the current [Composite Current] section belongs to;
 * null outside such a section. */
extern struct WVFRM *gLastRiseFallParsed;
/* The external circuit being read; null outside one. */
extern EXT_CIR *gCurrentExt;
/* The series set ([On], [Off] or the implicit one) that the series
 * keywords of the current model fill; null when none is being read. A new
 * model or external circuit ends it. */
extern struct SINFO *gCurrentSeries;
/* The keywords in force of the model family: the model's keyword lines and
 * the external circuit's set them alike. */
extern struct REC_INFORCE gMdlKeywordsInForce;

#ifdef __cplusplus
extern "C" {
#endif
/* Completes the model being read, if any, and forgets it; prints
 * "IN EXTERN FINI" first. Nothing in the checker calls it. */
void EXTERN_Fini(void);
#ifdef __cplusplus
}
#endif

/* ---- models ----------------------------------------------------------- */

/* The completion rules of a whole model (mdl.cpp). */
void s_Fini(MDL *pMdl);
/* Ends the model being read outside the keyword protocol (EXTERN_Fini):
 * its completion rules run and no model is current any more. 0 when no
 * model was being read. */
int MDL_EndCurrentModel(void);

/* A zero-filled model with eDiffState MDL_DIFF_STATE_NEW in *ppMdl: 1; on
 * failure null, MSG_MDL_UNABLE_ALLOCATE_MEMORY and 0. */
int MDL_New(MDL **ppMdl);
/* Releases the model with everything it owns; null does nothing. */
void MDL_Free(MDL *pMdl);

/* 1 when a model of exactly that name is in the list, which it marks as
 * referenced; else 0. */
int MDL_NameExists(const char *szName, MDL *pMdls);
/* The first model of exactly that name, or null. */
MDL *MDL_FindModel(const char *szName, MDL *pMdls);
/* The Model_type of the first model of that name in *peType: 1; 0 when
 * there is none (or no list). */
int MDL_GetType(MDL *pMdls, const char *szName, int *peType);
/* The io_types name of a type code in *pszName and as the result; null for
 * codes below 2 and codes no row carries. */
const char *MDL_FindTypeName(int eType, const char **pszName);
/* 1 when one of the model's [Add Submodel] entries names the submodel. */
int MDL_isSubModel(MDL *pMdl, SUBMDL *pSubMdl);
/* The newest entry of a body's Port_type list that names the port, or
 * null. */
const EXTPORTTYPE *MDL_FindPortType(const EXTPORTTYPE *pList, const char *szPort);

/* The Port_type class row that names szClass exactly, or null: a class no
 * row names is of the mixed-signal unknown kind (CCALL_AMS_UNKNOWN). */
const REC_NAMECODE *EXT_FindPortTypeClass(const char *szClass);

/* 1 when the name is a reserved analog (A_...) or digital (D_...) port. */
int MDL_isReservedAnalogPort(const char *szName);
int MDL_isReservedDigitalPort(const char *szName);

/* Every converter line of the corner needs a Typ line with the same three
 * ports (MSG_MDL_CORNER_LINE_A2D_NOT_MATCHING and
 * MSG_MDL_CORNER_LINE_D2A_NOT_MATCHING name the owner and the corner's
 * label). Nothing for a null corner or one without converter lines; a null
 * Typ corner counts as one without lines. */
void MDL_CnrMustMatchTyp(EXTCNR *pTyp, EXTCNR *pCnr, const char *szOwner, const char *szLabel);

/* ---- external bodies and circuits (extmdl.cpp) ------------------------ */

/* One sub-parameter line of an [External Model] body (bCircuit 0, the model
 * module's data lines of the section) or of an [External Circuit] body
 * (bCircuit 1). */
void s_SetExtMdlSubParms(const char *szLine, EXTMDL *pBody, int bCircuit);
/* The [End External Model] checks of the model's body. */
void s_endExternalModel(MDL *pMdl);

/* A zero-filled body in *ppBody: 1; on failure null,
 * MSG_MDL_UNABLE_ALLOCATE_MEMORY and 0. */
int EXTMDL_New(EXTMDL **ppBody);
/* Releases the corners, the port and parameter lists and the body; null
 * does nothing. */
void EXTMDL_Free(EXTMDL *pBody);
/* 1 when the body's list at ppList (&pBody->pPorts, its Ports names, or
 * &pBody->pDigitalPorts, its converter lines' digital ports) holds exactly
 * szName, else 0; looked up through the lists' name index. */
int EXTMDL_HasPort(const EXTMDL *pBody, EXTPORT *const *ppList, const char *szName);
/* A circuit with an empty body and the current line number in *ppExt: 1; on
 * failure null, MSG_MDL_UNABLE_ALLOCATE_MEMORY and 0. */
int EXT_CIR_New(EXT_CIR **ppExt);
/* The first (newest) external circuit of exactly that name, or null. */
EXT_CIR *EXT_FindCircuit(const char *szName, EXT_CIR *pExts);

/* ---- the [Begin EMI Model] block of a model (mdlemi.cpp, emi.h) -------- */

int MDLEMI_New(char *szLine, struct MDLEMI **ppEmi);
void MDLEMI_ReceiveLine(char *szLine, struct MDLEMI *pEmi);
void MDLEMI_Fini(MDL *pMdl);
void MDLEMI_Free(struct MDLEMI *pEmi);

#endif /* QV_MDL_H */
