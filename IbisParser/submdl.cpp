/*
 * submdl.cpp - [Submodel] records: named partial models (dynamic clamps,
 * bus holds, fall-back drivers) that a [Model] adds to itself with
 * [Add Submodel].
 *
 * From [Submodel] to the next [Model] the driver hands this module the
 * submodel's own keywords and the table keywords of a model under the
 * submodel codes (KW_SUB_PULLDOWN to KW_SUB_FALLING_WAVEFORM). Each
 * keyword's block is completed when the next keyword arrives; the submodel itself ends at the first keyword that
 * is not one of its own, and then what its type requires, and whether each
 * trigger voltage lies within the waveforms it triggers, is checked.
 */
#include <string.h>

#include "cmn.h"
#include "curves.h"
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
#include "submdl.h"

namespace {

/* The open submodel; null when none. */
SUBMDL *gCurrentSmodel = nullptr;

/* Submodel_type values, ended by {"No Type", 1}; Fall_back came with
 * IBIS 4.0. */
constexpr REC_NAMECODE subtypes[] = {
    {"Dynamic_clamp", SUBMDL_TYPE_DYNAMIC_CLAMP},
    {"Bus_hold", SUBMDL_TYPE_BUS_HOLD},
    {"Fall_back", SUBMDL_TYPE_FALL_BACK, 4},
    {"No Type", SUBMDL_TYPE_INVALID},
};
static_assert(REC_VersionsAscend(subtypes, REC_ROWS(subtypes)), "versions grow at the end");

/* Submodel tables are completed as those of an Output model. */
const int SUBMDL_CURVE_MODEL_TYPE = MDL_TYPE_OUTPUT;

/* ---- keyword lines ---------------------------------------------------- */

const char *s_submodelName(const SUBMDL *p)
{
    return p->szName;
}

/* Submodels by name: the repeated-name check of a new submodel and the
 * look-ups of TEST find a name without walking the list. */
REC_TableIndex<SUBMDL> gSubmodels(s_submodelName);

/* A name given to an older submodel of the list. */
int s_nameTaken(const char *szName)
{
    return gSubmodels.Find(gCurrentSmodel->pNext, szName) != nullptr;
}

void s_nameLine(char *szLine)
{
    static const REC_NAMECODES codes = {"SubModel",
                                        "Sub Model",
                                        MSG_SUBMDL_UNABLE_EAT_KEYWORD,
                                        MSG_SUBMDL_UNABLE_SAVE_SUB_MODEL_NAME,
                                        MSG_SUBMDL_SUB_MODEL_KEYWORD_MISSING_NAME,
                                        MSG_SUBMDL_INCORRECT_NUMBER_LINE_ITEMS_KEYWORD,
                                        MSG_SUBMDL_SUB_MODEL_NAME_OVER_CHARACTERS,
                                        MSG_SUBMDL_INVALID_SUB_MODEL_NAME_RESERVED,
                                        MSG_SUBMDL_SUB_MODEL_NAME_PREVIOUSLY_DEFINED};
    REC_ReadBlockName(szLine, gCurrentSmodel->szName, SUBMDL_NAME_MAX, &codes, REC_HERE,
                      s_nameTaken);
    gSubmodels.AddHead(gCurrentSmodel); /* named now, or left without a name */
}

/* [Submodel Spec] belongs before the tables of a submodel. */
int s_hasTables(const SUBMDL *p)
{
    return p->pPulldown || p->pPullup || p->pGND_Clamp || p->pPOWER_Clamp || p->pRamp ||
           p->pRising_Waveform || p->pFalling_Waveform || p->pGND_Pulse_Table ||
           p->pPOWER_Pulse_Table;
}

void s_pulseTableLine(char *szLine, WVFRM **ppTable, int eRepeatCode, const char *szLabel)
{
    REC_ReplaceRepeated(ppTable, WVFRM_Free, eRepeatCode);
    WVFRM_New(szLine, ppTable, szLabel);
}

/* ---- data lines ------------------------------------------------------- */

void s_typeLine(char *szLine)
{
    SUBMDL *p = gCurrentSmodel;
    char szName[32];
    REC_FirstToken(szLine, szName, sizeof szName);
    if (strcmp(szName, "Submodel_type") != 0) {
        ERRLOG_LineErrorNew(MSG_SUBMDL_UNKNOWN_LINE_AMONG_SUB_MODEL);
        return;
    }
    if (p->eSubmodel_type != SUBMDL_TYPE_NONE) {
        ERRLOG_LineErrorNew(MSG_SUBMDL_ALREADY_DEFINED_SUBMODEL, "Submodel_type", p->szName);
        return;
    }
    p->eSubmodel_type = SUBMDL_TYPE_INVALID;
    /* The second split of the line reports its failure without the line
     * number; the type word is matched and printed whole, however long. */
    static const REC_SUBCODES codes = {
        MSG_SUBMDL_UNABLE_PARSE, MSG_SUBMDL_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
        MSG_SUBMDL_INVALID_LINE, 0, MSG_SUBMDL_SUBPARAMETER_MISSING_SETTING};
    CMN_ARGS args;
    if (!REC_ReadNameWordArgs(szLine, "Submodel_type", &codes, REC_HERE, &args, ERRLOG_BUG))
        return;
    const char *szType = args.ppArgs[1];
    const int eType = REC_MatchValue(subtypes, REC_ROWS(subtypes), "Submodel_type", szType,
                                     MSG_SUBMDL_INVALID_SETTING_TRY, MSG_SUBMDL_INVALID_SETTING);
    if (eType != 0)
        p->eSubmodel_type = eType;
    CMN_ArgFree(&args);
}

/* ---- completion ------------------------------------------------------- */

void s_checkBusHold(const SUBMDL *p)
{
    const SMSPEC *pSpec = p->pSubmodel_Spec;
    if (pSpec == nullptr) {
        ERRLOG_ErrorNew(MSG_SUBMDL_REQUIRED_WHEN_SUBMODEL_TYPE_BUS, p->szName);
    } else {
        if (pSpec->rngV_trigger_r == nullptr)
            ERRLOG_ErrorNew(MSG_SUBMDL_V_TRIGGER_R_REQUIRED_WHEN_SUBMODEL_TYPE_BUS, p->szName);
        if (pSpec->rngV_trigger_f == nullptr)
            ERRLOG_ErrorNew(MSG_SUBMDL_V_TRIGGER_F_REQUIRED_WHEN_SUBMODEL_TYPE_BUS, p->szName);
        if (pSpec->rngOff_delay != nullptr && p->pPullup != nullptr && p->pPulldown != nullptr)
            ERRLOG_ErrorNew(MSG_SUBMDL_BOTH_PULLUP_PULLDOWN_SPECIFIED_WHEN, p->szName);
    }
    if (p->pRamp == nullptr)
        ERRLOG_ErrorNew(MSG_SUBMDL_RAMP_REQUIRED_WHEN_SUBMODEL_TYPE_BUS, p->szName);
    if (p->pPullup == nullptr && p->pPulldown == nullptr)
        ERRLOG_ErrorNew(MSG_SUBMDL_EITHER_PULLUP_PULLDOWN_REQUIRED_WHEN_SUBMODEL_TYPE_BUS,
                        p->szName);
}

void s_checkDynamicClamp(const SUBMDL *p)
{
    const SMSPEC *pSpec = p->pSubmodel_Spec;
    if (p->pGND_Pulse_Table != nullptr && (pSpec == nullptr || pSpec->rngV_trigger_f == nullptr))
        ERRLOG_ErrorNew(MSG_SUBMDL_V_TRIGGER_F_REQUIRED_WHEN_GND, p->szName);
    if (p->pPOWER_Pulse_Table != nullptr && (pSpec == nullptr || pSpec->rngV_trigger_r == nullptr))
        ERRLOG_ErrorNew(MSG_SUBMDL_V_TRIGGER_R_REQUIRED_WHEN_POWER, p->szName);
    if (p->pGND_Pulse_Table == nullptr && p->pPOWER_Pulse_Table == nullptr &&
        p->pGND_Clamp == nullptr && p->pPOWER_Clamp == nullptr)
        ERRLOG_ErrorNew(MSG_SUBMDL_GND_PULSE_TABLE_POWER_PULSE, p->szName);
    if (pSpec != nullptr && pSpec->rngOff_delay != nullptr)
        ERRLOG_ErrorNew(MSG_SUBMDL_OFF_DELAY_SPECIFIED_DYNAMIC_CLAMP, p->szName);
}

void s_checkFallBack(const SUBMDL *p)
{
    const SMSPEC *pSpec = p->pSubmodel_Spec;
    if (pSpec == nullptr) {
        ERRLOG_ErrorNew(MSG_SUBMDL_REQUIRED_WHEN_SUBMODEL_TYPE_FALL, p->szName);
    } else {
        if (pSpec->rngV_trigger_r == nullptr)
            ERRLOG_ErrorNew(MSG_SUBMDL_V_TRIGGER_R_REQUIRED_WHEN_SUBMODEL_TYPE_FALL, p->szName);
        if (pSpec->rngV_trigger_f == nullptr)
            ERRLOG_ErrorNew(MSG_SUBMDL_V_TRIGGER_F_REQUIRED_WHEN_SUBMODEL_TYPE_FALL, p->szName);
    }
    if (p->pPullup == nullptr && p->pPulldown == nullptr)
        ERRLOG_ErrorNew(MSG_SUBMDL_EITHER_PULLUP_PULLDOWN_REQUIRED_WHEN_SUBMODEL_TYPE_FALL,
                        p->szName);
    else if (p->pPullup != nullptr && p->pPulldown != nullptr)
        ERRLOG_ErrorNew(MSG_SUBMDL_PULLUP_PULLDOWN_BOTH_SPECIFIED_FALL, p->szName);
    if (p->pRamp == nullptr)
        ERRLOG_ErrorNew(MSG_SUBMDL_RAMP_REQUIRED_WHEN_SUBMODEL_TYPE_FALL, p->szName);
    if (pSpec != nullptr && pSpec->rngOff_delay != nullptr)
        ERRLOG_ErrorNew(MSG_SUBMDL_OFF_DELAY_SPECIFIED_FALL_BACK, p->szName);
}

/* One corner of a trigger comparison: a value with its flag and the
 * typical value an NA stands for. */
struct CornerValue {
    double dValue;
    int eFlag;
    double dTyp;
};

/* Compares A > B in one corner other than Typ: only when one side is a
 * number and the other a number or NA (NA standing for its side's typical
 * value). */
int s_cornerGreater(const CornerValue &a, const CornerValue &b, int *pbCompared)
{
    const int bA = a.eFlag == RNG_GIVEN, bB = b.eFlag == RNG_GIVEN;
    const int bAUsable = bA || a.eFlag == RNG_NA, bBUsable = bB || b.eFlag == RNG_NA;
    *pbCompared = (bA && bBUsable) || (bB && bAUsable);
    if (!*pbCompared)
        return 0;
    const double dA = bA ? a.dValue : a.dTyp;
    const double dB = bB ? b.dValue : b.dTyp;
    return dA > dB;
}

/* Warns in each corner (Typ, Min, Max) where A > B. */
void s_warnGreater(const RNGP *pPoint, const RNG *pTrigger, int bPointFirst, int eCode,
                   const char *szName)
{
    const CornerValue point[3] = {{pPoint->dTyp, pPoint->eTypFlag, pPoint->dTyp},
                                  {pPoint->dMin, pPoint->eMinFlag, pPoint->dTyp},
                                  {pPoint->dMax, pPoint->eMaxFlag, pPoint->dTyp}};
    const CornerValue trigger[3] = {{pTrigger->dTyp, pTrigger->eTypFlag, pTrigger->dTyp},
                                    {pTrigger->dMin, pTrigger->eMinFlag, pTrigger->dTyp},
                                    {pTrigger->dMax, pTrigger->eMaxFlag, pTrigger->dTyp}};
    static const char *const szCorners[3] = {"Typ", "Min", "Max"};
    for (int i = 0; i < 3; i++) {
        const CornerValue &a = bPointFirst ? point[i] : trigger[i];
        const CornerValue &b = bPointFirst ? trigger[i] : point[i];
        int bCompared = 1;
        const int bGreater = i == 0 ? a.dValue > b.dValue : s_cornerGreater(a, b, &bCompared);
        if (bCompared && bGreater)
            ERRLOG_WarnNew(eCode, szName, szCorners[i]);
    }
}

int s_numeric(const RNG *pValue)
{
    return pValue != nullptr && pValue->eTypFlag == RNG_GIVEN;
}

const RNGP *s_lastPoint(const RNGP *pFirst)
{
    while (pFirst->pNext != nullptr)
        pFirst = pFirst->pNext;
    return pFirst;
}

/* A rising trigger must lie within each rising waveform (first point at or
 * below it, last point at or above it); a falling one within each falling
 * waveform, the other way round. */
void s_checkTriggers(const SUBMDL *p, const RNG *pTrigger, const WVFRM *pList, int bRising)
{
    if (!s_numeric(pTrigger))
        return;
    for (const WVFRM *pWave = pList; pWave != nullptr; pWave = pWave->pNext) {
        const RNGP *pFirst = pWave->pLines;
        if (pFirst == nullptr || pFirst->eTypFlag != RNG_GIVEN)
            continue;
        s_warnGreater(pFirst, pTrigger, bRising,
                      bRising ? MSG_SUBMDL_V_TRIGGER_R_LESS_START
                              : MSG_SUBMDL_V_TRIGGER_F_GREATER_START,
                      p->szName);
        const RNGP *pLast = s_lastPoint(pFirst);
        if (pLast->eTypFlag == RNG_GIVEN)
            s_warnGreater(pLast, pTrigger, !bRising,
                          bRising ? MSG_SUBMDL_V_TRIGGER_R_GREATER_END
                                  : MSG_SUBMDL_V_TRIGGER_F_LESS_END,
                          p->szName);
    }
}

/* The checks when the whole submodel has been read. */
void s_finishSubmodel(SUBMDL *p, int)
{
    switch (p->eSubmodel_type) {
    case SUBMDL_TYPE_BUS_HOLD:
        s_checkBusHold(p);
        break;
    case SUBMDL_TYPE_DYNAMIC_CLAMP:
        s_checkDynamicClamp(p);
        break;
    case SUBMDL_TYPE_FALL_BACK:
        s_checkFallBack(p);
        break;
    default:
        break;
    }
    if (p->pSubmodel_Spec != nullptr) {
        s_checkTriggers(p, p->pSubmodel_Spec->rngV_trigger_r, p->pRising_Waveform, 1);
        s_checkTriggers(p, p->pSubmodel_Spec->rngV_trigger_f, p->pFalling_Waveform, 0);
    }
}

/* ---- the submodel keywords: one row each ------------------------------ */

/* The field a keyword fills: an I-V table (with the model keyword whose
 * checks it gets) or a waveform or pulse table (with the code its repeat
 * reports, 0 when a repeat is not reported). szEndName is the block's name
 * where its lines or its end are reported under another name than the
 * keyword's own. */
enum { SUBMDL_FIELD_NONE, SUBMDL_FIELD_CURVE, SUBMDL_FIELD_TABLE };
struct SUBMDL_FIELD {
    int eType = SUBMDL_FIELD_NONE;
    CRV *SUBMDL::*pCurve = nullptr;
    WVFRM *SUBMDL::*pTable = nullptr;
    int eCode = 0; /* the model keyword of a curve, the repeat of a table */
    const char *szEndName = nullptr;

