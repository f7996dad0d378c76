/*
 * mdl.cpp - the model module: [Model] records with their sub-parameters and
 * sections, the checks when a section or a whole model ends, and the
 * checks TEST runs over all models. The [External Model] bodies and the
 * [External Circuit] records are extmdl.cpp's.
 *
 * Sections of a model are closed by the next keyword line (MDL_Fini), which
 * hands the finished sub-record to the module that owns it; the model
 * itself ends at [Model] or at any keyword outside the model family.
 *
 * Every keyword of the family has one row in s_keywords: its block name,
 * the keyword that must end its block, the field it fills and its kind,
 * which says in one place what the keyword line, the data lines and the
 * end of the section do.
 */
#include "mdl.h"

#include <string.h>

#include <initializer_list>
#include <vector>

#include "circuit.h"
#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "keywords.h"
#include "parse.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "rec_words.h"
#include "record.h"
#include "strlist.h"

MDL *gCurrentModel = nullptr;
WVFRM *gLastRiseFallParsed = nullptr;
SINFO *gCurrentSeries = nullptr;
REC_INFORCE gMdlKeywordsInForce;

/* Model_type values, each with the first version that allows it; the end
 * row names a type no row carries. */
constexpr REC_NAMECODE io_types[] = {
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
    {"Series", MDL_TYPE_SERIES, 3},
    {"Series_switch", MDL_TYPE_SERIES_SWITCH, 3},
    {"3-state_ECL", MDL_TYPE_3STATE_ECL, 3},
    {"I/O_diff", MDL_TYPE_IO_DIFF, 4},
    {"Output_diff", MDL_TYPE_OUTPUT_DIFF, 4},
    {"3-state_diff", MDL_TYPE_3STATE_DIFF, 4},
    {"Input_diff", MDL_TYPE_INPUT_DIFF, 4},
    {"No Type", MDL_TYPE_INVALID},
};
static_assert(REC_VersionsAscend(io_types, REC_ROWS(io_types)), "later model types at the end");

const REC_NAMECODE submdlmodes[] = {
    {"Driving", SUBMDL_MODE_DRIVING},
    {"Non-Driving", SUBMDL_MODE_NON_DRIVING},
    {"All", SUBMDL_MODE_ALL},
    {"No Mode", SUBMDL_MODE_NONE},
};

