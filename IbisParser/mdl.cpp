/*
 * mdl.cpp - the model module: [Model] records with their sub-parameters and
 * sections, the [External Model] bodies and [External Circuit] records with
 * their converter lines, the checks when a section or a whole model ends,
 * and the checks TEST runs over all models.
 *
 * Sections of a model are closed by the next keyword line (MDL_Fini), which
 * hands the finished sub-record to the module that owns it; the model
 * itself ends at [Model] or at any keyword outside the model family.
 */
#include "mdl.h"

#include <string.h>

#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "circuit.h"
#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "keywords.h"
#include "parse.h"
#include "strlist.h"

MDL *gCurrentModel = nullptr;
WVFRM *gLastRiseFallParsed = nullptr;
EXT_CIR *gCurrentExt = nullptr;

/* Declared with the circuit calls (circuit.h), which read it too. */
extern "C" {
int gbEtcFlag = 0;
}

const REC_NAMECODE io_types[] = {
    {"Input", MDL_TYPE_INPUT},
    {"Output", MDL_TYPE_OUTPUT},
    {"I/O", MDL_TYPE_IO},
    {"3-state", MDL_TYPE_3STATE},
    {"Open_drain", MDL_TYPE_OPEN_DRAIN},
    {"I/O_open_drain", MDL_TYPE_IO_OPEN_DRAIN},
    {"Open_sink", MDL_TYPE_OPEN_SINK},
    {"I/O_open_sink", MDL_TYPE_IO_OPEN_SINK},
    {"Open_source", MDL_TYPE_OPEN_SOURCE},
    {"I/O_open_source", MDL_TYPE_IO_OPEN_SOURCE},
    {"Input_ECL", MDL_TYPE_INPUT_ECL},
    {"Output_ECL", MDL_TYPE_OUTPUT_ECL},
    {"I/O_ECL", MDL_TYPE_IO_ECL},
    {"Terminator", MDL_TYPE_TERMINATOR},
    {"Series", MDL_TYPE_SERIES},
    {"Series_switch", MDL_TYPE_SERIES_SWITCH},
    {"3-state_ECL", MDL_TYPE_3STATE_ECL},
    {"I/O_diff", MDL_TYPE_IO_DIFF},
    {"Output_diff", MDL_TYPE_OUTPUT_DIFF},
    {"3-state_diff", MDL_TYPE_3STATE_DIFF},
    {"Input_diff", MDL_TYPE_INPUT_DIFF},
    {"No Type", MDL_TYPE_INVALID},
};

const REC_NAMECODE submdlmodes[] = {
    {"Driving", SUBMDL_MODE_DRIVING},
    {"Non-Driving", SUBMDL_MODE_NON_DRIVING},
    {"All", SUBMDL_MODE_ALL},
    {"No Mode", SUBMDL_MODE_NONE},
};

namespace {

/* The code of the last keyword line given to MDL_ReceiveLine or
 * EXT_ReceiveLine: data lines go by the driver's code, section ends by this
 * one. */
int gCurrentKeyword = KW_NOT_KEY;
/* The series set that the series keywords of the current model fill. */
SINFO *gCurrentSeries = nullptr;

/* Models by name. Every pin, selector and new model looks a model up by
 * name, so a file of thousands of models must not be walked per lookup.
 * The index describes one list, known by its head, and maps each name to
 * the first (newest) model of that name. Models are only ever put in front
 * of a list: a lookup on a list that has grown since adds the new models;
 * a lookup on any other list indexes it afresh. Released lists forget it. */
struct MDL_INDEX {
    MDL *pHead = nullptr;
    std::unordered_map<std::string_view, MDL *> byName;
    std::vector<MDL *> added; /* scratch of s_indexList, kept for reuse */
};
MDL_INDEX gIndex;

void s_forgetIndex()
{
    gIndex.pHead = nullptr;
    gIndex.byName.clear();
}

/* Makes the index describe the list that starts at pList. */
void s_indexList(MDL *pList)
{
    if (pList == gIndex.pHead)
        return;
    std::vector<MDL *> &added = gIndex.added;
    added.clear();
    MDL *p = pList;
    for (; p && p != gIndex.pHead; p = p->pNext)
        added.push_back(p);
    if (p != gIndex.pHead)
        s_forgetIndex(); /* another list: index all of it */
    /* oldest first, so that a newer model of the same name wins */
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        gIndex.byName[(*it)->szName] = *it;
    gIndex.pHead = pList;
}

/* ---- tables ----------------------------------------------------------- */

enum {
    SUB_MODEL_TYPE = 1,
    SUB_POLARITY,
    SUB_ENABLE,
    SUB_VINL,
    SUB_VINH,
    SUB_VMEAS,
    SUB_CREF,
    SUB_RREF,
    SUB_VREF,
    SUB_RREF_DIFF,
    SUB_CREF_DIFF,
    SUB_C_COMP,
    SUB_C_COMP_PULLUP,
    SUB_C_COMP_PULLDOWN,
    SUB_C_COMP_POWER_CLAMP,
    SUB_C_COMP_GND_CLAMP
};

const REC_NAMECODE model_subs[] = {
    {"Model_type", SUB_MODEL_TYPE},
    {"Polarity", SUB_POLARITY},
    {"Enable", SUB_ENABLE},
    {"Vinl", SUB_VINL},
    {"Vinh", SUB_VINH},
    {"Vmeas", SUB_VMEAS},
    {"Cref", SUB_CREF},
    {"Rref", SUB_RREF},
    {"Vref", SUB_VREF},
    {"Rref_diff", SUB_RREF_DIFF},
    {"Cref_diff", SUB_CREF_DIFF},
    {"C_comp", SUB_C_COMP},
    {"C_comp_pullup", SUB_C_COMP_PULLUP},
    {"C_comp_pulldown", SUB_C_COMP_PULLDOWN},
    {"C_comp_power_clamp", SUB_C_COMP_POWER_CLAMP},
    {"C_comp_gnd_clamp", SUB_C_COMP_GND_CLAMP},
    {"NOT_SUB", 0},
};

const REC_NAMECODE polarities[] = {
    {"Non-Inverting", MDL_POLARITY_NON_INVERTING},
    {"Inverting", MDL_POLARITY_INVERTING},
    {"No Polarity", 1},
};

const REC_NAMECODE enables[] = {
    {"Active-High", MDL_ENABLE_ACTIVE_HIGH},
    {"Active-Low", MDL_ENABLE_ACTIVE_LOW},
    {"No Enable", 1},
};

enum {
    EXTSUB_LANGUAGE = 17,
    EXTSUB_CORNER = 18,
    EXTSUB_PORTS = 19,
    EXTSUB_D_TO_A = 20,
    EXTSUB_A_TO_D = 21,
    EXTSUB_PARAMETERS = 22,
    EXTSUB_PORT_TYPE = 23
};

const REC_NAMECODE extmodel_subs[] = {
    {"Language", EXTSUB_LANGUAGE},   {"Corner", EXTSUB_CORNER},
    {"Ports", EXTSUB_PORTS},         {"D_to_A", EXTSUB_D_TO_A},
    {"A_to_D", EXTSUB_A_TO_D},       {"Parameters", EXTSUB_PARAMETERS},
    {"Port_type", EXTSUB_PORT_TYPE}, {"NOT_SUB", 0},
};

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

/* Port_type classes; any other text is of the mixed-signal unknown kind. */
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

/* ---- model type sets -------------------------------------------------- */

bool s_typeIn(int eType, std::initializer_list<int> types)
{
    for (int e : types)
        if (e == eType)
            return true;
    return false;
}

bool s_isInputType(int e)
{
    return s_typeIn(e, {MDL_TYPE_INPUT, MDL_TYPE_IO, MDL_TYPE_IO_OPEN_DRAIN, MDL_TYPE_IO_OPEN_SINK,
                        MDL_TYPE_IO_OPEN_SOURCE, MDL_TYPE_INPUT_ECL, MDL_TYPE_IO_ECL});
}

bool s_isBidirectionalType(int e)
{
    return s_typeIn(e, {MDL_TYPE_IO, MDL_TYPE_IO_OPEN_DRAIN, MDL_TYPE_IO_OPEN_SINK,
                        MDL_TYPE_IO_OPEN_SOURCE, MDL_TYPE_IO_ECL});
}

bool s_isRampFreeType(int e)
{
    return s_typeIn(e,
                    {MDL_TYPE_INPUT, MDL_TYPE_INPUT_ECL, MDL_TYPE_TERMINATOR, MDL_TYPE_INPUT_DIFF});
}

bool s_isSeriesType(int e)
{
    return s_typeIn(e, {MDL_TYPE_SERIES, MDL_TYPE_SERIES_SWITCH});
}

/* Types whose outputs are measured into a pull resistor (Vmeas, Vref and
 * Rref all needed). */
bool s_isOpenCollectorLoadType(int e)
{
    return s_typeIn(e, {MDL_TYPE_OPEN_DRAIN, MDL_TYPE_IO_OPEN_DRAIN, MDL_TYPE_OPEN_SINK,
                        MDL_TYPE_IO_OPEN_SINK, MDL_TYPE_OPEN_SOURCE, MDL_TYPE_IO_OPEN_SOURCE,
                        MDL_TYPE_OUTPUT_ECL, MDL_TYPE_IO_ECL, MDL_TYPE_3STATE_ECL});
}

bool s_isDiffOutputType(int e)
{
    return s_typeIn(e, {MDL_TYPE_IO_DIFF, MDL_TYPE_OUTPUT_DIFF, MDL_TYPE_3STATE_DIFF});
}

bool s_isPlainOutputType(int e)
{
    return s_typeIn(e, {MDL_TYPE_OUTPUT, MDL_TYPE_IO, MDL_TYPE_3STATE});
}

/* Types that take no timing test load. */
bool s_isNoTestLoadType(int e)
{
    return s_typeIn(e, {MDL_TYPE_INPUT, MDL_TYPE_INPUT_ECL, MDL_TYPE_TERMINATOR, MDL_TYPE_SERIES,
                        MDL_TYPE_SERIES_SWITCH, MDL_TYPE_INPUT_DIFF});
}

/* Types that may take a differential test load. */
bool s_isDiffLoadType(int e)
{
    return s_typeIn(e, {MDL_TYPE_OUTPUT, MDL_TYPE_IO, MDL_TYPE_3STATE, MDL_TYPE_OPEN_DRAIN,
                        MDL_TYPE_IO_OPEN_DRAIN, MDL_TYPE_OPEN_SINK, MDL_TYPE_IO_OPEN_SINK,
                        MDL_TYPE_OPEN_SOURCE, MDL_TYPE_IO_OPEN_SOURCE, MDL_TYPE_OUTPUT_ECL,
                        MDL_TYPE_IO_ECL, MDL_TYPE_3STATE_ECL, MDL_TYPE_IO_DIFF,
                        MDL_TYPE_OUTPUT_DIFF, MDL_TYPE_3STATE_DIFF});
}

/* [Add Submodel] modes that do not suit the model's direction. */
bool s_isReceivingType(int e)
{
    return s_typeIn(e, {MDL_TYPE_INPUT, MDL_TYPE_INPUT_ECL, MDL_TYPE_TERMINATOR});
}

bool s_isDrivingType(int e)
{
    return s_typeIn(e, {MDL_TYPE_OUTPUT, MDL_TYPE_OPEN_DRAIN, MDL_TYPE_OPEN_SINK,
                        MDL_TYPE_OPEN_SOURCE, MDL_TYPE_OUTPUT_ECL});
}

/* The io_types name of a type, or szNone for a type no row carries. */
const char *s_typeName(int eType, const char *szNone)
{
    const char *szName = nullptr;
    MDL_FindTypeName(eType, &szName);
    return szName ? szName : szNone;
}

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

/* The file version's limit of model and circuit names. */
unsigned int s_nameLimit()
{
    return geFileVersion >= 4 ? MDL_NAME_MAX : MDL_NAME_MAX_OLD;
}

/* A new owned double (0.0) in the slot: 1; bug 100 and 0 on failure. */
int s_newValueCell(double **ppdValue)
{
    if (CMN_malloc(ppdValue, sizeof **ppdValue))
        return 1;
    ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, CMN_SourceName(__FILE__), __LINE__);
    return 0;
}

