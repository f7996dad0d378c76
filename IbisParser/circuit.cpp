/*
 * circuit.cpp - [Circuit Call] blocks and the port and node connectivity
 * check of a component's circuit calls.
 *
 * The check builds a small net per component: one scratch entry per circuit
 * call with the ports of its external circuit, one record per converter
 * port of the circuit's Typ corner, and one record per pin or declared node
 * that the calls use, each with its connections. Every record carries a set
 * of port-type bits; the rules at the end read those sets to find floating
 * ports and nodes, analog/digital conflicts and nets without a driver or a
 * receiver. The scratch records live for one component's check only.
 *
 * Names in the scratch records are borrowed from the component and circuit
 * records, which outlive the check, so names of any length are held as they
 * are; the conflicting-port listings grow as needed (the message log keeps
 * what fits its own buffer).
 */
#include "circuit.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cmn.h"
#include "cmpnt.h"
#include "errlog.h"
#include "mdl.h"
#include "parse_state.h"
#include "record.h"

/* gbEtcFlag (circuit.h) is defined with the model records (mdl.cpp), whose
 * external circuits read it too. */

namespace {

/* Converter kinds. */
enum { kA2D = 1, kD2A = 2 };

/* ---- scratch records of the connectivity check ------------------------ */

struct CCALL_NODE;

/* One port of one converter line in one call. */
struct CCALL_A2D {
    const char *szPort;
    CCALL_NODE *pNode; /* the node it was bound to, or null */
    int eKind;
    int iConvLine;
    int iCallLine;
    unsigned int uType;
    CCALL_A2D *pNext;
};

/* A converter port bound through one connection. */
struct CCALL_BINDING {
    CCALL_A2D *pA2D;
    CCALL_BINDING *pNext;
};

/* A port of a call (port-list role) or one Port_map connection of a node
 * (connection role). */
struct CCALL_PORT {
    const char *szName;
    int iCount;
    int iLine;
    int iAnalogDrivers;
    unsigned int uType;
    CCALL_BINDING *pBindings; /* connection role only, newest first */
    CCALL_NODE *pNode;
    CCALL_PORT *pNext;
};

/* A pin or declared node that the calls of the component use. */
struct CCALL_NODE {
    const char *szName;
    int iCount;
    unsigned int uFlags;
    CCALL_PORT *pConns; /* newest first */
    CCALL_NODE *pNext;
};

/* One converter line of the Typ corner as one call uses it. */
struct CCALL_CONV {
    CCALL_A2D *apPorts[3]; /* digital port, first and second analog port */
    int eKind;
    int iLine;
    CCALL_CONV *pNext;
};

/* One circuit call whose external circuit was found. */
struct CCALL_INST {
    int iLine;
    int iCircuitLine;
    CCALL_PORT *pPorts;
    CCALL_CONV *pConvs;
    CCALL_INST *pNext;
};

/* The three scratch lists, newest first; empty outside a check. */
CCALL_INST *ccall_list = nullptr;
/* Marks at the lines of the calls in ccall_list, so that a call met again
 * is found without walking every earlier call. */
std::vector<bool> gCallLines;
CCALL_A2D *A2d_list = nullptr;
CCALL_NODE *pNode_list = nullptr;

const char *s_callPortName(const CCALL_PORT *pPort)
{
    return pPort->szName;
}

const char *s_nodeKey(const CCALL_NODE *pNode)
{
    return pNode->szName;
}

/* The ports of the call being built and the nodes of the check by name:
 * a port or node met again is found without walking those already made. */
REC_TableIndex<CCALL_PORT> gCallPorts(s_callPortName);
REC_TableIndex<CCALL_NODE> gNodes(s_nodeKey);

const char *s_mappedPort(const CCALL_PORTMAP *pMap)
{
    return pMap->szPort;
}

/* The Port_map lines of the call being read by port, for the check that a
 * port is mapped once. */
REC_TableIndex<CCALL_PORTMAP> gPortMaps(s_mappedPort);

/* A zero-filled scratch record, or null after B1803 naming the site. */
template <typename T>
T *s_new(const char *szFile, int iLine)
{
    T *p = nullptr;
    if (!CMN_malloc(&p, sizeof *p)) {
        ERRLOG_BugNew(MSG_CIRCUIT_UNABLE_ALLOCATE_MEMORY, szFile, iLine);
        return nullptr;
    }
    return p;
}

void s_freeBinding(CCALL_BINDING *p)
{
    CMN_free(p);
}

void s_freePort(CCALL_PORT *p)
{
    REC_FreeList(p->pBindings, s_freeBinding);
    CMN_free(p);
}

void s_freeConv(CCALL_CONV *p)
{
    CMN_free(p);
}

void s_freeInst(CCALL_INST *p)
{
    gCallPorts.Forget(p->pPorts);
    REC_FreeList(p->pPorts, s_freePort);
    REC_FreeList(p->pConvs, s_freeConv);
    CMN_free(p);
}

void s_freeNode(CCALL_NODE *p)
{
    REC_FreeList(p->pConns, s_freePort);
    CMN_free(p);
}

void s_freeA2D(CCALL_A2D *p)
{
    CMN_free(p);
}

/* Releases every scratch record and empties the three lists. */
void s_releaseScratch()
{
    /* only the marks of the listed calls go: clearing all would cost the
     * file's length for every component */
    for (const CCALL_INST *p = ccall_list; p != nullptr; p = p->pNext)
        if (p->iLine >= 0 && static_cast<size_t>(p->iLine) < gCallLines.size())
            gCallLines[static_cast<size_t>(p->iLine)] = false;
    REC_FreeList(ccall_list, s_freeInst);
    REC_FreeList(A2d_list, s_freeA2D);
    gNodes.Forget(pNode_list);
    REC_FreeList(pNode_list, s_freeNode);
    ccall_list = nullptr;
    A2d_list = nullptr;
    pNode_list = nullptr;
}

/* Whether ccall_list holds a call of this line. */
bool s_callListed(int iLine)
{
    if (iLine < 0)
        return REC_FindIf(ccall_list, [iLine](CCALL_INST *p) { return p->iLine == iLine; });
    const size_t line = static_cast<size_t>(iLine);
    return line < gCallLines.size() && gCallLines[line];
}

/* ---- sub-parameter lines ---------------------------------------------- */

void s_setPin(char **pszPin, const char *szPin)
{
    *pszPin = CMN_StrMake(szPin);
}

/* Stores a reference pin in the first empty slot; E1800 when both are
 * taken. */
void s_addPin(CCALL *pCall, const char *szPin)
{
    if (pCall->szPin1 == nullptr)
        s_setPin(&pCall->szPin1, szPin);
    else if (pCall->szPin2 == nullptr)
        s_setPin(&pCall->szPin2, szPin);
    else
        ERRLOG_LineErrorNew(MSG_CIRCUIT_TOO_MANY_SIGNAL_PINS_ONLY, szPin);
}

/* Signal_pin, Diff_signal_pins and Series_pins: the pins, then nothing. */
void s_readPins(CCALL *pCall, const char *szSub, int nPins, char **ppCursor)
{
    for (int i = 0; i < nPins; ++i) {
        const char *szPin = REC_NextToken(ppCursor, REC_WORDS_BLANK);
        if (szPin == nullptr) {
            ERRLOG_LineErrorNew(MSG_CIRCUIT_NOT_ENOUGH_ARGUMENTS, szSub);
            return;
        }
        if (nPins == 1 && pCall->szPin1 != nullptr)
            ERRLOG_LineErrorNew(MSG_CIRCUIT_TOO_MANY_SIGNAL_PINS_ONLY, szPin);
        else
            s_addPin(pCall, szPin);
    }
    const char *szExtra = REC_NextToken(ppCursor, REC_WORDS_BLANK);
    if (szExtra != nullptr)
        ERRLOG_LineErrorNew(MSG_CIRCUIT_EXTRA_CHARATERS_PIN_LINE, szExtra);
}

/* Port_map: the port and its pin or node. 0 when a word is missing. */
int s_readPortMap(CCALL *pCall, char **ppCursor)
{
    const char *szPort = REC_NextToken(ppCursor, REC_WORDS_BLANK);
    const char *szNode = szPort != nullptr ? REC_NextToken(ppCursor, REC_WORDS_BLANK) : nullptr;
    if (szNode == nullptr) {
        ERRLOG_LineErrorNew(MSG_CIRCUIT_MISSING_PORT_PAD_NAME_PORT);
        return 0;
    }
    if (gPortMaps.Find(pCall->pPortMap, szPort) != nullptr) {
        ERRLOG_LineErrorNew(MSG_CIRCUIT_REDUNDANT_USE_PORT, szPort);
        return 1;
    }
    CCALL_PORTMAP *pMap = s_new<CCALL_PORTMAP>(REC_HERE);
    if (pMap == nullptr)
        return 1;
    pMap->szPort = CMN_StrMake(szPort);
    pMap->szNode = CMN_StrMake(szNode);
    if (pMap->szPort == nullptr || pMap->szNode == nullptr) {
        if (pMap->szPort != nullptr)
            CMN_free(pMap->szPort);
        if (pMap->szNode != nullptr)
            CMN_free(pMap->szNode);
        CMN_free(pMap);
        return 1;
    }
    REC_Prepend(&pCall->pPortMap, pMap);
    gPortMaps.AddHead(pMap);
    return 1;
}

void s_freePortMap(CCALL_PORTMAP *p)
{
    CMN_free(p->szPort);
    CMN_free(p->szNode);
    CMN_free(p);
}

void s_freeCall(CCALL *p)
{
    gPortMaps.Forget(p->pPortMap);
    REC_FreeList(p->pPortMap, s_freePortMap);
    if (p->szPin1 != nullptr)
        CMN_free(p->szPin1);
    if (p->szPin2 != nullptr)
        CMN_free(p->szPin2);
    CMN_free(p);
}

/* ---- the external circuit --------------------------------------------- */

bool s_isAnalogOnly(const EXTMDL *pBody)
{
    return pBody->eLanguage == EXT_LANGUAGE_SPICE;
}

/* A digital port that a converter line of the circuit brought in, any
 * corner: the circuit keeps them in pDigitalPorts as its lines are read, so
 * an A_to_D line dropped for its thresholds still counts. */
bool s_isDigitalConverterPort(const EXTMDL *pBody, const char *szPort)
{
    return EXTMDL_HasPort(pBody, &pBody->pDigitalPorts, szPort) != 0;
}

/* The base type of a call port of the given kind. */
unsigned int s_baseType(const char *szName, unsigned int uKind)
{
    if (strcmp(szName, "A_gnd") == 0)
        return 0xA2;
    if (uKind != 0 && uKind != CCALL_AMS_UNKNOWN)
        return uKind;
    if (strcmp(szName, "D_drive") == 0 || strcmp(szName, "D_switch") == 0 ||
        strcmp(szName, "D_enable") == 0)
        return 0x414;
    if (strcmp(szName, "D_receive") == 0)
        return 0x40C;
    return uKind == CCALL_AMS_UNKNOWN ? CCALL_AMS_UNKNOWN : CCALL_UNKNOWN;
}

/* ---- building the net ------------------------------------------------- */

CCALL_PORT *s_findPort(CCALL_PORT *pPorts, const char *szName)
{
    return gCallPorts.Find(pPorts, szName);
}

CCALL_NODE *s_findNode(const char *szName)
{
    return gNodes.Find(pNode_list, szName);
}

/* CCALL_PortListAdd: a port at the head of a call's port list, unless it
 * is there already. */
CCALL_PORT *CCALL_PortListAdd(CCALL_INST *pInst, const char *szName, unsigned int uKind)
{
    CCALL_PORT *pPort = s_findPort(pInst->pPorts, szName);
    if (pPort != nullptr)
        return pPort;
    pPort = s_new<CCALL_PORT>(REC_HERE);
    if (pPort == nullptr)
        return nullptr;
    pPort->szName = szName;
    pPort->iCount = 1;
    pPort->iLine = pInst->iLine;
    pPort->uType = s_baseType(szName, uKind);
    REC_Prepend(&pInst->pPorts, pPort);
    gCallPorts.AddHead(pPort);
    return pPort;
}

/* CCALL_AddNode: an existing node gains the bits (bCount: and one
 * connection); a new one starts with no connection and uNewBits. */
CCALL_NODE *CCALL_AddNode(const char *szName, unsigned int uBits, unsigned int uNewBits,
                          bool bCount)
{
    CCALL_NODE *pNode = s_findNode(szName);
    if (pNode != nullptr) {
        pNode->uFlags |= uBits;
        if (bCount)
            ++pNode->iCount;
        return pNode;
    }
    pNode = s_new<CCALL_NODE>(REC_HERE);
    if (pNode == nullptr)
        return nullptr;
    pNode->szName = szName;
    pNode->uFlags = uNewBits;
    REC_Prepend(&pNode_list, pNode);
    gNodes.AddHead(pNode);
    return pNode;
}

/* A pin of the component by name, or null. A component without a [Pin]
 * list (reported by its own check) has no pins to find. */
const PIN *s_findPin(const CMPNT *pCmpnt, const char *szPin)
{
    return pCmpnt->pPins != nullptr ? PIN_FindPin(pCmpnt->pPins, szPin) : nullptr;
}

/* Step 2 of the check: the call's reference pins. */
void s_checkReferencePin(const CMPNT *pCmpnt, const CCALL *pCall, const char *szPin,
                         int eNotCircuitCall)
{
    const PIN *pPin = s_findPin(pCmpnt, szPin);
    if (pPin == nullptr)
        ERRLOG_ErrorNew(MSG_CIRCUIT_CALL_ILLEGAL_PIN, pCmpnt->szName, pCall->iLine, szPin);
    else if (strcmp(pPin->szModel_name, "CIRCUITCALL") != 0)
        ERRLOG_ErrorNew(eNotCircuitCall, pCall->iLine, szPin);
    else
        CCALL_AddNode(szPin, 0x1300, 0x1301, false);
}

/* CCALL_AddExtPorts: the call's scratch entry with the circuit's ports;
 * null when it cannot be allocated. */
CCALL_INST *CCALL_AddExtPorts(const CCALL *pCall, const EXT_CIR *pExt)
{
    CCALL_INST *pInst = s_new<CCALL_INST>(REC_HERE);
    if (pInst == nullptr)
        return nullptr;
    pInst->iLine = pCall->iLine;
    pInst->iCircuitLine = static_cast<int>(pExt->ulLine);
    REC_Prepend(&ccall_list, pInst);
    if (pInst->iLine >= 0) {
        const size_t line = static_cast<size_t>(pInst->iLine);
        if (line >= gCallLines.size())
            gCallLines.resize(line + 1);
        gCallLines[line] = true;
    }
    const EXTMDL *pBody = pExt->pExtModel;
    const unsigned int uDefault = s_isAnalogOnly(pBody) ? CCALL_ANALOG : CCALL_AMS_UNKNOWN;
    for (const EXTPORT *p = pBody->pPorts; p != nullptr; p = p->pNext)
        CCALL_PortListAdd(pInst, p->szName, CCALL_gettype(pBody->pPortTypes, p->szName, uDefault));
    return pInst;
}

/* The initial, registration and binding types of a converter port:
 * position 0 is the digital port, 1 and 2 the analog ones. */
struct ConverterTypes {
    unsigned int uInitial;
    unsigned int uRegistration;
    unsigned int uBinding;
};

ConverterTypes s_converterTypes(int eKind, int iPosition, const char *szPort)
{
    const bool bGnd = iPosition > 0 && strcmp(szPort, "A_gnd") == 0;
    if (eKind == kD2A) {
        if (iPosition == 0)
            return {0x14, 0x14, 0x10};
        return bGnd ? ConverterTypes{0x2E0, 0x2E0, 0x280} : ConverterTypes{0x200, 0x280, 0x280};
    }
    if (iPosition == 0)
        return {0x0C, 0x0C, 0x08};
    return bGnd ? ConverterTypes{0x1260, 0x1260, 0x1000} : ConverterTypes{0x1000, 0x1000, 0x1000};
}

/* CCALL_MODPORT: registers a converter port in the call's port list. */
void CCALL_MODPORT(CCALL_INST *pInst, const char *szPort, unsigned int uRegistration)
{
    CCALL_PORT *pPort = s_findPort(pInst->pPorts, szPort);
    if (pPort == nullptr) {
        pPort = CCALL_PortListAdd(pInst, szPort, 0);
        if (pPort != nullptr)
            pPort->uType |= uRegistration;
        return;
    }
    ++pPort->iCount;
    pPort->uType |= uRegistration;
    if (uRegistration & CCALL_ANALOG_DRIVER) {
        if (pPort->iAnalogDrivers >= 1)
            pPort->uType |= CCALL_ANALOG_REFERENCE;
        ++pPort->iAnalogDrivers;
    }
}

/* CCALL_AddA2DPort: one converter port of one line in one call. */
void CCALL_AddA2DPort(CCALL_INST *pInst, CCALL_CONV *pConv, int iPosition, const char *szPort)
{
    const ConverterTypes types = s_converterTypes(pConv->eKind, iPosition, szPort);
    CCALL_A2D *pA2D = s_new<CCALL_A2D>(REC_HERE);
    if (pA2D != nullptr) {
        pA2D->szPort = szPort;
        pA2D->eKind = pConv->eKind;
        pA2D->iConvLine = pConv->iLine;
        pA2D->iCallLine = pInst->iLine;
        pA2D->uType = types.uInitial;
        pConv->apPorts[iPosition] = pA2D;
        REC_Prepend(&A2d_list, pA2D);
    }
    CCALL_MODPORT(pInst, szPort, types.uRegistration);
}

void s_addConverterLine(CCALL_INST *pInst, int eKind, unsigned int ulLine,
                        const char *const apszPorts[3])
{
    CCALL_CONV *pConv = s_new<CCALL_CONV>(REC_HERE);
    if (pConv == nullptr)
        return;
    pConv->eKind = eKind;
    pConv->iLine = static_cast<int>(ulLine);
    REC_Prepend(&pInst->pConvs, pConv);
    for (int i = 0; i < 3; ++i)
        CCALL_AddA2DPort(pInst, pConv, i, apszPorts[i]);
}

/* Step 4: the converter lines of the circuit's Typ corner. */
void s_addConverters(CCALL_INST *pInst, const EXTCNR *pTyp)
{
    for (const D2A *p = pTyp->pD2A; p != nullptr; p = p->pNext) {
        const char *const apsz[3] = {p->szD_port, p->szPort1, p->szPort2};
        s_addConverterLine(pInst, kD2A, p->ulLine, apsz);
    }
    for (const A2D *p = pTyp->pA2D; p != nullptr; p = p->pNext) {
        const char *const apsz[3] = {p->szD_port, p->szPort1, p->szPort2};
        s_addConverterLine(pInst, kA2D, p->ulLine, apsz);
    }
}

/* Step 5.3: the kind of a mapped port; 0 after E1845. */
unsigned int s_mappedPortKind(const CCALL *pCall, const EXTMDL *pBody, const char *szPort)
{
    const unsigned int uDeclared = CCALL_gettype(pBody->pPortTypes, szPort, CCALL_AMS_UNKNOWN);
    if (uDeclared != CCALL_AMS_UNKNOWN)
        return uDeclared;
    if (EXTMDL_HasPort(pBody, &pBody->pPorts, szPort)) {
        if (s_isAnalogOnly(pBody))
            return CCALL_ANALOG;
        const unsigned int uBase = s_baseType(szPort, 0);
        return (uBase & CCALL_RESERVED_DIGITAL) ? uBase
                                                : static_cast<unsigned int>(CCALL_AMS_UNKNOWN);
    }
    if (s_isDigitalConverterPort(pBody, szPort))
        return CCALL_DIGITAL;
    ERRLOG_ErrorNew(MSG_CIRCUIT_CALL_LINE_NO_PORT, pCall->iLine, szPort, pCall->szName);
    return 0;
}

/* CCALL_MODA2DPort: binds converter port iPosition of a converter line to
 * the node of a Port_map connection. */
void CCALL_MODA2DPort(CCALL_INST *pInst, CCALL_PORT *pConn, int eKind, int iConvLine, int iPosition,
                      const char *szPort)
{
    CCALL_NODE *pNode = pConn->pNode;
    CCALL_A2D *pA2D = REC_FindIf(A2d_list, [&](CCALL_A2D *p) {
        return p->iConvLine == iConvLine && p->iCallLine == pInst->iLine &&
               strcmp(p->szPort, szPort) == 0;
    });
    if (pA2D == nullptr) {
        ERRLOG_BugNew(MSG_CIRCUIT_NO_CONVERTER_PORT_BUG, REC_HERE);
        return;
    }
    if (pA2D->pNode == pNode) {
        ERRLOG_BugNew(MSG_CIRCUIT_PORT_BOUND_TWICE_BUG, REC_HERE);
        return;
    }
    CCALL_BINDING *pBinding = s_new<CCALL_BINDING>(REC_HERE);
    if (pBinding == nullptr)
        return;
    pA2D->pNode = pNode;
    pA2D->uType |= s_converterTypes(eKind, iPosition, szPort).uBinding;
    if ((pA2D->uType & CCALL_ANALOG_RECEIVER) && (pA2D->uType & CCALL_ANALOG_DRIVER)) {
        fprintf(stdout, "DEBUG: A & D at %d %d\n", pInst->iLine, iConvLine);
        fflush(stdout);
    }
    CCALL_PORT *pCallPort = s_findPort(pInst->pPorts, szPort);
    if (pCallPort != nullptr) {
        pCallPort->pNode = pNode;
    } else {
        ERRLOG_BugNew(MSG_CIRCUIT_NO_CALL_PORT_BUG, szPort, pInst->iLine, REC_HERE);
        pA2D->uType |= CCALL_UNKNOWN;
    }
    if (eKind == kD2A && iPosition > 0) {
        if (pConn->iAnalogDrivers >= 1)
            pA2D->uType |= CCALL_ANALOG_REFERENCE;
        ++pConn->iAnalogDrivers;
    }
    pBinding->pA2D = pA2D;
    REC_Prepend(&pConn->pBindings, pBinding);
    ++pNode->iCount;
}

/* Step 5.7: binds every converter port of the Typ corner that the mapped
 * port names. */
void s_bindConverters(CCALL_INST *pInst, CCALL_PORT *pConn, const EXTCNR *pTyp)
{
    const char *szPort = pConn->szName;
    for (const A2D *p = pTyp->pA2D; p != nullptr; p = p->pNext) {
        const char *const apsz[3] = {p->szD_port, p->szPort1, p->szPort2};
        for (int i = 0; i < 3; ++i)
            if (strcmp(apsz[i], szPort) == 0)
                CCALL_MODA2DPort(pInst, pConn, kA2D, static_cast<int>(p->ulLine), i, szPort);
    }
    for (const D2A *p = pTyp->pD2A; p != nullptr; p = p->pNext) {
        const char *const apsz[3] = {p->szD_port, p->szPort1, p->szPort2};
        for (int i = 0; i < 3; ++i)
            if (strcmp(apsz[i], szPort) == 0)
                CCALL_MODA2DPort(pInst, pConn, kD2A, static_cast<int>(p->ulLine), i, szPort);
    }
}

/* Step 5: one Port_map line of a call. */
void s_addPortMap(const CMPNT *pCmpnt, const CCALL *pCall, CCALL_INST *pInst, const EXTMDL *pBody,
                  const CCALL_PORTMAP *pMap)
{
    const bool bPin = s_findPin(pCmpnt, pMap->szNode) != nullptr;
    if (!bPin && !NODE_IsDeclared(pCmpnt->pNodes, pMap->szNode)) {
        ERRLOG_ErrorNew(MSG_CIRCUIT_CALL_LINE_NO_NODE, pCall->iLine, pMap->szNode, pCmpnt->szName);
        return;
    }
    CCALL_NODE *pNode = bPin ? CCALL_AddNode(pMap->szNode, 0x1300, 0x1301, true)
                             : CCALL_AddNode(pMap->szNode, 0x002, 0x003, true);
    if (pNode == nullptr)
        return;
    const unsigned int uKind = s_mappedPortKind(pCall, pBody, pMap->szPort);
    if (uKind == 0)
        return;
    /* The node's connections are newest first and a call's Port_map lines are
     * read one after the other: this call's connections lead the list. */
    for (const CCALL_PORT *p = pNode->pConns; p != nullptr && p->iLine == pCall->iLine;
         p = p->pNext) {
        if (strcmp(p->szName, pMap->szPort) == 0) {
            ERRLOG_ErrorNew(MSG_CIRCUIT_CALL_LINE_REDUNDANT_USE, p->iLine, pMap->szPort);
            return;
        }
    }
    CCALL_PORT *pCallPort = s_findPort(pInst->pPorts, pMap->szPort);
    if (pCallPort != nullptr) {
        ++pCallPort->iCount;
        ++pNode->iCount;
    }
    CCALL_PORT *pConn = s_new<CCALL_PORT>(REC_HERE);
    if (pConn == nullptr)
        return;
    pConn->szName = pMap->szPort;
    pConn->iLine = pCall->iLine;
    pConn->uType = uKind;
    pConn->pNode = pNode;
    REC_Prepend(&pNode->pConns, pConn);
    pNode->uFlags |= uKind;
    if (pBody->pTyp != nullptr)
        s_bindConverters(pInst, pConn, pBody->pTyp);
}

/* Steps 1 to 5 for one call; false when the component's check must stop. */
bool s_addCall(const CMPNT *pCmpnt, const CCALL *pCall, EXT_CIR *pExts)
{
    const EXT_CIR *pExt = EXT_FindCircuit(pCall->szName, pExts);
    if (pExt == nullptr) {
        ERRLOG_ErrorNew(MSG_CIRCUIT_NO_EXTERNAL_CIRCUIT_IN_COMPONENT, pCall->iLine, pCall->szName,
                        pCmpnt->szName);
        return true;
    }
    if (pCall->szPin1 != nullptr) {
        s_checkReferencePin(pCmpnt, pCall, pCall->szPin1, MSG_CIRCUIT_CALL_LINE_FIRST_REFERENCE);
        if (pCall->szPin2 != nullptr) {
            s_checkReferencePin(pCmpnt, pCall, pCall->szPin2,
                                MSG_CIRCUIT_CALL_LINE_SECOND_REFERENCE);
            if (strcmp(pCall->szPin1, pCall->szPin2) == 0)
                ERRLOG_ErrorNew(MSG_CIRCUIT_CALL_SAME_PIN_TWICE, pCmpnt->szName, pCall->iLine,
                                pCall->szPin2);
        }
    }
    /* A circuit whose body could not be allocated has no ports to connect. */
    if (pExt->pExtModel == nullptr)
        return true;
    /* Each call has one scratch entry, keyed by its line. */
    if (s_callListed(pCall->iLine)) {
        ERRLOG_BugNew(MSG_CIRCUIT_DUPLICATE_CALL_BUG, REC_HERE);
        return false;
    }
    CCALL_INST *pInst = CCALL_AddExtPorts(pCall, pExt);
    if (pInst == nullptr)
        return true;
    const EXTMDL *pBody = pExt->pExtModel;
    if (pBody->pTyp != nullptr)
        s_addConverters(pInst, pBody->pTyp);
    for (const CCALL_PORTMAP *pMap = pCall->pPortMap; pMap != nullptr; pMap = pMap->pNext)
        s_addPortMap(pCmpnt, pCall, pInst, pBody, pMap);
    return true;
}

/* ---- the rules -------------------------------------------------------- */

/* Merges two converter ports of one call that stand for the same port. */
void s_mergeConverterPorts(CCALL_A2D *pT, CCALL_A2D *pU)
{
    if (pT == nullptr || pU == nullptr)
        return;
    unsigned int uType = pT->uType | pU->uType;
    if ((pT->uType & CCALL_ANALOG_DRIVER) && (pU->uType & CCALL_ANALOG_DRIVER))
        uType |= CCALL_ANALOG_REFERENCE;
    pT->uType = uType;
    pU->uType = uType;
}

bool s_samePort(const CCALL_A2D *pT, const CCALL_A2D *pU)
{
    return pT != nullptr && pU != nullptr && strcmp(pT->szPort, pU->szPort) == 0;
}

const char *s_nodeName(const CCALL_A2D *p)
{
    return (p != nullptr && p->pNode != nullptr) ? p->pNode->szName : "";
}

const char *s_portName(const CCALL_A2D *p)
{
    return p != nullptr ? p->szPort : "";
}

bool s_holds(const CCALL_A2D *p, unsigned int uBits)
{
    return p != nullptr && (p->uType & uBits) != 0;
}

/* Step 6: converter lines of one call that share ports. */
void s_checkConverterConflicts(const CCALL_INST *pInst)
{
    for (CCALL_CONV *pT = pInst->pConvs; pT != nullptr; pT = pT->pNext) {
        for (CCALL_CONV *pU = pT->pNext; pU != nullptr; pU = pU->pNext) {
            if (s_samePort(pT->apPorts[0], pU->apPorts[0]))
                s_mergeConverterPorts(pT->apPorts[0], pU->apPorts[0]);
            if (s_samePort(pT->apPorts[1], pU->apPorts[2]))
                s_mergeConverterPorts(pT->apPorts[1], pU->apPorts[2]);
            if (s_samePort(pT->apPorts[2], pU->apPorts[1]))
                s_mergeConverterPorts(pT->apPorts[2], pU->apPorts[1]);
        }
        if (pT->eKind == kA2D && s_holds(pT->apPorts[1], CCALL_ANALOG_REFERENCE) &&
            s_holds(pT->apPorts[2], CCALL_ANALOG_REFERENCE))
            ERRLOG_ErrorNew(MSG_CIRCUIT_A2D_TWO_ANALOG_DRIVERS, pInst->iLine, pT->iLine,
                            s_portName(pT->apPorts[1]), s_nodeName(pT->apPorts[1]),
                            s_portName(pT->apPorts[2]), s_nodeName(pT->apPorts[2]));
    }
}

/* Step 7: ports of one call that reach no node. */
void s_checkFloatingPorts(const CCALL_INST *pInst)
{
    for (const CCALL_PORT *p = pInst->pPorts; p != nullptr; p = p->pNext) {
        if (p->pNode != nullptr)
            continue;
        if (p->iCount < 2 && !(p->uType & (CCALL_RESERVED_DIGITAL | CCALL_ANALOG_RESERVE)))
            ERRLOG_ErrorNew(MSG_CIRCUIT_CALL_FLOATING_INTERNAL_NODE, pInst->iLine,
                            pInst->iCircuitLine, p->szName, CCALL_etype(p->uType));
        if ((p->uType & CCALL_DIGITAL) && (p->uType & CCALL_ANALOG))
            ERRLOG_ErrorNew(MSG_CIRCUIT_NODE_ANALOG_AND_DIGITAL, p->szName, pInst->iCircuitLine);
    }
}

/* CCALL_conflicting_ports: the connections of a node whose types share a
 * bit with the mask, one line each. */
std::string CCALL_conflicting_ports(const CCALL_NODE *pNode, unsigned int uMask)
{
    std::string listing;
    if (pNode == nullptr)
        return listing;
    char szLine[160];
    for (const CCALL_PORT *pConn = pNode->pConns; pConn != nullptr; pConn = pConn->pNext) {
        if (pConn->pBindings != nullptr) {
            for (const CCALL_BINDING *pB = pConn->pBindings; pB != nullptr; pB = pB->pNext) {
                const CCALL_A2D *pQ = pB->pA2D;
                if (!(pQ->uType & uMask))
                    continue;
                snprintf(szLine, sizeof szLine, "\n        [CCALL] Line %d Node <", pQ->iCallLine);
                listing += szLine;
                listing += pNode->szName;
                snprintf(szLine, sizeof szLine, ">, Conflicting port = Line <%d> Port <",
                         pQ->iConvLine);
                listing += szLine;
                listing += pQ->szPort;
                listing += "> = ";
                listing += CCALL_etype(uMask & pQ->uType);
            }
        } else if (pConn->uType & uMask) {
            snprintf(szLine, sizeof szLine, "\n        [CCALL] Line %d Node <", pConn->iLine);
            listing += szLine;
            listing += pNode->szName;
            listing += ">, Conflicting port = Port <";
            listing += pConn->szName;
            listing += "> = ";
            listing += CCALL_etype(uMask & pConn->uType);
        }
    }
    return listing;
}

/* Step 8: the rules of one node. */
void s_checkNode(const CMPNT *pCmpnt, CCALL_NODE *pNode)
{
    const char *szCmpnt = pCmpnt->szName;
    const char *szNode = pNode->szName;
    const bool bPin = (pNode->uFlags & CCALL_ANALOG_PIN) != 0;
    if (pNode->iCount == 1 && !bPin)
        ERRLOG_ErrorNew(MSG_CIRCUIT_FLOATING_NODE_1_CONNECTION, szCmpnt, szNode,
                        CCALL_conflicting_ports(pNode, 0x86).c_str());
    if (pNode->iCount == 0 && !bPin)
        ERRLOG_WarnNew(MSG_CIRCUIT_UNUSED_NODE_0_CONNECTION, szCmpnt, szNode,
                       CCALL_conflicting_ports(pNode, 0x86).c_str());
    if (pNode->iCount == 0 && bPin)
        ERRLOG_ErrorNew(MSG_CIRCUIT_FLOATING_PIN_NO_CONNECTIONS_BUT, szCmpnt, szNode);

    for (const CCALL_A2D *p = A2d_list; p != nullptr; p = p->pNext)
        if (p->pNode == pNode)
            pNode->uFlags |= p->uType;
    int nAnalogDrivers = 0;
    for (const CCALL_PORT *p = pNode->pConns; p != nullptr; p = p->pNext)
        nAnalogDrivers += p->iAnalogDrivers;
    if (nAnalogDrivers > 1)
        pNode->uFlags |= CCALL_ANALOG_REFERENCE;
    const unsigned int uFlags = pNode->uFlags;

    if ((uFlags & 0x01C) && (uFlags & 0x13E0))
        ERRLOG_ErrorNew(MSG_CIRCUIT_NODE_ANALOG_DIGITAL, szCmpnt, szNode,
                        CCALL_conflicting_ports(pNode, 0x13FC).c_str());
    switch (uFlags & 0x818) {
    case 0x010:
        ERRLOG_ErrorNew(MSG_CIRCUIT_DIGITAL_RECEIVER_BUT_NO_DIGITAL, szCmpnt, szNode,
                        CCALL_conflicting_ports(pNode, 0xFFFF).c_str());
        break;
    case 0x810:
        ERRLOG_WarnNew(MSG_CIRCUIT_DIGITAL_RECEIVER_BUT_NO_OBVIOUS, szCmpnt, szNode,
                       CCALL_conflicting_ports(pNode, 0xFFFF).c_str());
        break;
    case 0x008:
        ERRLOG_ErrorNew(MSG_CIRCUIT_DIGITAL_DRIVER_BUT_NO_DIGITAL, szCmpnt, szNode,
                        CCALL_conflicting_ports(pNode, 0xFFFF).c_str());
        break;
    case 0x808:
        ERRLOG_WarnNew(MSG_CIRCUIT_DIGITAL_DRIVER_BUT_NO_OBVIOUS, szCmpnt, szNode,
                       CCALL_conflicting_ports(pNode, 0xFFFF).c_str());
        break;
    default:
        break;
    }
    if (gbEtcFlag) {
        if ((uFlags & 0xA08) == 0x800) {
            ERRLOG_ErrorNew(MSG_CIRCUIT_NO_DEFINED_DRIVERS, szCmpnt, szNode,
                            CCALL_conflicting_ports(pNode, 0xFFFF).c_str());
        } else {
            switch (uFlags & 0x1A00) {
            case 0x1000:
                ERRLOG_ErrorNew(MSG_CIRCUIT_ANALOG_RECEIVER_BUT_NO_ANALOG, szCmpnt, szNode,
                                CCALL_conflicting_ports(pNode, 0xFFFF).c_str());
                break;
            case 0x1800:
                ERRLOG_WarnNew(MSG_CIRCUIT_ANALOG_RECEIVER_BUT_NO_OBVIOUS, szCmpnt, szNode,
                               CCALL_conflicting_ports(pNode, 0xFFFF).c_str());
                break;
            case 0x200:
                ERRLOG_ErrorNew(MSG_CIRCUIT_ANALOG_DRIVER_BUT_NO_ANALOG, szCmpnt, szNode,
                                CCALL_conflicting_ports(pNode, 0xFFFF).c_str());
                break;
            case 0xA00:
                ERRLOG_WarnNew(MSG_CIRCUIT_ANALOG_DRIVER_BUT_NO_OBVIOUS, szCmpnt, szNode,
                               CCALL_conflicting_ports(pNode, 0xFFFF).c_str());
                break;
            default:
                break;
            }
        }
    }
    if ((uFlags & CCALL_ANALOG_PIN) && (uFlags & 0x01C))
        ERRLOG_ErrorNew(MSG_CIRCUIT_USED_DIGITAL_CIRCUIT_CALL_S, szCmpnt, szNode,
                        CCALL_conflicting_ports(pNode, 0x11C).c_str());
}

/* Step 9 (CCALL_check_ccall): D_to_A lines both of whose analog ports end
 * on nodes with a second analog driver. */
void CCALL_check_ccall(const CCALL_INST *pInst)
{
    for (const CCALL_CONV *pT = pInst->pConvs; pT != nullptr; pT = pT->pNext) {
        if (pT->eKind != kD2A)
            continue;
        const CCALL_A2D *p1 = pT->apPorts[1];
        const CCALL_A2D *p2 = pT->apPorts[2];
        if (p1 == nullptr || p2 == nullptr || p1->pNode == nullptr || p2->pNode == nullptr)
            continue;
        if (!(p1->pNode->uFlags & CCALL_ANALOG_REFERENCE) ||
            !(p2->pNode->uFlags & CCALL_ANALOG_REFERENCE))
            continue;
        const std::string listing1 = CCALL_conflicting_ports(p1->pNode, 0x260);
        const std::string listing2 = CCALL_conflicting_ports(p2->pNode, 0x260);
        ERRLOG_ErrorNew(MSG_CIRCUIT_D2A_TWO_ANALOG_DRIVERS, pInst->iLine, pT->iLine, p1->szPort,
                        p1->pNode->szName, p2->szPort, p2->pNode->szName, listing1.c_str(),
                        listing2.c_str());
    }
}

/* The type text of CCALL_etype, kept until the next call. */
std::string foo;

} // namespace

