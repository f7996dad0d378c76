/*
 * chk.cpp - range checks: values that parse but are unusual. Package and
 * pin parasitics above fixed limits, C_comp outside 0 to 1 nF, ramp times
 * above 1 ms, minimum above maximum, node names that repeat or clash with
 * pin names, driver models without the I-V table their type needs, and
 * [Composite Current] tables whose time points differ from their
 * waveform's. Every finding is a warning or error; nothing is changed.
 */
#include <string.h>

#include "cmpnt.h"
#include "curves.h"
#include "mdl.h"
#include "rec_index.h"
#include "submdl.h"

namespace {

int gbAllowChecking = 1;

/* Limits in SI units; the messages print them scaled. */
const double kMaxR = 50.0;       /* ohms */
const double kMaxL = 1e-6;       /* henries */
const double kMaxC = 1e-9;       /* farads */
const double kMaxRampDt = 0.001; /* seconds */
const double kNano = 1e9;
const double kPico = 1e12;

/* Type codes above this (the differential types) have no table rules. */
const int kLastSingleEndedType = MDL_TYPE_3STATE_ECL;

const char *s_nodeName(const NODE *pNode)
{
    return pNode->szName;
}

/* The walk chk_CheckNode makes over a component's nodes, in list order:
 * the nodes by name, indexed once, and the node it checks next. Null
 * outside that walk. */
struct NODE_WALK {
    explicit NODE_WALK(NODE *pNodes) : names(s_nodeName), pHead(pNodes), pNext(pNodes) {}
    REC_TableIndex<NODE> names;
    NODE *pHead;
    const NODE *pNext;
};
NODE_WALK *gpNodeWalk = nullptr;

} // namespace

extern "C" void chk_SetCheckGate(int flag)
{
    gbAllowChecking = flag != 0;
}

int chk_CheckAllComponents(CMPNT *pCmpnts)
{
    if (!gbAllowChecking || !pCmpnts)
        return 0;
    int nFailed = 0;
    for (CMPNT *p = pCmpnts; p; p = p->pNext)
        nFailed += !chk_CheckComponent(p);
    return nFailed;
}

int chk_CheckAllModels(MDL *pMdls)
{
    if (!gbAllowChecking || !pMdls)
        return 0;
    int nFailed = 0;
    for (MDL *p = pMdls; p; p = p->pNext)
        nFailed += !chk_CheckModel(p);
    return nFailed;
}

int chk_CheckAllSubModels(SUBMDL *pSubMdls)
{
    if (!gbAllowChecking || !pSubMdls)
        return 0;
    int nFailed = 0;
    for (SUBMDL *p = pSubMdls; p; p = p->pNext)
        nFailed += !chk_CheckSubModel(p);
    return nFailed;
}

int chk_RngValIsInRange(const RNG *pRng, int eCode, const char *szName, double dLo, double dHi,
                        double dScale)
{
    if (!pRng)
        return 1;
    const double values[3] = {pRng->dTyp, pRng->dMin, pRng->dMax};
    const int flags[3] = {pRng->eTypFlag, pRng->eMinFlag, pRng->eMaxFlag};
    const char *corners[3] = {"TYP", "MIN", "MAX"};
    int bPass = 1;
    for (int i = 0; i < 3; ++i) {
        if (flags[i] != RNG_GIVEN || (values[i] >= dLo && values[i] <= dHi))
            continue;
        ERRLOG_WarnNew(eCode, szName, corners[i], values[i] * dScale, dLo * dScale, dHi * dScale);
        bPass = 0;
    }
    return bPass;
}

int chk_RngValMinMax(const RNG *pRng, int eCode, const char *szName)
{
    if (!pRng || pRng->eMinFlag != RNG_GIVEN || pRng->eMaxFlag != RNG_GIVEN ||
        !(pRng->dMin > pRng->dMax))
        return 1;
    ERRLOG_WarnNew(eCode, szName);
    return 0;
}

int chk_CheckPackage(PKG *pPkg, const char *szCmpnt)
{
    int bPass = 1;
    bPass &= chk_RngValIsInRange(pPkg->pR_pkg, MSG_CHK_RPKG_OUT_OF_RANGE, szCmpnt, 0.0, kMaxR, 1.0);
    bPass &= chk_RngValMinMax(pPkg->pR_pkg, MSG_CHK_RPKG_MAX_BELOW_MIN, szCmpnt);
    bPass &=
        chk_RngValIsInRange(pPkg->pL_pkg, MSG_CHK_LPKG_OUT_OF_RANGE, szCmpnt, 0.0, kMaxL, kNano);
    bPass &= chk_RngValMinMax(pPkg->pL_pkg, MSG_CHK_LPKG_MAX_BELOW_MIN, szCmpnt);
    bPass &=
        chk_RngValIsInRange(pPkg->pC_pkg, MSG_CHK_CPKG_OUT_OF_RANGE, szCmpnt, 0.0, kMaxC, kPico);
    bPass &= chk_RngValMinMax(pPkg->pC_pkg, MSG_CHK_CPKG_MAX_BELOW_MIN, szCmpnt);
    return bPass;
}