/* The text after a keyword line's ']': null after bug (line) 125 with the
 * keyword's name when the line has none. */
char *s_afterKeyword(char *szLine, const char *szKeyword, int iLine)
{
    char *p = szLine;
    if (CMN_EatKeyword(&p))
        return p;
    ERRLOG_LineBugNew(MSG_MDL_UNABLE_EAT_KEYWORD, szKeyword, CMN_SourceName(__FILE__), iLine);
    return nullptr;
}

/* ---- typ/min/max keywords --------------------------------------------- */

/* Keywords that a Series_switch model gives once, before its [On] and
 * [Off] sections. */
bool s_isSwitchWideKeyword(const char *szName)
{
    static const char *const names[] = {"Voltage Range",         "Temperature Range",
                                        "Pullup Reference",      "Pulldown Reference",
                                        "POWER Clamp Reference", "GND Clamp Reference"};
    for (const char *sz : names)
        if (CMN_StrSameIC(sz, szName))
            return true;
    return false;
}

/* A single-line typ/min/max keyword into *ppRng: 1 when the line was read
 * into the slot. */
int s_rangeKeyword(MDL *pMdl, char *szLine, const char *szName, RNG **ppRng)
{
    if (*ppRng) {
        ERRLOG_LineErrorNew(MSG_MDL_ALREADY_DEFINED_MODEL, szName, pMdl->szName);
        return 0;
    }
    if (pMdl->eModel_type == MDL_TYPE_SERIES_SWITCH && gCurrentSeries &&
        s_isSwitchWideKeyword(szName))
        ERRLOG_LineErrorNew(MSG_MDL_TYPE_SERIES_SWITCH_DEFINED_BEFORE, pMdl->szName, szName);
    char *szRest = s_afterKeyword(szLine, szName, __LINE__);
    if (!szRest)
        return 0;
    RNG_ParseRange(szRest, szName, ppRng);
    if (*ppRng && (*ppRng)->eTypFlag == RNG_NA)
        ERRLOG_LineErrorNew(MSG_MDL_NA_NOT_ALLOWED_TYPICAL_VALUE);
    return *ppRng != nullptr;
}

/* [TTgnd] and [TTpower] values may not be negative. */
void s_checkNotNegative(const RNG *pRng, int eTypCode, int eMinCode, int eMaxCode)
{
    if (pRng->eTypFlag == RNG_GIVEN && pRng->dTyp < 0)
        ERRLOG_LineErrorNew(eTypCode);
    if (pRng->eMinFlag == RNG_GIVEN && pRng->dMin < 0)
        ERRLOG_LineErrorNew(eMinCode);
    if (pRng->eMaxFlag == RNG_GIVEN && pRng->dMax < 0)
        ERRLOG_LineErrorNew(eMaxCode);
}

/* ---- order of [Model Spec] and [Receiver Thresholds] ------------------ */

/* A keyword already read that [Receiver Thresholds] (and [Model Spec])
 * must precede. */
bool s_hasBodyKeyword(const MDL *m)
{
    return m->rngTemperature_Range || m->rngVoltage_Range || m->rngPullup_Reference ||
           m->rngPulldown_Reference || m->rngPOWER_Clamp_Reference || m->rngGND_Clamp_Reference ||
           m->rngTTgnd || m->rngTTpower || m->pDriver_Schedule || m->pPullup || m->pPulldown ||
           m->pPOWER_Clamp || m->pGND_Clamp || m->rngRgnd || m->rngRpower || m->rngRac ||
           m->rngCac || m->pRamp || m->pRising_Waveform || m->pFalling_Waveform || m->pAdd_Submodel;
}

bool s_modelSpecOutOfOrder(const MDL *m)
{
    return s_hasBodyKeyword(m) || m->pReceiver_Thresholds || m->pISSO_PD || m->pISSO_PU;
}

/* ---- series elements -------------------------------------------------- */

/* The series set a series keyword or line fills, or null when the line is
 * to be ignored. A Series model, and a Series_switch model before [On] or
 * [Off], get an implicit [On] set. */
SINFO *s_seriesSet(MDL *pMdl)
{
    if (!s_isSeriesType(pMdl->eModel_type)) {
        ERRLOG_LineErrorNew(MSG_MDL_KEYWORD_VALID_ONLY_SERIES_SERIES);
        return nullptr;
    }
    if (gCurrentSeries)
        return gCurrentSeries;
    if (pMdl->eModel_type == MDL_TYPE_SERIES_SWITCH)
        ERRLOG_LineErrorNew(MSG_MDL_NO_PRECEDING_OFF_KEYWORD_FOUND);
    /* A set already held as [On] (a model that an external circuit's
     * keyword interrupted) is reused rather than leaked. */
    if (!pMdl->pOn && !SINFO_Alloc(&pMdl->pOn))
        return nullptr;
    gCurrentSeries = pMdl->pOn;
    return gCurrentSeries;
}

/* [On] and [Off]: a set of their own, which the series keywords then fill. */
void s_onOff(MDL *pMdl, char *szLine, SINFO **ppSet, const char *szLabel)
{
    if (pMdl->eModel_type != MDL_TYPE_SERIES_SWITCH) {
        ERRLOG_LineErrorNew(MSG_MDL_KEYWORD_VALID_ONLY_SERIES_SWITCH);
        return;
    }
    SINFO *pOld = *ppSet;
    if (SINFO_New(szLine, ppSet, szLabel))
        gCurrentSeries = *ppSet;
    else if (gCurrentSeries == pOld)
        gCurrentSeries = nullptr; /* the old set was released */
}

void s_seriesMosfet(MDL *pMdl, char *szLine)
{
    SINFO *pSet = s_seriesSet(pMdl);
    SMOS *pTable = nullptr;
    if (pSet && SMOS_New(szLine, &pSet->pSeries_MOSFET, &pTable))
        CRV_New(szLine, "Series_MOSFET", &pTable->pCurve);
}

/* ---- [Add Submodel] ----------------------------------------------------- */

void s_addSubmodelKeyword(MDL *pMdl, char *szLine)
{
    if (pMdl->pAdd_Submodel)
        ERRLOG_LineErrorNew(MSG_MDL_ADD_SUB_MODEL_ALREADY_DEFINED);
    char *p = szLine;
    if (!CMN_EatKeyword(&p)) {
        ERRLOG_LineBugNew(MSG_MDL_UNREACHABLE, CMN_SourceName(__FILE__), __LINE__);
        return;
    }
    REC_ExpectNoItems(p, "Add Submodel", MSG_MDL_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                      MSG_MDL_UNABLE_PARSE, ERRLOG_BUG, REC_HERE);
    if (s_isSeriesType(pMdl->eModel_type))
        ERRLOG_LineErrorNew(MSG_MDL_ADD_SUBMODEL_NOT_ALLOWED_SERIES);
}

/* The mode word of an [Add Submodel] line; Driving has code 0, so the walk
 * is written with the row look-ups rather than REC_MatchValue. */
void s_addSubmodelMode(ADDSUBMDL *pEntry, const char *szMode)
{
    const int nRows = REC_ROWS(submdlmodes);
    const REC_NAMECODE *pRow = REC_FindExact(submdlmodes, nRows, szMode);
    if (pRow) {
        pEntry->eMode = pRow->eCode;
        return;
    }
    pRow = REC_FindIgnoringCase(submdlmodes, nRows, szMode);
    if (pRow)
        ERRLOG_LineErrorNew(MSG_MDL_INVALID_SETTING_TRY, "Add Submodel Mode", szMode, pRow->szName);
    else
        ERRLOG_LineErrorNew(MSG_MDL_INVALID_SETTING, "Add Submodel Mode", szMode);
}

void s_addSubmodelLine(MDL *pMdl, const char *szLine)
{
    CMN_ARGS args;
    if (!CMN_ArgParse(szLine, 3, &args)) {
        ERRLOG_LineBugNew(MSG_MDL_UNABLE_PARSE, "Add Submodel", CMN_SourceName(__FILE__), __LINE__);
        return;
    }
    if (args.iCount < 1) {
        ERRLOG_LineErrorNew(MSG_MDL_ADD_SUBMODEL_NAME_NOT_FOUND);
        CMN_ArgFree(&args);
        return;
    }
    if (args.iCount >= 3)
        ERRLOG_LineErrorNew(MSG_MDL_INVALID_ADD_SUBMODEL_LINE_EXPECTING);
    ADDSUBMDL *pEntry = nullptr;
    if (!CMN_malloc(&pEntry, sizeof *pEntry)) {
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, CMN_SourceName(__FILE__), __LINE__);
        CMN_ArgFree(&args);
        return;
    }
    pEntry->eMode = SUBMDL_MODE_NONE;
    const char *szName = args.ppArgs[0];
    if (strlen(szName) > ADDSUBMDL_NAME_MAX) {
        ERRLOG_LineErrorNew(MSG_MDL_ADD_SUBMODEL_NAME_OVER_CHARACTERS, ADDSUBMDL_NAME_MAX);
    } else if (!CMN_ReservedWord(szName)) {
        ERRLOG_LineErrorNew(MSG_MDL_INVALID_SUBMODEL_NAME_RESERVED_WORD, szName);
    }
    CMN_strncpy(pEntry->szName, szName, ADDSUBMDL_NAME_MAX);
    REC_TAIL<ADDSUBMDL> tail;
    REC_Append(&pMdl->pAdd_Submodel, &tail, pEntry);
    if (args.iCount < 2) {
        ERRLOG_LineErrorNew(MSG_MDL_ADD_SUBMODEL_MODE_NOT_FOUND);
    } else {
        s_addSubmodelMode(pEntry, args.ppArgs[1]);
        if (s_isReceivingType(pMdl->eModel_type) && pEntry->eMode == SUBMDL_MODE_DRIVING)
            ERRLOG_LineErrorNew(MSG_MDL_DRIVING_MODE_NOT_VALID_INPUT);
        if (s_isDrivingType(pMdl->eModel_type) && pEntry->eMode == SUBMDL_MODE_NON_DRIVING)
            ERRLOG_LineErrorNew(MSG_MDL_NON_DRIVING_MODE_NOT_VALID);
    }
    CMN_ArgFree(&args);
}