int CCALL_New(const char *szRest, CCALL **ppHead)
{
    CMN_ASSERT(szRest != nullptr);
    CMN_ASSERT(ppHead != nullptr);
    CCALL *pCall = nullptr;
    if (!CMN_malloc(&pCall, sizeof *pCall))
        return 0;
    pCall->iLine = static_cast<int>(PARSE_GetLineNum());
    CMN_SetKeywordStr(pCall->szName, szRest, CCALL_NAME_MAX, "Circuit Call");
    REC_Prepend(ppHead, pCall);
    return 1;
}

int CCALL_ParseLine(char *szLine, CCALL **ppHead)
{
    CMN_ASSERT(szLine != nullptr);
    CMN_ASSERT(ppHead != nullptr);
    CCALL *pCall = *ppHead;
    char *pCursor = szLine;
    const char *szSub = REC_NextToken(&pCursor, REC_WORDS_BLANK);
    /* No record when the keyword line's allocation failed (reported then). */
    if (pCall == nullptr || szSub == nullptr)
        return 1;
    if (strcmp(szSub, "Signal_pin") == 0) {
        s_readPins(pCall, szSub, 1, &pCursor);
        return 1;
    }
    if (strcmp(szSub, "Diff_signal_pins") == 0 || strcmp(szSub, "Series_pins") == 0) {
        s_readPins(pCall, szSub, 2, &pCursor);
        return 1;
    }
    if (strcmp(szSub, "Port_map") == 0)
        return s_readPortMap(pCall, &pCursor);
    ERRLOG_LineErrorNew(MSG_CIRCUIT_ILLEGAL_PARAMETER, szSub);
    return 0;
}

