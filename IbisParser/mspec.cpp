/*
 * mspec.cpp - [Model Spec] blocks of a model: thresholds, hysteresis,
 * overshoot and pulse-immunity limits and timing-test references, each a
 * typ/min/max value.
 *
 * Which sub-parameters a file may use grows with its IBIS version. A
 * sub-parameter that does not suit the model's type is warned about at once
 * and still read. When the block ends, its values are checked against one
 * another: signs, pairs that need each other, orders between limits; every
 * such message quotes the line of the [Model Spec] keyword.
 */
#include <string.h>

#include <iterator>

#include "cmn.h"
#include "errlog.h"
#include "mdl.h"
#include "mspec.h"
#include "parse.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "rec_words.h"

unsigned long gMspecBeginLine = 0;

namespace {

/* Model types that a sub-parameter does not suit: A every type but the
 * input set, B input, terminator and series types, C every type. */
enum { GROUP_NONE = 0, GROUP_A, GROUP_B, GROUP_C };

/* What a sub-parameter fills: its field, and the model types it does not
 * suit. */
struct MspecField {
    RNG *MSPEC::*pField;
    int eGroup;
};
typedef REC_SUBPARAM<MspecField> MspecSub;

/* All sub-parameters, one table for every IBIS version: the rows up to
 * Vmeas serve every version, those up to Vmeas_falling came with IBIS 4.0,
 * the overshoot amplitudes and areas with 5.0. The pulse limits print
 * names of their own. */
constexpr MspecSub s_mspecSubs[] = {
    {"Vinh", {&MSPEC::rngVinh, GROUP_A}},
    {"Vinl", {&MSPEC::rngVinl, GROUP_A}},
    {"Vinh+", {&MSPEC::rngVinh_plus, GROUP_A}},
    {"Vinh-", {&MSPEC::rngVinh_minus, GROUP_A}},
    {"Vinl+", {&MSPEC::rngVinl_plus, GROUP_A}},
    {"Vinl-", {&MSPEC::rngVinl_minus, GROUP_A}},
    {"S_overshoot_high", {&MSPEC::rngS_overshoot_high, GROUP_A}},
    {"S_overshoot_low", {&MSPEC::rngS_overshoot_low, GROUP_A}},
    {"D_overshoot_high", {&MSPEC::rngD_overshoot_high, GROUP_A}},
    {"D_overshoot_low", {&MSPEC::rngD_overshoot_low, GROUP_A}},
    {"D_overshoot_time", {&MSPEC::rngD_overshoot_time, GROUP_A}},
    {"Pulse_high", {&MSPEC::rngPulse_high, GROUP_A}, "PulseHigh", 0},
    {"Pulse_low", {&MSPEC::rngPulse_low, GROUP_A}, "PulseLow", 0},
    {"Pulse_time", {&MSPEC::rngPulse_time, GROUP_A}, "PulseTime", 0},
    {"Vmeas", {&MSPEC::rngVmeas, GROUP_B}},
    {"Vref", {&MSPEC::rngVref, GROUP_B}, nullptr, 4},
    {"Cref", {&MSPEC::rngCref, GROUP_B}, nullptr, 4},
    {"Rref", {&MSPEC::rngRref, GROUP_B}, nullptr, 4},
    {"Rref_diff", {&MSPEC::rngRref_diff, GROUP_C}, nullptr, 4},
    {"Cref_diff", {&MSPEC::rngCref_diff, GROUP_C}, nullptr, 4},
    {"Vref_rising", {&MSPEC::rngVref_rising, GROUP_B}, nullptr, 4},
    {"Vref_falling", {&MSPEC::rngVref_falling, GROUP_B}, nullptr, 4},
    {"Cref_rising", {&MSPEC::rngCref_rising, GROUP_B}, nullptr, 4},
    {"Cref_falling", {&MSPEC::rngCref_falling, GROUP_B}, nullptr, 4},
    {"Rref_rising", {&MSPEC::rngRref_rising, GROUP_B}, nullptr, 4},
    {"Rref_falling", {&MSPEC::rngRref_falling, GROUP_B}, nullptr, 4},
    {"Vmeas_rising", {&MSPEC::rngVmeas_rising, GROUP_B}, nullptr, 4},
    {"Vmeas_falling", {&MSPEC::rngVmeas_falling, GROUP_B}, nullptr, 4},
    {"D_overshoot_amp_h", {&MSPEC::rngD_overshoot_amp_h, GROUP_NONE}, nullptr, 5},
    {"D_overshoot_amp_l", {&MSPEC::rngD_overshoot_amp_l, GROUP_NONE}, nullptr, 5},
    {"D_overshoot_area_h", {&MSPEC::rngD_overshoot_area_h, GROUP_NONE}, nullptr, 5},
    {"D_overshoot_area_l", {&MSPEC::rngD_overshoot_area_l, GROUP_NONE}, nullptr, 5},
};

static_assert(REC_VersionsAscend(s_mspecSubs, int(std::size(s_mspecSubs))),
              "versions grow at the end");

int s_inInputSet(int eType)
{
    return eType == MDL_TYPE_INPUT || eType == MDL_TYPE_IO || eType == MDL_TYPE_IO_OPEN_DRAIN ||
           eType == MDL_TYPE_IO_OPEN_SINK || eType == MDL_TYPE_IO_OPEN_SOURCE ||
           eType == MDL_TYPE_INPUT_ECL || eType == MDL_TYPE_IO_ECL;
}

int s_typeInGroup(int eType, int eGroup)
{
    switch (eGroup) {
    case GROUP_A:
        return !s_inInputSet(eType);
    case GROUP_B:
        return eType == MDL_TYPE_INPUT || eType == MDL_TYPE_INPUT_ECL ||
               eType == MDL_TYPE_TERMINATOR || eType == MDL_TYPE_SERIES ||
               eType == MDL_TYPE_SERIES_SWITCH;
    case GROUP_C:
        return 1;
    default:
        return 0;
    }
}

/* MSG_MSPEC_NOT_SPECIFIED_MODEL_TYPE for a sub-parameter that the model's
 * type does not use. A model without a valid Model_type yet is named by the
 * type table's own word for that, "No Type". */
void s_checkModelType(const MspecSub &sub)
{
    if (gCurrentModel == nullptr || !s_typeInGroup(gCurrentModel->eModel_type, sub.field.eGroup))
        return;
    const char *szType = nullptr;
    MDL_FindTypeName(gCurrentModel->eModel_type, &szType);
    ERRLOG_LineWarnNew(MSG_MSPEC_NOT_SPECIFIED_MODEL_TYPE, sub.Shown(),
                       szType != nullptr ? szType : "No Type");
}

/* ---- completion checks ------------------------------------------------ */

int s_present(const RNG *pValue)
{
    return pValue != nullptr;
}

int s_numeric(const RNG *pValue)
{
    return pValue != nullptr && pValue->eTypFlag == RNG_GIVEN;
}

int s_line()
{
    return static_cast<int>(gMspecBeginLine);
}

enum Relation { LESS, GREATER, GREATER_EQUAL };

int s_holds(double dA, double dB, Relation eRel)
{
    switch (eRel) {
    case LESS:
        return dA < dB;
    case GREATER:
        return dA > dB;
    default:
        return dA >= dB;
    }
}

int s_relationCode(Relation eRel)
{
    switch (eRel) {
    case LESS:
        return MSG_MSPEC_NOT_LESS_MODEL_SPEC_DEFINED;
    case GREATER:
        return MSG_MSPEC_NOT_GREATER_MODEL_SPEC_DEFINED;
    default:
        return MSG_MSPEC_NOT_GREATER_EQUAL_MODEL_SPEC;
    }
}

/* The value of one corner as the comparisons take it: the corner's own
 * value when given, else the typical value. */
double s_effective(double dValue, int eFlag, double dTyp)
{
    return eFlag == RNG_GIVEN ? dValue : dTyp;
}

int s_usable(int eFlag)
{
    return eFlag == RNG_GIVEN || eFlag == RNG_NA;
}

/* A against B under a relation, corner by corner: Typ always, Min and Max
 * only when both sides give the corner as a number or NA (an NA standing
 * for its side's typical value). Each failing corner is warned about. */
void s_checkRanges(const RNG *pA, const RNG *pB, const char *szA, const char *szB, Relation eRel)
{
    if (!s_numeric(pA) || !s_numeric(pB))
        return;
    const int eCode = s_relationCode(eRel);
    if (!s_holds(pA->dTyp, pB->dTyp, eRel))
        ERRLOG_WarnNew(eCode, szA, "Typ", szB, "Typ", s_line());
    if (s_usable(pA->eMinFlag) && s_usable(pB->eMinFlag) &&
        !s_holds(s_effective(pA->dMin, pA->eMinFlag, pA->dTyp),
                 s_effective(pB->dMin, pB->eMinFlag, pB->dTyp), eRel))
        ERRLOG_WarnNew(eCode, szA, "Min", szB, "Min", s_line());
    if (s_usable(pA->eMaxFlag) && s_usable(pB->eMaxFlag) &&
        !s_holds(s_effective(pA->dMax, pA->eMaxFlag, pA->dTyp),
                 s_effective(pB->dMax, pB->eMaxFlag, pB->dTyp), eRel))
        ERRLOG_WarnNew(eCode, szA, "Max", szB, "Max", s_line());
}

/* A against a single value of the model (its Vinl or Vinh), which stands
 * for all three corners. */
void s_checkAgainstModelValue(const RNG *pA, double dModel, const char *szA, const char *szB,
                              Relation eRel)
{
    const RNG model = {dModel, RNG_GIVEN, dModel, RNG_GIVEN, dModel, RNG_GIVEN};
    s_checkRanges(pA, &model, szA, szB, eRel);
}

/* Sign checks: MSG_MSPEC_LESS_ZERO_MODEL_SPEC_DEFINED for each corner below
 * zero (bBelow) or MSG_MSPEC_GREATER_ZERO_MODEL_SPEC_DEFINED for each corner
 * above zero, in the order Typ, Max, Min. */
void s_checkSign(const RNG *pValue, const char *szName, int bBelow)
{
    const double dCorners[3] = {pValue->dTyp,
                                s_effective(pValue->dMax, pValue->eMaxFlag, pValue->dTyp),
                                s_effective(pValue->dMin, pValue->eMinFlag, pValue->dTyp)};
    static const char *const szCorners[3] = {"(Typ)", "(Max)", "(Min)"};
    for (int i = 0; i < 3; i++) {
        const int bWrong = bBelow ? dCorners[i] < 0.0 : dCorners[i] > 0.0;
        if (!bWrong)
            continue;
        char szLabel[64];
        snprintf(szLabel, sizeof szLabel, "%s %s", szName, szCorners[i]);
        ERRLOG_WarnNew(bBelow ? MSG_MSPEC_LESS_ZERO_MODEL_SPEC_DEFINED
                              : MSG_MSPEC_GREATER_ZERO_MODEL_SPEC_DEFINED,
                       szLabel, s_line());
    }
}

void s_checkNotNegative(const RNG *pValue, const char *szName)
{
    if (s_numeric(pValue))
        s_checkSign(pValue, szName, 1);
}

void s_requires(const RNG *pPartner, const char *szName, const char *szPartner)
{
    if (!s_present(pPartner))
        ERRLOG_ErrorNew(MSG_MSPEC_REQUIRES_SPECIFIED_MODEL_SPEC_DEFINED, szName, szPartner,
                        s_line());
}

void s_checkHysteresis(MSPEC *p)
{
    if (s_present(p->rngVinh_plus) && s_present(p->rngVinh_minus) && s_present(p->rngVinl_plus) &&
        s_present(p->rngVinl_minus)) {
        p->bAllHysteresis = 1;
        s_checkRanges(p->rngVinh_plus, p->rngVinh_minus, "Vinh+", "Vinh-", GREATER_EQUAL);
        s_checkRanges(p->rngVinl_plus, p->rngVinl_minus, "Vinl+", "Vinl-", GREATER_EQUAL);
        return;
    }
    p->bAllHysteresis = 0;
    if (s_present(p->rngVinh_plus) || s_present(p->rngVinh_minus) || s_present(p->rngVinl_plus) ||
        s_present(p->rngVinl_minus))
        ERRLOG_WarnNew(MSG_MSPEC_HYSTEREIS_THRESHOLDS_SPECIFIED_MODEL_SPEC, "", s_line());
}

void s_checkOvershoot(const MSPEC *p)
{
    s_checkNotNegative(p->rngS_overshoot_high, "S_overshoot_high");
    if (s_numeric(p->rngS_overshoot_low))
        s_checkSign(p->rngS_overshoot_low, "S_overshoot_low", 0);
    if (s_numeric(p->rngD_overshoot_high)) {
        s_checkSign(p->rngD_overshoot_high, "D_overshoot_high", 1);
        if (!s_present(p->rngS_overshoot_high))
            s_requires(p->rngS_overshoot_high, "D_overshoot_high", "S_overshoot_high");
        else
            s_checkRanges(p->rngD_overshoot_high, p->rngS_overshoot_high, "D_overshoot_high",
                          "S_overshoot_high", GREATER);
        s_requires(p->rngD_overshoot_time, "D_overshoot_high", "D_overshoot_time");
    }
    if (s_numeric(p->rngD_overshoot_low)) {
        s_checkSign(p->rngD_overshoot_low, "D_overshoot_low", 0);
        if (!s_present(p->rngS_overshoot_low))
            s_requires(p->rngS_overshoot_low, "D_overshoot_low", "S_overshoot_low");
        else
            s_checkRanges(p->rngD_overshoot_low, p->rngS_overshoot_low, "D_overshoot_low",
                          "S_overshoot_low", LESS);
        s_requires(p->rngD_overshoot_time, "D_overshoot_low", "D_overshoot_time");
    }
}

/* An overshoot area needs its amplitude. */
void s_checkArea(const RNG *pArea, const RNG *pAmp, const char *szArea, const char *szAmp)
{
    if (!s_numeric(pArea))
        return;
    s_checkSign(pArea, szArea, 1);
    if (!s_present(pAmp))
        ERRLOG_ErrorNew(MSG_MSPEC_REQUIRED_WITH_OTHER_ON_LINE, szAmp, szArea, s_line());
}

void s_checkOvershootShape(const MSPEC *p)
{
    s_checkArea(p->rngD_overshoot_area_h, p->rngD_overshoot_amp_h, "D_overshoot_area_h",
                "D_overshoot_amp_h");
    s_checkArea(p->rngD_overshoot_area_l, p->rngD_overshoot_amp_l, "D_overshoot_area_l",
                "D_overshoot_amp_l");
    s_checkNotNegative(p->rngD_overshoot_amp_h, "D_overshoot_amp_h");
    s_checkNotNegative(p->rngD_overshoot_amp_l, "D_overshoot_amp_l");
}

/* A duration without any of the limits it belongs to is an orphan. */
void s_checkDuration(const RNG *pTime, const RNG *pPartner1, const RNG *pPartner2,
                     const char *szName)
{
    if (!s_numeric(pTime))
        return;
    if (!s_present(pPartner1) && !s_present(pPartner2))
        ERRLOG_WarnNew(MSG_MSPEC_ORPHAN_FOUND_MODEL_SPEC_DEFINED, szName, s_line());
    else
        s_checkSign(pTime, szName, 1);
}

/* A pulse limit must lie beyond the input threshold it is to stay clear
 * of: the hysteresis threshold when all four are given, else the block's
 * threshold, else the model's own. */
void s_checkPulse(const MSPEC *p, const MDL *pMdl, int bHigh)
{
    const RNG *pPulse = bHigh ? p->rngPulse_high : p->rngPulse_low;
    const char *szPulse = bHigh ? "Pulse_high" : "Pulse_low";
    if (!s_numeric(pPulse))
        return;
    s_requires(p->rngPulse_time, szPulse, "Pulse_time");
    const Relation eRel = bHigh ? GREATER : LESS;
    const RNG *pHysteresis = bHigh ? p->rngVinh_minus : p->rngVinl_plus;
    const RNG *pThreshold = bHigh ? p->rngVinl : p->rngVinh;
    const double *pdModel = bHigh ? pMdl->pdVinl : pMdl->pdVinh;
    const char *szThreshold = bHigh ? "Vinl" : "Vinh";
    if (p->bAllHysteresis)
        s_checkRanges(pPulse, pHysteresis, szPulse, bHigh ? "Vinh-" : "Vinl+", eRel);
    else if (s_present(pThreshold))
        s_checkRanges(pPulse, pThreshold, szPulse, szThreshold, eRel);
    else if (pdModel != nullptr)
        s_checkAgainstModelValue(pPulse, *pdModel, szPulse, szThreshold, eRel);
    else
        ERRLOG_ErrorNew(MSG_MSPEC_REQUIRES_SPECIFIED_MODEL_SPEC_DEFINED, szPulse,
                        "Thresholds or Hysteresis Thresholds", s_line());
}

/* A value split into rising and falling edges needs both edges and no
 * plain value beside them. */
void s_checkEdgePair(const RNG *pPlain, const RNG *pRising, const RNG *pFalling,
                     const char *szPlain, const char *szRising, const char *szFalling)
{
    if (s_present(pRising)) {
        if (!s_present(pFalling))
            ERRLOG_ErrorNew(MSG_MSPEC_REQUIRED_WITH_OTHER, szFalling, szRising);
        if (s_present(pPlain))
            ERRLOG_ErrorNew(MSG_MSPEC_FORBIDDEN_WITH_OTHER, szPlain, szRising);
    }
    if (s_present(pFalling)) {
        if (!s_present(pRising))
            ERRLOG_ErrorNew(MSG_MSPEC_REQUIRED_WITH_OTHER, szRising, szFalling);
        if (s_present(pPlain))
            ERRLOG_ErrorNew(MSG_MSPEC_FORBIDDEN_WITH_OTHER, szPlain, szFalling);
    }
}

void s_checkEdgePairs(const MSPEC *p)
{
    s_checkEdgePair(p->rngVmeas, p->rngVmeas_rising, p->rngVmeas_falling, "Vmeas", "Vmeas_rising",
                    "Vmeas_falling");
    s_checkEdgePair(p->rngVref, p->rngVref_rising, p->rngVref_falling, "Vref", "Vref_rising",
                    "Vref_falling");
    s_checkEdgePair(p->rngCref, p->rngCref_rising, p->rngCref_falling, "Cref", "Cref_rising",
                    "Cref_falling");
    s_checkEdgePair(p->rngRref, p->rngRref_rising, p->rngRref_falling, "Rref", "Rref_rising",
                    "Rref_falling");
}

/* The [Model Spec] keyword line: what it reports (REC_NewBlock). */
const REC_BLOCKCODES s_blockCodes = {"Model Spec",
                                     MSG_MSPEC_MODEL_SPECIFICATION_ALREADY_DEFINED_MODEL,
                                     MSG_MSPEC_UNABLE_ALLOCATE_MEMORY,
                                     MSG_MSPEC_UNREACHABLE,
                                     MSG_MSPEC_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                                     MSG_MSPEC_UNABLE_PARSE};

} // namespace

