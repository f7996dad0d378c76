/*
 * acdc.cpp - DC and AC consistency of a model's tables, per corner: the
 * combined pull-down and pull-up curves (each drive table plus both clamps,
 * in absolute voltages) against the DC end points of each waveform under
 * its fixture and against the Rref/Vref test load through Vmeas; the ISSO
 * tables against the pullup and pulldown; extreme clamp currents; currents
 * on the open side of open-drain and open-source models; and the combined
 * clamps of models with dynamic-clamp submodels. Findings are messages; no
 * table is changed (the copies built here are freed before returning).
 */
#include <math.h>

#include "curves.h"
#include "mdl.h"
#include "mspec.h"
#include "record.h"
#include "submdl.h"

namespace {

// Only acdc_CheckAllModels and acdc_CheckAllSubModels test this flag; a direct call of
// acdc_CheckModel runs whatever its value.
int gbAllowChecking = 1;
// Working state of s_CheckMonotonicity, shared by its calls. Each call resets it, so two curves
// cannot be checked at the same time.
MONOTONIC_STATE gVol, gTyp, gMin, gMax;

// This order is also the order in which the corners' messages appear.
const int kCorners[3] = {CORNER_TYP, CORNER_MIN, CORNER_MAX};

/* Guards of the operating-point search: a resistance or a voltage step
 * below this counts as zero, and its slope as this large. */
const double kTiny = 1e-32;
// Also stands in for a missing fixture resistance, and is the starting distance in the search for
// the nearest crossing.
const double kHuge = 1e32;

/* Open-drain and open-sink types drive the low end only. */
int s_drivesLowOnly(int eType)
{
    return qry_TypeIsOneOf(eType, {MDL_TYPE_OPEN_DRAIN, MDL_TYPE_IO_OPEN_DRAIN, MDL_TYPE_OPEN_SINK,
                                   MDL_TYPE_IO_OPEN_SINK});
}

/* Open-source types drive the high end only. */
int s_drivesHighOnly(int eType)
{
    return qry_TypeIsOneOf(eType, {MDL_TYPE_OPEN_SOURCE, MDL_TYPE_IO_OPEN_SOURCE});
}

// A null table gives 0 too, so callers that treat a missing table differently from a short one
// test the pointer first.
int s_hasTwoPoints(const CRV *pCrv, int eCorner)
{
    return pCrv && !qry_RngpIsBad(pCrv->pLines, eCorner);
}

/* Monotonicity of a built curve for one corner: MSG_ACDC_DATA_NON_MONOTONIC
 * at the first reversal of each column. (Only the combined curves are
 * checked, always as warnings.) */
int s_CheckMonotonicity(CRV *pCrv, const char *szModel, const char *szLabel, int eCorner)
{
    // Without this reset the last value of the previous curve would be compared with the first
    // value of this one.
    gVol.eStatus = gTyp.eStatus = gMin.eStatus = gMax.eStatus = MONO_NO_VALUE;
    int bPass = 1;
    auto step = [&](MONOTONIC_STATE *pState, int eFlag, double dValue, const char *szColumn) {
        // Values not marked as given never reach the tracker, so a gap in a column is not taken
        // for a reversal.
        if (eFlag != RNG_GIVEN || pState->eStatus == MONO_REPORTED)
            return;
        if (!CRV_TrackerStep(pState, dValue))
            return;
        bPass = 0;
        ERRLOG_WarnNew(MSG_ACDC_DATA_NON_MONOTONIC, szLabel, szModel, szColumn);
    };
    for (const RNGP *p = pCrv ? pCrv->pLines : nullptr; p; p = p->pNext) {
        // The voltage column is followed in the typical pass only, so it is not examined again for
        // the other two corners.
        if (eCorner == CORNER_MIN) {
            step(&gMin, p->eMinFlag, p->dMin, "Minimum");
        } else if (eCorner == CORNER_MAX) {
            step(&gMax, p->eMaxFlag, p->dMax, "Maximum");
        } else {
            step(&gVol, p->eXFlag, p->dX, "Voltage");
            step(&gTyp, p->eTypFlag, p->dTyp, "Typical");
        }
    }
    // The callers in this module drop this result: a reversal is a warning and does not make the
    // model fail.
    return bPass;
}

/* A copy of a table for one corner on the zero curve: a missing table
 * becomes zero current. */
CRV *s_cornerCopy(CRV *pCrv, int eCorner)
{
    // The result is a new curve that the caller frees. Later mirroring and shifting work on it,
    // which leaves the model's own table as it was read.
    return qry_AddCrvsProcess(pCrv, qry_NullYFriendlyCrv(), eCorner);
}

/* Adds pAdd to *ppTotal for the corner, replacing the total; 0 (total
 * freed) when the sum could not be built. */
int s_addInto(CRV **ppTotal, CRV *pAdd, int eCorner)
{
    // The old total is an operand of the sum, so it can be freed only after the sum has been
    // built.
    CRV *pSum = qry_AddCrvsProcess(*ppTotal, pAdd, eCorner);
    CRV_Free(*ppTotal);
    *ppTotal = pSum;
    return pSum != nullptr;
}

/* The clamp copies of one corner in absolute voltages: the GND clamp
 * shifted by its reference, the POWER clamp mirrored and shifted by its. */
int s_clampCopies(CRV *pGnd, CRV *pPower, int eCorner, double dUgc, double dUpc, CRV **ppGnd,
                  CRV **ppPower)
{
    *ppGnd = s_cornerCopy(pGnd, eCorner);
    *ppPower = s_cornerCopy(pPower, eCorner);
    // Both copies or neither: after a failure the caller gets two null pointers and has no clamp
    // copy to free.
    if (!*ppGnd || !*ppPower) {
        CRV_Free(*ppGnd);
        CRV_Free(*ppPower);
        *ppGnd = *ppPower = nullptr;
        return 0;
    }
    qry_ShiftX((*ppGnd)->pLines, dUgc);
    // The mirror must come before the shift. With dUpc at 5 V, a table point at -1 V becomes 1 V
    // and then 6 V; shifting first would end at -4 V.
    qry_NegateX((*ppPower)->pLines);
    qry_ShiftX((*ppPower)->pLines, dUpc);
    return 1;
}

/* The corner word of the ISSO messages, which spell the corner out where
 * the other messages of this module print "TYP", "MIN" or "MAX". */
const char *s_cornerWord(int eCorner)
{
    return eCorner == CORNER_MIN ? "Minimum" : eCorner == CORNER_MAX ? "Maximum" : "Typical";
}

/* The value of one corner of a current query, the others released. */
double *s_pickCorner(CRV *pCrv, int eCorner, double dVoltage)
{
    double *pdTyp = nullptr, *pdMin = nullptr, *pdMax = nullptr;
    // The query hands back up to three allocated values. The one returned belongs to the caller,
    // and it is null when the corner has no current.
    CRV_GetRefValCurrent(pCrv, &pdTyp, &pdMin, &pdMax, dVoltage);
    double *pdKeep = eCorner == CORNER_MIN ? pdMin : eCorner == CORNER_MAX ? pdMax : pdTyp;
    for (double *pd : {pdTyp, pdMin, pdMax})
        if (pd && pd != pdKeep)
            CMN_free(pd);
    return pdKeep;
}

/* ISSO table at 0 V against the drive table at dRefAt, then the ISSO
 * table's own current at dIssoAt. dOtherRef is the reference voltage the
 * messages print: Vr for the pull-up side, Vcc for the pull-down side. */
void s_compareIsso(MDL *pMdl, int eCorner, CRV *pIsso, const char *szIsso, CRV *pDrive,
                   const char *szDrive, double dRefAt, const char *szOther, double dOtherRef,
                   double dIssoAt)
{
    // A model without the ISSO table or without the drive table also leaves here, since a null
    // table counts as having no points.
    if (!s_hasTwoPoints(pIsso, eCorner) || !s_hasTwoPoints(pDrive, eCorner))
        return;
    const char *szCorner = s_cornerWord(eCorner);
    double *pdI1 = s_pickCorner(pIsso, eCorner, 0.0);
    double *pdI2 = s_pickCorner(pDrive, eCorner, dRefAt);
    // The tolerance is relative to the ISSO current: at 0.05 A a difference above 5e-8 A is
    // reported. When the ISSO current is exactly zero, any difference is reported.
    if (pdI1 && pdI2 && fabs(*pdI2 - *pdI1) > 1e-6 * fabs(*pdI1))
        ERRLOG_WarnNew(MSG_ACDC_CURRENT_0V_DOES_NOT_MATCH, pMdl->szName, szCorner, szIsso, *pdI1,
                       szDrive, *pdI2, dOtherRef);
    double *pdI3 = s_pickCorner(pIsso, eCorner, dIssoAt);
    // At this voltage the table should carry no current; up to 1 nA is accepted. This test runs
    // whether or not the comparison above found a mismatch.
    if (pdI3 && fabs(*pdI3) > 1e-9)
        ERRLOG_WarnNew(MSG_ACDC_CURRENT_REFERENCE_V_TABLE_VALUE, pMdl->szName, szCorner, szIsso,
                       *pdI3, szOther, dOtherRef, dIssoAt);
    for (double *pd : {pdI1, pdI2, pdI3})
        if (pd)
            CMN_free(pd);
}

/* Vcc of the ISSO check: 1 with the value, or 0 when the check ends. */
int s_issoVcc(const MDL *pMdl, int eCorner, double *pdVcc)
{
    // The typical corner falls back to the voltage range whenever the pullup reference yields no
    // typical value; the other corners follow the flags below.
    if (eCorner == CORNER_TYP)
        return qry_GetRngVal(pMdl->rngPullup_Reference, CORNER_TYP, pdVcc) ||
               qry_GetRngVal(pMdl->rngVoltage_Range, CORNER_TYP, pdVcc);
    const RNG *pRef = pMdl->rngPullup_Reference;
    // For minimum and maximum the flag decides: a given value is used, NA takes the typical value
    // of the same reference, and an absent one moves on to the voltage range.
    const int eRefFlag = !pRef                   ? RNG_ABSENT
                         : eCorner == CORNER_MIN ? pRef->eMinFlag
                                                 : pRef->eMaxFlag;
    if (eRefFlag == RNG_GIVEN)
        return qry_GetRngVal(pRef, eCorner, pdVcc);
    if (eRefFlag == RNG_NA)
        return qry_GetRngVal(pRef, CORNER_TYP, pdVcc);
    const RNG *pRange = pMdl->rngVoltage_Range;
    if (!pRange)
        return 0;
    // Same rule as for the reference. If the corner is absent here too, no Vcc is known and the
    // ISSO check of this corner is skipped.
    const int eRangeFlag = eCorner == CORNER_MIN ? pRange->eMinFlag : pRange->eMaxFlag;
    if (eRangeFlag == RNG_GIVEN)
        return qry_GetRngVal(pRange, eCorner, pdVcc);
    if (eRangeFlag == RNG_NA)
        return qry_GetRngVal(pRange, CORNER_TYP, pdVcc);
    return 0;
}

/* Vr of the ISSO check (the pulldown reference): 1 with the value, or 0
 * when the check ends. */
int s_issoVr(const MDL *pMdl, int eCorner, double *pdVr)
{
    *pdVr = 0.0;
    // Without a pulldown reference, or with the corner absent from it, the result stays at 0 V and
    // the check goes on.
    const RNG *pRef = pMdl->rngPulldown_Reference;
    if (!pRef)
        return 1;
    const int eFlag = eCorner == CORNER_TYP   ? pRef->eTypFlag
                      : eCorner == CORNER_MIN ? pRef->eMinFlag
                                              : pRef->eMaxFlag;
    if (eFlag == RNG_ABSENT)
        return 1;
    if (eFlag == RNG_GIVEN)
        return qry_GetRngVal(pRef, eCorner, pdVr);
    // What remains is NA, which takes the typical reference.
    return qry_GetRngVal(pRef, CORNER_TYP, pdVr);
}

/* The combined clamp curve of one mode of a model with dynamic-clamp
 * submodels, checked for monotonicity. */
void s_checkClampMode(MDL *pMdl, SUBMDL *pSubMdls, int eCorner, CRV *pGnd, CRV *pPower, double dUgc,
                      double dUpc, int eOtherMode, const char *szLabel)
{
    // The sum is a new curve, so pGnd and pPower stay intact; the caller passes the same two
    // copies again for the other mode.
    CRV *pTotal = qry_AddCrvsProcess(pPower, pGnd, eCorner);
    for (ADDSUBMDL *pAdd = pMdl->pAdd_Submodel; pAdd && pTotal; pAdd = pAdd->pNext) {
        // eOtherMode is the mode being checked. Submodels added for it or for all modes
        // contribute; the rest are passed over.
        if (pAdd->eMode != eOtherMode && pAdd->eMode != SUBMDL_MODE_ALL)
            continue;
        SUBMDL *pSub = pSubMdls ? SUBMDL_NameExists(pAdd->szName, pSubMdls) : nullptr;
        // A name that matches no submodel is passed over without a message here, as are submodels
        // of other types.
        if (!pSub || pSub->eSubmodel_type != SUBMDL_TYPE_DYNAMIC_CLAMP)
            continue;
        CRV *pSubGnd = nullptr, *pSubPower = nullptr;
        // The submodel's clamps are shifted by the model's reference voltages, so that they line
        // up with the model's own clamps before being added.
        if (!s_clampCopies(pSub->pGND_Clamp, pSub->pPOWER_Clamp, eCorner, dUgc, dUpc, &pSubGnd,
                           &pSubPower)) {
            // A partial sum would give misleading reversals, so it is dropped; the null total then
            // skips the monotonicity check below.
            CRV_Free(pTotal);
            pTotal = nullptr;
            break;
        }
        // A failed first sum leaves pTotal null, so the second must not be tried. The loop
        // condition then ends the walk.
        if (s_addInto(&pTotal, pSubGnd, eCorner))
            s_addInto(&pTotal, pSubPower, eCorner);
        CRV_Free(pSubGnd);
        CRV_Free(pSubPower);
    }
    if (s_hasTwoPoints(pTotal, eCorner))
        s_CheckMonotonicity(pTotal, pMdl->szName, szLabel, eCorner);
    CRV_Free(pTotal);
}

} // namespace