    constexpr SUBMDL_FIELD() = default;
    constexpr SUBMDL_FIELD(CRV *SUBMDL::*p, int eModelKeyword)
        : eType(SUBMDL_FIELD_CURVE), pCurve(p), eCode(eModelKeyword)
    {
    }
    constexpr SUBMDL_FIELD(WVFRM *SUBMDL::*p, const char *szEnd, int eRepeatCode = 0)
        : eType(SUBMDL_FIELD_TABLE), pTable(p), eCode(eRepeatCode), szEndName(szEnd)
    {
    }
};

/* One keyword of the submodel family (record.h). Each block is completed
 * by its end step when the next keyword arrives. */
typedef REC_KIND<SUBMDL, SUBMDL_FIELD> SUBMDL_KIND;
typedef REC_KEYWORD<SUBMDL, SUBMDL_FIELD> SUBMDL_KEYWORD;

constexpr SUBMDL_KIND kSubmodel = {
    SUBMDL_FIELD_NONE,
    [](SUBMDL *, const SUBMDL_KEYWORD &, char *szLine, int) { s_nameLine(szLine); },
    [](SUBMDL *, const SUBMDL_KEYWORD &, char *szLine) { s_typeLine(szLine); },
    [](SUBMDL *p, const SUBMDL_KEYWORD &, int) {
        if (p->eSubmodel_type == SUBMDL_TYPE_NONE)
            ERRLOG_ErrorNew(MSG_SUBMDL_NOT_DEFINED, p->szName, "Submodel_type");
        return true;
    },
};

constexpr SUBMDL_KIND kSubmodelSpec = {
    SUBMDL_FIELD_NONE,
    [](SUBMDL *p, const SUBMDL_KEYWORD &, char *szLine, int) {
        if (s_hasTables(p))
            ERRLOG_LineErrorNew(MSG_SUBMDL_SPECIFIED_BEFORE_OTHER_KEYWORDS_MODEL);
        SMSPEC_New(szLine, &p->pSubmodel_Spec);
    },
    [](SUBMDL *p, const SUBMDL_KEYWORD &, char *szLine) {
        SMSPEC_ReceiveLine(szLine, p->pSubmodel_Spec, p->szName);
    },
    [](SUBMDL *p, const SUBMDL_KEYWORD &, int) {
        SMSPEC_Fini(p);
        return true;
    },
};

/* [GND Pulse Table], [POWER Pulse Table]: a repeated table replaces the
 * first; its lines and its end are reported under the table's name. */
constexpr SUBMDL_KIND kPulseTable = {
    SUBMDL_FIELD_TABLE,
    [](SUBMDL *p, const SUBMDL_KEYWORD &k, char *szLine, int) {
        s_pulseTableLine(szLine, &(p->*k.field.pTable), k.field.eCode, k.szBlock);
    },
    [](SUBMDL *, const SUBMDL_KEYWORD &k, char *szLine) {
        WVFRM_ReceiveLine(szLine, k.field.szEndName);
    },
    [](SUBMDL *, const SUBMDL_KEYWORD &k, int) {
        WVFRM_Fini(k.field.szEndName, WVFRM_MODE_PULSE);
        return true;
    },
};

/* An I-V table, completed as those of an Output model. */
constexpr SUBMDL_KIND kCurve = {
    SUBMDL_FIELD_CURVE,
    [](SUBMDL *p, const SUBMDL_KEYWORD &k, char *szLine, int) {
        CRV_New(szLine, k.szBlock, &(p->*k.field.pCurve));
    },
    [](SUBMDL *p, const SUBMDL_KEYWORD &k, char *szLine) {
        CRV_ReceiveLine(szLine, p->*k.field.pCurve, k.szBlock);
    },
    [](SUBMDL *p, const SUBMDL_KEYWORD &k, int) {
        CRV_Fini(p->szName, SUBMDL_CURVE_MODEL_TYPE, k.field.eCode, p->*k.field.pCurve, k.szBlock,
                 "Submodel");
        return true;
    },
};

constexpr SUBMDL_KIND kRamp = {
    SUBMDL_FIELD_NONE,
    [](SUBMDL *p, const SUBMDL_KEYWORD &, char *szLine, int) { RAMP_New(szLine, &p->pRamp); },
    [](SUBMDL *p, const SUBMDL_KEYWORD &, char *szLine) {
        RAMP_ReceiveLine(szLine, p->pRamp, p->szName);
    },
    [](SUBMDL *p, const SUBMDL_KEYWORD &, int) {
        RAMP_Fini(p->pRamp);
        return true;
    },
};

/* A V-T table; its end is reported under the edge's name. */
constexpr SUBMDL_KIND kWaveform = {
    SUBMDL_FIELD_TABLE,
    [](SUBMDL *p, const SUBMDL_KEYWORD &k, char *szLine, int) {
        WVFRM_New(szLine, &(p->*k.field.pTable), k.szBlock);
    },
    [](SUBMDL *, const SUBMDL_KEYWORD &k, char *szLine) { WVFRM_ReceiveLine(szLine, k.szBlock); },
    [](SUBMDL *, const SUBMDL_KEYWORD &k, int) {
        WVFRM_Fini(k.field.szEndName, WVFRM_MODE_WAVEFORM);
        return true;
    },
};

/* Every code from [Submodel] to the submodel's [Falling Waveform], in code
 * order: the row of a code is found by its offset from the first. */
constexpr SUBMDL_KEYWORD s_keywords[] = {
    {KW_SUBMODEL, "Submodel", KW_NOT_KEY, {}, &kSubmodel},
    {KW_SUBMODEL_SPEC, "Submodel Spec", KW_NOT_KEY, {}, &kSubmodelSpec},
    {KW_GND_PULSE_TABLE,
     "GND Pulse",
     KW_NOT_KEY,
     {&SUBMDL::pGND_Pulse_Table, "GND Pulse Table", MSG_SUBMDL_GND_PULSE_TABLE_ALREADY_DEFINED},
     &kPulseTable},
    {KW_POWER_PULSE_TABLE,
     "POWER Pulse",
     KW_NOT_KEY,
     {&SUBMDL::pPOWER_Pulse_Table, "POWER Pulse Table",
      MSG_SUBMDL_POWER_PULSE_TABLE_ALREADY_DEFINED},
     &kPulseTable},
    {KW_SUB_PULLDOWN, "Pulldown", KW_NOT_KEY, {&SUBMDL::pPulldown, KW_PULLDOWN}, &kCurve},
    {KW_SUB_PULLUP, "Pullup", KW_NOT_KEY, {&SUBMDL::pPullup, KW_PULLUP}, &kCurve},
    {KW_SUB_GND_CLAMP, "GND Clamp", KW_NOT_KEY, {&SUBMDL::pGND_Clamp, KW_GND_CLAMP}, &kCurve},
    {KW_SUB_POWER_CLAMP,
     "POWER Clamp",
     KW_NOT_KEY,
     {&SUBMDL::pPOWER_Clamp, KW_POWER_CLAMP},
     &kCurve},
    {KW_SUB_RAMP, "Ramp", KW_NOT_KEY, {}, &kRamp},
    {KW_SUB_RISING_WAVEFORM,
     "Rising Waveform",
     KW_NOT_KEY,
     {&SUBMDL::pRising_Waveform, "Rising"},
     &kWaveform},
    {KW_SUB_FALLING_WAVEFORM,
     "Falling Waveform",
     KW_NOT_KEY,
     {&SUBMDL::pFalling_Waveform, "Falling"},
     &kWaveform},
};
static_assert(REC_KeywordsOfOwner(s_keywords, OWNER_SUBMDL), "one row for every submodel keyword");
static_assert(REC_KeywordsInOrder(s_keywords),
              "submodel keyword rows in code order, each with a field of its kind's type");

/* The submodel keywords end at the first keyword that is not one of them,
 * or at the next [Submodel]. A data line under a keyword that takes none
 * cannot come: every row has a data step. */
REC_MODULE<SUBMDL, SUBMDL_FIELD>
    s_module(s_keywords, gCurrentSmodel,
             {KW_SUBMODEL, REC_ENDS_AT_FINI, REC_TEXT_LINE, REC_RECORD_CLOSES,
              MSG_SUBMDL_ORPHAN_SUB_MODEL_KEYWORD, MSG_SUBMDL_ORPHAN_DATA_LINE_KEYWORD,
              MSG_SUBMDL_UNREACHABLE, 0, 0, s_finishSubmodel, nullptr, REC_HERE});

/* A new submodel in the tree, or null when none could be made. */
} // namespace