namespace {

/* Where the last [Add Submodel] line was appended: the lines of a block
 * are linked one step each, not by a walk of the entries before them. */
REC_TAIL<ADDSUBMDL> gAddSubmodelTail;

const char *s_modelKey(const MDL *pMdl)
{
    return pMdl->szName;
}

/* Models by name. Every pin, selector and new model looks a model up by
 * name, so a file of thousands of models must not be walked per lookup;
 * a model is added once its name is set, and the index gives the first
 * (newest) model of a name. */
REC_TableIndex<MDL> gModels(s_modelKey);

const char *s_addSubmodelName(const ADDSUBMDL *p)
{
    return p->szName;
}

/* A model's [Add Submodel] entries by name, for MDL_isSubModel. */
REC_TableIndex<ADDSUBMDL> gAddSubmodels(s_addSubmodelName);

/* ---- tables ----------------------------------------------------------- */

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

/* A new owned double (0.0) in the slot: 1; MSG_MDL_UNABLE_ALLOCATE_MEMORY and
 * 0 on failure. */
int s_newValueCell(double **ppdValue)
{
    if (CMN_malloc(ppdValue, sizeof **ppdValue))
        return 1;
    ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
    return 0;
}

/* The text after a keyword line's ']': null after MSG_MDL_UNABLE_EAT_KEYWORD
 * with the keyword's name and the caller's site when the line has none. */
char *s_afterKeyword(char *szLine, const char *szKeyword, const char *szFile, int iLine)
{
    char *p = szLine;
    if (CMN_EatKeyword(&p))
        return p;
    ERRLOG_LineBugNew(MSG_MDL_UNABLE_EAT_KEYWORD, szKeyword, szFile, iLine);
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
    char *szRest = s_afterKeyword(szLine, szName, REC_HERE);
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
        ERRLOG_LineBugNew(MSG_MDL_UNREACHABLE, REC_HERE);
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
    const REC_NAMECODE *pRow = REC_FindRow(submdlmodes, nRows, szMode);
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
    if (!REC_SplitLine(szLine, 3, "Add Submodel", MSG_MDL_UNABLE_PARSE, REC_HERE, &args, '\0'))
        return;
    if (args.iCount < 1) {
        ERRLOG_LineErrorNew(MSG_MDL_ADD_SUBMODEL_NAME_NOT_FOUND);
        CMN_ArgFree(&args);
        return;
    }
    if (args.iCount >= 3)
        ERRLOG_LineErrorNew(MSG_MDL_INVALID_ADD_SUBMODEL_LINE_EXPECTING);
    ADDSUBMDL *pEntry = nullptr;
    if (!CMN_malloc(&pEntry, sizeof *pEntry)) {
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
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
    REC_Append(&pMdl->pAdd_Submodel, &gAddSubmodelTail, pEntry);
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

/* A line without ']' is reported and read on as a line without a name,
 * which the count of its items reports. */
const REC_NAMECODES kModelNameCodes = {"Model",
                                       "Model",
                                       MSG_MDL_UNABLE_EAT_KEYWORD,
                                       MSG_MDL_KEYWORD_MISSING_NAME,
                                       0,
                                       MSG_MDL_INCORRECT_NUMBER_LINE_ITEMS_KEYWORD,
                                       MSG_MDL_NAME_OVER_CHARACTERS_LONG,
                                       MSG_MDL_INVALID_MODEL_NAME_RESERVED_WORD,
                                       MSG_MDL_NAME_PREVIOUSLY_DEFINED,
                                       nullptr,
                                       true};

void s_modelName(MDL *pMdl, char *szLine)
{
    /* pMdl is the current model, the newest of the list. */
    REC_ReadBlockName(szLine, pMdl->szName, int(REC_NameLimit(MDL_NAME_MAX)), &kModelNameCodes,
                      REC_HERE, [](const char *szName) {
                          const MDL *pMdl = gCurrentModel;
                          return pMdl->pNext && MDL_FindModel(szName, pMdl->pNext) ? 1 : 0;
                      });
}

/* ---- [Composite Current] ---------------------------------------------- */

void s_compositeCurrent(MDL *pMdl, char *szLine, int ePrevKeyword)
{
    if (ePrevKeyword != KW_RISING_WAVEFORM && ePrevKeyword != KW_FALLING_WAVEFORM) {
        ERRLOG_LineErrorNew(MSG_MDL_COMPOSITE_CURRENT_PRECEDED_RISING_WAVEFORM);
        return;
    }
    WVFRM *pTable = WVFRM_Last(ePrevKeyword == KW_RISING_WAVEFORM ? &pMdl->pRising_Waveform
                                                                  : &pMdl->pFalling_Waveform);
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

/* What a [Model] sub-parameter fills and how its line is read: the step
 * (pfnRead), the field of the type the step reads, the value table of a
 * word, and the codes the step raises (0 where it raises none). */
struct MDL_SUBFIELD {
    void (*pfnRead)(MDL *m, const MDL_SUBFIELD &f, const char *szLine, const char *szSub);
    int MDL::*peWord = nullptr;
    double *MDL::*ppdValue = nullptr;
    RNG *MDL::*ppRange = nullptr;
    const REC_NAMECODE *pValues = nullptr;
    int nValues = 0;
    int eVersionError = 0;
    int eWarn = 0;
};

/* The steps of the rows. */
void s_readWord(MDL *m, const MDL_SUBFIELD &r, const char *szLine, const char *szSub)
{
    s_setWord(m, szLine, szSub, &(m->*r.peWord), r.pValues, r.nValues);
}

void s_readThreshold(MDL *m, const MDL_SUBFIELD &r, const char *szLine, const char *szSub)
{
    s_setVinlVinh(m, szLine, szSub, &(m->*r.ppdValue), r.eWarn);
}

void s_readTestLoad(MDL *m, const MDL_SUBFIELD &r, const char *szLine, const char *szSub)
{
    s_setTestLoad(m, szLine, szSub, &(m->*r.ppdValue), r.eWarn);
}

void s_readDiffLoad(MDL *m, const MDL_SUBFIELD &r, const char *szLine, const char *szSub)
{
    s_setDiffLoad(m, szLine, szSub, &(m->*r.ppdValue), r.eVersionError, r.eWarn);
}

void s_readCcomp(MDL *m, const MDL_SUBFIELD &r, const char *szLine, const char *szSub)
{
    if (r.eVersionError != 0)
        s_setPartialCcomp(m, szLine, szSub, &(m->*r.ppRange), r.eVersionError);
    else
        s_SetCcompParams(szLine, m, &(m->*r.ppRange), szSub);
}

/* A word of the row's value table (of the rows the version allows). */
constexpr MDL_SUBFIELD s_word(int MDL::*p, const REC_NAMECODE *pValues, int nValues)
{
    MDL_SUBFIELD f = {s_readWord};
    f.peWord = p;
    f.pValues = pValues;
    f.nValues = nValues;
    return f;
}

/* A "name = value" line read by pfnRead: input types only (s_readThreshold),
 * types that take a timing test load (s_readTestLoad), or those that take
 * a differential one from IBIS 4.0 on (s_readDiffLoad, eVersionError);
 * eWarn for the other known types. */
constexpr MDL_SUBFIELD s_value(decltype(MDL_SUBFIELD::pfnRead) pfnRead, double *MDL::*p, int eWarn,
                               int eVersionError = 0)
{
    MDL_SUBFIELD f = {pfnRead};
    f.ppdValue = p;
    f.eWarn = eWarn;
    f.eVersionError = eVersionError;
    return f;
}

/* A typ/min/max triple; from IBIS 4.0 on where eVersionError is given. */
constexpr MDL_SUBFIELD s_cComp(RNG *MDL::*p, int eVersionError = 0)
{
    MDL_SUBFIELD f = {s_readCcomp};
    f.ppRange = p;
    f.eVersionError = eVersionError;
    return f;
}

/* Every [Model] sub-parameter, one row each. */
constexpr REC_SUBPARAM<MDL_SUBFIELD> model_subs[] = {
    {"Model_type", s_word(&MDL::eModel_type, io_types, REC_ROWS(io_types))},
    {"Polarity", s_word(&MDL::ePolarity, polarities, REC_ROWS(polarities))},
    {"Enable", s_word(&MDL::eEnable, enables, REC_ROWS(enables))},
    {"Vinl", s_value(s_readThreshold, &MDL::pdVinl, MSG_MDL_VINL_NOT_SPECIFIED_MODEL_TYPE)},
    {"Vinh", s_value(s_readThreshold, &MDL::pdVinh, MSG_MDL_VINH_NOT_SPECIFIED_MODEL_TYPE)},
    {"Vmeas", s_value(s_readTestLoad, &MDL::pdVmeas, MSG_MDL_VMEAS_NOT_SPECIFIED_MODEL_TYPE)},
    {"Cref", s_value(s_readTestLoad, &MDL::pdCref, MSG_MDL_CREF_NOT_SPECIFIED_MODEL_TYPE)},
    {"Rref", s_value(s_readTestLoad, &MDL::pdRref, MSG_MDL_RREF_NOT_SPECIFIED_MODEL_TYPE)},
    {"Vref", s_value(s_readTestLoad, &MDL::pdVref, MSG_MDL_VREF_NOT_SPECIFIED_MODEL_TYPE)},
    {"Rref_diff", s_value(s_readDiffLoad, &MDL::pdRref_diff, MSG_MDL_RREFF_DIFF_NOT_SPECIFIED_MODEL,
                          MSG_MDL_SUB_PARAMETER_RREF_DIFF_VALID)},
    {"Cref_diff", s_value(s_readDiffLoad, &MDL::pdCref_diff, MSG_MDL_CREFF_DIFF_NOT_SPECIFIED_MODEL,
                          MSG_MDL_SUB_PARAMETER_CREF_DIFF_VALID)},
    {"C_comp", s_cComp(&MDL::rngC_comp)},
    {"C_comp_pullup", s_cComp(&MDL::rngC_comp_pullup, MSG_MDL_SUB_PARAMETER_C_COMP_PULLUP)},
    {"C_comp_pulldown", s_cComp(&MDL::rngC_comp_pulldown, MSG_MDL_SUB_PARAMETER_C_COMP_PULLDOWN)},
    {"C_comp_power_clamp",
     s_cComp(&MDL::rngC_comp_power_clamp, MSG_MDL_SUB_PARAMETER_C_COMP_POWER)},
    {"C_comp_gnd_clamp", s_cComp(&MDL::rngC_comp_gnd_clamp, MSG_MDL_SUB_PARAMETER_C_COMP_GND)},
};

/* One data line directly after the [Model] line. */
void s_subParamLine(MDL *m, const char *szLine)
{
    if (const REC_SUBPARAM<MDL_SUBFIELD> *pRow =
            REC_ReadSubParam(szLine, model_subs, MSG_MDL_UNKNOWN_LINE_AMONG_MODEL_DATA))
        pRow->field.pfnRead(m, pRow->field, szLine, pRow->szName);
}

/* ---- section and model ends ------------------------------------------- */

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

int MDL_New(MDL **ppMdl)
{
    CMN_ASSERT(ppMdl != nullptr);
    if (!CMN_malloc(ppMdl, sizeof **ppMdl)) {
        *ppMdl = nullptr;
        ERRLOG_BugNew(MSG_MDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    (*ppMdl)->eDiffState = MDL_DIFF_STATE_NEW;
    return 1;
}

namespace {

/* ---- the model keywords: one row each ------------------------------------ */

/* The types of field a row's slot may name. */
enum MDL_SLOT_TYPE {
    MDL_SLOT_NONE,
    MDL_SLOT_RANGE,        /* RNG * of the model */
    MDL_SLOT_CURVE,        /* CRV * of the model */
    MDL_SLOT_WAVEFORM,     /* WVFRM * list of the model */
    MDL_SLOT_SET,          /* SINFO * of the model ([On], [Off]) */
    MDL_SLOT_SERIES_RANGE, /* RNG * of the series set in force */
};

/* The field a keyword fills. Each constructor takes one type of member, so
 * a row names its field with the field's own type and the slot records
 * which type that is; the row's kind reads the member of its type.
 * szEndName is the block's name when its section ends, where that differs
 * from the row's. */
struct MDL_SLOT {
    int eType = MDL_SLOT_NONE;
    RNG *MDL::*pRange = nullptr;
    CRV *MDL::*pCurve = nullptr;
    WVFRM *MDL::*pWaveform = nullptr;
    SINFO *MDL::*pSet = nullptr;
    RNG *SINFO::*pSeriesRange = nullptr;
    const char *szEndName = nullptr;

    constexpr MDL_SLOT() = default;
    constexpr MDL_SLOT(RNG *MDL::*p) : eType(MDL_SLOT_RANGE), pRange(p) {}
    constexpr MDL_SLOT(CRV *MDL::*p, const char *szEnd = nullptr)
        : eType(MDL_SLOT_CURVE), pCurve(p), szEndName(szEnd)
    {
    }
    constexpr MDL_SLOT(WVFRM *MDL::*p, const char *szEnd = nullptr)
        : eType(MDL_SLOT_WAVEFORM), pWaveform(p), szEndName(szEnd)
    {
    }
    constexpr MDL_SLOT(SINFO *MDL::*p) : eType(MDL_SLOT_SET), pSet(p) {}
    constexpr MDL_SLOT(RNG *SINFO::*p) : eType(MDL_SLOT_SERIES_RANGE), pSeriesRange(p) {}
};

/* One keyword of the model family (record.h): the keyword that must end
 * the block is its eEnd (KW_NOT_KEY: any keyword ends it). The end step
 * returns false when the model must not end there. */
typedef REC_KIND<MDL, MDL_SLOT> MDL_KIND;
typedef REC_KEYWORD<MDL, MDL_SLOT> MDL_KEYWORD;

const char *s_endName(const MDL_KEYWORD &k)
{
    return k.field.szEndName ? k.field.szEndName : k.szBlock;
}

/* A data line under a keyword that takes none. */
void s_noDataLines(MDL *, const MDL_KEYWORD &, char *)
{
    ERRLOG_LineErrorNew(MSG_MDL_EXPECTING_KEYWORD_INVALID_LINE);
}

/* A data line under [End External Model] or [End Algorithmic Model]: a
 * data line after one of these keyword lines, which the driver sends here
 * as a line of the keyword in force. */
void s_unexpectedDataLine(MDL *, const MDL_KEYWORD &, char *)
{
    ERRLOG_LineBugNew(MSG_MDL_UNREACHABLE, REC_HERE);
}

constexpr MDL_KIND kModel = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &, char *szLine, int) {
        s_modelName(m, szLine);
        gModels.AddHead(m); /* named now, or left without a name */
    },
    [](MDL *m, const MDL_KEYWORD &, char *szLine) { s_subParamLine(m, szLine); },
    [](MDL *m, const MDL_KEYWORD &, int) {
        s_subParamsEnd(m);
        return true;
    },
    nullptr,
};

constexpr MDL_KIND kExternalModel = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &, char *, int) {
        /* A second block replaces the first, as any block given twice for
         * one model: its lines fill a body of their own, and its end checks
         * only them. */
        REC_ReplaceRepeated(&m->pExternal_Model, EXTMDL_Free, MSG_MDL_ALREADY_DEFINED_MODEL,
                            "[External_Model]", m->szName);
        EXTMDL_New(&m->pExternal_Model);
    },
    [](MDL *m, const MDL_KEYWORD &, char *szLine) {
        if (m->pExternal_Model)
            s_SetExtMdlSubParms(szLine, m->pExternal_Model, 0);
    },
    /* Only its end keyword closes the section; any other keyword leaves it
     * open and holds the model, which only a new [Model] then ends (and
     * completes). */
    [](MDL *m, const MDL_KEYWORD &k, int eNewCode) {
        if (eNewCode == k.eEnd && m->pExternal_Model) {
            s_endExternalModel(m);
            return false;
        }
        if (!m->pExternal_Model)
            ERRLOG_LineErrorNew(MSG_MDL_END_EXTERNAL_MODEL_NO_EXTERNAL);
        ERRLOG_LineErrorNew(MSG_MDL_EXPECTING_END_EXTERNAL_MODEL);
        return false;
    },
    nullptr,
};

/* [End External Model]: its work is the end of the [External Model]
 * section. */
constexpr MDL_KIND kEndExternalModel = {MDL_SLOT_NONE, nullptr, s_unexpectedDataLine, nullptr,
                                        nullptr};

/* A single-line typ/min/max keyword of the model. */
constexpr MDL_KIND kRange = {
    MDL_SLOT_RANGE,
    [](MDL *m, const MDL_KEYWORD &k, char *szLine, int) {
        s_rangeKeyword(m, szLine, k.szBlock, &(m->*k.field.pRange));
    },
    s_noDataLines,
    nullptr,
    nullptr,
};

/* [TTgnd] and [TTpower]: a range whose values may not be negative. */
constexpr MDL_KIND kTTgnd = {
    MDL_SLOT_RANGE,
    [](MDL *m, const MDL_KEYWORD &k, char *szLine, int) {
        if (s_rangeKeyword(m, szLine, k.szBlock, &(m->*k.field.pRange)))
            s_checkNotNegative(m->*k.field.pRange, MSG_MDL_TTGND_TYPICAL_VALUE_0,
                               MSG_MDL_TTGND_MIN_VALUE_0, MSG_MDL_TTGND_MAX_VALUE_0);
    },
    s_noDataLines,
    nullptr,
    nullptr,
};

constexpr MDL_KIND kTTpower = {
    MDL_SLOT_RANGE,
    [](MDL *m, const MDL_KEYWORD &k, char *szLine, int) {
        if (s_rangeKeyword(m, szLine, k.szBlock, &(m->*k.field.pRange)))
            s_checkNotNegative(m->*k.field.pRange, MSG_MDL_TTPOWER_TYPICAL_VALUE_0,
                               MSG_MDL_TTPOWER_MIN_VALUE_0, MSG_MDL_TTPOWER_MAX_VALUE_0);
    },
    s_noDataLines,
    nullptr,
    nullptr,
};

/* An I-V table of the model. */
constexpr MDL_KIND kCurve = {
    MDL_SLOT_CURVE,
    [](MDL *m, const MDL_KEYWORD &k, char *szLine, int) {
        CRV_New(szLine, k.szBlock, &(m->*k.field.pCurve));
    },
    [](MDL *m, const MDL_KEYWORD &k, char *szLine) {
        CRV_ReceiveLine(szLine, m->*k.field.pCurve, k.szBlock);
    },
    [](MDL *m, const MDL_KEYWORD &k, int) {
        s_curveEnd(m, k.eCode, m->*k.field.pCurve, s_endName(k));
        return true;
    },
    nullptr,
};

/* A V-T table of the model; its lines go to the table WVFRM_New made. */
constexpr MDL_KIND kWaveform = {
    MDL_SLOT_WAVEFORM,
    [](MDL *m, const MDL_KEYWORD &k, char *szLine, int) {
        WVFRM_New(szLine, &(m->*k.field.pWaveform), k.szBlock);
    },
    [](MDL *, const MDL_KEYWORD &k, char *szLine) { WVFRM_ReceiveLine(szLine, k.szBlock); },
    [](MDL *, const MDL_KEYWORD &k, int) {
        WVFRM_Fini(s_endName(k), WVFRM_MODE_WAVEFORM);
        return true;
    },
    nullptr,
};

constexpr MDL_KIND kRamp = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &, char *szLine, int) { RAMP_New(szLine, &m->pRamp); },
    [](MDL *m, const MDL_KEYWORD &, char *szLine) {
        RAMP_ReceiveLine(szLine, m->pRamp, m->szName);
    },
    [](MDL *m, const MDL_KEYWORD &, int) {
        if (m->pRamp)
            RAMP_Fini(m->pRamp);
        return true;
    },
    nullptr,
};

constexpr MDL_KIND kModelSpec = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &, char *szLine, int) {
        if (s_modelSpecOutOfOrder(m))
            ERRLOG_LineErrorNew(MSG_MDL_SPEC_SPECIFIED_IMMEDIATELY_AFTER_SUBPARAMETERS);
        MSPEC_New(szLine, &m->pModel_Spec);
    },
    [](MDL *m, const MDL_KEYWORD &, char *szLine) {
        MSPEC_ReceiveLine(szLine, m->pModel_Spec, m->szName);
    },
    [](MDL *m, const MDL_KEYWORD &, int) {
        if (m->pModel_Spec)
            MSPEC_Fini(m);
        return true;
    },
    nullptr,
};