extern "C" void acdc_SetCheckGate(int flag)
{
    gbAllowChecking = flag != 0;
}

int acdc_CheckAllModels(MDL *pMdls)
{
    // The result 0 therefore means either that no model failed or that nothing was checked.
    if (!gbAllowChecking || !pMdls)
        return 0;
    int nFailed = 0;
    // This counts models, not findings: a model with several messages adds one.
    for (MDL *pMdl = pMdls; pMdl; pMdl = pMdl->pNext)
        if (!acdc_CheckModel(pMdl))
            ++nFailed;
    return nFailed;
}

int acdc_CheckModel(MDL *pMdl)
{
    CMN_ASSERT(pMdl != nullptr);
    int bPass = 1;
    // These types have no driver to check, so only their clamp currents and the open-side rule
    // below apply.
    const int bClampsOnly =
        qry_TypeIsOneOf(pMdl->eModel_type, {MDL_TYPE_INPUT, MDL_TYPE_INPUT_ECL, MDL_TYPE_TERMINATOR,
                                            MDL_TYPE_SERIES, MDL_TYPE_SERIES_SWITCH});
    if (!bClampsOnly) {
        // The results are joined with &= rather than &&, so a failure in one corner does not keep
        // the later checks from running. This relies on each check returning exactly 0 or 1.
        for (int eCorner : kCorners)
            bPass &= acdc_CheckModelProcess(pMdl, eCorner);
        // The result is not joined to bPass, so an ISSO mismatch warns without failing the model.
        for (int eCorner : kCorners)
            acdc_checkIsso(pMdl, eCorner);
    }
    bPass &= acdc_CheckShuntCurrents(pMdl);
    bPass &= acdc_CheckOpenEndedCurrents(pMdl);
    return bPass;
}

