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

#include <deque>
#include <string>
#include <vector>

#include "cmn.h"
#include "cmpnt.h"
#include "errlog.h"
#include "mdl.h"
#include "parse_state.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_subparam.h"
#include "rec_words.h"

/* gbEtcFlag (circuit.h) is defined with the external circuits (extmdl.cpp),
 * whose Port_type lines read it too. */

namespace {

/* Converter kinds. */
enum { kA2D = 1, kD2A = 2 };

/* ---- combinations of the port-type bits (circuit.h) -------------------- */

/* The digital bits and the analog bits of a type: a node holding one of
 * each mixes the two. */
constexpr unsigned int kDigitalBits = CCALL_DIGITAL | CCALL_DIGITAL_DRIVER | CCALL_DIGITAL_RECEIVER;
constexpr unsigned int kAnalogBits = CCALL_ANALOG_RESERVE | CCALL_ANALOG_REFERENCE | CCALL_ANALOG |
                                     CCALL_ANALOG_PIN | CCALL_ANALOG_DRIVER | CCALL_ANALOG_RECEIVER;
/* Every bit a type can hold: a listing of the whole type. */
constexpr unsigned int kEveryBit = CCALL_NC | CCALL_UNKNOWN | kDigitalBits | kAnalogBits |
                                   CCALL_RESERVED_DIGITAL | CCALL_AMS_UNKNOWN;

/* The directions of each side: a node needs a driver for its receivers and
 * a receiver for its drivers. */
constexpr unsigned int kDigitalRoles = CCALL_DIGITAL_DRIVER | CCALL_DIGITAL_RECEIVER;
constexpr unsigned int kAnalogRoles = CCALL_ANALOG_DRIVER | CCALL_ANALOG_RECEIVER;
constexpr unsigned int kDrivers = CCALL_DIGITAL_DRIVER | CCALL_ANALOG_DRIVER;

/* What a node gains from a connection to a component pin (which drives and
 * receives analog signals), and to a declared node. */
constexpr unsigned int kPinNode = CCALL_ANALOG_PIN | kAnalogRoles;
constexpr unsigned int kDeclaredNode = CCALL_UNKNOWN;

/* Base types of the reserved ports of a call: the analog ground A_gnd;
 * D_drive, D_switch and D_enable, which read a digital signal from their
 * node; D_receive, which drives one onto it. */
constexpr unsigned int kGroundPort = CCALL_UNKNOWN | CCALL_ANALOG_RESERVE | CCALL_ANALOG;
constexpr unsigned int kReservedDigitalIn =
    CCALL_RESERVED_DIGITAL | CCALL_DIGITAL | CCALL_DIGITAL_RECEIVER;
constexpr unsigned int kReservedDigitalOut =
    CCALL_RESERVED_DIGITAL | CCALL_DIGITAL | CCALL_DIGITAL_DRIVER;

/* Converter ports: a D_to_A line reads its digital port and drives its
 * analog ones, an A_to_D line the other way round; an A_gnd among the
 * analog ports drives in either kind of line and carries the reserved
 * ground and the mark of a second analog driver as well. */
constexpr unsigned int kDigitalIn = CCALL_DIGITAL | CCALL_DIGITAL_RECEIVER;
constexpr unsigned int kDigitalOut = CCALL_DIGITAL | CCALL_DIGITAL_DRIVER;
constexpr unsigned int kAnalogOut = CCALL_ANALOG | CCALL_ANALOG_DRIVER;
constexpr unsigned int kConverterGround = CCALL_ANALOG_RESERVE | CCALL_ANALOG_REFERENCE;

/* The connections listed for a node with one connection or none (the kind
 * of each port), and for a node that a second analog driver reaches. */
constexpr unsigned int kPortKinds = CCALL_UNKNOWN | CCALL_DIGITAL | CCALL_ANALOG;
constexpr unsigned int kAnalogSources =
    CCALL_ANALOG_RESERVE | CCALL_ANALOG_REFERENCE | CCALL_ANALOG_DRIVER;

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
    unsigned int uBound; /* the types of the converter ports bound to it */
    int iRefListing;     /* 1 + its place in gRefListings, or 0 */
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
/* The listings of the D_to_A reference check (kAnalogSources), one per node
 * and made when first asked for: a node that many D_to_A lines reach is
 * listed once. Nothing changes a node's connections or their types during
 * that check. A deque moves none of them as it grows. */
std::deque<std::string> gRefListings;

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
    gRefListings.clear();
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

/* The sub-parameters of a [Circuit Call] line: the pins that Signal_pin,
 * Diff_signal_pins and Series_pins name (how many), or a Port_map (0). */
constexpr REC_SUBPARAM<int> s_callSubs[] = {
    {"Signal_pin", 1},
    {"Diff_signal_pins", 2},
    {"Series_pins", 2},
    {"Port_map", 0},
};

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
        return kGroundPort;
    if (uKind != 0 && uKind != CCALL_AMS_UNKNOWN)
        return uKind;
    if (strcmp(szName, "D_drive") == 0 || strcmp(szName, "D_switch") == 0 ||
        strcmp(szName, "D_enable") == 0)
        return kReservedDigitalIn;
    if (strcmp(szName, "D_receive") == 0)
        return kReservedDigitalOut;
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

/* A reference pin of the call. */
void s_checkReferencePin(const CMPNT *pCmpnt, const CCALL *pCall, const char *szPin,
                         int eNotCircuitCall)
{
    const PIN *pPin = s_findPin(pCmpnt, szPin);
    if (pPin == nullptr)
        ERRLOG_ErrorNew(MSG_CIRCUIT_CALL_ILLEGAL_PIN, pCmpnt->szName, pCall->iLine, szPin);
    else if (strcmp(pPin->szModel_name, "CIRCUITCALL") != 0)
        ERRLOG_ErrorNew(eNotCircuitCall, pCall->iLine, szPin);
    else
        CCALL_AddNode(szPin, kPinNode, kPinNode | CCALL_NC, false);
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
            return {kDigitalIn, kDigitalIn, CCALL_DIGITAL_RECEIVER};
        constexpr unsigned int uGround = kAnalogOut | kConverterGround;
        return bGnd ? ConverterTypes{uGround, uGround, kAnalogOut}
                    : ConverterTypes{CCALL_ANALOG_DRIVER, kAnalogOut, kAnalogOut};
    }
    if (iPosition == 0)
        return {kDigitalOut, kDigitalOut, CCALL_DIGITAL_DRIVER};
    constexpr unsigned int uGround = kAnalogRoles | kConverterGround;
    return bGnd ? ConverterTypes{uGround, uGround, CCALL_ANALOG_RECEIVER}
                : ConverterTypes{CCALL_ANALOG_RECEIVER, CCALL_ANALOG_RECEIVER,
                                 CCALL_ANALOG_RECEIVER};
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

/* The converter lines of the circuit's Typ corner. */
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

/* The kind of the port a Port_map line names; 0 after E1845. */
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

/* The converter ports of one call's Typ corner, indexed once per call for
 * its Port_map lines: the uses of each port name in the order the bindings
 * take them (the A_to_D lines newest first, then the D_to_A lines newest
 * first, in each line the digital port, then the first and the second
 * analog port), each with the converter port it binds: that of the call's
 * record of the line, at the last position of the line that names the
 * port (when a line names one port twice, both positions bind the later
 * one's port). */
class CALL_CONVERTERS {
public:
    struct USE {
        int eKind;
        int iConvLine;
        int iPosition;
        CCALL_A2D *pA2D; /* null when none was made: B1812 */
        int iNext;       /* the next use of the name, or -1 */
    };