constexpr MDL_KIND kReceiverThresholds = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &, char *szLine, int) {
        if (s_hasBodyKeyword(m))
            ERRLOG_LineErrorNew(MSG_MDL_RECEIVER_THRESHOLDS_SPECIFIED_IMMEDIATELY_AFTER);
        if (!s_isInputType(m->eModel_type))
            ERRLOG_LineWarnNew(MSG_MDL_RECEIVER_THRESHOLDS_NOT_SPECIFIED_MODEL,
                               s_typeName(m->eModel_type, "No Type"));
        RCVTH_New(szLine, &m->pReceiver_Thresholds);
    },
    [](MDL *m, const MDL_KEYWORD &, char *szLine) {
        RCVTH_ReceiveLine(szLine, m->pReceiver_Thresholds, m->szName);
    },
    [](MDL *m, const MDL_KEYWORD &, int) {
        if (m->pReceiver_Thresholds)
            RCVTH_Fini(m);
        return true;
    },
    nullptr,
};

constexpr MDL_KIND kDriverSchedule = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &, char *szLine, int) { DRVSH_New(szLine, &m->pDriver_Schedule); },
    [](MDL *m, const MDL_KEYWORD &, char *szLine) {
        DRVSH_ReceiveLine(szLine, m->pDriver_Schedule, m->szName);
    },
    [](MDL *m, const MDL_KEYWORD &, int) {
        if (m->pDriver_Schedule)
            DRVSH_Fini(m->pDriver_Schedule, m->szName);
        return true;
    },
    nullptr,
};