int acdc_CheckModelProcess(MDL *pMdl, int eCorner)
{
    // Nothing is left to compare when both drive tables exist but neither has two points in this
    // corner. If one table is missing altogether, the check goes on with zero current in its
    // place.
    if (pMdl->pPulldown && pMdl->pPullup && !s_hasTwoPoints(pMdl->pPulldown, eCorner) &&
        !s_hasTwoPoints(pMdl->pPullup, eCorner))
        return 1;
    // The reference voltages of the power clamp, pullup, GND clamp and pulldown, in that order.
    double dUpc, dUpu, dUgc, dUpd;
    qry_GetRefs4Process(pMdl, eCorner, &dUpc, &dUpu, &dUgc, &dUpd);

    CRV *pPd = s_cornerCopy(pMdl->pPulldown, eCorner);
    CRV *pPu = s_cornerCopy(pMdl->pPullup, eCorner);
    CRV *pGc = nullptr, *pPc = nullptr;
    // If the clamp copies fail, s_clampCopies has already released its own, so only the two drive
    // copies are freed here. The model then counts as failed without a message from this function.
    if (!pPd || !pPu ||
        !s_clampCopies(pMdl->pGND_Clamp, pMdl->pPOWER_Clamp, eCorner, dUgc, dUpc, &pGc, &pPc)) {
        CRV_Free(pPd);
        CRV_Free(pPu);
        return 0;
    }
    // ECL pulldown tables measure their voltage downward from the supply, as pullup tables do, so
    // they need the mirror before the shift.
    if (qry_IsEclType(pMdl->eModel_type))
        qry_NegateX(pPd->pLines);
    qry_ShiftX(pPd->pLines, dUpd);
    // With dUpu at 3.3 V, a pullup point at table voltage 3.3 V lands at 0 V, and one at 0 V lands
    // at 3.3 V.
    qry_NegateX(pPu->pLines);
    qry_ShiftX(pPu->pLines, dUpu);

    // The clamps conduct whichever side drives, so their sum is built once and added to each drive
    // curve.
    CRV *pClamps = qry_AddCrvsProcess(pPc, pGc, eCorner);
    CRV *pCombPd = pClamps ? qry_AddCrvsProcess(pClamps, pPd, eCorner) : nullptr;
    CRV *pCombPu = pClamps ? qry_AddCrvsProcess(pClamps, pPu, eCorner) : nullptr;
    // Stays 0 when a combined curve could not be built, so that a corner nobody could check is not
    // counted as passed.
    int bPass = 0;
    if (pCombPd && pCombPu) {
        bPass = 1;
        if (s_hasTwoPoints(pCombPd, eCorner))
            s_CheckMonotonicity(pCombPd, pMdl->szName, "Combined Pulldown for Model:", eCorner);
        if (s_hasTwoPoints(pCombPu, eCorner))
            s_CheckMonotonicity(pCombPu, pMdl->szName, "Combined Pullup for Model:", eCorner);
        for (WVFRM *pW = pMdl->pRising_Waveform; pW; pW = pW->pNext)
            bPass &= acdc_CheckModelProcessWave(pMdl, eCorner, pW, pCombPd, pCombPu, 1);
        for (WVFRM *pW = pMdl->pFalling_Waveform; pW; pW = pW->pNext)
            bPass &= acdc_CheckModelProcessWave(pMdl, eCorner, pW, pCombPd, pCombPu, 0);
        /* A drive table without two points for the corner gives no load
         * point: only the clamps would answer. */
        CRV *pLoadPd =
            pMdl->pPulldown && !s_hasTwoPoints(pMdl->pPulldown, eCorner) ? nullptr : pCombPd;
        // A null curve makes the test-load check leave out that end. A model with no pullup table
        // at all still passes the combined curve, in which the drive part is zero current.
        CRV *pLoadPu = pMdl->pPullup && !s_hasTwoPoints(pMdl->pPullup, eCorner) ? nullptr : pCombPu;
        bPass &= acdc_CheckModelProcessTestLoad(pMdl, eCorner, pLoadPd, pLoadPu);
    }
    // These seven curves were made in this function; none of them belongs to the model.
    for (CRV *pCrv : {pPd, pPu, pGc, pPc, pClamps, pCombPd, pCombPu})
        CRV_Free(pCrv);
    return bPass;
}