/* ---- [Model] name ------------------------------------------------------- */

void s_modelName(MDL *pMdl, char *szLine)
{
    char *szRest = s_afterKeyword(szLine, "Model", __LINE__);
    if (!szRest)
        szRest = szLine + strlen(szLine);
    CMN_ARGS args;
    if (!CMN_ArgParse(szRest, 1, &args)) {
        ERRLOG_ErrorNew(MSG_MDL_KEYWORD_MISSING_NAME);
        return;
    }
    if (args.iCount < 1) {
        ERRLOG_LineErrorNew(MSG_MDL_INCORRECT_NUMBER_LINE_ITEMS_KEYWORD, 0, "Model", 1);
        CMN_ArgFree(&args);
        return;
    }
    if (args.iCount > 1)
        ERRLOG_LineErrorNew(MSG_MDL_INCORRECT_NUMBER_LINE_ITEMS_KEYWORD, args.iCount, "Model", 1);
    const char *szName = args.ppArgs[0];
    const unsigned int limit = s_nameLimit();
    if (strlen(szName) > limit) {
        ERRLOG_LineErrorNew(MSG_MDL_NAME_OVER_CHARACTERS_LONG, limit);
    } else {
        if (!CMN_ReservedWord(szName))
            ERRLOG_LineErrorNew(MSG_MDL_INVALID_MODEL_NAME_RESERVED_WORD, szName);
        if (pMdl->pNext && MDL_FindModel(szName, pMdl->pNext))
            ERRLOG_LineErrorNew(MSG_MDL_NAME_PREVIOUSLY_DEFINED, szName);
    }
    if (gIndex.pHead == pMdl)
        s_forgetIndex(); /* indexed under its former name */
    CMN_strncpy(pMdl->szName, szName, limit);
    CMN_ArgFree(&args);
}

/* ---- [Composite Current] ---------------------------------------------- */

WVFRM *s_lastWaveform(WVFRM *pList)
{
    if (!pList)
        return nullptr;
    while (pList->pNext)
        pList = pList->pNext;
    return pList;
}

void s_compositeCurrent(MDL *pMdl, char *szLine, int ePrevKeyword)
{
    if (ePrevKeyword != KW_RISING_WAVEFORM && ePrevKeyword != KW_FALLING_WAVEFORM) {
        ERRLOG_LineErrorNew(MSG_MDL_COMPOSITE_CURRENT_PRECEDED_RISING_WAVEFORM);
        return;
    }
    WVFRM *pTable = s_lastWaveform(ePrevKeyword == KW_RISING_WAVEFORM ? pMdl->pRising_Waveform
                                                                      : pMdl->pFalling_Waveform);
    if (!pTable) {
        /* The waveform before it could not be made: nothing to attach to. */
        ERRLOG_LineErrorNew(MSG_MDL_COMPOSITE_CURRENT_PRECEDED_RISING_WAVEFORM);
        return;
    }
    if (pTable->pComposite) {
        ERRLOG_LineBugNew(MSG_MDL_COMPOSITE_CURRENT_ALREADY_ASSOCIATED_LAST);
        WVFRM_Free(pTable->pComposite);
        pTable->pComposite = nullptr;
    }
    /* Its data lines go to the new table only when it exists. */
    if (WVFRM_New(szLine, &pTable->pComposite, "Composite Current"))
        gLastRiseFallParsed = pTable;
}

/* ---- sub-parameters ------------------------------------------------------- */

const REC_SUBCODES s_valueCodes = {MSG_MDL_UNABLE_PARSE,
                                   MSG_MDL_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                                   MSG_MDL_INVALID_LINE, MSG_MDL_INVALID_VALUE, 0};
const REC_SUBCODES s_wordCodes = {MSG_MDL_UNABLE_PARSE,
                                  MSG_MDL_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                                  MSG_MDL_INVALID_LINE, 0, MSG_MDL_SUBPARAMETER_MISSING_SETTING};

/* Rows of io_types that a file version allows as Model_type values. */
int s_allowedTypeRows()
{
    switch (geFileVersion) {
    case 3:
        return 17;
    case 4:
    case 5:
        return 21;
    default:
        return 14;
    }
}

/* Model_type, Polarity and Enable: a word out of a table. */
void s_setWord(MDL *pMdl, const char *szLine, const char *szName, int *peField,
               const REC_NAMECODE *pRows, int nRows)
{
    if (*peField) {
        ERRLOG_LineErrorNew(MSG_MDL_ALREADY_DEFINED_MODEL, szName, pMdl->szName);
        return;
    }
    *peField = 1;
    /* The word is matched and printed as written, however long; this
     * second split of the line reports its failure in the plain form. */
    CMN_ARGS args;
    if (!REC_ReadNameWordArgs(szLine, szName, &s_wordCodes, REC_HERE, &args, ERRLOG_BUG))
        return;
    const int eCode = REC_MatchValue(pRows, nRows, szName, args.ppArgs[1],
                                     MSG_MDL_INVALID_SETTING_TRY, MSG_MDL_INVALID_SETTING);
    CMN_ArgFree(&args);
    if (eCode)
        *peField = eCode;
}

} // namespace

/* The value reader of the "name = value" sub-parameters. */
static void s_SetVinlVinhVmeasCrefRrefVref(const char *szLine, MDL *pMdl, double **ppdValue,
                                           const char *szName)
{
    if (*ppdValue) {
        ERRLOG_LineErrorNew(MSG_MDL_ALREADY_DEFINED_MODEL, szName, pMdl->szName);
        return;
    }
    if (!s_newValueCell(ppdValue))
        return;
    REC_ReadNameValue(szLine, szName, &s_valueCodes, REC_HERE, *ppdValue);
}

/* The C_comp family: a typ/min/max triple with order warnings. An NA
 * typical value counts as its stored 0 in the comparisons. */
static void s_SetCcompParams(const char *szLine, MDL *pMdl, RNG **ppRng, const char *szName)
{
    if (*ppRng) {
        ERRLOG_LineErrorNew(MSG_MDL_ALREADY_DEFINED_MODEL, szName, pMdl->szName);
        return;
    }
    const char *p = szLine;
    while (CMN_IsWhitespace(*p))
        ++p;
    p += strlen(szName); /* the line's first token is exactly the name */
    RNG_ParseRange(p, szName, ppRng);
    const RNG *r = *ppRng;
    if (!r)
        return;
    if (r->eTypFlag == RNG_NA)
        ERRLOG_LineErrorNew(MSG_MDL_NA_NOT_ALLOWED_TYPICAL_VALUE);
    const bool bMin = r->eMinFlag == RNG_GIVEN;
    const bool bMax = r->eMaxFlag == RNG_GIVEN;
    if (bMin && (r->dMin > r->dTyp || (bMax && r->dMin > r->dMax)))
        ERRLOG_LineWarnNew(MSG_MDL_MIN_VALUE_NOT_SMALLEST_VALUE, pMdl->szName, szName);
    if (bMax && (r->dTyp > r->dMax || (bMin && r->dMin > r->dMax)))
        ERRLOG_LineWarnNew(MSG_MDL_MAX_VALUE_NOT_LARGEST_VALUE, pMdl->szName, szName);
}