/* [On] and [Off]: a series set of their own. */
constexpr MDL_KIND kSeriesSet = {
    MDL_SLOT_SET,
    [](MDL *m, const MDL_KEYWORD &k, char *szLine, int) {
        s_onOff(m, szLine, &(m->*k.field.pSet), k.szBlock);
    },
    s_noDataLines,
    nullptr,
    nullptr,
};

/* A single-line series element of the series set in force. */
constexpr MDL_KIND kSeriesRange = {
    MDL_SLOT_SERIES_RANGE,
    [](MDL *m, const MDL_KEYWORD &k, char *szLine, int) {
        SINFO *pSet = s_seriesSet(m);
        if (pSet)
            s_rangeKeyword(m, szLine, k.szBlock, &(pSet->*k.field.pSeriesRange));
    },
    s_noDataLines,
    nullptr,
    nullptr,
};

constexpr MDL_KIND kSeriesCurrent = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &k, char *szLine, int) {
        SINFO *pSet = s_seriesSet(m);
        if (pSet)
            CRV_New(szLine, k.szBlock, &pSet->pSeries_current);
    },
    [](MDL *m, const MDL_KEYWORD &k, char *szLine) {
        SINFO *pSet = s_seriesSet(m);
        if (pSet)
            CRV_ReceiveLine(szLine, pSet->pSeries_current, k.szBlock);
    },
    [](MDL *m, const MDL_KEYWORD &k, int) {
        if (gCurrentSeries)
            s_curveEnd(m, k.eCode, gCurrentSeries->pSeries_current, s_endName(k));
        return true;
    },
    nullptr,
};