int acdc_CheckModelProcessWave(MDL *pMdl, int eCorner, WVFRM *pWvfrm, CRV *pPulldown, CRV *pPullup,
                               int bRising)
{
    // A missing fixture resistance becomes 1e32 ohms, a load line that is practically flat at zero
    // current, as for an open output.
    const double dRfix = pWvfrm->pR_fixture ? *pWvfrm->pR_fixture : kHuge;
    // A corner without its own fixture voltage uses the typical one.
    double dVfix = pWvfrm->pV_fixture ? *pWvfrm->pV_fixture : 0.0;
    if (eCorner == CORNER_MIN && pWvfrm->pV_fixture_min)
        dVfix = *pWvfrm->pV_fixture_min;
    if (eCorner == CORNER_MAX && pWvfrm->pV_fixture_max)
        dVfix = *pWvfrm->pV_fixture_max;

    double dT, dFirst, dLast;
    // A waveform with no points in this corner has nothing to compare and passes.
    if (!qry_FirstYPoint(pWvfrm->pLines, eCorner, &dT, &dFirst) ||
        !qry_LastYPoint(pWvfrm->pLines, eCorner, &dT, &dLast))
        return 1;
    // A rising waveform starts low and a falling one ends low. A fall from 3.2 V to 0.1 V gives dL
    // 0.1 and dH 3.2.
    const double dL = bRising ? dFirst : dLast;
    const double dH = bRising ? dLast : dFirst;

    double dVpd, dVpu, dI;
    // The measured level is passed as the target, so if a curve crosses the load line several
    // times, the crossing nearest the waveform's end point is used. No crossing means no verdict.
    if (!pPulldown || !pPullup ||
        !acdc_VI_Given_VIC_VR(pPulldown, eCorner, &dVpd, &dI, dVfix, dRfix, dL) ||
        !acdc_VI_Given_VIC_VR(pPullup, eCorner, &dVpu, &dI, dVfix, dRfix, dH))
        return 1;

    const double dSwing = fabs(dH - dL);
    // For a swing of 3 V the limits are 0.06 V and 0.3 V: a level off by 0.1 V warns, one off by
    // 0.4 V is an error.
    const double dWarnTol = 0.02 * dSwing, dErrTol = 0.1 * dSwing;
    const double dDL = fabs(dVpd - dL), dDH = fabs(dVpu - dH);
    const int eType = pMdl->eModel_type;
    // An open-type model is held by the fixture at the end it does not drive, so a mismatch there
    // does not count.
    const int bLowCounts = !s_drivesHighOnly(eType);
    const int bHighCounts = !s_drivesLowOnly(eType);
    const int bError = (bLowCounts && dDL > dErrTol) || (bHighCounts && dDH > dErrTol);
    const int bWarn = (bLowCounts && dDL > dWarnTol) || (bHighCounts && dDH > dWarnTol);
    if (!bError && !bWarn)
        return 1;

    const double dSpan = fabs(dVpd - dVpu);
    // The printed percentages use the distance between the two calculated levels, not the waveform
    // swing used for the limits. Levels of 0.2 V and 3.2 V with an error of 0.15 V print 5
    // percent.
    const double dPL = dSpan == 0.0 ? 100.0 : dDL / dSpan * 100.0;
    const double dPH = dSpan == 0.0 ? 100.0 : dDH / dSpan * 100.0;
    const char *szFixture = eCorner == CORNER_MIN   ? "V_fixture_min"
                            : eCorner == CORNER_MAX ? "V_fixture_max"
                                                    : "V_fixture";
    const char *szEdge = bRising ? "Rising" : "Falling";
    if (bError)
        ERRLOG_ErrorNew(MSG_ACDC_WAVEFORM_DC_ENDPOINTS_MISMATCH, pMdl->szName, szEdge, dRfix,
                        szFixture, dVfix, qry_ProcessString(eCorner), dL, dH, dVpd, dVpu, dPL, dPH);
    else
        ERRLOG_WarnNew(MSG_ACDC_WAVEFORM_DC_ENDPOINTS_MISMATCH, pMdl->szName, szEdge, dRfix,
                       szFixture, dVfix, qry_ProcessString(eCorner), dL, dH, dVpd, dVpu, dPL, dPH);
    // A warning returns 0 just as an error does, so either one marks the model as failed.
    return 0;
}

