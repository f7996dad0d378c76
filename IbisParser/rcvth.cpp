/*
 * rcvth.cpp - [Receiver Thresholds] blocks of a model and their TEST check.
 *
 * Each line is a sub-parameter, "=" and a value, or Reference_supply and
 * the supply the thresholds refer to. A value becomes present as soon as
 * its line is accepted for parsing, so a line whose value does not read
 * still counts as given (with 0.0) in the TEST check.
 *
 * At TEST every model is asked whether it serves a differential pin; the
 * answer marks the model, which the model selector check reads later. A
 * differential receiver needs the differential thresholds, any other the
 * single-ended ones.
 */
#include <string.h>

#include "cmn.h"
#include "cmpnt.h"
#include "errlog.h"
#include "mdl.h"
#include "mspec.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "rec_words.h"

namespace {

/* Sub-parameters, each with its numeric field; Reference_supply (no
 * numeric field) names a supply in a text field of its own. One table
 * serves every IBIS version. */
typedef REC_SUBPARAM<double * RCVTH::*> RcvthSub;

constexpr RcvthSub rcvth_subs[] = {
    {"Vth", &RCVTH::pdVth},
    {"Vth_min", &RCVTH::pdVth_min},
    {"Vth_max", &RCVTH::pdVth_max},
    {"Vinh_ac", &RCVTH::pdVinh_ac},
    {"Vinh_dc", &RCVTH::pdVinh_dc},
    {"Vinl_ac", &RCVTH::pdVinl_ac},
    {"Vinl_dc", &RCVTH::pdVinl_dc},
    {"Threshold_sensitivity", &RCVTH::pdThreshold_sensitivity},
    {"Reference_supply", nullptr},
    {"Vcross_low", &RCVTH::pdVcross_low},
    {"Vcross_high", &RCVTH::pdVcross_high},
    {"Vdiff_ac", &RCVTH::pdVdiff_ac},
    {"Vdiff_dc", &RCVTH::pdVdiff_dc},
    {"Tslew_ac", &RCVTH::pdTslew_ac},
    {"Tdiffslew_ac", &RCVTH::pdTdiffslew_ac},
};

/* The supplies that thresholds may refer to (exact). */
const REC_NAMECODE s_supplies[] = {
    {"Power_clamp_ref", 1}, {"Gnd_clamp_ref", 2}, {"Pullup_ref", 3},
    {"Pulldown_ref", 4},    {"Ext_ref", 5},       {"NOT_SUPPLY", 0},
};

const REC_SUBCODES s_codes = {MSG_RCVTH_UNABLE_PARSE,
                              MSG_RCVTH_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                              MSG_RCVTH_INVALID_LINE, MSG_RCVTH_INVALID_VALUE, 0};

/* One "name = value" line into a numeric field. The field is made before
 * the value is read, so a line that does not read leaves 0.0 in it. */
void s_SetSubParamValue(const char *szLine, double **ppdField, const char *szName)
{
    if (*ppdField != nullptr) {
        ERRLOG_LineErrorNew(MSG_RCVTH_ALREADY_DEFINED_RECEIVER_THRESHOLD, szName);
        return;
    }
    if (!CMN_malloc(ppdField, sizeof **ppdField)) {
        ERRLOG_BugNew(MSG_RCVTH_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return;
    }
    REC_ReadNameValue(szLine, szName, &s_codes, REC_HERE, *ppdField);
}

/* Reference_supply is written as the name and the supply, without "=". */
void s_setReferenceSupply(const char *szLine, RCVTH *pRcvth)
{
    const char *szName = "Reference_supply";
    if (pRcvth->szReference_supply != nullptr) {
        ERRLOG_LineErrorNew(MSG_RCVTH_ALREADY_DEFINED_RECEIVER_THRESHOLD, szName);
        return;
    }
    CMN_ARGS args;
    if (!REC_SplitLine(szLine, 2, szName, MSG_RCVTH_UNABLE_PARSE, REC_HERE, &args))
        return;
    const int nCount = args.iCount;
    const char *szSupply = nCount >= 2 ? args.ppArgs[1] : "";
    if (nCount < 2) {
        ERRLOG_LineErrorNew(MSG_RCVTH_INVALID_LINE, szName);
    } else if (nCount == 3) {
        if (strcmp(szSupply, "=") == 0)
            ERRLOG_LineErrorNew(MSG_RCVTH_INVALID_LINE, szName);
        else
            ERRLOG_LineErrorNew(MSG_RCVTH_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, 3, szName, 2);
    } else {
        if (nCount > 3)
            ERRLOG_LineErrorNew(MSG_RCVTH_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, nCount, szName, 2);
        if (REC_FindRow(s_supplies, REC_ROWS(s_supplies), szSupply) == nullptr) {
            ERRLOG_LineErrorNew(MSG_RCVTH_UNKNOWN_REFERENCE_SUPPLY_SPECIFIED, szSupply);
        } else if ((pRcvth->szReference_supply = CMN_StrMake(szSupply)) == nullptr) {
            ERRLOG_BugNew(MSG_RCVTH_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        }
    }
    CMN_ArgFree(&args);
}

void s_warnDifferential(const RCVTH *p, const MDL *pMdl, const PIN *pPin)
{
    const char *szPin = pPin != nullptr ? pPin->szPin : "";
    if (p->pdVcross_low == nullptr)
        ERRLOG_WarnNew(MSG_RCVTH_RECEIVER_THRESHOLDS_VCROSS_LOW_SPECIFIED, pMdl->szName, szPin);
    if (p->pdVcross_high == nullptr)
        ERRLOG_WarnNew(MSG_RCVTH_RECEIVER_THRESHOLDS_VCROSS_HIGH_SPECIFIED, pMdl->szName, szPin);
    if (p->pdVdiff_ac == nullptr)
        ERRLOG_WarnNew(MSG_RCVTH_RECEIVER_THRESHOLDS_VDIFF_AC_SPECIFIED, pMdl->szName, szPin);
    if (p->pdVdiff_dc == nullptr)
        ERRLOG_WarnNew(MSG_RCVTH_RECEIVER_THRESHOLDS_VDIFF_DC_SPECIFIED, pMdl->szName, szPin);
    if (p->pdTdiffslew_ac == nullptr)
        ERRLOG_WarnNew(MSG_RCVTH_RECEIVER_THRESHOLDS_TDIFFSLEW_AC_SPECIFIED, pMdl->szName, szPin);
}

void s_warnSingleEnded(const RCVTH *p, const MDL *pMdl)
{
    if (p->pdVth == nullptr)
        ERRLOG_WarnNew(MSG_RCVTH_RECEIVER_THRESHOLDS_VTH_SPECIFIED_SINGLE, pMdl->szName);
    if (p->pdVinh_ac == nullptr)
        ERRLOG_WarnNew(MSG_RCVTH_RECEIVER_THRESHOLDS_VINH_AC_SPECIFIED, pMdl->szName);
    if (p->pdVinl_ac == nullptr)
        ERRLOG_WarnNew(MSG_RCVTH_RECEIVER_THRESHOLDS_VINL_AC_SPECIFIED, pMdl->szName);
    if (p->pdVinh_dc == nullptr)
        ERRLOG_WarnNew(MSG_RCVTH_RECEIVER_THRESHOLDS_VINH_DC_SPECIFIED, pMdl->szName);
    if (p->pdVinl_dc == nullptr)
        ERRLOG_WarnNew(MSG_RCVTH_RECEIVER_THRESHOLDS_VINL_DC_SPECIFIED, pMdl->szName);
    if (p->pdTslew_ac == nullptr)
        ERRLOG_WarnNew(MSG_RCVTH_RECEIVER_THRESHOLDS_TSLEW_AC_SPECIFIED, pMdl->szName);
}

/* The [Receiver Thresholds] keyword line: what it reports (REC_NewBlock). */
const REC_BLOCKCODES s_blockCodes = {"Receiver Threshold",
                                     MSG_RCVTH_RECEIVER_THRESHOLD_ALREADY_DEFINED_MODEL,
                                     MSG_RCVTH_UNABLE_ALLOCATE_MEMORY,
                                     MSG_RCVTH_UNREACHABLE,
                                     MSG_RCVTH_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                                     MSG_RCVTH_UNABLE_PARSE};

} // namespace

int RCVTH_New(char *szLine, RCVTH **ppRcvth)
{
    return REC_NewBlock(szLine, ppRcvth, RCVTH_Free, s_blockCodes, REC_HERE);
}

void RCVTH_ReceiveLine(char *szLine, RCVTH *pRcvth, const char *szModelName)
{
    CMN_ASSERT(szLine != nullptr && szModelName != nullptr);
    /* A record that could not be allocated (MSG_RCVTH_UNABLE_ALLOCATE_MEMORY)
     * takes no lines. */
    if (pRcvth == nullptr)
        return;
    const RcvthSub *pRow =
        REC_ReadSubParam(szLine, rcvth_subs, MSG_RCVTH_UNKNOWN_LINE_AMONG_RECEIVER_THRESHOLD);
    if (pRow == nullptr)
        return;
    if (pRow->field == nullptr)
        s_setReferenceSupply(szLine, pRcvth);
    else
        s_SetSubParamValue(szLine, &(pRcvth->*pRow->field), pRow->szName);
}

void RCVTH_Fini(MDL *pMdl)
{
    CMN_ASSERT(pMdl != nullptr);
    const RCVTH *p = pMdl->pReceiver_Thresholds;
    if (p != nullptr && p->pdThreshold_sensitivity != nullptr && p->szReference_supply == nullptr)
        ERRLOG_ErrorNew(MSG_RCVTH_RECEIVER_THRESHOLDS_REFERENCE_SUPPLY_SPECIFIED, pMdl->szName);
}

void RCVTH_Free(RCVTH *pRcvth)
{
    if (pRcvth == nullptr)
        return;
    for (const RcvthSub &sub : rcvth_subs)
        if (sub.field != nullptr && pRcvth->*sub.field != nullptr)
            CMN_free(pRcvth->*sub.field);
    if (pRcvth->szReference_supply != nullptr)
        CMN_free(pRcvth->szReference_supply);
    CMN_free(pRcvth);
}

void RCVTH_Check(MDL *pMdls)
{
    CMPNT_DiffPinModels diffPinModels;
    for (MDL *pMdl = pMdls; pMdl != nullptr; pMdl = pMdl->pNext) {
        PIN *pPin = nullptr;
        const int bDifferential = CMPNT_IsDifferentialPinModel(&diffPinModels, pMdl, &pPin);
        const RCVTH *p = pMdl->pReceiver_Thresholds;
        if (p == nullptr)
            continue;
        if (bDifferential)
            s_warnDifferential(p, pMdl, pPin);
        else
            s_warnSingleEnded(p, pMdl);
    }
}