void SUBMDL_Init(void)
{
    s_module.Init(SUBMDL_New, IBIS_AddSubMdl, MSG_SUBMDL_UNABLE_GET_IBIS_STRUCTURE, REC_HERE);
}

int SUBMDL_New(SUBMDL **ppSubmdl)
{
    CMN_ASSERT(ppSubmdl != nullptr);
    if (!CMN_malloc(ppSubmdl, sizeof **ppSubmdl)) {
        ERRLOG_BugNew(MSG_SUBMDL_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    return 1;
}

void SUBMDL_ReceiveLine(int eKind, int eCode, char *szLine)
{
    s_module.ReceiveLine(eKind, eCode, szLine);
}

void SUBMDL_Fini(int eNewCode)
{
    s_module.Fini(eNewCode);
}

SUBMDL *SUBMDL_NameExists(const char *szName, SUBMDL *pList)
{
    CMN_ASSERT(szName != nullptr);
    return gSubmodels.Find(pList, szName);
}

void SUBMDL_AddLink(SUBMDL *pSubmdl, SUBMDL *pNext)
{
    CMN_ASSERT(pSubmdl != nullptr);
    pSubmdl->pNext = pNext;
}

void SUBMDL_Free(SUBMDL *pSubmdl)
{
    if (pSubmdl == nullptr)
        return;
    s_module.Forget(pSubmdl);
    for (const SUBMDL_KEYWORD &k : s_keywords) {
        if (k.field.eType == SUBMDL_FIELD_CURVE)
            CRV_Free(pSubmdl->*k.field.pCurve);
        else if (k.field.eType == SUBMDL_FIELD_TABLE)
            WVFRM_Free(pSubmdl->*k.field.pTable);
    }
    RAMP_Free(pSubmdl->pRamp);
    SMSPEC_Free(pSubmdl->pSubmodel_Spec);
    CMN_free(pSubmdl);
}

void SUBMDL_FreeList(SUBMDL *pHead)
{
    gSubmodels.Forget(pHead);
    REC_FreeList(pHead, SUBMDL_Free);
}

void SUBMDL_ResetState(void)
{
    s_module.Reset();
    gSubmodels.Reset();
}