int acdc_CheckModelProcessTestLoad(MDL *pMdl, int eCorner, CRV *pPulldown, CRV *pPullup)
{
    const MSPEC *pSpec = pMdl->pModel_Spec;
    // A Vmeas in the model specification takes precedence over the model's own, but only if its
    // typical value is given, because the corners fall back on it.
    const int bSpecVmeas = pSpec && pSpec->rngVmeas && pSpec->rngVmeas->eTypFlag == RNG_GIVEN;
    if (!bSpecVmeas && !pMdl->pdVmeas)
        return 1;
    // The load line needs both values; without them there is nothing to drive and the check
    // passes.
    if (!pMdl->pdRref || !pMdl->pdVref)
        return 1;
    const double dRref = *pMdl->pdRref, dVref = *pMdl->pdVref;
    const int eType = pMdl->eModel_type;
    double dVpd = 0.0, dVpu = 0.0, dI;
    // The target 0.0 picks the crossing nearest 0 V if there are several. An end that the type
    // does not drive, or that has no curve, is left out.
    const int bVpd = pPulldown && !s_drivesHighOnly(eType) &&
                     acdc_VI_Given_VIC_VR(pPulldown, eCorner, &dVpd, &dI, dVref, dRref, 0.0);
    const int bVpu = pPullup && !s_drivesLowOnly(eType) &&
                     acdc_VI_Given_VIC_VR(pPullup, eCorner, &dVpu, &dI, dVref, dRref, 0.0);
    if (!bVpd && !bVpu)
        return 1;
    double dVmeas = 0.0;
    if (bSpecVmeas) {
        // Minimum and maximum use their own value if there is one, else the typical one.
        if (!(eCorner != CORNER_TYP && qry_GetRngVal(pSpec->rngVmeas, eCorner, &dVmeas)))
            dVmeas = pSpec->rngVmeas->dTyp;
    } else {
        dVmeas = *pMdl->pdVmeas;
    }
    if (pMdl->pExternal_Model)
        return 1;
    // The low level may not lie above Vmeas nor the high level below it. With Vmeas at 1.5 V,
    // levels of 0.4 V and 2.8 V pass, while a low level of 1.7 V is reported; equality passes.
    if ((bVpd && dVpd > dVmeas) || (bVpu && dVmeas > dVpu)) {
        ERRLOG_WarnNew(MSG_ACDC_VI_CURVES_DRIVE_THROUGH_VMEAS, pMdl->szName,
                       qry_ProcessString(eCorner), dVmeas, dRref, dVref);
        return 0;
    }
    return 1;
}