    CALL_CONVERTERS(const CCALL_INST *pInst, const EXTCNR *pTyp)
    {
        if (pTyp == nullptr)
            return;
        /* The call's records are newest first: their reverse follows the
         * Typ corner's D_to_A lines, then its A_to_D lines, less any whose
         * record could not be made. */
        std::vector<const CCALL_CONV *> convs;
        for (const CCALL_CONV *p = pInst->pConvs; p != nullptr; p = p->pNext)
            convs.push_back(p);
        m_uses.reserve(3 * convs.size());
        auto next = convs.rbegin();
        auto recordOf = [&](unsigned int ulLine) -> const CCALL_CONV * {
            if (next == convs.rend() || (*next)->iLine != static_cast<int>(ulLine))
                return nullptr;
            return *next++;
        };
        std::vector<const CCALL_CONV *> d2a;
        for (const D2A *p = pTyp->pD2A; p != nullptr; p = p->pNext)
            d2a.push_back(recordOf(p->ulLine));
        for (const A2D *p = pTyp->pA2D; p != nullptr; p = p->pNext)
            s_addLine(kA2D, p->ulLine, {p->szD_port, p->szPort1, p->szPort2}, recordOf(p->ulLine));
        size_t i = 0;
        for (const D2A *p = pTyp->pD2A; p != nullptr; p = p->pNext)
            s_addLine(kD2A, p->ulLine, {p->szD_port, p->szPort1, p->szPort2}, d2a[i++]);
    }