namespace {

void s_setVinlVinh(MDL *pMdl, const char *szLine, const char *szName, double **ppd, int eWarn)
{
    const int eType = pMdl->eModel_type;
    if (s_isInputType(eType))
        s_SetVinlVinhVmeasCrefRrefVref(szLine, pMdl, ppd, szName);
    else if (eType >= MDL_TYPE_INPUT)
        ERRLOG_LineWarnNew(eWarn, s_typeName(eType, "No Type"));
    /* A type not known yet: the line is dropped without a message. */
}

void s_setTestLoad(MDL *pMdl, const char *szLine, const char *szName, double **ppd, int eWarn)
{
    if (s_isNoTestLoadType(pMdl->eModel_type))
        ERRLOG_LineWarnNew(eWarn, s_typeName(pMdl->eModel_type, "No Type"));
    else
        s_SetVinlVinhVmeasCrefRrefVref(szLine, pMdl, ppd, szName);
}

void s_setDiffLoad(MDL *pMdl, const char *szLine, const char *szName, double **ppd,
                   int eVersionError, int eWarn)
{
    if (geFileVersion < 4)
        ERRLOG_LineErrorNew(eVersionError);
    else if (s_isDiffLoadType(pMdl->eModel_type))
        s_SetVinlVinhVmeasCrefRrefVref(szLine, pMdl, ppd, szName);
    else
        ERRLOG_LineWarnNew(eWarn, s_typeName(pMdl->eModel_type, "No Type"));
}

void s_setPartialCcomp(MDL *pMdl, const char *szLine, const char *szName, RNG **ppRng,
                       int eVersionError)
{
    if (geFileVersion < 4)
        ERRLOG_LineErrorNew(eVersionError);
    else
        s_SetCcompParams(szLine, pMdl, ppRng, szName);
}

/* One data line directly after the [Model] line. */
void s_subParamLine(MDL *m, const char *szLine)
{
    char szName[CMN_PATH_SIZE];
    if (!REC_FirstToken(szLine, szName, sizeof szName, "Model Sub-Parameter", MSG_MDL_UNABLE_PARSE,
                        REC_HERE))
        return;
    const REC_NAMECODE *pRow = REC_FindExact(model_subs, REC_ROWS(model_subs), szName);
    if (!pRow) {
        ERRLOG_LineErrorNew(MSG_MDL_UNKNOWN_LINE_AMONG_MODEL_DATA);
        return;
    }
    const char *szSub = pRow->szName;
    switch (pRow->eCode) {
    case SUB_MODEL_TYPE:
        s_setWord(m, szLine, szSub, &m->eModel_type, io_types, s_allowedTypeRows());
        break;
    case SUB_POLARITY:
        s_setWord(m, szLine, szSub, &m->ePolarity, polarities, REC_ROWS(polarities));
        break;
    case SUB_ENABLE:
        s_setWord(m, szLine, szSub, &m->eEnable, enables, REC_ROWS(enables));
        break;
    case SUB_VINL:
        s_setVinlVinh(m, szLine, szSub, &m->pdVinl, MSG_MDL_VINL_NOT_SPECIFIED_MODEL_TYPE);
        break;
    case SUB_VINH:
        s_setVinlVinh(m, szLine, szSub, &m->pdVinh, MSG_MDL_VINH_NOT_SPECIFIED_MODEL_TYPE);
        break;
    case SUB_VMEAS:
        s_setTestLoad(m, szLine, szSub, &m->pdVmeas, MSG_MDL_VMEAS_NOT_SPECIFIED_MODEL_TYPE);
        break;
    case SUB_CREF:
        s_setTestLoad(m, szLine, szSub, &m->pdCref, MSG_MDL_CREF_NOT_SPECIFIED_MODEL_TYPE);
        break;
    case SUB_RREF:
        s_setTestLoad(m, szLine, szSub, &m->pdRref, MSG_MDL_RREF_NOT_SPECIFIED_MODEL_TYPE);
        break;
    case SUB_VREF:
        s_setTestLoad(m, szLine, szSub, &m->pdVref, MSG_MDL_VREF_NOT_SPECIFIED_MODEL_TYPE);
        break;
    case SUB_RREF_DIFF:
        s_setDiffLoad(m, szLine, szSub, &m->pdRref_diff, MSG_MDL_SUB_PARAMETER_RREF_DIFF_VALID,
                      MSG_MDL_RREFF_DIFF_NOT_SPECIFIED_MODEL);
        break;
    case SUB_CREF_DIFF:
        s_setDiffLoad(m, szLine, szSub, &m->pdCref_diff, MSG_MDL_SUB_PARAMETER_CREF_DIFF_VALID,
                      MSG_MDL_CREFF_DIFF_NOT_SPECIFIED_MODEL);
        break;
    case SUB_C_COMP:
        s_SetCcompParams(szLine, m, &m->rngC_comp, szSub);
        break;
    case SUB_C_COMP_PULLUP:
        s_setPartialCcomp(m, szLine, szSub, &m->rngC_comp_pullup,
                          MSG_MDL_SUB_PARAMETER_C_COMP_PULLUP);
        break;
    case SUB_C_COMP_PULLDOWN:
        s_setPartialCcomp(m, szLine, szSub, &m->rngC_comp_pulldown,
                          MSG_MDL_SUB_PARAMETER_C_COMP_PULLDOWN);
        break;
    case SUB_C_COMP_POWER_CLAMP:
        s_setPartialCcomp(m, szLine, szSub, &m->rngC_comp_power_clamp,
                          MSG_MDL_SUB_PARAMETER_C_COMP_POWER);
        break;
    case SUB_C_COMP_GND_CLAMP:
        s_setPartialCcomp(m, szLine, szSub, &m->rngC_comp_gnd_clamp,
                          MSG_MDL_SUB_PARAMETER_C_COMP_GND);
        break;
    default:
        break;
    }
}

/* ---- external bodies: ports and converter lines ------------------------ */

int s_plistlength(const EXTPORT *pList)
{
    int n = 0;
    for (; pList; pList = pList->pNext)
        ++n;
    return n;
}

bool s_portListHas(const EXTPORT *pList, const char *szName)
{
    for (; pList; pList = pList->pNext)
        if (strcmp(pList->szName, szName) == 0)
            return true;
    return false;
}

/* A copy of the name in front of the list; bug 100 and nothing on failure. */
void s_prependPort(EXTPORT **ppList, const char *szName)
{
    EXTPORT *pPort = nullptr;
    if (!CMN_malloc(&pPort, sizeof *pPort)) {
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, CMN_SourceName(__FILE__), __LINE__);
        return;
    }
    pPort->szName = CMN_StrMake(szName);
    if (!pPort->szName) {
        CMN_free(pPort);
        return;
    }
    REC_Prepend(ppList, pPort);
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
        s_prependPort(ppList, szName);
        return;
    }
    const EXTPORT *pList = *ppList;
    if (strcmp(szName, "D_switch") == 0) {
        if (s_portListHas(pList, "D_drive") || s_portListHas(pList, "D_receive") ||
            s_portListHas(pList, "D_enable"))
            ERRLOG_LineErrorNew(MSG_MDL_D_SWITCH_WITH_OTHER_DIGITAL_PORTS);
    } else if (s_inList(szName, {"D_drive", "D_receive", "D_enable"})) {
        if (s_portListHas(pList, "D_switch"))
            ERRLOG_LineErrorNew(MSG_MDL_PORT_NOT_ALLOWED_WITH_D_SWITCH, szName);
    }
    s_prependPort(ppList, szName);
}

/* A digital port of a circuit's converter line joins pDigitalPorts. */
void s_addDigitalPort(EXTMDL *pBody, const char *szPort)
{
    if (s_isReservedPort(szPort))
        s_MDL_AddPort(pBody, szPort, 1);
    else
        s_prependPort(&pBody->pDigitalPorts, szPort);
}

/* Both analog ports of a converter line must be A_gnd or a Ports name. */
bool s_analogPortsKnown(const EXTMDL *pBody, const char *szPort1, const char *szPort2)
{
    for (const char *szPort : {szPort1, szPort2}) {
        if (strcmp(szPort, "A_gnd") != 0 && !s_portListHas(pBody->pPorts, szPort)) {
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

/* A converter value: error 149 unless it reads as a plain number. */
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
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, CMN_SourceName(__FILE__), __LINE__);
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
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, CMN_SourceName(__FILE__), __LINE__);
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
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, CMN_SourceName(__FILE__), __LINE__);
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
    const REC_NAMECODE *pRow = REC_FindExact(extlanguage_subs, REC_ROWS(extlanguage_subs), szValue);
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
    const REC_NAMECODE *pRow = REC_FindExact(extcorner_subs, REC_ROWS(extcorner_subs), szCorner);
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
    const A2D *pNew = pCnr->pA2D;
    for (const A2D *pOld = pNew->pNext; pOld; pOld = pOld->pNext) {
        if (strcmp(pOld->szD_port, pNew->szD_port) == 0) {
            ERRLOG_LineErrorNew(MSG_MDL_DIGITAL_PORT_ALREADY_USED_PREVIOUS, pNew->szD_port);
            break;
        }
    }
}

void s_extParameters(EXTMDL *pBody, const CMN_ARGS &args)
{
    REC_TAIL<EXTPORT> tail;
    for (int i = 1; i < args.iStored; ++i) {
        EXTPORT *pParam = nullptr;
        if (!CMN_malloc(&pParam, sizeof *pParam)) {
            ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, CMN_SourceName(__FILE__), __LINE__);
            return;
        }
        pParam->szName = CMN_StrMake(args.ppArgs[i]);
        if (!pParam->szName) {
            CMN_free(pParam);
            return;
        }
        REC_Append(&pBody->pParameters, &tail, pParam);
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
    const REC_NAMECODE *pClass =
        REC_FindExact(port_type_classes, REC_ROWS(port_type_classes), args.ppArgs[2]);
    EXTPORTTYPE *pEntry = nullptr;
    if (!CMN_malloc(&pEntry, sizeof *pEntry)) {
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, CMN_SourceName(__FILE__), __LINE__);
        return;
    }
    pEntry->szPort = CMN_StrMake(args.ppArgs[1]);
    if (!pEntry->szPort) {
        CMN_free(pEntry);
        return;
    }
    pEntry->ePort_type = pClass ? pClass->eCode : CCALL_AMS_UNKNOWN;
    REC_Prepend(&pBody->pPortTypes, pEntry);
}

} // namespace

/* One sub-parameter line of an [External Model] (bCircuit 0) or an
 * [External Circuit] (bCircuit 1). */
static void s_SetExtMdlSubParms(const char *szLine, EXTMDL *pBody, int bCircuit)
{
    CMN_ASSERT(pBody != nullptr);
    CMN_ARGS args;
    if (!CMN_ArgParse(szLine, EXT_MAX_ITEMS, &args)) {
        ERRLOG_LineBugNew(MSG_MDL_UNABLE_PARSE, "External Model Sub-Parameter",
                          CMN_SourceName(__FILE__), __LINE__);
        return;
    }
    if (args.iStored < 1) {
        CMN_ArgFree(&args);
        return;
    }
    const REC_NAMECODE *pRow =
        REC_FindExact(extmodel_subs, REC_ROWS(extmodel_subs), args.ppArgs[0]);
    switch (pRow ? pRow->eCode : 0) {
    case EXTSUB_LANGUAGE:
        s_extLanguage(pBody, args);
        break;
    case EXTSUB_CORNER:
        s_extCorner(pBody, args);
        break;
    case EXTSUB_PORTS:
        for (int i = 1; i < args.iStored; ++i)
            s_MDL_AddPort(pBody, args.ppArgs[i], 0);
        break;
    case EXTSUB_D_TO_A:
        s_extD2A(pBody, args, bCircuit);
        break;
    case EXTSUB_A_TO_D:
        s_extA2D(pBody, args, bCircuit);
        break;
    case EXTSUB_PARAMETERS:
        s_extParameters(pBody, args);
        break;
    case EXTSUB_PORT_TYPE:
        s_extPortType(pBody, args);
        break;
    default:
        ERRLOG_LineErrorNew(MSG_MDL_INVALID_SETTING, "[External Model] subparameter",
                            args.ppArgs[0]);
        break;
    }
    CMN_ArgFree(&args);
}

namespace {

/* ---- section and model ends ------------------------------------------- */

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
}

/* A port of a circuit's corner used both as a digital and an analog port. */
void s_checkMixedPort(const char *szCircuit, const EXTCNR *pCnr, const char *szLabel)
{
    CMN_ASSERT(szCircuit != nullptr && pCnr != nullptr);
    std::vector<const char *> analog;
    std::vector<const char *> digital;
    for (const A2D *p = pCnr->pA2D; p; p = p->pNext) {
        digital.push_back(p->szD_port);
        analog.push_back(p->szPort1);
        analog.push_back(p->szPort2);
    }
    for (const D2A *p = pCnr->pD2A; p; p = p->pNext) {
        digital.push_back(p->szD_port);
        analog.push_back(p->szPort1);
        analog.push_back(p->szPort2);
    }
    for (const char *szD : digital)
        for (const char *szA : analog)
            if (strcmp(szD, szA) == 0) {
                ERRLOG_ErrorNew(MSG_MDL_EXTERNAL_CIRCUIT_CORNER_PORT_USED, szCircuit, szLabel, szD);
                break;
            }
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
        if (s_typeIn(eType, r.types))
            return r.ports;
    return {};
}