int acdc_Interesction(double *pdX, double *pdY, double dM1, double dB1, double dM2, double dB2)
{
    // Parallel lines have no single crossing. The outputs are written only on success, so callers
    // must test the result first.
    if (fabs(dM1 - dM2) < kTiny)
        return 0;
    // Example: a segment with slope 0.02 through the origin and a load line with slope -0.02 and
    // intercept 0.066 meet at 0.066 / 0.04 = 1.65 V and 0.033 A.
    const double dX = (dB2 - dB1) / (dM1 - dM2);
    const double dY = dM1 * dX + dB1;
    /* A value read as infinite (a number beyond the range of a double)
     * gives no crossing rather than an infinite or NaN level in a report,
     * which would print differently per platform. */
    if (!isfinite(dX) || !isfinite(dY))
        return 0;
    *pdX = dX;
    *pdY = dY;
    return 1;
}

// Finds where the curve meets the load line I = (dVs - V) / dR. A crossing within the curve's
// range wins, the one nearest dVt if there are several; failing that, the first segment extended
// downward is used, then the last segment extended.
int acdc_VI_Given_VIC_VR(CRV *pCrv, int eCorner, double *pdV, double *pdI, double dVs, double dR,
                         double dVt)
{
    if (!pCrv)
        return 0;
    double dV1, dI1, dV2, dI2;
    RNGP *p1 = qry_FirstYPoint(pCrv->pLines, eCorner, &dV1, &dI1);
    RNGP *p2 = qry_NextYPoint(p1, eCorner, &dV2, &dI2);
    // At least two points are needed, and the first two may not descend in voltage.
    if (!p1 || !p2 || dV1 > dV2)
        return 0;
    // A resistance of zero gives a nearly vertical line through dVs. With 50 ohms to 3.3 V the
    // slope is -0.02 and the intercept 0.066.
    const double dMLoad = dR < kTiny ? -kHuge : -1.0 / dR;
    const double dBLoad = dR < kTiny ? kHuge * dVs : dVs / dR;

    int bTaken = 0, bLastCrossing = 0;
    double dTakenV = 0.0, dTakenI = 0.0, dLastV = 0.0, dLastI = 0.0;
    double dBest = kHuge;
    for (int bFirst = 1; p2; bFirst = 0) {
        const double dDv = dV2 - dV1;
        // Two points at the same voltage would divide by zero, so such a step is treated as a
        // nearly vertical segment.
        const double dSlope = dDv < kTiny ? kHuge : (dI2 - dI1) / dDv;
        double dX, dY;
        /* A segment parallel to the load line has no crossing; the others
         * may still have one. */
        if (acdc_Interesction(&dX, &dY, dSlope, dI1 - dSlope * dV1, dMLoad, dBLoad)) {
            // Recorded for each segment the load line crosses, even outside the segment's ends, so
            // that after the loop the values belong to the last segment.
            bLastCrossing = 1;
            dLastV = dX;
            dLastI = dY;
            // The crossing lies at or below the start of the curve. dBest is left unchanged here,
            // so any crossing found later inside a segment replaces this one.
            if (bFirst && dX <= dV1) {
                bTaken = 1;
                dTakenV = dX;
                dTakenI = dY;
            } else if (dX > dV1 - 1e-6 && dX < dV2 + 1e-6 && fabs(dX - dVt) < dBest) {
                dBest = fabs(dX - dVt);
                bTaken = 1;
                dTakenV = dX;
                dTakenI = dY;
            }
        } else {
            // If the last segment runs parallel to the load line, the crossing of an earlier
            // segment must not pass for its extension.
            bLastCrossing = 0;
        }
        dV1 = dV2;
        dI1 = dI2;
        p2 = qry_NextYPoint(p2, eCorner, &dV2, &dI2);
    }
    if (bTaken) {
        *pdV = dTakenV;
        *pdI = dTakenI;
        return 1;
    }
    // With no crossing accepted in the loop, the last segment's line gives the answer, which may
    // lie beyond the end of the table.
    if (!bLastCrossing)
        return 0;
    *pdV = dLastV;
    *pdI = dLastI;
    return 1;
}