int chk_CheckPin(PIN *pPin, const char *szCmpnt)
{
    int bPass = 1;
    if (pPin->eR_pinFlag == RNG_GIVEN && pPin->dR_pin > kMaxR) {
        ERRLOG_WarnNew(MSG_CHK_PIN_RESISTANCE_TOO_LARGE, szCmpnt, pPin->szPin, pPin->dR_pin, kMaxR);
        bPass = 0;
    }
    if (pPin->eL_pinFlag == RNG_GIVEN && pPin->dL_pin > kMaxL) {
        ERRLOG_WarnNew(MSG_CHK_PIN_INDUCTANCE_TOO_LARGE, szCmpnt, pPin->szPin, pPin->dL_pin * kNano,
                       kMaxL * kNano);
        bPass = 0;
    }
    if (pPin->eC_pinFlag == RNG_GIVEN && pPin->dC_pin > kMaxC) {
        ERRLOG_WarnNew(MSG_CHK_PIN_CAPACITANCE_TOO_LARGE, szCmpnt, pPin->szPin,
                       pPin->dC_pin * kPico, kMaxC * kPico);
        bPass = 0;
    }
    return bPass;
}

int chk_UniqueNode(CMPNT *pCmpnt, NODE *pNode, NODE *pAfter)
{
    /* A node that a node from pAfter on names alike (exactly) is reported
     * once, however many such nodes follow, so that k nodes of one name
     * give k-1 messages. In chk_CheckNode's walk, that is every node but
     * the last of its name in the list, found through the walk's index;
     * asked otherwise, through an index of the nodes from pAfter on. No two
     * nodes are compared. */
    bool bRepeated = false;
    if (gpNodeWalk != nullptr && pNode == gpNodeWalk->pNext && pAfter == pNode->pNext) {
        bRepeated = gpNodeWalk->names.FindLast(gpNodeWalk->pHead, pNode->szName) != pNode;
        gpNodeWalk->pNext = pAfter;
    } else {
        REC_TableIndex<NODE> after(s_nodeName);
        bRepeated = after.Find(pAfter, pNode->szName) != nullptr;
    }
    if (bRepeated)
        ERRLOG_ErrorNew(MSG_CHK_DUPLICATE_NODE_NAME, pCmpnt->szName, pNode->szName);
    return !bRepeated;
}

int chk_CheckNode(CMPNT *pCmpnt)
{
    if (!pCmpnt->pNodes)
        return 1;
    NODE *pNodes = pCmpnt->pNodes->pFirst;
    int bPass = 1;
    /* Each node against the nodes after it, through chk_UniqueNode, which
     * takes the index of this walk. */
    NODE_WALK walk(pNodes);
    {
        const CMN_SavedGlobal<NODE_WALK *> scope(gpNodeWalk, &walk);
        for (NODE *p = pNodes; p; p = p->pNext)
            bPass &= chk_UniqueNode(pCmpnt, p, p->pNext);
    }
    /* Then each pin that a node names: once, however many nodes carry its
     * name (they are reported above). */
    for (PIN *pPin = pCmpnt->pPins; pPin; pPin = pPin->pNext) {
        if (walk.names.Find(pNodes, pPin->szPin) == nullptr)
            continue;
        ERRLOG_ErrorNew(MSG_CHK_ILLEGAL_NODE_SAME_PIN, pCmpnt->szName, pPin->szPin, pPin->szPin);
        bPass = 0;
    }
    return bPass;
}

int chk_CheckComponent(CMPNT *pCmpnt)
{
    if (!gbAllowChecking)
        return 1;
    int bPass = 1;
    if (pCmpnt->pPkg)
        bPass &= chk_CheckPackage(pCmpnt->pPkg, pCmpnt->szName);
    for (PIN *pPin = pCmpnt->pPins; pPin; pPin = pPin->pNext)
        bPass &= chk_CheckPin(pPin, pCmpnt->szName);
    bPass &= chk_CheckNode(pCmpnt);
    return bPass;
}

int chk_RampLineIsInRange(const RAMP_RATIOS *pRatios, const char *szEdge, const char *szName,
                          const char *szKind, double dLimit)
{
    if (!pRatios)
        return 1;
    const double dts[3] = {pRatios->dDT_typ, pRatios->dDT_min, pRatios->dDT_max};
    const int flags[3] = {pRatios->eTypFlag, pRatios->eMinFlag, pRatios->eMaxFlag};
    const char *corners[3] = {"TYP", "MIN", "MAX"};
    int bPass = 1;
    for (int i = 0; i < 3; ++i) {
        if (flags[i] != RNG_GIVEN || !(dts[i] > dLimit))
            continue;
        ERRLOG_WarnNew(MSG_CHK_RAMPTIME_NSEC_UNUSUALLY_LARGE_NSEC, szKind, szName, corners[i],
                       szEdge, dts[i] * kNano, dLimit * kNano);
        bPass = 0;
    }
    return bPass;
}

