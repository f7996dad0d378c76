/*
 * extmdl.cpp - the bodies that [External Model] and [External Circuit]
 * share (EXTMDL): their sub-parameter lines (Language, Corner, Ports,
 * D_to_A, A_to_D, Parameters, Port_type), the port lists with the reserved
 * analog and digital port names, the converter lines (A2D, D2A) and the
 * checks when a body ends; and the [External Circuit] records (EXT_CIR),
 * whose keyword lines are the model family's keywords in force.
 *
 * The model module (mdl.cpp) opens an [External Model] body inside a
 * model, hands it its lines and checks it at [End External Model].
 */
#include <string.h>

#include <initializer_list>
#include <iterator>
#include <vector>

#include "circuit.h"
#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "keywords.h"
#include "mdl.h"
#include "parse.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "rec_words.h"
#include "record.h"
#include "strlist.h"

EXT_CIR *gCurrentExt = nullptr;

/* Declared with the circuit calls (circuit.h), which read it too. */
extern "C" {
int gbEtcFlag = 0;
}

namespace {

/* Where the last Parameters name of an external model or circuit was
 * appended. */
REC_TAIL<EXTPORT> gParametersTail;

const char *s_portTypePort(const EXTPORTTYPE *p)
{
    return p->szPort;
}

/* A body's Port_type entries by port, newest first: the kind of every port
 * of a circuit call is looked up in them. */
REC_TableIndex<EXTPORTTYPE> gPortTypes(s_portTypePort);

const char *s_circuitKey(const EXT_CIR *pExt)
{
    return pExt->szName;
}

/* External circuits by name, for the repeated-name check of a new one. */
REC_TableIndex<EXT_CIR> gCircuits(s_circuitKey);

/* ---- tables ----------------------------------------------------------- */

const REC_NAMECODE extlanguage_subs[] = {
    {"SPICE", EXT_LANGUAGE_SPICE},         {"VHDL-AMS", EXT_LANGUAGE_VHDL_AMS},
    {"VHDL-A(MS)", EXT_LANGUAGE_SPICE},    {"Verilog-AMS", EXT_LANGUAGE_VERILOG_AMS},
    {"Verilog-A(MS)", EXT_LANGUAGE_SPICE}, {"NOT_SUB", 0},
};

enum { CORNER_CODE_TYP = 24, CORNER_CODE_MIN = 25, CORNER_CODE_MAX = 26 };

const REC_NAMECODE extcorner_subs[] = {
    {"Min", CORNER_CODE_MIN},
    {"Typ", CORNER_CODE_TYP},
    {"Max", CORNER_CODE_MAX},
    {"NOT_SUB", 0},
};

/* Port_type classes, every row matched; any other text is of the
 * mixed-signal unknown kind, as OTHER is. */
const REC_NAMECODE port_type_classes[] = {
    {"DIGITAL_DRIVER", CCALL_DIGITAL_DRIVER},
    {"DIGITAL_RECEIVER", CCALL_DIGITAL_RECEIVER},
    {"DIGITAL_BI", CCALL_DIGITAL_DRIVER | CCALL_DIGITAL_RECEIVER},
    {"ANALOG_DRIVER", CCALL_ANALOG_DRIVER},
    {"ANALOG_RECEIVER", CCALL_ANALOG_RECEIVER},
    {"ANALOG_BI", CCALL_ANALOG_DRIVER | CCALL_ANALOG_RECEIVER},
    {"OTHER", CCALL_AMS_UNKNOWN},
};

const char *const ANALOG_PORTS[] = {
    "A_puref", "A_pcref", "A_pdref", "A_gcref",      "A_signal",     "A_extref",
    "A_gnd",   "A_pos",   "A_neg",   "A_signal_pos", "A_signal_neg", "END",
};

const char *const DIGITAL_PORTS[] = {"D_drive", "D_enable", "D_receive", "D_switch"};

/* Reserved ports that every external model may hold besides the ones its
 * type requires. */
const char *const ALWAYS_ALLOWED_PORTS[] = {"A_gnd",   "A_puref", "A_pcref",
                                            "A_pdref", "A_gcref", "A_extref"};

/* ---- small helpers ---------------------------------------------------- */

bool s_inList(const char *szName, std::initializer_list<const char *> names)
{
    for (const char *sz : names)
        if (strcmp(sz, szName) == 0)
            return true;
    return false;
}

template <size_t N>
bool s_inArray(const char *szName, const char *const (&names)[N])
{
    for (const char *sz : names)
        if (strcmp(sz, szName) == 0)
            return true;
    return false;
}

bool s_isReservedPort(const char *szName)
{
    return MDL_isReservedAnalogPort(szName) || MDL_isReservedDigitalPort(szName);
}

/* ---- external bodies: ports and converter lines ------------------------ */

int s_plistlength(const EXTPORT *pList)
{
    int n = 0;
    for (; pList; pList = pList->pNext)
        ++n;
    return n;
}

const char *s_portName(const EXTPORT *pPort)
{
    return pPort->szName;
}

/* The Ports names and the digital ports of the body being read, by name:
 * the converter lines look their ports up without walking the lists. */
REC_TableIndex<EXTPORT> gPorts(s_portName);
REC_TableIndex<EXTPORT> gDigitalPorts(s_portName);

REC_TableIndex<EXTPORT> &s_portIndex(const EXTMDL *pBody, const EXTPORT *const *ppList)
{
    return ppList == &pBody->pDigitalPorts ? gDigitalPorts : gPorts;
}

const char *s_digitalPort(const A2D *pA2D)
{
    return pA2D->szD_port;
}

/* The A_to_D lines of the body's typ, min and max corners by digital port,
 * for the check that a port serves one line of a corner. */
REC_TableIndex<A2D> gA2Ds[3] = {REC_TableIndex<A2D>(s_digitalPort),
                                REC_TableIndex<A2D>(s_digitalPort),
                                REC_TableIndex<A2D>(s_digitalPort)};

REC_TableIndex<A2D> &s_a2dIndex(const EXTMDL *pBody, const EXTCNR *pCnr)
{
    return gA2Ds[pCnr == pBody->pTyp ? 0 : pCnr == pBody->pMin ? 1 : 2];
}

bool s_portListHas(const EXTMDL *pBody, EXTPORT *const *ppList, const char *szName)
{
    return s_portIndex(pBody, ppList).Find(*ppList, szName) != nullptr;
}

/* A copy of the name in front of the list (the body's Ports or digital
 * ports); MSG_MDL_UNABLE_ALLOCATE_MEMORY and nothing on failure. */
void s_prependPort(const EXTMDL *pBody, EXTPORT **ppList, const char *szName)
{
    EXTPORT *pPort = nullptr;
    if (!CMN_malloc(&pPort, sizeof *pPort)) {
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return;
    }
    pPort->szName = CMN_StrMake(szName);
    if (!pPort->szName) {
        CMN_free(pPort);
        return;
    }
    REC_Prepend(ppList, pPort);
    s_portIndex(pBody, ppList).AddHead(pPort);
}

/* The port rule: a Ports name (bDigital 0) goes to pPorts, a reserved
 * digital port of a circuit's converter line (bDigital 1) to pDigitalPorts.
 * D_switch excludes the other three reserved digital ports. */
void s_MDL_AddPort(EXTMDL *pBody, const char *szName, int bDigital)
{
    EXTPORT **ppList = bDigital ? &pBody->pDigitalPorts : &pBody->pPorts;
    if (!bDigital && pBody->eLanguage == EXT_LANGUAGE_SPICE) {
        if (MDL_isReservedDigitalPort(szName))
            ERRLOG_LineErrorNew(MSG_MDL_ILLEGAL_DIGITAL_PORT_NOT_ALLOWED, szName);
        s_prependPort(pBody, ppList, szName);
        return;
    }
    if (strcmp(szName, "D_switch") == 0) {
        if (s_portListHas(pBody, ppList, "D_drive") || s_portListHas(pBody, ppList, "D_receive") ||
            s_portListHas(pBody, ppList, "D_enable"))
            ERRLOG_LineErrorNew(MSG_MDL_D_SWITCH_WITH_OTHER_DIGITAL_PORTS);
    } else if (s_inList(szName, {"D_drive", "D_receive", "D_enable"})) {
        if (s_portListHas(pBody, ppList, "D_switch"))
            ERRLOG_LineErrorNew(MSG_MDL_PORT_NOT_ALLOWED_WITH_D_SWITCH, szName);
    }
    s_prependPort(pBody, ppList, szName);
}

/* A digital port of a circuit's converter line joins pDigitalPorts. */
void s_addDigitalPort(EXTMDL *pBody, const char *szPort)
{
    if (s_isReservedPort(szPort))
        s_MDL_AddPort(pBody, szPort, 1);
    else
        s_prependPort(pBody, &pBody->pDigitalPorts, szPort);
}

/* Both analog ports of a converter line must be A_gnd or a Ports name. */
bool s_analogPortsKnown(const EXTMDL *pBody, const char *szPort1, const char *szPort2)
{
    for (const char *szPort : {szPort1, szPort2}) {
        if (strcmp(szPort, "A_gnd") != 0 && !s_portListHas(pBody, &pBody->pPorts, szPort)) {
            ERRLOG_LineErrorNew(MSG_MDL_ILLEGAL_ANALOG_PORT_NOT_PORT, szPort);
            return false;
        }
    }
    return true;
}

void s_reportDigitalAsAnalog(const char *szPort1, const char *szPort2)
{
    for (const char *szPort : {szPort1, szPort2})
        if (MDL_isReservedDigitalPort(szPort))
            ERRLOG_LineErrorNew(MSG_MDL_RESERVED_DIGITAL_PORT_USED_ANALOG, szPort);
}

/* A converter value: MSG_MDL_INVALID_VALUE unless it reads as a plain number. */
bool s_readConverterValue(const char *szLabel, const char *szText, double *pdValue)
{
    if (CMN_Get_Value(szText, pdValue) == 1)
        return true;
    ERRLOG_LineErrorNew(MSG_MDL_INVALID_VALUE, szLabel, szText);
    return false;
}

/* Copies of a converter line's three port names: 1, or 0 (all released). */
int s_copyPortNames(char *const *ppItems, char **pszD, char **psz1, char **psz2)
{
    *pszD = CMN_StrMake(ppItems[0]);
    *psz1 = CMN_StrMake(ppItems[1]);
    *psz2 = CMN_StrMake(ppItems[2]);
    if (*pszD && *psz1 && *psz2)
        return 1;
    for (char **pp : {pszD, psz1, psz2})
        if (*pp)
            CMN_freeSetNull(pp);
    return 0;
}

void s_freeD2A(D2A *p)
{
    CMN_free(p->szD_port);
    CMN_free(p->szPort1);
    CMN_free(p->szPort2);
    CMN_free(p);
}

void s_freeA2D(A2D *p)
{
    CMN_free(p->szD_port);
    CMN_free(p->szPort1);
    CMN_free(p->szPort2);
    CMN_free(p);
}

/* One D_to_A line (items: digital port, port1, port2, vlow, vhigh, trise,
 * tfall). Value errors are reported and the line is kept. */
void s_MDL_Add_D2A(EXTMDL *pBody, char *const *ppItems, D2A **ppList, int bCircuit)
{
    if (!s_analogPortsKnown(pBody, ppItems[1], ppItems[2]))
        return;
    D2A *pD2A = nullptr;
    if (!CMN_malloc(&pD2A, sizeof *pD2A)) {
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return;
    }
    if (!s_copyPortNames(ppItems, &pD2A->szD_port, &pD2A->szPort1, &pD2A->szPort2)) {
        CMN_free(pD2A);
        return;
    }
    pD2A->ulLine = (unsigned int)PARSE_GetLineNum();
    const char *szD = pD2A->szD_port;
    if (!bCircuit) {
        if (!s_inList(szD, {"D_drive", "D_enable", "D_switch"}))
            ERRLOG_LineErrorNew(MSG_MDL_ILLEGAL_DIGITAL_PORT_D2A, szD);
    } else {
        if (strcmp(szD, "D_receive") == 0)
            ERRLOG_LineErrorNew(MSG_MDL_ILLEGAL_DIGITAL_PORT_D2A, szD);
        if (MDL_isReservedAnalogPort(szD))
            ERRLOG_LineErrorNew(MSG_MDL_RESERVED_ANALOG_PORT_USED_DIGITAL, szD);
        s_reportDigitalAsAnalog(pD2A->szPort1, pD2A->szPort2);
        s_addDigitalPort(pBody, szD);
    }
    s_readConverterValue("vlow", ppItems[3], &pD2A->dVlow);
    s_readConverterValue("vhigh", ppItems[4], &pD2A->dVhigh);
    s_readConverterValue("trise", ppItems[5], &pD2A->dTrise);
    s_readConverterValue("tfall", ppItems[6], &pD2A->dTfall);
    if (!(pD2A->dTrise > 0))
        ERRLOG_LineErrorNew(MSG_MDL_TRISE_0, ppItems[5]);
    if (!(pD2A->dTfall > 0))
        ERRLOG_LineErrorNew(MSG_MDL_TFALL_0, ppItems[6]);
    if (!(pD2A->dVlow < pD2A->dVhigh))
        ERRLOG_LineErrorNew(MSG_MDL_VLOW_NOT_BELOW_VHIGH, ppItems[3], ppItems[4]);
    s_reportDigitalAsAnalog(pD2A->szPort1, pD2A->szPort2);
    REC_Prepend(ppList, pD2A);
}

/* One A_to_D line (items: digital port, port1, port2, vlow, vhigh). A bad
 * or reversed threshold drops the line. 1 when the line was added. */
int s_MDL_Add_A2D(EXTMDL *pBody, char *const *ppItems, A2D **ppList, int bCircuit)
{
    if (!s_analogPortsKnown(pBody, ppItems[1], ppItems[2]))
        return 0;
    A2D *pA2D = nullptr;
    if (!CMN_malloc(&pA2D, sizeof *pA2D)) {
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    if (!s_copyPortNames(ppItems, &pA2D->szD_port, &pA2D->szPort1, &pA2D->szPort2)) {
        CMN_free(pA2D);
        return 0;
    }
    pA2D->ulLine = (unsigned int)PARSE_GetLineNum();
    const char *szD = pA2D->szD_port;
    if (bCircuit) {
        if (MDL_isReservedAnalogPort(szD))
            ERRLOG_LineErrorNew(MSG_MDL_RESERVED_ANALOG_PORT_USED_DIGITAL, szD);
        s_reportDigitalAsAnalog(pA2D->szPort1, pA2D->szPort2);
        s_addDigitalPort(pBody, szD);
        if (s_inList(szD, {"D_switch", "D_drive", "D_enable"}))
            ERRLOG_LineErrorNew(MSG_MDL_ILLEGAL_DIGITAL_PORT_A2D_USE_D_RECEIVE_USER, szD);
    } else if (strcmp(szD, "D_receive") != 0) {
        ERRLOG_LineErrorNew(MSG_MDL_ILLEGAL_DIGITAL_PORT_A2D_USE_D_RECEIVE, szD);
    }
    const bool bLow = s_readConverterValue("vlow", ppItems[3], &pA2D->dVlow);
    const bool bHigh = s_readConverterValue("vhigh", ppItems[4], &pA2D->dVhigh);
    bool bKeep = bLow && bHigh;
    if (bKeep && pA2D->dVlow > pA2D->dVhigh) {
        ERRLOG_LineErrorNew(MSG_MDL_VLOW_ABOVE_VHIGH, ppItems[3], ppItems[4]);
        bKeep = false;
    }
    if (!bKeep) {
        s_freeA2D(pA2D);
        return 0;
    }
    s_reportDigitalAsAnalog(pA2D->szPort1, pA2D->szPort2);
    REC_Prepend(ppList, pA2D);
    return 1;
}

/* A new corner with copies of its file and circuit names; null after the
 * allocation's message. */
EXTCNR *s_newCorner(const char *szFile, const char *szCircuit)
{
    EXTCNR *pCnr = nullptr;
    if (!CMN_malloc(&pCnr, sizeof *pCnr)) {
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return nullptr;
    }
    pCnr->szFile_name = CMN_StrMake(szFile);
    pCnr->szCircuit_name = CMN_StrMake(szCircuit);
    if (!pCnr->szFile_name || !pCnr->szCircuit_name) {
        if (pCnr->szFile_name)
            CMN_free(pCnr->szFile_name);
        if (pCnr->szCircuit_name)
            CMN_free(pCnr->szCircuit_name);
        CMN_free(pCnr);
        return nullptr;
    }
    return pCnr;
}

/* The corner a converter line names: Typ must exist (eNoTyp otherwise);
 * Min and Max are made from the Typ corner's names when absent. A Min or
 * Max line without a Typ corner has no names to copy: it is reported as
 * missing its Typ corner and dropped. */
EXTCNR *s_converterCorner(EXTMDL *pBody, const char *szCorner, int eNoTyp)
{
    EXTCNR **ppCnr = nullptr;
    if (strcmp(szCorner, "Typ") == 0) {
        if (!pBody->pTyp)
            ERRLOG_LineErrorNew(eNoTyp);
        return pBody->pTyp;
    }
    if (strcmp(szCorner, "Min") == 0)
        ppCnr = &pBody->pMin;
    else if (strcmp(szCorner, "Max") == 0)
        ppCnr = &pBody->pMax;
    else {
        ERRLOG_LineErrorNew(MSG_MDL_INVALID_VALUE, "Corner", szCorner);
        return nullptr;
    }
    if (!*ppCnr) {
        if (!pBody->pTyp) {
            ERRLOG_LineErrorNew(eNoTyp);
            return nullptr;
        }
        *ppCnr = s_newCorner(pBody->pTyp->szFile_name, pBody->pTyp->szCircuit_name);
    }
    return *ppCnr;
}

void s_extLanguage(EXTMDL *pBody, const CMN_ARGS &args)
{
    if (pBody->eLanguage) {
        ERRLOG_LineErrorNew(MSG_MDL_DUPLICATE_EXTERNAL_LANGUAGE_LINE);
        return;
    }
    if (args.iCount < 2) {
        /* A Language line without its value. */
        ERRLOG_LineErrorNew(MSG_MDL_SUBPARAMETER_MISSING_SETTING, "Language");
        return;
    }
    const char *szValue = args.ppArgs[1];
    const REC_NAMECODE *pRow = REC_FindRow(extlanguage_subs, REC_ROWS(extlanguage_subs), szValue);
    if (pRow) {
        pBody->eLanguage = pRow->eCode;
        return;
    }
    ERRLOG_LineErrorNew(MSG_MDL_INVALID_SETTING_TRY, "Language", szValue,
                        "SPICE, VHDL-AMS, VHDL-A(MS), Verilog-AMS, Verilog-A(MS)");
    pBody->eLanguage = 0;
}

void s_extCorner(EXTMDL *pBody, const CMN_ARGS &args)
{
    /* The line reads as Corner and three words; further words are not
     * read. The count printed is of the words read (-1 for none). */
    const int nWords = args.iCount - 1 < 3 ? args.iCount - 1 : 3;
    if (nWords < 3) {
        ERRLOG_LineErrorNew(MSG_MDL_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, nWords > 0 ? nWords : -1,
                            "Corner", 3);
        return;
    }
    if (!pBody->eLanguage)
        ERRLOG_LineErrorNew(MSG_MDL_MISSING_LANGUAGE_SUB_PARAMETER_LANGUAGE);
    const char *szCorner = args.ppArgs[1];
    const REC_NAMECODE *pRow = REC_FindRow(extcorner_subs, REC_ROWS(extcorner_subs), szCorner);
    if (!pRow) {
        ERRLOG_LineErrorNew(MSG_MDL_INVALID_SETTING_TRY, "Corner", szCorner, "Typ,Min,Max");
        return;
    }
    EXTCNR **ppCnr = pRow->eCode == CORNER_CODE_TYP   ? &pBody->pTyp
                     : pRow->eCode == CORNER_CODE_MIN ? &pBody->pMin
                                                      : &pBody->pMax;
    if (*ppCnr) {
        ERRLOG_LineErrorNew(pRow->eCode == CORNER_CODE_TYP   ? MSG_MDL_DUPLICATE_TYP_CORNER
                            : pRow->eCode == CORNER_CODE_MIN ? MSG_MDL_DUPLICATE_MIN_CORNER
                                                             : MSG_MDL_DUPLICATE_MAX_CORNER);
        return;
    }
    *ppCnr = s_newCorner(args.ppArgs[2], args.ppArgs[3]);
}

/* The language gate of converter lines: SPICE-like languages only. */
bool s_converterLanguageOk(const EXTMDL *pBody, int eNotSpice, int eNoLanguage)
{
    if (pBody->eLanguage == EXT_LANGUAGE_SPICE)
        return true;
    ERRLOG_LineErrorNew(pBody->eLanguage ? eNotSpice : eNoLanguage);
    return false;
}

void s_extD2A(EXTMDL *pBody, const CMN_ARGS &args, int bCircuit)
{
    if (!s_converterLanguageOk(pBody, MSG_MDL_D2A_ONLY_ALLOWED_LANGUAGE_SPICE,
                               MSG_MDL_LANGUAGE_DEFINED_BEFORE_D2A))
        return;
    const char *szCorner = "Typ";
    if (args.iCount == 9)
        szCorner = args.ppArgs[8];
    else if (args.iCount != 8) {
        ERRLOG_LineErrorNew(MSG_MDL_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, args.iCount, "D_to_A",
                            9);
        return;
    }
    EXTCNR *pCnr = s_converterCorner(pBody, szCorner, MSG_MDL_NO_TYP_CORNER_DEFINED_REQUIRED);
    if (pCnr)
        s_MDL_Add_D2A(pBody, args.ppArgs + 1, &pCnr->pD2A, bCircuit);
}

void s_extA2D(EXTMDL *pBody, const CMN_ARGS &args, int bCircuit)
{
    if (!s_converterLanguageOk(pBody, MSG_MDL_A2D_ONLY_ALLOWED_LANGUAGE_SPICE,
                               MSG_MDL_LANGUAGE_DEFINED_BEFORE_A2D))
        return;
    const char *szCorner = "Typ";
    if (args.iCount == 7)
        szCorner = args.ppArgs[6];
    else if (args.iCount != 6) {
        ERRLOG_LineErrorNew(MSG_MDL_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, args.iCount, "A_to_D",
                            7);
        return;
    }
    EXTCNR *pCnr = s_converterCorner(pBody, szCorner, MSG_MDL_NO_TYP_CORNER_DEFINED_A2D);
    if (!pCnr || !s_MDL_Add_A2D(pBody, args.ppArgs + 1, &pCnr->pA2D, bCircuit))
        return;
    /* A digital port serves one A_to_D line of a corner. */
    A2D *pNew = pCnr->pA2D;
    if (s_a2dIndex(pBody, pCnr).AddHead(pNew) > 0)
        ERRLOG_LineErrorNew(MSG_MDL_DIGITAL_PORT_ALREADY_USED_PREVIOUS, pNew->szD_port);
}

void s_extParameters(EXTMDL *pBody, const CMN_ARGS &args)
{
    for (int i = 1; i < args.iStored; ++i) {
        EXTPORT *pParam = nullptr;
        if (!CMN_malloc(&pParam, sizeof *pParam)) {
            ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
            return;
        }
        pParam->szName = CMN_StrMake(args.ppArgs[i]);
        if (!pParam->szName) {
            CMN_free(pParam);
            return;
        }
        REC_Append(&pBody->pParameters, &gParametersTail, pParam);
    }
}

void s_extPortType(EXTMDL *pBody, const CMN_ARGS &args)
{
    if (!gbEtcFlag) {
        ERRLOG_LineErrorNew(MSG_MDL_PORT_TYPE_NOT_ALLOWED_WITHOUT);
        return;
    }
    if (args.iCount != 3) {
        ERRLOG_LineErrorNew(MSG_MDL_WRONG_NUMBER_ARGS_PORT_TYPE);
        return;
    }
    const REC_NAMECODE *pClass = EXT_FindPortTypeClass(args.ppArgs[2]);
    EXTPORTTYPE *pEntry = nullptr;
    if (!CMN_malloc(&pEntry, sizeof *pEntry)) {
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return;
    }
    pEntry->szPort = CMN_StrMake(args.ppArgs[1]);
    if (!pEntry->szPort) {
        CMN_free(pEntry);
        return;
    }
    pEntry->ePort_type = pClass ? pClass->eCode : CCALL_AMS_UNKNOWN;
    REC_Prepend(&pBody->pPortTypes, pEntry);
    gPortTypes.AddHead(pEntry);
}

void s_extPorts(EXTMDL *pBody, const CMN_ARGS &args, int)
{
    for (int i = 1; i < args.iStored; ++i)
        s_MDL_AddPort(pBody, args.ppArgs[i], 0);
}

/* The [External Model] and [External Circuit] sub-parameters, each with the
 * step that reads its line (the line's words, and whether the block is a
 * circuit). */
typedef void (*EXTMDL_READ)(EXTMDL *pBody, const CMN_ARGS &args, int bCircuit);

constexpr REC_SUBPARAM<EXTMDL_READ> extmodel_subs[] = {
    {"Language", [](EXTMDL *pBody, const CMN_ARGS &args, int) { s_extLanguage(pBody, args); }},
    {"Corner", [](EXTMDL *pBody, const CMN_ARGS &args, int) { s_extCorner(pBody, args); }},
    {"Ports", s_extPorts},
    {"D_to_A", s_extD2A},
    {"A_to_D", s_extA2D},
    {"Parameters", [](EXTMDL *pBody, const CMN_ARGS &args, int) { s_extParameters(pBody, args); }},
    {"Port_type", [](EXTMDL *pBody, const CMN_ARGS &args, int) { s_extPortType(pBody, args); }},
};

} // namespace

/* One sub-parameter line of an [External Model] (bCircuit 0) or an
 * [External Circuit] (bCircuit 1). */
void s_SetExtMdlSubParms(const char *szLine, EXTMDL *pBody, int bCircuit)
{
    CMN_ASSERT(pBody != nullptr);
    CMN_ARGS args;
    if (!REC_SplitLine(szLine, EXT_MAX_ITEMS, "External Model Sub-Parameter", MSG_MDL_UNABLE_PARSE,
                       REC_HERE, &args, '\0'))
        return;
    if (args.iStored < 1) {
        CMN_ArgFree(&args);
        return;
    }
    if (const REC_SUBPARAM<EXTMDL_READ> *pSub = REC_FindSubParam(extmodel_subs, args.ppArgs[0]))
        pSub->field(pBody, args, bCircuit);
    else
        ERRLOG_LineErrorNew(MSG_MDL_INVALID_SETTING, "[External Model] subparameter",
                            args.ppArgs[0]);
    CMN_ArgFree(&args);
}

namespace {

/* The Typ corner's converter lines by their three ports, so that each line
 * of a Min or Max corner finds its Typ match in one step rather than by a
 * walk of the Typ lines. Built when first asked, once for both corners. */
class TYP_CONVERTERS {
public:
    explicit TYP_CONVERTERS(const EXTCNR *pTyp) : m_pTyp(pTyp) {}