bool s_vectorHas(const std::vector<const char *> &names, const char *szName)
{
    for (const char *sz : names)
        if (strcmp(sz, szName) == 0)
            return true;
    return false;
}

/* The reserved-port rule of an external model's port names. */
void s_typePortCheck(const char *szModel, int eType, const std::vector<const char *> &names,
                     const char *szTag)
{
    const char *szType = s_typeName(eType, "Unknown");
    const std::initializer_list<const char *> required = s_requiredFor(eType);
    for (const char *szPort : required)
        if (!s_vectorHas(names, szPort))
            ERRLOG_ErrorNew(MSG_MDL_EXTERNAL_MODEL_CORNER_TYPE_DOES, szModel, szTag, szType,
                            szPort);
    for (const char *szName : names) {
        if (!s_isReservedPort(szName) || s_inList(szName, required) ||
            s_inArray(szName, ALWAYS_ALLOWED_PORTS))
            continue;
        ERRLOG_ErrorNew(MSG_MDL_EXTERNAL_MODEL_CORNER_TYPE_CONTAINS, szModel, szTag, szType,
                        szName);
    }
}

void s_addUnique(std::vector<const char *> &names, const char *szName)
{
    if (!s_vectorHas(names, szName))
        names.push_back(szName);
}

/* The [End External Model] checks. */
void s_endExternalModel(MDL *pMdl)
{
    const EXTMDL *pBody = pMdl->pExternal_Model;
    if (!pBody->pTyp)
        ERRLOG_LineErrorNew(MSG_MDL_NO_TYP_CORNER_DEFINED_EXTERNAL);
    MDL_CnrMustMatchTyp(pBody->pTyp, pBody->pMin, pMdl->szName, "Min");
    MDL_CnrMustMatchTyp(pBody->pTyp, pBody->pMax, pMdl->szName, "Max");
    const int nPorts = s_plistlength(pBody->pPorts);
    if (nPorts <= 1)
        ERRLOG_WarnNew(MSG_MDL_EXTERNAL_MODEL_SUSPICIOUSLY_FEW_PORTS, pMdl->szName, nPorts);
    s_D2APortPairCheck(pBody->pTyp);
    s_D2APortPairCheck(pBody->pMax);
    s_D2APortPairCheck(pBody->pMin);
    if (!pMdl->eModel_type)
        return;
    std::vector<const char *> names;
    if (pBody->eLanguage == EXT_LANGUAGE_SPICE) {
        if (!pBody->pTyp)
            return;
        for (const A2D *p = pBody->pTyp->pA2D; p; p = p->pNext)
            for (const char *sz : {p->szD_port, p->szPort1, p->szPort2})
                s_addUnique(names, sz);
        for (const D2A *p = pBody->pTyp->pD2A; p; p = p->pNext)
            for (const char *sz : {p->szD_port, p->szPort1, p->szPort2})
                s_addUnique(names, sz);
    }
    for (const EXTPORT *p = pBody->pPorts; p; p = p->pNext)
        s_addUnique(names, p->szName);
    s_typePortCheck(pMdl->szName, pMdl->eModel_type, names,
                    pBody->eLanguage == EXT_LANGUAGE_SPICE ? "TYP" : "ALL");
}

/* The end of the sub-parameters (the [Model] section). */
void s_subParamsEnd(const MDL *m)
{
    if (!m->eModel_type)
        ERRLOG_ErrorNew(MSG_MDL_NOT_DEFINED, m->szName, "Model_type");
    if (!s_isBidirectionalType(m->eModel_type) || !m->pdVmeas)
        return;
    if (m->pdVinl && *m->pdVinl >= *m->pdVmeas)
        ERRLOG_CautionNew(MSG_MDL_VMEAS_VINL_MODEL, m->szName);
    if (m->pdVinh && *m->pdVmeas >= *m->pdVinh)
        ERRLOG_CautionNew(MSG_MDL_VMEAS_VINH_MODEL, m->szName);
}

void s_curveEnd(const MDL *m, int eCode, CRV *pCrv, const char *szName)
{
    if (pCrv)
        CRV_Fini(m->szName, m->eModel_type, eCode, pCrv, szName, "Model");
}

/* Closes the section of the last model keyword; false when the model must
 * not end here (an [External Model] section left without its end). */
bool s_sectionEnd(MDL *m, int eNewCode)
{
    switch (gCurrentKeyword) {
    case KW_EXTERNAL_MODEL:
        if (eNewCode == KW_END_EXTERNAL_MODEL && m->pExternal_Model) {
            s_endExternalModel(m);
            return false;
        }
        if (!m->pExternal_Model)
            ERRLOG_LineErrorNew(MSG_MDL_END_EXTERNAL_MODEL_NO_EXTERNAL);
        ERRLOG_LineErrorNew(MSG_MDL_EXPECTING_END_EXTERNAL_MODEL);
        /* A new [Model] still completes the interrupted one. */
        if (eNewCode == KW_MODEL) {
            s_Fini(m);
            gCurrentModel = nullptr;
        }
        return false;
    case KW_MODEL:
        s_subParamsEnd(m);
        break;
    case KW_PULLDOWN:
        s_curveEnd(m, KW_PULLDOWN, m->pPulldown, "Pulldown");
        break;
    case KW_PULLUP:
        s_curveEnd(m, KW_PULLUP, m->pPullup, "Pullup");
        break;
    case KW_GND_CLAMP:
        s_curveEnd(m, KW_GND_CLAMP, m->pGND_Clamp, "GND Clamp");
        break;
    case KW_POWER_CLAMP:
        s_curveEnd(m, KW_POWER_CLAMP, m->pPOWER_Clamp, "POWER Clamp");
        break;
    case KW_RAMP:
        if (m->pRamp)
            RAMP_Fini(m->pRamp);
        break;
    case KW_RISING_WAVEFORM:
        WVFRM_Fini("Rising", WVFRM_MODE_WAVEFORM);
        break;
    case KW_FALLING_WAVEFORM:
        WVFRM_Fini("Falling", WVFRM_MODE_WAVEFORM);
        break;
    case KW_MODEL_SPEC:
        if (m->pModel_Spec)
            MSPEC_Fini(m);
        break;
    case KW_RECEIVER_THRESHOLDS:
        if (m->pReceiver_Thresholds)
            RCVTH_Fini(m);
        break;
    case KW_DRIVER_SCHEDULE:
        if (m->pDriver_Schedule)
            DRVSH_Fini(m->pDriver_Schedule, m->szName);
        break;
    case KW_SERIES_CURRENT:
        if (gCurrentSeries)
            s_curveEnd(m, KW_SERIES_CURRENT, gCurrentSeries->pSeries_current, "Series_Current");
        break;
    case KW_SERIES_MOSFET:
        if (gCurrentSeries && gCurrentSeries->pSeries_MOSFET)
            SMOS_Fini(m, KW_SERIES_MOSFET);
        break;
    case KW_ALGORITHMIC_MODEL:
        if (eNewCode != KW_END_ALGORITHMIC_MODEL)
            ERRLOG_LineErrorNew(MSG_MDL_MISSING_END_ALGORITHMIC_MODEL_KEYWORD);
        ALGMOD_Fini(m->pAlgorithmic_Model);
        break;
    case KW_ISSO_PD:
        s_curveEnd(m, KW_ISSO_PD, m->pISSO_PD, "ISSO PD");
        break;
    case KW_ISSO_PU:
        s_curveEnd(m, KW_ISSO_PU, m->pISSO_PU, "ISSO PU");
        break;
    case KW_COMPOSITE_CURRENT:
        if (gLastRiseFallParsed) {
            WVFRM_Fini("Composite Current", WVFRM_MODE_COMPOSITE);
            gLastRiseFallParsed = nullptr;
        }
        break;
    case KW_BEGIN_EMI_MODEL:
        if (eNewCode != KW_END_EMI_MODEL)
            ERRLOG_LineErrorNew(MSG_MDL_END_EMI_MODEL_KEYWORD_EXPECTED);
        MDLEMI_Fini(m);
        break;
    default:
        break;
    }
    return true;
}

/* ---- completion rules of a whole model --------------------------------- */

/* Keywords a Series or Series_switch model may not hold, in report order. */
void s_seriesForbidden(const MDL *m, int eCode)
{
    const struct {
        bool bPresent;
        const char *szName;
    } items[] = {
        {m->pPullup != nullptr, "Pullup"},
        {m->pPulldown != nullptr, "Pulldown"},
        {m->pPOWER_Clamp != nullptr, "POWER_Clamp"},
        {m->pGND_Clamp != nullptr, "GND_Clamp"},
        {m->pRising_Waveform != nullptr, "Rising Waveform"},
        {m->pFalling_Waveform != nullptr, "Falling Waveform"},
        {m->rngTTgnd != nullptr, "TTgnd"},
        {m->rngTTpower != nullptr, "TTpower"},
        {m->pDriver_Schedule != nullptr, "Driver Schedule"},
    };
    for (const auto &item : items)
        if (item.bPresent)
            ERRLOG_ErrorNew(eCode, m->szName, item.szName);
    if (m->pModel_Spec)
        ERRLOG_WarnNew(eCode, m->szName, "Model Spec");
}

void s_finiSeries(const MDL *m)
{
    if (m->eModel_type == MDL_TYPE_SERIES) {
        s_seriesForbidden(m, MSG_MDL_NOT_ALLOWED_WHEN_MODEL_TYPE_SERIES);
        if (m->pOn)
            SINFO_Test(m->pOn, m->szName, "");
    } else if (m->eModel_type == MDL_TYPE_SERIES_SWITCH) {
        s_seriesForbidden(m, MSG_MDL_NOT_ALLOWED_WHEN_MODEL_TYPE_SERIES_SWITCH);
        if (!m->pOn)
            ERRLOG_ErrorNew(MSG_MDL_TYPE_SERIES_SWITCH_KEYWORD_REQUIRED, m->szName);
        else
            SINFO_Test(m->pOn, m->szName, "[On]");
        if (!m->pOff)
            ERRLOG_ErrorNew(MSG_MDL_TYPE_SERIES_SWITCH_OFF_KEYWORD, m->szName);
        else
            SINFO_Test(m->pOff, m->szName, "[Off]");
    }
}