int chk_CheckModelRange(MDL *pMdl)
{
    int bPass = 1;
    bPass &= chk_RngValIsInRange(pMdl->rngC_comp, MSG_CHK_C_COMP_OUT_OF_RANGE, pMdl->szName, 0.0,
                                 kMaxC, kPico);
    bPass &= chk_RngValIsInRange(pMdl->rngC_comp_pullup, MSG_CHK_C_COMP_PULLUP_OUT_OF_RANGE,
                                 pMdl->szName, 0.0, kMaxC, kPico);
    bPass &= chk_RngValIsInRange(pMdl->rngC_comp_pulldown, MSG_CHK_C_COMP_PULLDOWN_OUT_OF_RANGE,
                                 pMdl->szName, 0.0, kMaxC, kPico);
    bPass &=
        chk_RngValIsInRange(pMdl->rngC_comp_power_clamp, MSG_CHK_C_COMP_POWER_CLAMP_OUT_OF_RANGE,
                            pMdl->szName, 0.0, kMaxC, kPico);
    bPass &= chk_RngValIsInRange(pMdl->rngC_comp_gnd_clamp, MSG_CHK_C_COMP_GND_CLAMP_OUT_OF_RANGE,
                                 pMdl->szName, 0.0, kMaxC, kPico);
    if (pMdl->pRamp) {
        bPass &= chk_RampLineIsInRange(pMdl->pRamp->pdVdt_r, "Rising", pMdl->szName, "Model",
                                       kMaxRampDt);
        bPass &= chk_RampLineIsInRange(pMdl->pRamp->pdVdt_f, "Falling", pMdl->szName, "Model",
                                       kMaxRampDt);
    }
    return bPass;
}

int chk_CheckModelCurves(MDL *pMdl)
{
    const int eType = pMdl->eModel_type;
    if (pMdl->pExternal_Model || eType > kLastSingleEndedType)
        return 1;
    int bPass = 1;
    if (qry_TypeIsOneOf(eType, {MDL_TYPE_OUTPUT, MDL_TYPE_IO, MDL_TYPE_3STATE, MDL_TYPE_OUTPUT_ECL,
                                MDL_TYPE_IO_ECL, MDL_TYPE_3STATE_ECL})) {
        if (!pMdl->pPullup) {
            ERRLOG_WarnNew(MSG_CHK_NO_PULLUP_OPEN_DRAIN_HINT, pMdl->szName);
            bPass = 0;
        }
        if (!pMdl->pPulldown) {
            ERRLOG_WarnNew(MSG_CHK_NO_PULLDOWN_OPEN_SOURCE_HINT, pMdl->szName);
            bPass = 0;
        }
    } else if (qry_TypeIsOneOf(eType, {MDL_TYPE_OPEN_SOURCE, MDL_TYPE_IO_OPEN_SOURCE})) {
        if (!pMdl->pPullup) {
            ERRLOG_WarnNew(MSG_CHK_NO_PULLUP_MODEL_TYPE_HINT, pMdl->szName);
            bPass = 0;
        }
    } else if (qry_TypeIsOneOf(eType, {MDL_TYPE_OPEN_DRAIN, MDL_TYPE_IO_OPEN_DRAIN,
                                       MDL_TYPE_OPEN_SINK, MDL_TYPE_IO_OPEN_SINK})) {
        if (!pMdl->pPulldown) {
            ERRLOG_WarnNew(MSG_CHK_NO_PULLDOWN_MODEL_TYPE_HINT, pMdl->szName);
            bPass = 0;
        }
    }
    return bPass;
}

int chk_CheckModelWaves(MDL *pMdl)
{
    int bPass = 1;
    int iIndex = 1;
    for (WVFRM *pW = pMdl->pRising_Waveform; pW; pW = pW->pNext, ++iIndex)
        if (pW->pComposite)
            bPass &= WVFRM_Compare(pW, pW->pComposite, iIndex, pMdl->szName, "Rising");
    iIndex = 1;
    for (WVFRM *pW = pMdl->pFalling_Waveform; pW; pW = pW->pNext, ++iIndex)
        if (pW->pComposite)
            bPass &= WVFRM_Compare(pW, pW->pComposite, iIndex, pMdl->szName, "Falling");
    return bPass;
}

int chk_CheckModel(MDL *pMdl)
{
    if (!gbAllowChecking)
        return 1;
    int bPass = chk_CheckModelRange(pMdl);
    bPass &= chk_CheckModelCurves(pMdl);
    bPass &= chk_CheckModelWaves(pMdl);
    return bPass;
}

int chk_CheckSubModelRange(SUBMDL *pSubMdl)
{
    if (!pSubMdl->pRamp)
        return 1;
    int bPass = chk_RampLineIsInRange(pSubMdl->pRamp->pdVdt_r, "Rising", pSubMdl->szName,
                                      "Sub Model", kMaxRampDt);
    bPass &= chk_RampLineIsInRange(pSubMdl->pRamp->pdVdt_f, "Falling", pSubMdl->szName, "Sub Model",
                                   kMaxRampDt);
    return bPass;
}

int chk_CheckSubModel(SUBMDL *pSubMdl)
{
    if (!gbAllowChecking)
        return 1;
    return chk_CheckSubModelRange(pSubMdl);
}