    bool Has(const A2D *p) { return s_built().m_a2d.Find(s_key(p, false)) != nullptr; }
    bool Has(const D2A *p) { return s_built().m_d2a.Find(s_key(p, false)) != nullptr; }

private:
    /* A converter line's three ports as one key: kept for the table, or
     * made for one look-up. */
    template <typename T>
    const char *s_key(const T *p, bool bKeep)
    {
        return bKeep ? m_keys.Keep({p->szD_port, p->szPort1, p->szPort2})
                     : m_keys.Probe({p->szD_port, p->szPort1, p->szPort2});
    }

    TYP_CONVERTERS &s_built()
    {
        if (m_bBuilt || !m_pTyp)
            return *this;
        m_bBuilt = true;
        for (const A2D *p = m_pTyp->pA2D; p; p = p->pNext)
            m_a2d.Add(s_key(p, true), 0);
        for (const D2A *p = m_pTyp->pD2A; p; p = p->pNext)
            m_d2a.Add(s_key(p, true), 0);
        return *this;
    }

    const EXTCNR *m_pTyp;
    bool m_bBuilt = false;
    REC_JoinedKeys m_keys;
    REC_NameTable<int> m_a2d;
    REC_NameTable<int> m_d2a;
};

/* The corner rule: every converter line of a Min or Max corner needs a
 * Typ line of the same three ports. A missing Typ corner matches none. */
void s_cornerMustMatchTyp(TYP_CONVERTERS *pTyp, const EXTCNR *pCnr, const char *szOwner,
                          const char *szLabel)
{
    if (!pCnr || (!pCnr->pA2D && !pCnr->pD2A))
        return;
    for (const A2D *p = pCnr->pA2D; p; p = p->pNext)
        if (!pTyp->Has(p))
            ERRLOG_ErrorNew(MSG_MDL_CORNER_LINE_A2D_NOT_MATCHING, szOwner, szLabel, p->ulLine,
                            p->szD_port, p->szPort1, p->szPort2);
    for (const D2A *p = pCnr->pD2A; p; p = p->pNext)
        if (!pTyp->Has(p))
            ERRLOG_ErrorNew(MSG_MDL_CORNER_LINE_D2A_NOT_MATCHING, szOwner, szLabel, p->ulLine,
                            p->szD_port, p->szPort1, p->szPort2);
}

/* The corner rule for both corners of a body. */
void s_cornersMustMatchTyp(const EXTMDL *pBody, const char *szOwner)
{
    TYP_CONVERTERS typ(pBody->pTyp);
    s_cornerMustMatchTyp(&typ, pBody->pMin, szOwner, "Min");
    s_cornerMustMatchTyp(&typ, pBody->pMax, szOwner, "Max");
}

/* Every D_to_A line whose two analog ports each serve more than one
 * D_to_A line of the corner connects two analog drivers. */
void s_D2APortPairCheck(const EXTCNR *pCnr)
{
    if (!pCnr)
        return;
    STR_INT_init();
    for (const D2A *p = pCnr->pD2A; p; p = p->pNext) {
        STR_INT_incr(p->szPort1);
        STR_INT_incr(p->szPort2);
    }
    for (const D2A *p = pCnr->pD2A; p; p = p->pNext)
        if (STR_INT_value(p->szPort1) > 1 && STR_INT_value(p->szPort2) > 1)
            ERRLOG_ErrorNew(MSG_MDL_EXTERNAL_MODEL_D2A_LINE_ILLEGAL, p->ulLine, p->szPort1,
                            p->szPort2);
    /* The counters borrow the corner's names, which go with its body. */
    STR_INT_init();
}

/* A port of a circuit's corner used both as a digital and an analog port. */
void s_checkMixedPort(const char *szCircuit, const EXTCNR *pCnr, const char *szLabel)
{
    CMN_ASSERT(szCircuit != nullptr && pCnr != nullptr);
    std::vector<const char *> digital;
    REC_NameTable<int> analog;
    for (const A2D *p = pCnr->pA2D; p; p = p->pNext) {
        digital.push_back(p->szD_port);
        analog.Add(p->szPort1, 0);
        analog.Add(p->szPort2, 0);
    }
    for (const D2A *p = pCnr->pD2A; p; p = p->pNext) {
        digital.push_back(p->szD_port);
        analog.Add(p->szPort1, 0);
        analog.Add(p->szPort2, 0);
    }
    for (const char *szD : digital)
        if (analog.Find(szD) != nullptr)
            ERRLOG_ErrorNew(MSG_MDL_EXTERNAL_CIRCUIT_CORNER_PORT_USED, szCircuit, szLabel, szD);
}

/* Reserved ports an external model of each type must contain. */
struct REQUIRED_PORTS {
    std::initializer_list<int> types;
    std::initializer_list<const char *> ports;
};

const REQUIRED_PORTS s_requiredPorts[] = {
    {{MDL_TYPE_INPUT, MDL_TYPE_INPUT_ECL}, {"D_receive", "A_signal"}},
    {{MDL_TYPE_OUTPUT, MDL_TYPE_OPEN_DRAIN, MDL_TYPE_OPEN_SINK, MDL_TYPE_OPEN_SOURCE,
      MDL_TYPE_OUTPUT_ECL},
     {"D_drive", "A_signal"}},
    {{MDL_TYPE_IO, MDL_TYPE_IO_OPEN_DRAIN, MDL_TYPE_IO_OPEN_SINK, MDL_TYPE_IO_OPEN_SOURCE,
      MDL_TYPE_IO_ECL},
     {"D_drive", "D_enable", "D_receive", "A_signal"}},
    {{MDL_TYPE_3STATE, MDL_TYPE_3STATE_ECL}, {"D_drive", "D_enable", "A_signal"}},
    {{MDL_TYPE_TERMINATOR}, {"A_signal"}},
    {{MDL_TYPE_SERIES}, {"A_pos", "A_neg"}},
    {{MDL_TYPE_SERIES_SWITCH}, {"D_switch", "A_pos", "A_neg"}},
    {{MDL_TYPE_IO_DIFF}, {"D_drive", "D_enable", "D_receive", "A_signal_pos", "A_signal_neg"}},
    {{MDL_TYPE_OUTPUT_DIFF}, {"D_drive", "A_signal_pos", "A_signal_neg"}},
    {{MDL_TYPE_3STATE_DIFF}, {"D_drive", "D_enable", "A_signal_pos", "A_signal_neg"}},
    {{MDL_TYPE_INPUT_DIFF}, {"D_receive", "A_signal_pos", "A_signal_neg"}},
};

std::initializer_list<const char *> s_requiredFor(int eType)
{
    for (const REQUIRED_PORTS &r : s_requiredPorts)
        for (int e : r.types)
            if (e == eType)
                return r.ports;
    return {};
}

/* The port names of an external model, each once, in the order of their
 * first use. */
struct PORT_NAMES {
    std::vector<const char *> order;
    REC_NameTable<int> known;