/* The supply a [Receiver Thresholds] block refers to must be defined. */
void s_finiReferenceSupply(const MDL *m)
{
    const char *szSupply =
        m->pReceiver_Thresholds ? m->pReceiver_Thresholds->szReference_supply : nullptr;
    if (!szSupply)
        return;
    const struct {
        const char *szSupply;
        bool bDefined;
        int eCode;
    } supplies[] = {
        {"Power_clamp_ref", m->rngPOWER_Clamp_Reference != nullptr,
         MSG_MDL_RECEIVER_THRESHOLDS_USE_POWER_CLAMP},
        {"Gnd_clamp_ref", m->rngGND_Clamp_Reference != nullptr,
         MSG_MDL_RECEIVER_THRESHOLDS_USE_GND_CLAMP},
        {"Pullup_ref", m->rngPullup_Reference != nullptr,
         MSG_MDL_RECEIVER_THRESHOLDS_USE_PULLUP_REFERENCE},
        {"Pulldown_ref", m->rngPulldown_Reference != nullptr,
         MSG_MDL_RECEIVER_THRESHOLDS_USE_PULLDOWN_REFERENCE},
        {"Ext_ref", m->rngExternal_Reference != nullptr,
         MSG_MDL_RECEIVER_THRESHOLDS_USE_EXTERNAL_REFERENCE},
    };
    for (const auto &s : supplies)
        if (strcmp(szSupply, s.szSupply) == 0 && !s.bDefined)
            ERRLOG_ErrorNew(s.eCode, m->szName);
}

void s_finiTestLoads(const MDL *m)
{
    const MSPEC *pSpec = m->pModel_Spec;
    const bool bVmeas = m->pdVmeas || (pSpec && pSpec->rngVmeas);
    const bool bVref = m->pdVref || (pSpec && pSpec->rngVref);
    const bool bRref = m->pdRref || (pSpec && pSpec->rngRref);
    const int eType = m->eModel_type;
    if (s_isOpenCollectorLoadType(eType)) {
        if (!bVmeas || !bVref || !bRref)
            ERRLOG_WarnNew(MSG_MDL_VMEAS_VREF_RREF_TIMING_TEST, m->szName);
    } else if (s_isDiffOutputType(eType)) {
        if (!m->pdRref_diff && !m->pdCref_diff)
            ERRLOG_WarnNew(MSG_MDL_RREF_DIFF_CREF_DIFF_TIMING, m->szName);
    } else if (s_isPlainOutputType(eType)) {
        if (!bVmeas)
            ERRLOG_WarnNew(MSG_MDL_VMEAS_TIMING_TEST_LOAD_PARAMETER, m->szName);
    }
}

} // namespace

void s_Fini(MDL *m)
{
    CMN_ASSERT(m != nullptr);
    const char *szName = m->szName;
    const int eType = m->eModel_type;
    if (!m->rngC_comp && !m->rngC_comp_pullup && !m->rngC_comp_pulldown &&
        !m->rngC_comp_power_clamp && !m->rngC_comp_gnd_clamp && !m->pExternal_Model)
        ERRLOG_ErrorNew(MSG_MDL_C_COMP_OR_PARTS_REQUIRED, szName);
    if (s_isInputType(eType) && !m->pReceiver_Thresholds) {
        if (!m->pdVinl)
            ERRLOG_WarnNew(MSG_MDL_TYPE_REQUIRES_SUBPARAMETER, szName, s_typeName(eType, "No Type"),
                           "Vinl");
        if (!m->pdVinh)
            ERRLOG_WarnNew(MSG_MDL_TYPE_REQUIRES_SUBPARAMETER, szName, s_typeName(eType, "No Type"),
                           "Vinh");
    }
    if (eType != MDL_TYPE_TERMINATOR) {
        if (m->rngRgnd)
            ERRLOG_ErrorNew(MSG_MDL_SET_WHEN_MODEL_TYPE_NOT, szName, "Rgnd");
        if (m->rngRpower)
            ERRLOG_ErrorNew(MSG_MDL_SET_WHEN_MODEL_TYPE_NOT, szName, "Rpower");
        if (m->rngRac)
            ERRLOG_ErrorNew(MSG_MDL_SET_WHEN_MODEL_TYPE_NOT, szName, "Rac");
        if (m->rngCac)
            ERRLOG_ErrorNew(MSG_MDL_SET_WHEN_MODEL_TYPE_NOT, szName, "Cac");
    }
    if (m->rngCac && !m->rngRac)
        ERRLOG_ErrorNew(MSG_MDL_RAC_DEFINED_WHEN_CAC, szName);
    if (m->rngRac && !m->rngCac)
        ERRLOG_ErrorNew(MSG_MDL_CAC_DEFINED_WHEN_RAC, szName);
    if (!m->rngVoltage_Range) {
        if (!m->rngPullup_Reference)
            ERRLOG_ErrorNew(MSG_MDL_REQUIRED_WHEN_NO_VOLTAGE_RANGE, szName, "Pullup Reference");
        if (!m->rngPulldown_Reference)
            ERRLOG_ErrorNew(MSG_MDL_REQUIRED_WHEN_NO_VOLTAGE_RANGE, szName, "Pulldown Reference");
        if (!m->rngPOWER_Clamp_Reference)
            ERRLOG_ErrorNew(MSG_MDL_REQUIRED_WHEN_NO_VOLTAGE_RANGE, szName,
                            "POWER Clamp Reference");
        if (!m->rngGND_Clamp_Reference)
            ERRLOG_ErrorNew(MSG_MDL_REQUIRED_WHEN_NO_VOLTAGE_RANGE, szName, "GND Clamp Reference");
    }
    if (s_isSeriesType(eType)) {
        if (m->pRamp)
            ERRLOG_ErrorNew(MSG_MDL_RAMP_NOT_ALLOWED_SERIES_SERIES, szName);
    } else if (!s_isRampFreeType(eType) && !m->pRamp) {
        ERRLOG_ErrorNew(MSG_MDL_RAMP_NOT_DEFINED, szName);
    }
    s_finiSeries(m);
    s_finiReferenceSupply(m);
    s_finiTestLoads(m);
}

/* ---- the keyword protocol of models ------------------------------------- */

void MDL_Init(void)
{
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        ERRLOG_BugNew(MSG_MDL_UNABLE_GET_IBIS_STRUCTURE);
        return;
    }
    if (!MDL_New(&gCurrentModel))
        return;
    gCurrentSeries = nullptr;
    IBIS_AddMdl(pIbis, gCurrentModel);
}

int MDL_New(MDL **ppMdl)
{
    CMN_ASSERT(ppMdl != nullptr);
    if (!CMN_malloc(ppMdl, sizeof **ppMdl)) {
        *ppMdl = nullptr;
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, CMN_SourceName(__FILE__), __LINE__);
        return 0;
    }
    (*ppMdl)->eDiffState = MDL_DIFF_STATE_NEW;
    return 1;
}

void MDL_Fini(int eNewCode)
{
    MDL *m = gCurrentModel;
    if (!m)
        return;
    if (!s_sectionEnd(m, eNewCode))
        return;
    if (eNewCode == KW_END_EMI_MODEL) {
        if (gCurrentKeyword != KW_BEGIN_EMI_MODEL)
            ERRLOG_LineErrorNew(MSG_MDL_ORPHAN_END_EMI_MODEL_KEYWORD);
        return;
    }
    if (eNewCode == KW_END_ALGORITHMIC_MODEL) {
        if (gCurrentKeyword != KW_ALGORITHMIC_MODEL)
            ERRLOG_LineErrorNew(MSG_MDL_ORPHAN_END_ALGORITHMIC_MODEL_KEYWORD);
        return;
    }
    if (eNewCode >= KW_EXTERNAL_MODEL && eNewCode <= KW_END_EMI_MODEL && eNewCode != KW_MODEL)
        return;
    s_Fini(m);
    gCurrentModel = nullptr;
}