constexpr MDL_KIND kSeriesMosfet = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &, char *szLine, int) { s_seriesMosfet(m, szLine); },
    [](MDL *m, const MDL_KEYWORD &, char *szLine) {
        if (s_seriesSet(m))
            SMOS_ReceiveLine(szLine);
    },
    [](MDL *m, const MDL_KEYWORD &k, int) {
        if (gCurrentSeries && gCurrentSeries->pSeries_MOSFET)
            SMOS_Fini(m, k.eCode);
        return true;
    },
    nullptr,
};

constexpr MDL_KIND kAddSubmodel = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &, char *szLine, int) { s_addSubmodelKeyword(m, szLine); },
    [](MDL *m, const MDL_KEYWORD &, char *szLine) { s_addSubmodelLine(m, szLine); },
    nullptr,
    nullptr,
};

constexpr MDL_KIND kAlgorithmicModel = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &, char *szLine, int) {
        ALGMOD_New(szLine, &m->pAlgorithmic_Model);
    },
    [](MDL *m, const MDL_KEYWORD &, char *szLine) {
        if (m->pAlgorithmic_Model)
            ALGMOD_ReceiveLine(szLine, m->pAlgorithmic_Model);
    },
    [](MDL *m, const MDL_KEYWORD &k, int eNewCode) {
        if (eNewCode != k.eEnd)
            ERRLOG_LineErrorNew(MSG_MDL_MISSING_END_ALGORITHMIC_MODEL_KEYWORD);
        ALGMOD_Fini(m->pAlgorithmic_Model);
        return true;
    },
    nullptr,
};