int MSPEC_New(char *szLine, MSPEC **ppMspec)
{
    if (!REC_NewBlock(szLine, ppMspec, MSPEC_Free, s_blockCodes, REC_HERE))
        return 0;
    gMspecBeginLine = PARSE_GetLineNum();
    return 1;
}

void MSPEC_ReceiveLine(char *szLine, MSPEC *pMspec, const char *szModelName)
{
    CMN_ASSERT(szLine != nullptr && szModelName != nullptr);
    if (pMspec == nullptr)
        return; /* the record could not be allocated (MSG_MSPEC_UNABLE_ALLOCATE_MEMORY) */
    const MspecSub *pSub =
        REC_ReadSubParam(szLine, s_mspecSubs, MSG_MSPEC_UNKNOWN_LINE_AMONG_MODEL_SPEC);
    if (pSub == nullptr)
        return;
    s_checkModelType(*pSub);
    RNG **ppField = &(pMspec->*pSub->field.pField);
    if (*ppField != nullptr) {
        ERRLOG_LineErrorNew(MSG_MSPEC_ALREADY_DEFINED_MODEL, pSub->Shown(), szModelName);
        return;
    }
    char *pValue = szLine; /* the columns after the name */
    REC_NextToken(&pValue);
    RNG_ParseRange(pValue, pSub->Shown(), ppField);
    if (*ppField != nullptr && (*ppField)->eTypFlag == RNG_NA)
        ERRLOG_LineErrorNew(MSG_MSPEC_NA_NOT_ALLOWED_TYPICAL_VALUE);
}

int MSPEC_Fini(MDL *pMdl)
{
    CMN_ASSERT(pMdl != nullptr);
    MSPEC *p = pMdl->pModel_Spec;
    if (p == nullptr)
        return 0; /* the record could not be allocated (MSG_MSPEC_UNABLE_ALLOCATE_MEMORY) */
    s_checkHysteresis(p);
    s_checkOvershoot(p);
    s_checkOvershootShape(p);
    s_checkDuration(p->rngD_overshoot_time, p->rngD_overshoot_low, p->rngD_overshoot_high,
                    "D_overshoot_time");
    s_checkPulse(p, pMdl, 1);
    s_checkPulse(p, pMdl, 0);
    s_checkDuration(p->rngPulse_time, p->rngPulse_high, p->rngPulse_low, "Pulse_time");
    s_checkEdgePairs(p);
    return 1;
}

void MSPEC_Free(MSPEC *pMspec)
{
    if (pMspec == nullptr)
        return;
    for (const MspecSub &sub : s_mspecSubs)
        RNG_Free(pMspec->*sub.field.pField);
    CMN_free(pMspec);
}