namespace {

void s_modelKeywordLine(MDL *m, int eCode, char *szLine)
{
    const int ePrev = gCurrentKeyword;
    gCurrentKeyword = eCode;
    switch (eCode) {
    case KW_EXTERNAL_MODEL:
        if (m->pExternal_Model)
            ERRLOG_LineErrorNew(MSG_MDL_ALREADY_DEFINED_MODEL, "[External_Model]", m->szName);
        else
            EXTMDL_New(&m->pExternal_Model);
        break;
    case KW_MODEL:
        s_modelName(m, szLine);
        break;
    case KW_TEMPERATURE_RANGE:
        s_rangeKeyword(m, szLine, "Temperature Range", &m->rngTemperature_Range);
        break;
    case KW_VOLTAGE_RANGE:
        s_rangeKeyword(m, szLine, "Voltage Range", &m->rngVoltage_Range);
        break;
    case KW_PULLUP_REFERENCE:
        s_rangeKeyword(m, szLine, "Pullup Reference", &m->rngPullup_Reference);
        break;
    case KW_PULLDOWN_REFERENCE:
        s_rangeKeyword(m, szLine, "Pulldown Reference", &m->rngPulldown_Reference);
        break;
    case KW_POWER_CLAMP_REFERENCE:
        s_rangeKeyword(m, szLine, "POWER Clamp Reference", &m->rngPOWER_Clamp_Reference);
        break;
    case KW_GND_CLAMP_REFERENCE:
        s_rangeKeyword(m, szLine, "GND Clamp Reference", &m->rngGND_Clamp_Reference);
        break;
    case KW_EXTERNAL_REFERENCE:
        s_rangeKeyword(m, szLine, "External Reference", &m->rngExternal_Reference);
        break;
    case KW_PULLDOWN:
        CRV_New(szLine, "Pulldown", &m->pPulldown);
        break;
    case KW_PULLUP:
        CRV_New(szLine, "Pullup", &m->pPullup);
        break;
    case KW_GND_CLAMP:
        CRV_New(szLine, "GND Clamp", &m->pGND_Clamp);
        break;
    case KW_POWER_CLAMP:
        CRV_New(szLine, "POWER Clamp", &m->pPOWER_Clamp);
        break;
    case KW_RGND:
        s_rangeKeyword(m, szLine, "Rgnd", &m->rngRgnd);
        break;
    case KW_RPOWER:
        s_rangeKeyword(m, szLine, "Rpower", &m->rngRpower);
        break;
    case KW_RAC:
        s_rangeKeyword(m, szLine, "Rac", &m->rngRac);
        break;
    case KW_CAC:
        s_rangeKeyword(m, szLine, "Cac", &m->rngCac);
        break;
    case KW_RAMP:
        RAMP_New(szLine, &m->pRamp);
        break;
    case KW_RISING_WAVEFORM:
        WVFRM_New(szLine, &m->pRising_Waveform, "Rising Waveform");
        break;
    case KW_FALLING_WAVEFORM:
        WVFRM_New(szLine, &m->pFalling_Waveform, "Falling Waveform");
        break;
    case KW_TTGND:
        if (s_rangeKeyword(m, szLine, "TTgnd", &m->rngTTgnd))
            s_checkNotNegative(m->rngTTgnd, MSG_MDL_TTGND_TYPICAL_VALUE_0,
                               MSG_MDL_TTGND_MIN_VALUE_0, MSG_MDL_TTGND_MAX_VALUE_0);
        break;
    case KW_TTPOWER:
        if (s_rangeKeyword(m, szLine, "TTpower", &m->rngTTpower))
            s_checkNotNegative(m->rngTTpower, MSG_MDL_TTPOWER_TYPICAL_VALUE_0,
                               MSG_MDL_TTPOWER_MIN_VALUE_0, MSG_MDL_TTPOWER_MAX_VALUE_0);
        break;
    case KW_MODEL_SPEC:
        if (s_modelSpecOutOfOrder(m))
            ERRLOG_LineErrorNew(MSG_MDL_SPEC_SPECIFIED_IMMEDIATELY_AFTER_SUBPARAMETERS);
        MSPEC_New(szLine, &m->pModel_Spec);
        break;
    case KW_RECEIVER_THRESHOLDS:
        if (s_hasBodyKeyword(m))
            ERRLOG_LineErrorNew(MSG_MDL_RECEIVER_THRESHOLDS_SPECIFIED_IMMEDIATELY_AFTER);
        if (!s_isInputType(m->eModel_type))
            ERRLOG_LineWarnNew(MSG_MDL_RECEIVER_THRESHOLDS_NOT_SPECIFIED_MODEL,
                               s_typeName(m->eModel_type, "No Type"));
        RCVTH_New(szLine, &m->pReceiver_Thresholds);
        break;
    case KW_DRIVER_SCHEDULE:
        DRVSH_New(szLine, &m->pDriver_Schedule);
        break;
    case KW_ON:
        s_onOff(m, szLine, &m->pOn, "[On]");
        break;
    case KW_OFF:
        s_onOff(m, szLine, &m->pOff, "[Off]");
        break;
    case KW_R_SERIES:
    case KW_L_SERIES:
    case KW_RL_SERIES:
    case KW_C_SERIES:
    case KW_LC_SERIES:
    case KW_RC_SERIES: {
        SINFO *pSet = s_seriesSet(m);
        if (!pSet)
            break;
        RNG **slots[] = {&pSet->rngR_series, &pSet->rngL_series,  &pSet->rngRl_series,
                         &pSet->rngC_series, &pSet->rngLc_series, &pSet->rngRc_series};
        static const char *const names[] = {"R_series", "L_series",  "Rl_series",
                                            "C_series", "Lc_series", "Rc_series"};
        const int i = eCode - KW_R_SERIES;
        s_rangeKeyword(m, szLine, names[i], slots[i]);
        break;
    }
    case KW_SERIES_CURRENT: {
        SINFO *pSet = s_seriesSet(m);
        if (pSet)
            CRV_New(szLine, "Series_Current", &pSet->pSeries_current);
        break;
    }
    case KW_SERIES_MOSFET:
        s_seriesMosfet(m, szLine);
        break;
    case KW_ADD_SUBMODEL:
        s_addSubmodelKeyword(m, szLine);
        break;
    case KW_ALGORITHMIC_MODEL:
        ALGMOD_New(szLine, &m->pAlgorithmic_Model);
        break;
    case KW_ISSO_PD:
        CRV_New(szLine, "ISSO_PD", &m->pISSO_PD);
        break;
    case KW_ISSO_PU:
        CRV_New(szLine, "ISSO_PU", &m->pISSO_PU);
        break;
    case KW_COMPOSITE_CURRENT:
        s_compositeCurrent(m, szLine, ePrev);
        break;
    case KW_BEGIN_EMI_MODEL:
        MDLEMI_New(szLine, &m->pEmi);
        break;
    default:
        break; /* the end keywords: their work is the section end */
    }
}

void s_modelDataLine(MDL *m, int eCode, char *szLine)
{
    switch (eCode) {
    case KW_EXTERNAL_MODEL:
        if (m->pExternal_Model)
            s_SetExtMdlSubParms(szLine, m->pExternal_Model, 0);
        break;
    case KW_MODEL:
        s_subParamLine(m, szLine);
        break;
    case KW_TEMPERATURE_RANGE:
    case KW_VOLTAGE_RANGE:
    case KW_PULLUP_REFERENCE:
    case KW_PULLDOWN_REFERENCE:
    case KW_POWER_CLAMP_REFERENCE:
    case KW_GND_CLAMP_REFERENCE:
    case KW_EXTERNAL_REFERENCE:
    case KW_RGND:
    case KW_RPOWER:
    case KW_RAC:
    case KW_CAC:
    case KW_TTGND:
    case KW_TTPOWER:
    case KW_ON:
    case KW_OFF:
    case KW_R_SERIES:
    case KW_L_SERIES:
    case KW_RL_SERIES:
    case KW_C_SERIES:
    case KW_LC_SERIES:
    case KW_RC_SERIES:
        ERRLOG_LineErrorNew(MSG_MDL_EXPECTING_KEYWORD_INVALID_LINE);
        break;
    case KW_PULLDOWN:
        CRV_ReceiveLine(szLine, m->pPulldown, "Pulldown");
        break;
    case KW_PULLUP:
        CRV_ReceiveLine(szLine, m->pPullup, "Pullup");
        break;
    case KW_GND_CLAMP:
        CRV_ReceiveLine(szLine, m->pGND_Clamp, "GND Clamp");
        break;
    case KW_POWER_CLAMP:
        CRV_ReceiveLine(szLine, m->pPOWER_Clamp, "POWER Clamp");
        break;
    case KW_RAMP:
        RAMP_ReceiveLine(szLine, m->pRamp, m->szName);
        break;
    case KW_RISING_WAVEFORM:
        WVFRM_ReceiveLine(szLine, "Rising Waveform");
        break;
    case KW_FALLING_WAVEFORM:
        WVFRM_ReceiveLine(szLine, "Falling Waveform");
        break;
    case KW_MODEL_SPEC:
        MSPEC_ReceiveLine(szLine, m->pModel_Spec, m->szName);
        break;
    case KW_RECEIVER_THRESHOLDS:
        RCVTH_ReceiveLine(szLine, m->pReceiver_Thresholds, m->szName);
        break;
    case KW_DRIVER_SCHEDULE:
        DRVSH_ReceiveLine(szLine, m->pDriver_Schedule, m->szName);
        break;
    case KW_SERIES_CURRENT: {
        SINFO *pSet = s_seriesSet(m);
        if (pSet)
            CRV_ReceiveLine(szLine, pSet->pSeries_current, "Series_Current");
        break;
    }
    case KW_SERIES_MOSFET:
        if (s_seriesSet(m))
            SMOS_ReceiveLine(szLine);
        break;
    case KW_ADD_SUBMODEL:
        s_addSubmodelLine(m, szLine);
        break;
    case KW_ALGORITHMIC_MODEL:
        if (m->pAlgorithmic_Model)
            ALGMOD_ReceiveLine(szLine, m->pAlgorithmic_Model);
        break;
    case KW_ISSO_PD:
        CRV_ReceiveLine(szLine, m->pISSO_PD, "ISSO_PD");
        break;
    case KW_ISSO_PU:
        CRV_ReceiveLine(szLine, m->pISSO_PU, "ISSO_PU");
        break;
    case KW_COMPOSITE_CURRENT:
        if (gLastRiseFallParsed)
            WVFRM_ReceiveLine(szLine, "Composite Current");
        break;
    case KW_BEGIN_EMI_MODEL:
        if (m->pEmi)
            MDLEMI_ReceiveLine(szLine, m->pEmi);
        break;
    case KW_END_EMI_MODEL:
        ERRLOG_LineErrorNew(MSG_MDL_UNKNOWN_LINE_AMONG_MODEL_DATA);
        break;
    default:
        ERRLOG_LineBugNew(MSG_MDL_UNREACHABLE, CMN_SourceName(__FILE__), __LINE__);
        break;
    }
}

} // namespace

void MDL_ReceiveLine(int eKind, int eCode, char *szLine)
{
    CMN_ASSERT(szLine != nullptr);
    MDL *m = gCurrentModel;
    if (eKind == LINE_KEYWORD) {
        if (!m) {
            ERRLOG_LineErrorNew(MSG_MDL_ORPHAN_MODEL_KEYWORD);
            return;
        }
        s_modelKeywordLine(m, eCode, szLine);
        return;
    }
    if (!m) {
        ERRLOG_LineErrorNew(MSG_MDL_ORPHAN_DATA_LINE_KEYWORD);
        return;
    }
    if (eKind == LINE_DATA)
        s_modelDataLine(m, eCode, szLine);
}

/* ---- records and lookups ------------------------------------------------ */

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

void s_freeRng(RNG *pRng)
{
    RNG_Free(pRng);
}

void s_freeValue(double *pd)
{
    if (pd)
        CMN_free(pd);
}

} // namespace

void MDL_Free(MDL *m)
{
    if (!m)
        return;
    if (gIndex.pHead)
        s_forgetIndex(); /* it may hold this model */
    for (double *pd : {m->pdVinl, m->pdVinh, m->pdVmeas, m->pdCref, m->pdRref, m->pdVref,
                       m->pdCref_diff, m->pdRref_diff})
        s_freeValue(pd);
    for (RNG *pRng :
         {m->rngC_comp, m->rngC_comp_pullup, m->rngC_comp_pulldown, m->rngC_comp_power_clamp,
          m->rngC_comp_gnd_clamp, m->rngTemperature_Range, m->rngVoltage_Range,
          m->rngPullup_Reference, m->rngPulldown_Reference, m->rngPOWER_Clamp_Reference,
          m->rngGND_Clamp_Reference, m->rngExternal_Reference, m->rngTTgnd, m->rngTTpower,
          m->rngRgnd, m->rngRpower, m->rngRac, m->rngCac})
        s_freeRng(pRng);
    DRVSH_Free(m->pDriver_Schedule);
    MSPEC_Free(m->pModel_Spec);
    RCVTH_Free(m->pReceiver_Thresholds);
    if (m->pOn)
        SINFO_Free(m->pOn);
    if (m->pOff)
        SINFO_Free(m->pOff);
    REC_FreeList(m->pAdd_Submodel, [](ADDSUBMDL *p) { CMN_free(p); });
    for (CRV *pCrv :
         {m->pPulldown, m->pPullup, m->pGND_Clamp, m->pPOWER_Clamp, m->pISSO_PU, m->pISSO_PD})
        CRV_Free(pCrv);
    RAMP_Free(m->pRamp);
    if (m->pRising_Waveform)
        WVFRM_Free(m->pRising_Waveform);
    if (m->pFalling_Waveform)
        WVFRM_Free(m->pFalling_Waveform);
    EXTMDL_Free(m->pExternal_Model);
    ALGMOD_Free(m->pAlgorithmic_Model);
    MDLEMI_Free(m->pEmi);
    CMN_free(m);
}

void MDL_AddLink(MDL *pMdl, MDL *pNext)
{
    CMN_ASSERT(pMdl != nullptr);
    pMdl->pNext = pNext;
}