    /* The first use of the port name, or null; then Next. */
    const USE *First(const char *szPort) const
    {
        const REC_NameTable<int>::Entry *pEntry = m_byName.Find(szPort);
        return pEntry != nullptr ? &m_uses[static_cast<size_t>(pEntry->first)] : nullptr;
    }
    const USE *Next(const USE *pUse) const
    {
        return pUse->iNext >= 0 ? &m_uses[static_cast<size_t>(pUse->iNext)] : nullptr;
    }

private:
    /* The call's port of the line that the name binds, or null. */
    static CCALL_A2D *s_portOf(const CCALL_CONV *pConv, const char *szPort)
    {
        if (pConv == nullptr)
            return nullptr;
        for (int i = 2; i >= 0; --i)
            if (pConv->apPorts[i] != nullptr && strcmp(pConv->apPorts[i]->szPort, szPort) == 0)
                return pConv->apPorts[i];
        return nullptr;
    }

    void s_addLine(int eKind, unsigned int ulLine, std::initializer_list<const char *> ports,
                   const CCALL_CONV *pConv)
    {
        const int iLine = static_cast<int>(ulLine);
        int iPosition = 0;
        for (const char *szPort : ports) {
            const int iUse = static_cast<int>(m_uses.size());
            m_uses.push_back({eKind, iLine, iPosition++, s_portOf(pConv, szPort), -1});
            REC_NameTable<int>::Entry *pName = m_byName.Find(szPort);
            if (pName == nullptr) {
                m_byName.Add(szPort, iUse);
            } else {
                m_uses[static_cast<size_t>(pName->last)].iNext = iUse;
                pName->last = iUse;
            }
        }
    }