int acdc_checkIsso(MDL *pMdl, int eCorner)
{
    double dVcc, dVr;
    // Without both references the corner cannot be compared and is skipped.
    if (!s_issoVcc(pMdl, eCorner, &dVcc) || !s_issoVr(pMdl, eCorner, &dVr))
        return 1;
    // With Vcc at 3.3 V and Vr at 0.3 V, the ISSO_PU current at 0 V is compared with the pullup
    // current at 3.0 V.
    s_compareIsso(pMdl, eCorner, pMdl->pISSO_PU, "ISSO_PU", pMdl->pPullup, "Pullup", dVcc - dVr,
                  "Pulldown", dVr, dVcc - dVr);
    s_compareIsso(pMdl, eCorner, pMdl->pISSO_PD, "ISSO_PD", pMdl->pPulldown, "Pulldown", dVcc,
                  "Pullup", dVcc, dVcc - dVr);
    return 1;
}

// The voltage is in each table's own terms, before any mirroring: -1.5 V is 1.5 V below the GND
// clamp's reference, but 1.5 V above the POWER clamp's. Currents beyond 10 A in either direction
// are reported.
int acdc_CheckShuntCurrents(MDL *pMdl)
{
    int bPass = 1;
    if (pMdl->pGND_Clamp)
        bPass &= acdc_CurrentNotExcessive(pMdl->pGND_Clamp, pMdl->szName, "GND_Clamp", -1.5, 10.0);
    if (pMdl->pPOWER_Clamp)
        bPass &=
            acdc_CurrentNotExcessive(pMdl->pPOWER_Clamp, pMdl->szName, "POWER_Clamp", -1.5, 10.0);
    return bPass;
}

int acdc_CurrentNotExcessive(CRV *pCrv, const char *szModel, const char *szLabel, double dVoltage,
                             double dLimit)
{
    int bPass = 1;
    for (int eCorner : kCorners) {
        double dI;
        // A corner without a current at this voltage is passed over, and a current of exactly the
        // limit is accepted. The loop goes on after a finding, so each corner gets its own
        // message.
        if (qry_Y(pCrv, eCorner, &dI, dVoltage) && fabs(dI) > dLimit) {
            ERRLOG_WarnNew(MSG_ACDC_EXTREME_CURRENTS_PRESENT_VI_CURVE, szModel,
                           qry_ProcessString(eCorner), szLabel, dI, dVoltage);
            bPass = 0;
        }
    }
    return bPass;
}

// The comparison with zero is exact, so even a tiny current counts. Rows without a voltage are
// ignored, and a missing table has no current.
int acdc_CurrentNotZero(CRV *pCrv)
{
    for (const RNGP *p = pCrv ? pCrv->pLines : nullptr; p; p = p->pNext) {
        if (p->eXFlag != RNG_GIVEN)
            continue;
        if ((p->eTypFlag == RNG_GIVEN && p->dTyp != 0.0) ||
            (p->eMinFlag == RNG_GIVEN && p->dMin != 0.0) ||
            (p->eMaxFlag == RNG_GIVEN && p->dMax != 0.0))
            return 1;
    }
    return 0;
}