constexpr MDL_KIND kEndAlgorithmicModel = {
    MDL_SLOT_NONE,
    nullptr,
    s_unexpectedDataLine,
    nullptr,
    [](MDL *, const MDL_KEYWORD &, int ePrevious) {
        if (ePrevious != KW_ALGORITHMIC_MODEL)
            ERRLOG_LineErrorNew(MSG_MDL_ORPHAN_END_ALGORITHMIC_MODEL_KEYWORD);
    },
};

/* [Composite Current]: a table of the waveform just read. */
constexpr MDL_KIND kCompositeCurrent = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &, char *szLine, int ePrevious) {
        s_compositeCurrent(m, szLine, ePrevious);
    },
    [](MDL *, const MDL_KEYWORD &k, char *szLine) {
        if (gLastRiseFallParsed)
            WVFRM_ReceiveLine(szLine, k.szBlock);
    },
    [](MDL *, const MDL_KEYWORD &k, int) {
        if (gLastRiseFallParsed) {
            WVFRM_Fini(k.szBlock, WVFRM_MODE_COMPOSITE);
            gLastRiseFallParsed = nullptr;
        }
        return true;
    },
    nullptr,
};

constexpr MDL_KIND kEmiModel = {
    MDL_SLOT_NONE,
    [](MDL *m, const MDL_KEYWORD &, char *szLine, int) { MDLEMI_New(szLine, &m->pEmi); },
    [](MDL *m, const MDL_KEYWORD &, char *szLine) {
        if (m->pEmi)
            MDLEMI_ReceiveLine(szLine, m->pEmi);
    },
    [](MDL *m, const MDL_KEYWORD &k, int eNewCode) {
        if (eNewCode != k.eEnd)
            ERRLOG_LineErrorNew(MSG_MDL_END_EMI_MODEL_KEYWORD_EXPECTED);
        MDLEMI_Fini(m);
        return true;
    },
    nullptr,
};

constexpr MDL_KIND kEndEmiModel = {
    MDL_SLOT_NONE,
    nullptr,
    [](MDL *, const MDL_KEYWORD &, char *) {
        ERRLOG_LineErrorNew(MSG_MDL_UNKNOWN_LINE_AMONG_MODEL_DATA);
    },
    nullptr,
    [](MDL *, const MDL_KEYWORD &, int ePrevious) {
        if (ePrevious != KW_BEGIN_EMI_MODEL)
            ERRLOG_LineErrorNew(MSG_MDL_ORPHAN_END_EMI_MODEL_KEYWORD);
    },
};

/* Every code the model module owns, in code order: the row of a code is
 * found by its offset from the first. */