    REC_NameTable<int> m_byName; /* name -> its first and last use */
    std::vector<USE> m_uses;
};

/* CCALL_MODA2DPort: binds converter port iPosition of a converter line
 * (pA2D, null when the call has none) to the node of a Port_map
 * connection. */
void CCALL_MODA2DPort(CCALL_INST *pInst, CCALL_PORT *pConn, int eKind, int iConvLine, int iPosition,
                      const char *szPort, CCALL_A2D *pA2D)
{
    CCALL_NODE *pNode = pConn->pNode;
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

/* Binds every converter port of the Typ corner that the mapped port
 * names. */
void s_bindConverters(CCALL_INST *pInst, CCALL_PORT *pConn, const CALL_CONVERTERS &converters)
{
    const char *szPort = pConn->szName;
    for (const CALL_CONVERTERS::USE *p = converters.First(szPort); p != nullptr;
         p = converters.Next(p))
        CCALL_MODA2DPort(pInst, pConn, p->eKind, p->iConvLine, p->iPosition, szPort, p->pA2D);
}

/* What the Port_map lines of one call look up, built once for the call:
 * its converter ports, and the ports it has connected to each node. */
struct CALL_MAPS {
    CALL_CONVERTERS converters;
    REC_JoinedKeys keys;
    REC_NameTable<int> connected; /* node and port names of the call's connections */

    CALL_MAPS(const CCALL_INST *pInst, const EXTCNR *pTyp) : converters(pInst, pTyp) {}
};

/* One Port_map line of a call. */
void s_addPortMap(const CMPNT *pCmpnt, const CCALL *pCall, CCALL_INST *pInst, const EXTMDL *pBody,
                  const CCALL_PORTMAP *pMap, CALL_MAPS *pMaps)
{
    const bool bPin = s_findPin(pCmpnt, pMap->szNode) != nullptr;
    if (!bPin && !NODE_IsDeclared(pCmpnt->pNodes, pMap->szNode)) {
        ERRLOG_ErrorNew(MSG_CIRCUIT_CALL_LINE_NO_NODE, pCall->iLine, pMap->szNode, pCmpnt->szName);
        return;
    }
    CCALL_NODE *pNode =
        bPin ? CCALL_AddNode(pMap->szNode, kPinNode, kPinNode | CCALL_NC, true)
             : CCALL_AddNode(pMap->szNode, kDeclaredNode, kDeclaredNode | CCALL_NC, true);
    if (pNode == nullptr)
        return;
    const unsigned int uKind = s_mappedPortKind(pCall, pBody, pMap->szPort);
    if (uKind == 0)
        return;
    /* A connection of this call with the same node and port: each call has
     * its own line, so the connection's line is the call's. */
    if (pMaps->connected.Find(pMaps->keys.Probe({pNode->szName, pMap->szPort})) != nullptr) {
        ERRLOG_ErrorNew(MSG_CIRCUIT_CALL_LINE_REDUNDANT_USE, pCall->iLine, pMap->szPort);
        return;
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
    pMaps->connected.Add(pMaps->keys.Keep({pNode->szName, pMap->szPort}), 0);
    pNode->uFlags |= uKind;
    if (pBody->pTyp != nullptr)
        s_bindConverters(pInst, pConn, pMaps->converters);
}

/* One call: its reference pins, its circuit's ports and converter lines,
 * and its Port_map lines; false when the component's check must stop. */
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
    CALL_MAPS maps(pInst, pBody->pTyp);
    for (const CCALL_PORTMAP *pMap = pCall->pPortMap; pMap != nullptr; pMap = pMap->pNext)
        s_addPortMap(pCmpnt, pCall, pInst, pBody, pMap, &maps);
    return true;
}

/* ---- the rules -------------------------------------------------------- */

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

/* The check of converter conflicts compares every converter line T of a
 * call with every later line U: T's digital port with U's, T's first analog
 * port with U's second and T's second with U's first; two ports of one name
 * are merged, both taking the OR of their types, and ANALOG_REFERENCE as
 * well when both held ANALOG_DRIVER before. Ports of different names never
 * meet, so the merges fall into groups: the digital ports of one name, each
 * with each, and the analog ports of one name, each first with each second
 * of another line. Each group is merged here in one pass over its lines,
 * with the result of the comparison of every pair in order.
 *
 * At its line i, a port of the group meets the partners of the later lines
 * in line order (a digital port the later digital ports, a first analog
 * port the later second ones, a second the later first ones); each meeting
 * leaves both with the bits gathered so far. For each bit, that carries it
 * from the port, or from the first partner that holds it, to every later
 * partner; so the ports of a side that hold a bit are those that held it at
 * the start and every one from some place on (the side's threshold of that
 * bit), and the walk of a port costs one look-up per bit. No later walk
 * reaches the port, so it leaves with its final type. ANALOG_REFERENCE is
 * also made at the first partner that drives after a driver was carried:
 * the first driving partner when the port drives, else the second. */
class CONVERTER_GROUPS {
public:
    /* nLines: how many converter lines the call has. */
    CONVERTER_GROUPS(const CCALL_INST *pInst, int nLines)
    {
        m_members.reserve(3 * static_cast<size_t>(nLines));
        int iConv = 0;
        for (const CCALL_CONV *pConv = pInst->pConvs; pConv != nullptr;
             pConv = pConv->pNext, ++iConv) {
            if (pConv->apPorts[0] != nullptr)
                s_add(&m_digital, true, pConv->apPorts[0], 0, iConv);
            for (int iSide = 0; iSide < 2; ++iSide)
                if (pConv->apPorts[1 + iSide] != nullptr)
                    s_add(&m_analog, false, pConv->apPorts[1 + iSide], iSide, iConv);
        }
    }

    void Merge()
    {
        for (const GROUP &group : m_groups) {
            for (int iSide = 0; iSide < 2; ++iSide)
                m_sides[iSide].clear();
            for (int i = group.iFirst; i >= 0; i = m_members[static_cast<size_t>(i)].iNext)
                for (int iSide = 0; iSide < 2; ++iSide)
                    m_sides[iSide].push_back(m_members[static_cast<size_t>(i)].apSide[iSide]);
            s_mergeGroup(group.bAllPairs);
        }
    }

private:
    struct MEMBER {
        CCALL_A2D *apSide[2]; /* the digital port, or the first and second analog port */
        int iConv;            /* the line's place in the call's list */
        int iNext;            /* the group's next member, or -1 */
    };
    struct GROUP {
        bool bAllPairs; /* digital ports: each with each */
        int iFirst;
        int iLast;
    };

    void s_add(REC_NameTable<int> *pNames, bool bAllPairs, CCALL_A2D *pPort, int iSide, int iConv)
    {
        const REC_NameTable<int>::Entry *pEntry = pNames->Find(pPort->szPort);
        if (pEntry == nullptr) {
            pNames->Add(pPort->szPort, static_cast<int>(m_groups.size()));
            m_groups.push_back({bAllPairs, -1, -1});
        }
        GROUP &group = m_groups[static_cast<size_t>(pEntry ? pEntry->first : m_groups.size() - 1)];
        if (group.iLast >= 0 && m_members[static_cast<size_t>(group.iLast)].iConv == iConv) {
            m_members[static_cast<size_t>(group.iLast)].apSide[iSide] = pPort;
            return;
        }
        const int iMember = static_cast<int>(m_members.size());
        m_members.push_back({{nullptr, nullptr}, iConv, -1});
        m_members.back().apSide[iSide] = pPort;
        if (group.iLast >= 0)
            m_members[static_cast<size_t>(group.iLast)].iNext = iMember;
        else
            group.iFirst = iMember;
        group.iLast = iMember;
    }

    /* The first member from iFrom on whose port of side iSide holds bit k
     * now, or the number of members when none does. */
    int s_firstWith(int iSide, size_t k, int iFrom) const
    {
        const int n = static_cast<int>(m_sides[0].size());
        if (iFrom >= n)
            return n;
        const std::vector<int> &next = m_nextHolder[iSide];
        const int iHolder = next[k * static_cast<size_t>(n + 1) + static_cast<size_t>(iFrom)];
        const int iFrom2 = m_thresholds[iSide][k] > iFrom ? m_thresholds[iSide][k] : iFrom;
        const int iAfter = iFrom2 < n ? m_nextPort[iSide][static_cast<size_t>(iFrom2)] : n;
        return iHolder < iAfter ? iHolder : iAfter;
    }

    /* The bits, then for each side: where its next port is, where its next
     * port that held each bit at the start is, and no thresholds yet. */
    void s_prepare()
    {
        const int n = static_cast<int>(m_sides[0].size());
        unsigned int uAll = 0;
        for (int iSide = 0; iSide < 2; ++iSide)
            for (const CCALL_A2D *p : m_sides[iSide])
                if (p != nullptr)
                    uAll |= p->uType;
        if (uAll & CCALL_ANALOG_DRIVER)
            uAll |= CCALL_ANALOG_REFERENCE;
        m_bits.clear();
        for (unsigned int uBit = 1; uBit != 0 && uBit <= uAll; uBit <<= 1)
            if (uAll & uBit)
                m_bits.push_back(uBit);
        const size_t nStride = static_cast<size_t>(n + 1);
        for (int iSide = 0; iSide < 2; ++iSide) {
            const std::vector<CCALL_A2D *> &ports = m_sides[iSide];
            m_nextPort[iSide].assign(nStride, n);
            m_nextHolder[iSide].assign(m_bits.size() * nStride, n);
            m_thresholds[iSide].assign(m_bits.size(), n);
            for (int i = n - 1; i >= 0; --i) {
                const size_t at = static_cast<size_t>(i);
                m_nextPort[iSide][at] = ports[at] != nullptr ? i : m_nextPort[iSide][at + 1];
                for (size_t k = 0; k < m_bits.size(); ++k) {
                    const bool bHolds = ports[at] != nullptr && (ports[at]->uType & m_bits[k]);
                    m_nextHolder[iSide][k * nStride + at] =
                        bHolds ? i : m_nextHolder[iSide][k * nStride + at + 1];
                }
            }
        }
    }

    void s_mergeGroup(bool bAllPairs)
    {
        s_prepare();
        const int n = static_cast<int>(m_sides[0].size());
        size_t kDriver = m_bits.size(), kReference = m_bits.size();
        for (size_t k = 0; k < m_bits.size(); ++k) {
            if (m_bits[k] == CCALL_ANALOG_DRIVER)
                kDriver = k;
            if (m_bits[k] == CCALL_ANALOG_REFERENCE)
                kReference = k;
        }
        /* The start types, read before any port of the group changes. */
        m_start.clear();
        for (int iSide = 0; iSide < 2; ++iSide)
            for (const CCALL_A2D *p : m_sides[iSide])
                m_start.push_back(p != nullptr ? p->uType : 0);
        m_newThresholds.resize(m_bits.size());
        for (int i = 0; i < n; ++i) {
            for (int iSide = 0; iSide < 2; ++iSide) {
                CCALL_A2D *pPort = m_sides[iSide][static_cast<size_t>(i)];
                if (pPort == nullptr)
                    continue;
                const int iPartners = bAllPairs ? iSide : 1 - iSide;
                const unsigned int uStart = m_start[static_cast<size_t>(iSide * n + i)];
                auto holds = [&](size_t k) {
                    return (uStart & m_bits[k]) != 0 || i >= m_thresholds[iSide][k];
                };
                /* where ANALOG_REFERENCE is made, read before this walk */
                int iMade = n;
                if (kDriver < m_bits.size()) {
                    const int iFirst = s_firstWith(iPartners, kDriver, i + 1);
                    if (holds(kDriver))
                        iMade = iFirst;
                    else if (iFirst < n)
                        iMade = s_firstWith(iPartners, kDriver, iFirst + 1);
                }
                unsigned int uType = 0;
                for (size_t k = 0; k < m_bits.size(); ++k) {
                    int iFrom = s_firstWith(iPartners, k, i + 1);
                    if (k == kReference && iMade < iFrom)
                        iFrom = iMade;
                    int iThreshold = n;
                    if (holds(k))
                        iThreshold = i + 1;
                    else if (iFrom < n)
                        iThreshold = iFrom;
                    if (iThreshold < n || holds(k))
                        uType |= m_bits[k];
                    m_newThresholds[k] = iThreshold;
                }
                for (size_t k = 0; k < m_bits.size(); ++k)
                    if (m_newThresholds[k] < m_thresholds[iPartners][k])
                        m_thresholds[iPartners][k] = m_newThresholds[k];
                pPort->uType = uType;
            }
        }
    }

    REC_NameTable<int> m_digital; /* digital port name -> its group */
    REC_NameTable<int> m_analog;  /* analog port name -> its group */
    std::vector<GROUP> m_groups;
    std::vector<MEMBER> m_members;
    /* the group being merged: its ports by side, member by member */
    std::vector<CCALL_A2D *> m_sides[2];
    std::vector<unsigned int> m_bits;
    std::vector<unsigned int> m_start;
    std::vector<int> m_nextPort[2];
    std::vector<int> m_nextHolder[2]; /* bit by bit, member by member */
    std::vector<int> m_thresholds[2]; /* per bit */
    std::vector<int> m_newThresholds;
};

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

/* The merge as the rule reads it: every line with every later one. */
void s_mergePairwise(const CCALL_INST *pInst)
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
    }
}