void CCALL_FreeList(CCALL *pHead)
{
    REC_FreeList(pHead, s_freeCall);
}

void CCALL_checkPortNode(CMPNT *pCmpnt, EXT_CIR *pExts)
{
    CMN_ASSERT(pCmpnt != nullptr);
    if (pCmpnt->pCcalls == nullptr)
        return;
    s_releaseScratch();
    for (const CCALL *pCall = pCmpnt->pCcalls; pCall != nullptr; pCall = pCall->pNext) {
        if (!s_addCall(pCmpnt, pCall, pExts)) {
            /* A broken scratch list: this component's check ends here. */
            s_releaseScratch();
            return;
        }
    }
    for (const CCALL_INST *p = ccall_list; p != nullptr; p = p->pNext)
        s_checkConverterConflicts(p);
    for (const CCALL_INST *p = ccall_list; p != nullptr; p = p->pNext)
        s_checkFloatingPorts(p);
    for (CCALL_NODE *p = pNode_list; p != nullptr; p = p->pNext)
        s_checkNode(pCmpnt, p);
    for (const CCALL_INST *p = ccall_list; p != nullptr; p = p->pNext)
        CCALL_check_ccall(p);
    s_releaseScratch();
}

const char *CCALL_etype(unsigned int uType)
{
    static const struct {
        unsigned int uBit;
        const char *szWord;
    } s_words[] = {
        {CCALL_AMS_UNKNOWN, "AMS_UNKNOWN "},
        {CCALL_DIGITAL, "DIGITAL "},
        {CCALL_DIGITAL_DRIVER, "DIGITAL_DRIVER "},
        {CCALL_DIGITAL_RECEIVER, "DIGITAL_RECEIVER "},
        {CCALL_ANALOG_RESERVE, "ANALOG_RESERVE "},
        {CCALL_ANALOG_REFERENCE, "ANALOG_REFERENCE "},
        {CCALL_ANALOG, "ANALOG "},
        {CCALL_ANALOG_PIN, "ANALOG_PIN "},
        {CCALL_ANALOG_DRIVER, "ANALOG_DRIVER "},
        {CCALL_ANALOG_RECEIVER, "ANALOG_RECEIVER"},
    };
    foo.clear();
    for (const auto &w : s_words)
        if (uType & w.uBit)
            foo += w.szWord;
    if (foo.empty()) {
        if (uType & CCALL_NC)
            foo += "NC ";
        if (uType & CCALL_UNKNOWN)
            foo += "UNKNOWN ";
    }
    return foo.c_str();
}

unsigned int CCALL_gettype(const EXTPORTTYPE *pPortTypes, const char *szPort, unsigned int uDefault)
{
    for (; pPortTypes != nullptr; pPortTypes = pPortTypes->pNext)
        if (strcmp(pPortTypes->szPort, szPort) == 0)
            return static_cast<unsigned int>(pPortTypes->ePort_type);
    return uDefault;
}

void CCALL_checkExtCircuitExist(CCALL *pCcalls, EXT_CIR *pExts)
{
    for (const CCALL *pCall = pCcalls; pCall != nullptr; pCall = pCall->pNext) {
        if (EXT_FindCircuit(pCall->szName, pExts) == nullptr)
            ERRLOG_ErrorNew(MSG_CIRCUIT_NO_EXTERNAL_CIRCUIT_FOR_CALL, pCall->iLine, pCall->szName);
    }
}

void TestCcallErrors(void) {}
