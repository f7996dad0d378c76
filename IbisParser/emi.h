/*
 * emi.h - the electromagnetic-interference blocks of IBIS 5.0: a
 * component's [Begin EMI Component] block with its [Pin EMI] and [Pin
 * Domain EMI] tables (cmpntemi, pinemi), and a model's [Begin EMI Model]
 * block (mdlemi). The operations the component and the model call are
 * declared with their families (cmpnt.h, mdl.h).
 */
#ifndef QV_EMI_H
#define QV_EMI_H

#include "cmpnt.h"
#include "mdl.h"

#define EMI_PIN_MAX 5     /* pin names */
#define EMI_DOMAIN_MAX 20 /* clock domain names */

/* One [Pin EMI] row. */
typedef struct PINEMI {
    struct PINEMI *pNext;
    char szPin_name[EMI_PIN_MAX + 1];
    char szDomain_name[EMI_DOMAIN_MAX + 1];
    double dClock_div;
    int eClock_divFlag; /* 0 absent or invalid, 1 given, 2 NA */
} PINEMI;

/* One [Pin Domain EMI] row. */
typedef struct EMIDOMAIN {
    char szDomain_name[EMI_DOMAIN_MAX + 1];
    double *pdPercentage;
    struct EMIDOMAIN *pNext;
} EMIDOMAIN;

/* The [Pin Domain EMI] table: it exists from the keyword on, also when no
 * row follows. */
typedef struct EMIDOMAIN_LIST {
    EMIDOMAIN *pFirst;
} EMIDOMAIN_LIST;

/* Domain codes of a component block (0 absent). */
enum { EMI_DOMAIN_ANALOG = 1, EMI_DOMAIN_DIGITAL = 2, EMI_DOMAIN_DIGITAL_ANALOG = 3 };

struct CMPNTEMI {
    int eDomain;
    double *pdCpd;
    double *pdC_Heatsink_gnd;
    double *pdC_Heatsink_float;
    PINEMI *pPinEmis;
    EMIDOMAIN_LIST *pPinDomains;
};

/* Model_emi_type codes (0 absent). */
enum { EMI_TYPE_FERRITE = 1, EMI_TYPE_NOT_A_FERRITE = 2 };

struct MDLEMI {
    int eDomain;
    int eModel_emi_type;
};

/* Opens a component block after its keyword (szRest: the text after it). */
int CMPNTEMI_New(char *szRest, CMPNTEMI **ppEmi);

/* ---- [Pin EMI] rows (pinemi.cpp) ------------------------------------------ */

/* One row into a new record: 1, or 0 when it could not be allocated. */
int PINEMI_ParseLine(char *szLine, PINEMI **ppPinEmi);
/* Appends the row; a pin that an earlier row holds is reported once. */
void PINEMI_LinkPinEmi(PINEMI **ppList, PINEMI *pPinEmi);
void PINEMI_TestList(PINEMI *pPinEmis, EMIDOMAIN_LIST *pDomains, PIN *pPins,
                     const char *szCmpntName);
void PINEMI_FreeList(PINEMI *pPinEmis);
int PINEMI_PinExists(PINEMI *pPinEmis, const char *szPin);
PINEMI *PINEMI_FindPin(PINEMI *pPinEmis, const char *szPin);

#endif /* QV_EMI_H */