/* Calls of at most this many converter lines take the pairwise walk: for
 * them it is the cheaper, and the grouped merge, which gives the same
 * types, pays for itself only where the pairs grow past the lines. */
const int kPairwiseLines = 16;

void s_mergeConverterTypes(const CCALL_INST *pInst, int nLines, bool bPairwise)
{
    if (bPairwise)
        s_mergePairwise(pInst);
    else
        CONVERTER_GROUPS(pInst, nLines).Merge();
}

int s_countLines(const CCALL_INST *pInst)
{
    int n = 0;
    for (const CCALL_CONV *p = pInst->pConvs; p != nullptr; p = p->pNext)
        ++n;
    return n;
}

/* Converter lines of one call that share ports. */
void s_checkConverterConflicts(const CCALL_INST *pInst)
{
    const int nLines = s_countLines(pInst);
    s_mergeConverterTypes(pInst, nLines, nLines <= kPairwiseLines);
    for (const CCALL_CONV *pT = pInst->pConvs; pT != nullptr; pT = pT->pNext) {
        if (pT->eKind == kA2D && s_holds(pT->apPorts[1], CCALL_ANALOG_REFERENCE) &&
            s_holds(pT->apPorts[2], CCALL_ANALOG_REFERENCE))
            ERRLOG_ErrorNew(MSG_CIRCUIT_A2D_TWO_ANALOG_DRIVERS, pInst->iLine, pT->iLine,
                            s_portName(pT->apPorts[1]), s_nodeName(pT->apPorts[1]),
                            s_portName(pT->apPorts[2]), s_nodeName(pT->apPorts[2]));
    }
}

