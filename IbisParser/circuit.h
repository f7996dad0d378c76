/*
 * circuit.h - [Circuit Call] blocks of a component and the connectivity
 * check of a component's circuit calls (circuit.cpp).
 *
 * A [Circuit Call] places an instance of an [External Circuit] inside a
 * component and connects the circuit's ports to the component's pins and
 * declared nodes. The component module creates one CCALL per keyword line
 * (CCALL_New), hands every data line of the block to CCALL_ParseLine and,
 * when the file is tested, runs CCALL_checkPortNode once per component.
 *
 * Names read from input (reference pins, ports, nodes) are owned texts of
 * any length; only the circuit name keeps the keyword's 40-character limit
 * and its truncation message.
 */
#ifndef QV_CIRCUIT_H
#define QV_CIRCUIT_H

struct CMPNT;
struct EXT_CIR;
struct EXTPORTTYPE;

/* Longest [Circuit Call] name kept (characters, without the terminator). */
#define CCALL_NAME_MAX 40

/* Port-type bits: every port, converter port and node of the connectivity
 * check carries a set of them; Port_type lines of an [External Circuit]
 * store the same codes. */
enum {
    CCALL_NC = 0x0001,      /* set on every node record */
    CCALL_UNKNOWN = 0x0002, /* ports of unknown kind, declared nodes */
    CCALL_DIGITAL = 0x0004,
    CCALL_DIGITAL_DRIVER = 0x0008,
    CCALL_DIGITAL_RECEIVER = 0x0010,
    CCALL_ANALOG_RESERVE = 0x0020,   /* the reserved analog ground A_gnd */
    CCALL_ANALOG_REFERENCE = 0x0040, /* a second analog driver on a port or node */
    CCALL_ANALOG = 0x0080,
    CCALL_ANALOG_PIN = 0x0100, /* component pins */
    CCALL_ANALOG_DRIVER = 0x0200,
    CCALL_RESERVED_DIGITAL = 0x0400, /* D_drive, D_switch, D_enable, D_receive */
    CCALL_AMS_UNKNOWN = 0x0800,      /* mixed-signal ports of unknown kind */
    CCALL_ANALOG_RECEIVER = 0x1000
};

/* One Port_map line: a port of the external circuit and the pin or node it
 * connects to (owned texts). */
typedef struct CCALL_PORTMAP {
    char *szPort;
    char *szNode;
    struct CCALL_PORTMAP *pNext;
} CCALL_PORTMAP;

/* One [Circuit Call] block; on its component's list, newest first. */
typedef struct CCALL {
    int iLine;                       /* line of the [Circuit Call] keyword */
    char szName[CCALL_NAME_MAX + 1]; /* the external circuit to instantiate */
    char *szPin1;                    /* first reference pin; null when none */
    char *szPin2;                    /* second reference pin; null when none */
    CCALL_PORTMAP *pPortMap;         /* Port_map lines, newest first */
    struct CCALL *pNext;
} CCALL;

/* The [Circuit Call] keyword line: a new record at the head of *ppHead with
 * iLine the current line and the text after the keyword (szRest) stored as
 * its name (CMN_SetKeywordStr, limit 40, "Circuit Call"). 0 when the record
 * cannot be allocated (the caller reports it), else 1. */
int CCALL_New(const char *szRest, CCALL **ppHead);

/* One data line of the block into the newest call, the head of *ppHead.
 * The text is split in place. 0 after E1804 or E1807, else 1. */
int CCALL_ParseLine(char *szLine, CCALL **ppHead);

/* Releases a component's circuit-call list with its port maps and pins. */
void CCALL_FreeList(CCALL *pHead);

/* The connectivity check of one component's circuit calls against the
 * root's external circuits; reports and keeps nothing. */
void CCALL_checkPortNode(struct CMPNT *pCmpnt, struct EXT_CIR *pExts);

/* The type text of a bit set: valid until the next call. */
const char *CCALL_etype(unsigned int uType);

/* The kind declared for the port by the first entry of an external
 * circuit's Port_type list that names it, or uDefault when none does. */
unsigned int CCALL_gettype(const struct EXTPORTTYPE *pPortTypes, const char *szPort,
                           unsigned int uDefault);

/* The merge of converter ports that stand for one port, which the
 * connectivity check makes for the converter lines of each call, on bare
 * ports: nLines lines of three ports each (digital, first and second
 * analog), in the call's order, a null name where a line has no port; the
 * types are merged in place. Non-zero bPairwise walks every pair of lines;
 * zero merges group by group, as the check does for calls of many lines.
 * Tests hold the one to the other. */
void CCALL_MergeConverterTypes(const char *const *apszPorts, unsigned int *auTypes, int nLines,
                               int bPairwise);

/* E1808 for each call whose circuit the list lacks. Nothing calls it: the
 * connectivity check reports E1838 for the same fault. */
void CCALL_checkExtCircuitExist(CCALL *pCcalls, struct EXT_CIR *pExts);

/* Does nothing. */
void TestCcallErrors(void);

/* Non-zero turns on the Port_type lines of external circuits and the
 * driver/receiver rules of the connectivity check: 0 at load, set by
 * nothing in the checker (a loading program may set it). Defined with the
 * external circuits (extmdl.cpp), whose Port_type lines read it too. */
extern "C" int gbEtcFlag;

#endif /* QV_CIRCUIT_H */