    void Add(const char *szName)
    {
        if (known.Add(szName, 0) == 0)
            order.push_back(szName);
    }
};

/* The reserved-port rule of an external model's port names. */
void s_typePortCheck(const char *szModel, int eType, const PORT_NAMES &ports, const char *szTag)
{
    const char *szType = nullptr;
    if (MDL_FindTypeName(eType, &szType) == nullptr)
        szType = "Unknown";
    const std::initializer_list<const char *> required = s_requiredFor(eType);
    for (const char *szPort : required)
        if (ports.known.Find(szPort) == nullptr)
            ERRLOG_ErrorNew(MSG_MDL_EXTERNAL_MODEL_CORNER_TYPE_DOES, szModel, szTag, szType,
                            szPort);
    for (const char *szName : ports.order) {
        if (!s_isReservedPort(szName) || s_inList(szName, required) ||
            s_inArray(szName, ALWAYS_ALLOWED_PORTS))
            continue;
        ERRLOG_ErrorNew(MSG_MDL_EXTERNAL_MODEL_CORNER_TYPE_CONTAINS, szModel, szTag, szType,
                        szName);
    }
}

} // namespace

/* The [End External Model] checks. */
void s_endExternalModel(MDL *pMdl)
{
    const EXTMDL *pBody = pMdl->pExternal_Model;
    if (!pBody->pTyp)
        ERRLOG_LineErrorNew(MSG_MDL_NO_TYP_CORNER_DEFINED_EXTERNAL);
    s_cornersMustMatchTyp(pBody, pMdl->szName);
    const int nPorts = s_plistlength(pBody->pPorts);
    if (nPorts <= 1)
        ERRLOG_WarnNew(MSG_MDL_EXTERNAL_MODEL_SUSPICIOUSLY_FEW_PORTS, pMdl->szName, nPorts);
    s_D2APortPairCheck(pBody->pTyp);
    s_D2APortPairCheck(pBody->pMax);
    s_D2APortPairCheck(pBody->pMin);
    if (!pMdl->eModel_type)
        return;
    PORT_NAMES ports;
    if (pBody->eLanguage == EXT_LANGUAGE_SPICE) {
        if (!pBody->pTyp)
            return;
        for (const A2D *p = pBody->pTyp->pA2D; p; p = p->pNext)
            for (const char *sz : {p->szD_port, p->szPort1, p->szPort2})
                ports.Add(sz);
        for (const D2A *p = pBody->pTyp->pD2A; p; p = p->pNext)
            for (const char *sz : {p->szD_port, p->szPort1, p->szPort2})
                ports.Add(sz);
    }
    for (const EXTPORT *p = pBody->pPorts; p; p = p->pNext)
        ports.Add(p->szName);
    s_typePortCheck(pMdl->szName, pMdl->eModel_type, ports,
                    pBody->eLanguage == EXT_LANGUAGE_SPICE ? "TYP" : "ALL");
}

namespace {

void s_freeCorner(EXTCNR *pCnr)
{
    if (!pCnr)
        return;
    if (pCnr->szFile_name)
        CMN_free(pCnr->szFile_name);
    if (pCnr->szCircuit_name)
        CMN_free(pCnr->szCircuit_name);
    REC_FreeList(pCnr->pD2A, s_freeD2A);
    for (REC_TableIndex<A2D> &index : gA2Ds)
        index.Forget(pCnr->pA2D);
    REC_FreeList(pCnr->pA2D, s_freeA2D);
    CMN_free(pCnr);
}

void s_freePort(EXTPORT *p)
{
    CMN_free(p->szName);
    CMN_free(p);
}

void s_freePortType(EXTPORTTYPE *p)
{
    CMN_free(p->szPort);
    CMN_free(p);
}

} // namespace

const EXTPORTTYPE *MDL_FindPortType(const EXTPORTTYPE *pList, const char *szPort)
{
    CMN_ASSERT(szPort != nullptr);
    /* the index only reads the list */
    return gPortTypes.Find(const_cast<EXTPORTTYPE *>(pList), szPort);
}

const REC_NAMECODE *EXT_FindPortTypeClass(const char *szClass)
{
    CMN_ASSERT(szClass != nullptr);
    return REC_FindRow(port_type_classes, int(std::size(port_type_classes)), szClass);
}

int MDL_isReservedAnalogPort(const char *szName)
{
    CMN_ASSERT(szName != nullptr);
    for (const char *sz : ANALOG_PORTS) {
        if (strcmp(sz, "END") == 0)
            break;
        if (strcmp(sz, szName) == 0)
            return 1;
    }
    return 0;
}

int MDL_isReservedDigitalPort(const char *szName)
{
    CMN_ASSERT(szName != nullptr);
    return s_inArray(szName, DIGITAL_PORTS) ? 1 : 0;
}

void MDL_CnrMustMatchTyp(EXTCNR *pTyp, EXTCNR *pCnr, const char *szOwner, const char *szLabel)
{
    TYP_CONVERTERS typ(pTyp);
    s_cornerMustMatchTyp(&typ, pCnr, szOwner, szLabel);
}

/* ---- external bodies and circuits --------------------------------------- */

int EXTMDL_New(EXTMDL **ppBody)
{
    CMN_ASSERT(ppBody != nullptr);
    if (CMN_malloc(ppBody, sizeof **ppBody))
        return 1;
    *ppBody = nullptr;
    ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
    return 0;
}

/* The indexes of ports and A_to_D lines and the Parameters tail forget the
 * body's lists as they go: a body replaced by a repeated [External Model]
 * goes while its model is still being read. */
void EXTMDL_Free(EXTMDL *pBody)
{
    if (!pBody)
        return;
    s_freeCorner(pBody->pTyp);
    s_freeCorner(pBody->pMin);
    s_freeCorner(pBody->pMax);
    gDigitalPorts.Forget(pBody->pDigitalPorts);
    REC_FreeList(pBody->pDigitalPorts, s_freePort);
    if (gParametersTail.ppHead == &pBody->pParameters)
        gParametersTail = REC_TAIL<EXTPORT>();
    REC_FreeList(pBody->pParameters, s_freePort);
    gPorts.Forget(pBody->pPorts);
    REC_FreeList(pBody->pPorts, s_freePort);
    gPortTypes.Forget(pBody->pPortTypes);
    REC_FreeList(pBody->pPortTypes, s_freePortType);
    CMN_free(pBody);
}

int EXTMDL_HasPort(const EXTMDL *pBody, EXTPORT *const *ppList, const char *szName)
{
    CMN_ASSERT(pBody != nullptr && ppList != nullptr && szName != nullptr);
    return s_portListHas(pBody, ppList, szName);
}

int EXT_CIR_New(EXT_CIR **ppExt)
{
    CMN_ASSERT(ppExt != nullptr);
    if (!CMN_malloc(ppExt, sizeof **ppExt)) {
        *ppExt = nullptr;
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    /* A circuit without its body is not kept: every circuit has one. */
    if (!EXTMDL_New(&(*ppExt)->pExtModel)) {
        CMN_freeSetNull(ppExt);
        return 0;
    }
    (*ppExt)->ulLine = (unsigned int)PARSE_GetLineNum();
    return 1;
}

namespace {

/* A line without ']' is reported and read on as a line without a name; the
 * count of a line's items names the block "Externa Circuit". */
const REC_NAMECODES kCircuitNameCodes = {"External Circuit",
                                         "External Circuit",
                                         MSG_MDL_UNABLE_EAT_KEYWORD,
                                         MSG_MDL_UNABLE_SAVE_EXTERNAL_CIRCUIT_NAME,
                                         MSG_MDL_EXTERNAL_CIRCUIT_KEYWORD_MISSING_NAME,
                                         MSG_MDL_INCORRECT_NUMBER_LINE_ITEMS_KEYWORD,
                                         MSG_MDL_EXTERNAL_CIRCUIT_NAME_OVER_CHARACTERS,
                                         MSG_MDL_INVALID_EXTERNAL_CIRCUIT_NAME_RESERVED,
                                         MSG_MDL_EXTERNAL_CIRCUIT_NAME_PREVIOUSLY_DEFINED,
                                         "Externa Circuit",
                                         true};

void s_circuitName(EXT_CIR *pExt, char *szLine)
{
    /* pExt is the current circuit, the newest of the list. */
    REC_ReadBlockName(szLine, pExt->szName, int(REC_NameLimit(MDL_NAME_MAX)), &kCircuitNameCodes,
                      REC_HERE, [](const char *szName) {
                          return gCircuits.Find(gCurrentExt->pNext, szName) != nullptr ? 1 : 0;
                      });
}

/* The [End External Circuit] checks. */
void s_endExternalCircuit(const EXT_CIR *pExt)
{
    const EXTMDL *pBody = pExt->pExtModel;
    if (!pBody->pTyp)
        ERRLOG_LineErrorNew(MSG_MDL_NO_TYP_CORNER_DEFINED_EXTERNAL);
    s_cornersMustMatchTyp(pBody, pExt->szName);
    const int nPorts = s_plistlength(pBody->pPorts);
    if (nPorts <= 1)
        ERRLOG_WarnNew(MSG_MDL_EXTERNAL_CIRCUIT_SUSPICIOUSLY_FEW_PORTS, pExt->szName, nPorts);
    if (pBody->eLanguage != EXT_LANGUAGE_SPICE)
        return;
    s_D2APortPairCheck(pBody->pTyp);
    if (pBody->pTyp)
        s_checkMixedPort(pExt->szName, pBody->pTyp, "Typ");
    if (pBody->pMin)
        s_checkMixedPort(pExt->szName, pBody->pMin, "Min");
    if (pBody->pMax)
        s_checkMixedPort(pExt->szName, pBody->pMax, "Max");
}

/* The external circuit's two keywords (record.h); the rows name no field.
 * A data line goes by the driver's code of the line: the sub-parameter
 * lines of [External Circuit]; any other is passed over. */
typedef REC_KIND<EXT_CIR, REC_NOFIELD> EXT_KIND;
typedef REC_KEYWORD<EXT_CIR, REC_NOFIELD> EXT_KEYWORD;

constexpr EXT_KIND kExternalCircuit = {
    0,
    [](EXT_CIR *pExt, const EXT_KEYWORD &, char *szLine, int) {
        s_circuitName(pExt, szLine);
        gCircuits.AddHead(pExt); /* named now, or left without a name */
    },
    [](EXT_CIR *pExt, const EXT_KEYWORD &, char *szLine) {
        s_SetExtMdlSubParms(szLine, pExt->pExtModel, 1);
    },
};

/* [End External Circuit]: its work is the end of the circuit. */
constexpr EXT_KIND kEndExternalCircuit = {0};

constexpr EXT_KEYWORD s_circuitKeywords[] = {
    {KW_EXTERNAL_CIRCUIT, "External Circuit", KW_END_EXTERNAL_CIRCUIT, {}, &kExternalCircuit},
    {KW_END_EXTERNAL_CIRCUIT, "End External Circuit", KW_NOT_KEY, {}, &kEndExternalCircuit},
};
static_assert(REC_KeywordsInOrder(s_circuitKeywords), "external circuit rows in code order");
static_assert(REC_KeywordsOfOwner(s_circuitKeywords, OWNER_EXT),
              "one row for every external circuit keyword");

/* The line of [End External Circuit] checks and closes the circuit: the
 * module has no Fini, so no other keyword ends it. */
REC_MODULE<EXT_CIR, REC_NOFIELD>
    s_circuitModule(s_circuitKeywords, gCurrentExt,
                    {KW_EXTERNAL_CIRCUIT, REC_ENDS_AT_FINI, REC_TEXT_LINE, REC_RECORD_CLOSES,
                     MSG_MDL_ORPHAN_EXTERNAL_CUCUIT_KEYWORD, MSG_MDL_ORPHAN_DATA_LINE_KEYWORD, 0, 0,
                     0, [](EXT_CIR *pExt, int) { s_endExternalCircuit(pExt); }, nullptr, REC_HERE,
                     REC_CLOSED_BY_END_KEYWORD},
                    gMdlKeywordsInForce);

} // namespace

/* A new circuit ends any series set of the model being read. */
void EXT_CIR_Init(void)
{
    if (s_circuitModule.Init(EXT_CIR_New, IBIS_AddExt, MSG_MDL_UNABLE_GET_IBIS_STRUCTURE, REC_HERE))
        gCurrentSeries = nullptr;
}

void EXT_ReceiveLine(int eKind, int eCode, char *szLine)
{
    s_circuitModule.ReceiveLine(eKind, eCode, szLine);
}

EXT_CIR *EXT_FindCircuit(const char *szName, EXT_CIR *pExts)
{
    CMN_ASSERT(szName != nullptr);
    return gCircuits.Find(pExts, szName);
}

void EXT_AddLink(EXT_CIR *pExt, EXT_CIR *pNext)
{
    CMN_ASSERT(pExt != nullptr);
    pExt->pNext = pNext;
}

void EXT_CIR_FreeList(EXT_CIR *pHead)
{
    gCircuits.Forget(pHead);
    REC_FreeList(pHead, [](EXT_CIR *p) {
        EXTMDL_Free(p->pExtModel);
        CMN_free(p);
    });
}

void EXT_ResetState(void)
{
    s_circuitModule.Reset();
    gCircuits.Reset();
    gPorts.Reset();
    gDigitalPorts.Reset();
    for (REC_TableIndex<A2D> &index : gA2Ds)
        index.Reset();
    gPortTypes.Reset();
    gParametersTail = REC_TAIL<EXTPORT>();
}