/* Ports of one call that reach no node. */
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
 * bit with the mask, one line each. Every listing ends the text of its
 * message, which the message log cuts to its room: the listing stops
 * there, so that a node of many connections costs the room at most in each
 * message that lists it. */
std::string CCALL_conflicting_ports(const CCALL_NODE *pNode, unsigned int uMask)
{
    const size_t nRoom = ERRLOG_MESSAGE_ROOM - 1;
    std::string listing;
    if (pNode == nullptr)
        return listing;
    char szLine[160];
    for (const CCALL_PORT *pConn = pNode->pConns; pConn != nullptr && listing.size() < nRoom;
         pConn = pConn->pNext) {
        if (pConn->pBindings != nullptr) {
            for (const CCALL_BINDING *pB = pConn->pBindings;
                 pB != nullptr && listing.size() < nRoom; pB = pB->pNext) {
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
    if (listing.size() > nRoom)
        listing.resize(nRoom);
    return listing;
}

/* The node's listing of kAnalogSources (gRefListings). */
const std::string &s_refListing(CCALL_NODE *pNode)
{
    if (pNode->iRefListing == 0) {
        gRefListings.push_back(CCALL_conflicting_ports(pNode, kAnalogSources));
        pNode->iRefListing = static_cast<int>(gRefListings.size());
    }
    return gRefListings[static_cast<size_t>(pNode->iRefListing - 1)];
}

/* Each node gains the types of the converter ports bound to it (for the
 * node rules), gathered in one pass over A2d_list rather than one per
 * node; nothing between here and the node rules changes a converter port. */
void s_gatherBoundTypes()
{
    for (const CCALL_A2D *p = A2d_list; p != nullptr; p = p->pNext)
        if (p->pNode != nullptr)
            p->pNode->uBound |= p->uType;
}

/* The rules of one node. */
void s_checkNode(const CMPNT *pCmpnt, CCALL_NODE *pNode)
{
    const char *szCmpnt = pCmpnt->szName;
    const char *szNode = pNode->szName;
    const bool bPin = (pNode->uFlags & CCALL_ANALOG_PIN) != 0;
    if (pNode->iCount == 1 && !bPin)
        ERRLOG_ErrorNew(MSG_CIRCUIT_FLOATING_NODE_1_CONNECTION, szCmpnt, szNode,
                        CCALL_conflicting_ports(pNode, kPortKinds).c_str());
    if (pNode->iCount == 0 && !bPin)
        ERRLOG_WarnNew(MSG_CIRCUIT_UNUSED_NODE_0_CONNECTION, szCmpnt, szNode,
                       CCALL_conflicting_ports(pNode, kPortKinds).c_str());
    if (pNode->iCount == 0 && bPin)
        ERRLOG_ErrorNew(MSG_CIRCUIT_FLOATING_PIN_NO_CONNECTIONS_BUT, szCmpnt, szNode);

    pNode->uFlags |= pNode->uBound;
    int nAnalogDrivers = 0;
    for (const CCALL_PORT *p = pNode->pConns; p != nullptr; p = p->pNext)
        nAnalogDrivers += p->iAnalogDrivers;
    if (nAnalogDrivers > 1)
        pNode->uFlags |= CCALL_ANALOG_REFERENCE;
    const unsigned int uFlags = pNode->uFlags;

    if ((uFlags & kDigitalBits) && (uFlags & kAnalogBits))
        ERRLOG_ErrorNew(MSG_CIRCUIT_NODE_ANALOG_DIGITAL, szCmpnt, szNode,
                        CCALL_conflicting_ports(pNode, kDigitalBits | kAnalogBits).c_str());
    /* Digital ports that only receive, or only drive, with or without ports
     * of unknown kind beside them. */
    switch (uFlags & (kDigitalRoles | CCALL_AMS_UNKNOWN)) {
    case CCALL_DIGITAL_RECEIVER:
        ERRLOG_ErrorNew(MSG_CIRCUIT_DIGITAL_RECEIVER_BUT_NO_DIGITAL, szCmpnt, szNode,
                        CCALL_conflicting_ports(pNode, kEveryBit).c_str());
        break;
    case CCALL_AMS_UNKNOWN | CCALL_DIGITAL_RECEIVER:
        ERRLOG_WarnNew(MSG_CIRCUIT_DIGITAL_RECEIVER_BUT_NO_OBVIOUS, szCmpnt, szNode,
                       CCALL_conflicting_ports(pNode, kEveryBit).c_str());
        break;
    case CCALL_DIGITAL_DRIVER:
        ERRLOG_ErrorNew(MSG_CIRCUIT_DIGITAL_DRIVER_BUT_NO_DIGITAL, szCmpnt, szNode,
                        CCALL_conflicting_ports(pNode, kEveryBit).c_str());
        break;
    case CCALL_AMS_UNKNOWN | CCALL_DIGITAL_DRIVER:
        ERRLOG_WarnNew(MSG_CIRCUIT_DIGITAL_DRIVER_BUT_NO_OBVIOUS, szCmpnt, szNode,
                       CCALL_conflicting_ports(pNode, kEveryBit).c_str());
        break;
    default:
        break;
    }
    if (gbEtcFlag) {
        /* Ports of unknown kind and no driver of either side. */
        if ((uFlags & (CCALL_AMS_UNKNOWN | kDrivers)) == CCALL_AMS_UNKNOWN) {
            ERRLOG_ErrorNew(MSG_CIRCUIT_NO_DEFINED_DRIVERS, szCmpnt, szNode,
                            CCALL_conflicting_ports(pNode, kEveryBit).c_str());
        } else {
            switch (uFlags & (kAnalogRoles | CCALL_AMS_UNKNOWN)) {
            case CCALL_ANALOG_RECEIVER:
                ERRLOG_ErrorNew(MSG_CIRCUIT_ANALOG_RECEIVER_BUT_NO_ANALOG, szCmpnt, szNode,
                                CCALL_conflicting_ports(pNode, kEveryBit).c_str());
                break;
            case CCALL_AMS_UNKNOWN | CCALL_ANALOG_RECEIVER:
                ERRLOG_WarnNew(MSG_CIRCUIT_ANALOG_RECEIVER_BUT_NO_OBVIOUS, szCmpnt, szNode,
                               CCALL_conflicting_ports(pNode, kEveryBit).c_str());
                break;
            case CCALL_ANALOG_DRIVER:
                ERRLOG_ErrorNew(MSG_CIRCUIT_ANALOG_DRIVER_BUT_NO_ANALOG, szCmpnt, szNode,
                                CCALL_conflicting_ports(pNode, kEveryBit).c_str());
                break;
            case CCALL_AMS_UNKNOWN | CCALL_ANALOG_DRIVER:
                ERRLOG_WarnNew(MSG_CIRCUIT_ANALOG_DRIVER_BUT_NO_OBVIOUS, szCmpnt, szNode,
                               CCALL_conflicting_ports(pNode, kEveryBit).c_str());
                break;
            default:
                break;
            }
        }
    }
    if ((uFlags & CCALL_ANALOG_PIN) && (uFlags & kDigitalBits))
        ERRLOG_ErrorNew(MSG_CIRCUIT_USED_DIGITAL_CIRCUIT_CALL_S, szCmpnt, szNode,
                        CCALL_conflicting_ports(pNode, CCALL_ANALOG_PIN | kDigitalBits).c_str());
}

/* D_to_A lines both of whose analog ports end on nodes with a second
 * analog driver. */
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
        const std::string &listing1 = s_refListing(p1->pNode);
        const std::string &listing2 = s_refListing(p2->pNode);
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
    const REC_SUBPARAM<int> *pSub = REC_FindSubParam(s_callSubs, szSub);
    if (pSub == nullptr) {
        ERRLOG_LineErrorNew(MSG_CIRCUIT_ILLEGAL_PARAMETER, szSub);
        return 0;
    }
    if (pSub->field == 0)
        return s_readPortMap(pCall, &pCursor);
    s_readPins(pCall, szSub, pSub->field, &pCursor);
    return 1;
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
    s_gatherBoundTypes();
    for (CCALL_NODE *p = pNode_list; p != nullptr; p = p->pNext)
        s_checkNode(pCmpnt, p);
    for (const CCALL_INST *p = ccall_list; p != nullptr; p = p->pNext)
        CCALL_check_ccall(p);
    s_releaseScratch();
}

void CCALL_MergeConverterTypes(const char *const *apszPorts, unsigned int *auTypes, int nLines,
                               int bPairwise)
{
    if (nLines <= 0)
        return;
    const size_t n = static_cast<size_t>(nLines);
    std::vector<CCALL_A2D> ports(3 * n);
    std::vector<CCALL_CONV> convs(n);
    for (size_t i = 0; i < n; ++i) {
        convs[i] = CCALL_CONV{};
        convs[i].pNext = i + 1 < n ? &convs[i + 1] : nullptr;
        for (size_t j = 0; j < 3; ++j) {
            if (apszPorts[3 * i + j] == nullptr)
                continue;
            ports[3 * i + j] = CCALL_A2D{};
            ports[3 * i + j].szPort = apszPorts[3 * i + j];
            ports[3 * i + j].uType = auTypes[3 * i + j];
            convs[i].apPorts[j] = &ports[3 * i + j];
        }
    }
    CCALL_INST inst{};
    inst.pConvs = convs.data();
    s_mergeConverterTypes(&inst, nLines, bPairwise != 0);
    for (size_t k = 0; k < 3 * n; ++k)
        if (apszPorts[k] != nullptr)
            auTypes[k] = ports[k].uType;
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
    const EXTPORTTYPE *pEntry = MDL_FindPortType(pPortTypes, szPort);
    return pEntry != nullptr ? static_cast<unsigned int>(pEntry->ePort_type) : uDefault;
}

void CCALL_checkExtCircuitExist(CCALL *pCcalls, EXT_CIR *pExts)
{
    for (const CCALL *pCall = pCcalls; pCall != nullptr; pCall = pCall->pNext) {
        if (EXT_FindCircuit(pCall->szName, pExts) == nullptr)
            ERRLOG_ErrorNew(MSG_CIRCUIT_NO_EXTERNAL_CIRCUIT_FOR_CALL, pCall->iLine, pCall->szName);
    }
}

void TestCcallErrors(void) {}