constexpr MDL_KEYWORD s_keywords[] = {
    {KW_EXTERNAL_MODEL, "External Model", KW_END_EXTERNAL_MODEL, {}, &kExternalModel},
    {KW_END_EXTERNAL_MODEL, "End External Model", KW_NOT_KEY, {}, &kEndExternalModel},
    {KW_MODEL, "Model", KW_NOT_KEY, {}, &kModel},
    {KW_TEMPERATURE_RANGE, "Temperature Range", KW_NOT_KEY, &MDL::rngTemperature_Range, &kRange},
    {KW_VOLTAGE_RANGE, "Voltage Range", KW_NOT_KEY, &MDL::rngVoltage_Range, &kRange},
    {KW_PULLUP_REFERENCE, "Pullup Reference", KW_NOT_KEY, &MDL::rngPullup_Reference, &kRange},
    {KW_PULLDOWN_REFERENCE, "Pulldown Reference", KW_NOT_KEY, &MDL::rngPulldown_Reference, &kRange},
    {KW_POWER_CLAMP_REFERENCE, "POWER Clamp Reference", KW_NOT_KEY, &MDL::rngPOWER_Clamp_Reference,
     &kRange},
    {KW_GND_CLAMP_REFERENCE, "GND Clamp Reference", KW_NOT_KEY, &MDL::rngGND_Clamp_Reference,
     &kRange},
    {KW_EXTERNAL_REFERENCE, "External Reference", KW_NOT_KEY, &MDL::rngExternal_Reference, &kRange},
    {KW_PULLDOWN, "Pulldown", KW_NOT_KEY, &MDL::pPulldown, &kCurve},
    {KW_PULLUP, "Pullup", KW_NOT_KEY, &MDL::pPullup, &kCurve},
    {KW_GND_CLAMP, "GND Clamp", KW_NOT_KEY, &MDL::pGND_Clamp, &kCurve},
    {KW_POWER_CLAMP, "POWER Clamp", KW_NOT_KEY, &MDL::pPOWER_Clamp, &kCurve},
    {KW_RGND, "Rgnd", KW_NOT_KEY, &MDL::rngRgnd, &kRange},
    {KW_RPOWER, "Rpower", KW_NOT_KEY, &MDL::rngRpower, &kRange},
    {KW_RAC, "Rac", KW_NOT_KEY, &MDL::rngRac, &kRange},
    {KW_CAC, "Cac", KW_NOT_KEY, &MDL::rngCac, &kRange},
    {KW_RAMP, "Ramp", KW_NOT_KEY, {}, &kRamp},
    {KW_RISING_WAVEFORM,
     "Rising Waveform",
     KW_NOT_KEY,
     {&MDL::pRising_Waveform, "Rising"},
     &kWaveform},
    {KW_FALLING_WAVEFORM,
     "Falling Waveform",
     KW_NOT_KEY,
     {&MDL::pFalling_Waveform, "Falling"},
     &kWaveform},
    {KW_TTGND, "TTgnd", KW_NOT_KEY, &MDL::rngTTgnd, &kTTgnd},
    {KW_TTPOWER, "TTpower", KW_NOT_KEY, &MDL::rngTTpower, &kTTpower},
    {KW_MODEL_SPEC, "Model Spec", KW_NOT_KEY, {}, &kModelSpec},
    {KW_RECEIVER_THRESHOLDS, "Receiver Thresholds", KW_NOT_KEY, {}, &kReceiverThresholds},
    {KW_DRIVER_SCHEDULE, "Driver Schedule", KW_NOT_KEY, {}, &kDriverSchedule},
    {KW_ON, "[On]", KW_NOT_KEY, &MDL::pOn, &kSeriesSet},
    {KW_OFF, "[Off]", KW_NOT_KEY, &MDL::pOff, &kSeriesSet},
    {KW_R_SERIES, "R_series", KW_NOT_KEY, &SINFO::rngR_series, &kSeriesRange},
    {KW_L_SERIES, "L_series", KW_NOT_KEY, &SINFO::rngL_series, &kSeriesRange},
    {KW_RL_SERIES, "Rl_series", KW_NOT_KEY, &SINFO::rngRl_series, &kSeriesRange},
    {KW_C_SERIES, "C_series", KW_NOT_KEY, &SINFO::rngC_series, &kSeriesRange},
    {KW_LC_SERIES, "Lc_series", KW_NOT_KEY, &SINFO::rngLc_series, &kSeriesRange},
    {KW_RC_SERIES, "Rc_series", KW_NOT_KEY, &SINFO::rngRc_series, &kSeriesRange},
    {KW_SERIES_CURRENT, "Series_Current", KW_NOT_KEY, {}, &kSeriesCurrent},
    {KW_SERIES_MOSFET, "Series_MOSFET", KW_NOT_KEY, {}, &kSeriesMosfet},
    {KW_ADD_SUBMODEL, "Add Submodel", KW_NOT_KEY, {}, &kAddSubmodel},
    {KW_ALGORITHMIC_MODEL, "Algorithmic Model", KW_END_ALGORITHMIC_MODEL, {}, &kAlgorithmicModel},
    {KW_END_ALGORITHMIC_MODEL, "End Algorithmic Model", KW_NOT_KEY, {}, &kEndAlgorithmicModel},
    {KW_ISSO_PD, "ISSO_PD", KW_NOT_KEY, {&MDL::pISSO_PD, "ISSO PD"}, &kCurve},
    {KW_ISSO_PU, "ISSO_PU", KW_NOT_KEY, {&MDL::pISSO_PU, "ISSO PU"}, &kCurve},
    {KW_COMPOSITE_CURRENT, "Composite Current", KW_NOT_KEY, {}, &kCompositeCurrent},
    {KW_BEGIN_EMI_MODEL, "Begin EMI Model", KW_END_EMI_MODEL, {}, &kEmiModel},
    {KW_END_EMI_MODEL, "End EMI Model", KW_NOT_KEY, {}, &kEndEmiModel},
};