int acdc_CheckOpenEndedCurrents(MDL *pMdl)
{
    const int eType = pMdl->eModel_type;
    // The side such a model does not drive must carry zero current. The ISSO table is looked at
    // only if the drive table is clear, so a model gets at most one of these errors.
    if (s_drivesLowOnly(eType)) {
        if (acdc_CurrentNotZero(pMdl->pPullup)) {
            ERRLOG_ErrorNew(MSG_ACDC_CURRENTS_0_0M_PULLUP_OPEN, pMdl->szName);
            return 0;
        }
        if (acdc_CurrentNotZero(pMdl->pISSO_PU)) {
            ERRLOG_ErrorNew(MSG_ACDC_CURRENTS_0_0M_ISSO_PU, pMdl->szName);
            return 0;
        }
    } else if (s_drivesHighOnly(eType)) {
        if (acdc_CurrentNotZero(pMdl->pPulldown)) {
            ERRLOG_ErrorNew(MSG_ACDC_CURRENTS_0_0M_PULLDOWN_OPEN, pMdl->szName);
            return 0;
        }
        if (acdc_CurrentNotZero(pMdl->pISSO_PD)) {
            ERRLOG_ErrorNew(MSG_ACDC_CURRENTS_0_0M_ISSO_PD, pMdl->szName);
            return 0;
        }
    }
    return 1;
}

// The result is 0 in each case; findings reach the user as messages only.
int acdc_CheckAllSubModels(MDL *pMdls, SUBMDL *pSubMdls)
{
    if (!gbAllowChecking)
        return 0;
    for (int eCorner : kCorners)
        acdc_CheckSubModelClamps(pMdls, pSubMdls, eCorner);
    return 0;
}

int acdc_CheckSubModelClamps(MDL *pMdls, SUBMDL *pSubMdls, int eCorner)
{
    for (MDL *pMdl = pMdls; pMdl; pMdl = pMdl->pNext) {
        if (!pMdl->pAdd_Submodel)
            continue;
        // The model is skipped if both its clamps exist but are too short in this corner. A
        // missing clamp counts as zero current, so the submodels' clamps can still be checked.
        if (pMdl->pGND_Clamp && pMdl->pPOWER_Clamp && !s_hasTwoPoints(pMdl->pGND_Clamp, eCorner) &&
            !s_hasTwoPoints(pMdl->pPOWER_Clamp, eCorner))
            continue;
        double dUpc, dUpu, dUgc, dUpd;
        qry_GetRefs4Process(pMdl, eCorner, &dUpc, &dUpu, &dUgc, &dUpd);
        CRV *pGc = nullptr, *pPc = nullptr;
        if (!s_clampCopies(pMdl->pGND_Clamp, pMdl->pPOWER_Clamp, eCorner, dUgc, dUpc, &pGc, &pPc))
            continue;
        const int eType = pMdl->eModel_type;
        // Types that can receive are checked with the clamps active while not driving. The I/O
        // types appear in this list and the next, so they are checked in both modes.
        if (qry_TypeIsOneOf(eType, {MDL_TYPE_INPUT, MDL_TYPE_IO, MDL_TYPE_IO_OPEN_DRAIN,
                                    MDL_TYPE_IO_OPEN_SINK, MDL_TYPE_IO_OPEN_SOURCE,
                                    MDL_TYPE_INPUT_ECL, MDL_TYPE_IO_ECL, MDL_TYPE_TERMINATOR}))
            s_checkClampMode(pMdl, pSubMdls, eCorner, pGc, pPc, dUgc, dUpc, SUBMDL_MODE_NON_DRIVING,
                             "Combined Clamp in Non Driving Mode for Model");
        if (qry_TypeIsOneOf(eType,
                            {MDL_TYPE_OUTPUT, MDL_TYPE_IO, MDL_TYPE_3STATE, MDL_TYPE_OPEN_DRAIN,
                             MDL_TYPE_IO_OPEN_DRAIN, MDL_TYPE_OPEN_SINK, MDL_TYPE_IO_OPEN_SINK,
                             MDL_TYPE_OPEN_SOURCE, MDL_TYPE_IO_OPEN_SOURCE, MDL_TYPE_OUTPUT_ECL,
                             MDL_TYPE_IO_ECL, MDL_TYPE_3STATE_ECL}))
            s_checkClampMode(pMdl, pSubMdls, eCorner, pGc, pPc, dUgc, dUpc, SUBMDL_MODE_DRIVING,
                             "Combined Clamp in Driving Mode for Model");
        // Freed only now because both mode checks above read the same copies.
        CRV_Free(pGc);
        CRV_Free(pPc);
    }
    return 1;
}