void MDL_FreeList(MDL *pHead)
{
    s_forgetIndex();
    REC_FreeList(pHead, MDL_Free);
}

int MDL_NameExists(const char *szName, MDL *pMdls)
{
    MDL *pMdl = MDL_FindModel(szName, pMdls);
    if (!pMdl)
        return 0;
    pMdl->bReferenced = 1;
    return 1;
}

MDL *MDL_FindModel(const char *szName, MDL *pMdls)
{
    CMN_ASSERT(szName != nullptr && pMdls != nullptr);
    s_indexList(pMdls);
    const auto it = gIndex.byName.find(szName);
    return it == gIndex.byName.end() ? nullptr : it->second;
}

int MDL_GetType(MDL *pMdls, const char *szName, int *peType)
{
    CMN_ASSERT(szName != nullptr && peType != nullptr);
    if (!pMdls)
        return 0;
    MDL *pMdl = MDL_FindModel(szName, pMdls);
    if (!pMdl)
        return 0;
    *peType = pMdl->eModel_type;
    return 1;
}

const char *MDL_FindTypeName(int eType, const char **pszName)
{
    CMN_ASSERT(pszName != nullptr);
    *pszName = nullptr;
    if (eType < MDL_TYPE_INPUT)
        return nullptr;
    for (const REC_NAMECODE *pRow = io_types; pRow->eCode != MDL_TYPE_INVALID; ++pRow) {
        if (pRow->eCode == eType) {
            *pszName = pRow->szName;
            break;
        }
    }
    return *pszName;
}

int MDL_isSubModel(MDL *pMdl, SUBMDL *pSubMdl)
{
    CMN_ASSERT(pMdl != nullptr && pSubMdl != nullptr);
    for (const ADDSUBMDL *p = pMdl->pAdd_Submodel; p; p = p->pNext)
        if (strcmp(p->szName, pSubMdl->szName) == 0)
            return 1;
    return 0;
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
    if (!pCnr || (!pCnr->pA2D && !pCnr->pD2A))
        return;
    for (const A2D *p = pCnr->pA2D; p; p = p->pNext) {
        const A2D *pMatch = pTyp ? REC_FindIf(pTyp->pA2D,
                                              [p](A2D *t) {
                                                  return strcmp(t->szD_port, p->szD_port) == 0 &&
                                                         strcmp(t->szPort1, p->szPort1) == 0 &&
                                                         strcmp(t->szPort2, p->szPort2) == 0;
                                              })
                                 : nullptr;
        if (!pMatch)
            ERRLOG_ErrorNew(MSG_MDL_CORNER_LINE_A2D_NOT_MATCHING, szOwner, szLabel, p->ulLine,
                            p->szD_port, p->szPort1, p->szPort2);
    }
    for (const D2A *p = pCnr->pD2A; p; p = p->pNext) {
        const D2A *pMatch = pTyp ? REC_FindIf(pTyp->pD2A,
                                              [p](D2A *t) {
                                                  return strcmp(t->szD_port, p->szD_port) == 0 &&
                                                         strcmp(t->szPort1, p->szPort1) == 0 &&
                                                         strcmp(t->szPort2, p->szPort2) == 0;
                                              })
                                 : nullptr;
        if (!pMatch)
            ERRLOG_ErrorNew(MSG_MDL_CORNER_LINE_D2A_NOT_MATCHING, szOwner, szLabel, p->ulLine,
                            p->szD_port, p->szPort1, p->szPort2);
    }
}

/* ---- checks that TEST runs ----------------------------------------------- */

void MDL_TestSubMdlReferences(MDL *pMdls, SUBMDL *pSubMdls)
{
    for (SUBMDL *pSub = pSubMdls; pSub; pSub = pSub->pNext) {
        bool bNamed = false;
        for (MDL *pMdl = pMdls; pMdl && !bNamed; pMdl = pMdl->pNext)
            bNamed = MDL_isSubModel(pMdl, pSub) != 0;
        if (!bNamed)
            ERRLOG_WarnNew(MSG_MDL_NOT_REFERENCED_MODEL_ADD_SUBMODEL, pSub->szName);
    }
}

void MDL_TestSubMdls(MDL *pMdls, SUBMDL *pSubMdls)
{
    for (MDL *pMdl = pMdls; pMdl; pMdl = pMdl->pNext)
        for (const ADDSUBMDL *p = pMdl->pAdd_Submodel; p; p = p->pNext)
            if (!pSubMdls || !SUBMDL_NameExists(p->szName, pSubMdls))
                ERRLOG_ErrorNew(MSG_MDL_COULD_NOT_FIND_DEFINITION_SUBMODEL, p->szName,
                                pMdl->szName);
}

void MDL_TestMdlReference(MDL *pMdls)
{
    MDL *pMdl = REC_FindIf(pMdls, [](MDL *p) { return p->bReferenced == 0; });
    if (pMdl)
        ERRLOG_WarnNew(MSG_MDL_NOT_REFERENCED_PIN_MODEL_SELECTOR, pMdl->szName);
}

void MDL_ResetState(void)
{
    s_forgetIndex();
    gCurrentModel = nullptr;
    gLastRiseFallParsed = nullptr;
    gCurrentSeries = nullptr;
    gCurrentKeyword = KW_NOT_KEY;
}

/* ---- external bodies and circuits --------------------------------------- */

int EXTMDL_New(EXTMDL **ppBody)
{
    CMN_ASSERT(ppBody != nullptr);
    if (CMN_malloc(ppBody, sizeof **ppBody))
        return 1;
    *ppBody = nullptr;
    ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, CMN_SourceName(__FILE__), __LINE__);
    return 0;
}

void EXTMDL_Free(EXTMDL *pBody)
{
    if (!pBody)
        return;
    s_freeCorner(pBody->pTyp);
    s_freeCorner(pBody->pMin);
    s_freeCorner(pBody->pMax);
    REC_FreeList(pBody->pDigitalPorts, s_freePort);
    REC_FreeList(pBody->pParameters, s_freePort);
    REC_FreeList(pBody->pPorts, s_freePort);
    REC_FreeList(pBody->pPortTypes, s_freePortType);
    CMN_free(pBody);
}

int EXT_CIR_New(EXT_CIR **ppExt)
{
    CMN_ASSERT(ppExt != nullptr);
    if (!CMN_malloc(ppExt, sizeof **ppExt)) {
        *ppExt = nullptr;
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, CMN_SourceName(__FILE__), __LINE__);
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

void EXT_CIR_Init(void)
{
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        ERRLOG_BugNew(MSG_MDL_UNABLE_GET_IBIS_STRUCTURE);
        return;
    }
    if (!EXT_CIR_New(&gCurrentExt))
        return;
    gCurrentSeries = nullptr;
    IBIS_AddExt(pIbis, gCurrentExt);
}

namespace {

void s_circuitName(EXT_CIR *pExt, char *szLine)
{
    char *szRest = s_afterKeyword(szLine, "External Circuit", __LINE__);
    if (!szRest)
        szRest = szLine + strlen(szLine);
    CMN_ARGS args;
    if (!CMN_ArgParse(szRest, 1, &args)) {
        ERRLOG_ErrorNew(MSG_MDL_UNABLE_SAVE_EXTERNAL_CIRCUIT_NAME);
        return;
    }
    if (args.iCount < 1) {
        ERRLOG_LineErrorNew(MSG_MDL_EXTERNAL_CIRCUIT_KEYWORD_MISSING_NAME);
        CMN_ArgFree(&args);
        return;
    }
    if (args.iCount > 1)
        ERRLOG_LineErrorNew(MSG_MDL_INCORRECT_NUMBER_LINE_ITEMS_KEYWORD, args.iCount,
                            "Externa Circuit", 1);
    const char *szName = args.ppArgs[0];
    const unsigned int limit = s_nameLimit();
    if (strlen(szName) > limit) {
        ERRLOG_LineErrorNew(MSG_MDL_EXTERNAL_CIRCUIT_NAME_OVER_CHARACTERS, limit);
    } else {
        if (!CMN_ReservedWord(szName))
            ERRLOG_LineErrorNew(MSG_MDL_INVALID_EXTERNAL_CIRCUIT_NAME_RESERVED, szName);
        if (REC_FindIf(pExt->pNext,
                       [szName](EXT_CIR *p) { return strcmp(p->szName, szName) == 0; }))
            ERRLOG_LineErrorNew(MSG_MDL_EXTERNAL_CIRCUIT_NAME_PREVIOUSLY_DEFINED, szName);
    }
    CMN_strncpy(pExt->szName, szName, limit);
    CMN_ArgFree(&args);
}

/* The [End External Circuit] checks. */
void s_endExternalCircuit(const EXT_CIR *pExt)
{
    const EXTMDL *pBody = pExt->pExtModel;
    if (!pBody->pTyp)
        ERRLOG_LineErrorNew(MSG_MDL_NO_TYP_CORNER_DEFINED_EXTERNAL);
    MDL_CnrMustMatchTyp(pBody->pTyp, pBody->pMin, pExt->szName, "Min");
    MDL_CnrMustMatchTyp(pBody->pTyp, pBody->pMax, pExt->szName, "Max");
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

} // namespace

void EXT_ReceiveLine(int eKind, int eCode, char *szLine)
{
    CMN_ASSERT(szLine != nullptr);
    EXT_CIR *pExt = gCurrentExt;
    if (!pExt) {
        if (eKind == LINE_KEYWORD)
            ERRLOG_LineErrorNew(MSG_MDL_ORPHAN_EXTERNAL_CUCUIT_KEYWORD);
        else
            ERRLOG_LineErrorNew(MSG_MDL_ORPHAN_DATA_LINE_KEYWORD);
        return;
    }
    if (eKind == LINE_KEYWORD) {
        gCurrentKeyword = eCode;
        if (eCode == KW_EXTERNAL_CIRCUIT) {
            s_circuitName(pExt, szLine);
        } else if (eCode == KW_END_EXTERNAL_CIRCUIT) {
            s_endExternalCircuit(pExt);
            gCurrentExt = nullptr;
        }
        return;
    }
    if (eKind == LINE_DATA && eCode == KW_EXTERNAL_CIRCUIT)
        s_SetExtMdlSubParms(szLine, pExt->pExtModel, 1);
}

void EXT_AddLink(EXT_CIR *pExt, EXT_CIR *pNext)
{
    CMN_ASSERT(pExt != nullptr);
    pExt->pNext = pNext;
}

void EXT_CIR_FreeList(EXT_CIR *pHead)
{
    REC_FreeList(pHead, [](EXT_CIR *p) {
        EXTMDL_Free(p->pExtModel);
        CMN_free(p);
    });
}

void EXT_ResetState(void)
{
    gCurrentExt = nullptr;
}