static_assert(REC_KeywordsOfOwner(s_keywords, OWNER_MDL), "one row for every model keyword");
static_assert(REC_KeywordsInOrder(s_keywords),
              "model keyword rows in code order, each with a slot of its kind's type");

/* A model keyword other than [Model] continues the model; [Model] and any
 * keyword outside the family end it, unless a section left open holds it
 * (an unterminated [External Model]), which then only a new [Model] ends.
 * The external circuit's keyword lines are the model's keywords in force
 * too. */
REC_MODULE<MDL, MDL_SLOT> s_module(s_keywords, gCurrentModel,
                                   {KW_MODEL, REC_ENDS_AT_FINI, REC_TEXT_LINE, REC_RECORD_CLOSES,
                                    MSG_MDL_ORPHAN_MODEL_KEYWORD, MSG_MDL_ORPHAN_DATA_LINE_KEYWORD,
                                    MSG_MDL_UNREACHABLE, 0, 0, [](MDL *m, int) { s_Fini(m); },
                                    nullptr, REC_HERE},
                                   gMdlKeywordsInForce);

} // namespace

/* A new model ends any series set being read. */
void MDL_Init(void)
{
    if (s_module.Init(MDL_New, IBIS_AddMdl, MSG_MDL_UNABLE_GET_IBIS_STRUCTURE, REC_HERE))
        gCurrentSeries = nullptr;
}

void MDL_Fini(int eNewCode)
{
    s_module.Fini(eNewCode);
}

int MDL_EndCurrentModel(void)
{
    return s_module.End() ? 1 : 0;
}

void MDL_ReceiveLine(int eKind, int eCode, char *szLine)
{
    s_module.ReceiveLine(eKind, eCode, szLine);
}

/* ---- records and lookups ------------------------------------------------ */

namespace {

/* The fields the sub-parameter rows name: values and typ/min/max triples
 * (the words are plain ints). */
void s_freeSubParams(MDL *m)
{
    for (const REC_SUBPARAM<MDL_SUBFIELD> &r : model_subs) {
        if (r.field.ppdValue != nullptr && m->*r.field.ppdValue != nullptr)
            CMN_free(m->*r.field.ppdValue);
        if (r.field.ppRange != nullptr)
            RNG_Free(m->*r.field.ppRange);
    }
}

/* The fields the keyword rows name, by their type; the series elements
 * are the series sets' own. */
void s_freeKeywordFields(MDL *m)
{
    for (const MDL_KEYWORD &k : s_keywords) {
        switch (k.field.eType) {
        case MDL_SLOT_RANGE:
            RNG_Free(m->*k.field.pRange);
            break;
        case MDL_SLOT_CURVE:
            CRV_Free(m->*k.field.pCurve);
            break;
        case MDL_SLOT_WAVEFORM:
            if (m->*k.field.pWaveform != nullptr)
                WVFRM_Free(m->*k.field.pWaveform);
            break;
        case MDL_SLOT_SET:
            if (m->*k.field.pSet != nullptr)
                SINFO_Free(m->*k.field.pSet);
            break;
        default:
            break;
        }
    }
}

} // namespace

void MDL_Free(MDL *m)
{
    if (!m)
        return;
    gModels.Reset(); /* it may hold this model */
    s_freeSubParams(m);
    s_freeKeywordFields(m);
    /* The blocks whose kinds name their fields themselves. */
    DRVSH_Free(m->pDriver_Schedule);
    MSPEC_Free(m->pModel_Spec);
    RCVTH_Free(m->pReceiver_Thresholds);
    gAddSubmodels.Forget(m->pAdd_Submodel);
    REC_FreeList(m->pAdd_Submodel, [](ADDSUBMDL *p) { CMN_free(p); });
    RAMP_Free(m->pRamp);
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
    gModels.Forget(pHead);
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
    return gModels.Find(pMdls, szName);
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
    return gAddSubmodels.Find(pMdl->pAdd_Submodel, pSubMdl->szName) != nullptr;
}

/* ---- checks that TEST runs ----------------------------------------------- */

void MDL_TestSubMdlReferences(MDL *pMdls, SUBMDL *pSubMdls)
{
    /* Every name an [Add Submodel] line gives, in one index, so that a
     * submodel is not looked for in every line of every model. */
    REC_NameTable<int> named;
    for (MDL *pMdl = pMdls; pMdl; pMdl = pMdl->pNext)
        for (const ADDSUBMDL *p = pMdl->pAdd_Submodel; p; p = p->pNext)
            named.Add(p->szName, 0);
    for (SUBMDL *pSub = pSubMdls; pSub; pSub = pSub->pNext)
        if (named.Find(pSub->szName) == nullptr)
            ERRLOG_WarnNew(MSG_MDL_NOT_REFERENCED_MODEL_ADD_SUBMODEL, pSub->szName);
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
    gModels.Reset();
    gAddSubmodels.Reset();
    s_module.Reset();
    gLastRiseFallParsed = nullptr;
    gCurrentSeries = nullptr;
    gAddSubmodelTail = REC_TAIL<ADDSUBMDL>();
}
