/*
 * wvfrm.cpp - V-T and I-T tables with the fixture sub-parameters of their
 * test load: [Rising Waveform] and [Falling Waveform] of models and
 * submodels, the pulse tables of submodels, the golden waveforms of
 * [Test Data], and the [Composite Current] that follows a model waveform.
 *
 * One table is read at a time: the record being filled is gCurrentWvfrm
 * from WVFRM_New to WVFRM_Fini.
 */
#include <math.h>
#include <string.h>

#include "curves.h"
#include "parse.h"
#include "parse_state.h"
#include "rec_list.h"
#include "rec_subparam.h"
#include "rec_words.h"

WVFRM *gCurrentWvfrm = nullptr;
unsigned long gCurrentWvfrmBeginLine = 0;

namespace {

/* A list holds this many waveforms before each further one is reported. */
const size_t kMaxWaveforms = 100;
/* Where the last tables were appended: a model of many tables links each in
 * one step, not by a walk of the tables before it, also when its rising
 * and falling tables alternate. */
REC_TAILS<WVFRM, 4> gTails;
/* Lines of a table: 100 up to IBIS 3.2 and for pulse tables, else 1000. */
const int kMaxPointsOld = 100;
const int kMaxPoints = 1000;
/* Room for the first token of a data line: a whole line of the driver's
 * line buffer. */
const int kTokenSize = 1025;

const char kGndPulse[] = "GND Pulse Table";
const char kPowerPulse[] = "POWER Pulse Table";

/* The golden waveforms of [Test Data] take no fixture sub-parameters. */
const char *const kGoldenNames[] = {"Rising Waveform Near",       "Rising Waveform Far",
                                    "Falling Waveform Near",      "Falling Waveform Far",
                                    "Diff Rising Waveform Near",  "Diff Rising Waveform Far",
                                    "Diff Falling Waveform Near", "Diff Falling Waveform Far"};

/* The fixture sub-parameters in the order they are tested. */
typedef REC_SUBPARAM<double * WVFRM::*> SubParam;
constexpr SubParam kSubParams[] = {{"R_fixture", &WVFRM::pR_fixture},
                                   {"V_fixture", &WVFRM::pV_fixture},
                                   {"V_fixture_min", &WVFRM::pV_fixture_min},
                                   {"V_fixture_max", &WVFRM::pV_fixture_max},
                                   {"C_fixture", &WVFRM::pC_fixture},
                                   {"L_fixture", &WVFRM::pL_fixture},
                                   {"R_dut", &WVFRM::pR_dut},
                                   {"L_dut", &WVFRM::pL_dut},
                                   {"C_dut", &WVFRM::pC_dut}};

int s_isGolden(const char *szName)
{
    for (const char *szGolden : kGoldenNames)
        if (strcmp(szName, szGolden) == 0)
            return 1;
    return 0;
}

/* Reads a fixture sub-parameter line into the current record's field. A
 * line that fails after the value was created leaves it present with 0. */
void s_SetSubParam(const char *szLine, const SubParam &sub, const char *szName)
{
    WVFRM *pW = gCurrentWvfrm;
    if (pW->pLines)
        ERRLOG_LineErrorNew(MSG_WVFRM_SPECIFIED_AFTER_BEGINNING_TIMING_DATA, sub.szName);
    double *&pField = pW->*(sub.field);
    if (pField) {
        ERRLOG_LineErrorNew(MSG_WVFRM_DUPLICATE_DEFINITION, szName, sub.szName);
        return;
    }
    if (!CMN_malloc(&pField, sizeof *pField)) {
        ERRLOG_BugNew(MSG_WVFRM_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return;
    }
    CMN_ARGS args;
    if (!REC_SplitLine(szLine, 3, szName, MSG_WVFRM_UNABLE_PARSE, REC_HERE, &args))
        return;
    if (args.iCount < 3) {
        ERRLOG_LineErrorNew(MSG_WVFRM_INVALID_LINE, szName);
    } else {
        if (args.iCount > 3)
            ERRLOG_LineErrorNew(MSG_WVFRM_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, args.iCount,
                                szName, 3);
        if (strcmp(args.ppArgs[1], "=") != 0) {
            ERRLOG_LineErrorNew(MSG_WVFRM_INVALID_LINE, szName);
        } else {
            const int eRead = CMN_Get_Value(args.ppArgs[2], pField);
            if (eRead == 0)
                ERRLOG_LineErrorNew(MSG_WVFRM_INVALID_VALUE, szName, args.ppArgs[2]);
            else if (eRead == 2)
                ERRLOG_LineWarnNew(MSG_WVFRM_SUSPICIOUS_VALUE_NUMERIC_SCALE, szName, sub.szName,
                                   args.ppArgs[2]);
        }
    }
    CMN_ArgFree(&args);
}

int s_pointLimit(const char *szName)
{
    if (geFileVersion <= 3)
        return kMaxPointsOld;
    if (strcmp(szName, kGndPulse) == 0 || strcmp(szName, kPowerPulse) == 0)
        return kMaxPointsOld;
    return kMaxPoints;
}

/* A time/value line of the current record. */
void s_addTimeValue(const char *szLine, const char *szName)
{
    RNGP *pLine = nullptr;
    if (!RNGP_ParseLine(szLine, szName, "Time", &pLine))
        return;
    int nLines = 0;
    RNGP_LinkLine(&gCurrentWvfrm->pLines, pLine, &nLines, 1);
    const int nLimit = s_pointLimit(szName);
    if (nLines > nLimit)
        ERRLOG_LineErrorNew(MSG_WVFRM_MORE_DATA_POINTS_PROVIDED_TABLE, nLimit, szName);
    if (pLine->eXFlag == RNG_NA) {
        ERRLOG_LineErrorNew(MSG_WVFRM_NA_NOT_ALLOWED_VALUE, "Time");
    } else if (pLine->eXFlag == RNG_GIVEN) {
        const RNGP *pPrev = pLine->pPrev;
        if (pPrev && pPrev->eXFlag == RNG_GIVEN && pPrev->dX >= pLine->dX)
            ERRLOG_LineErrorNew(MSG_WVFRM_TIME_VALUE_DID_NOT_INCREASE);
    }
}

/* A pulse table ends where it starts. */
void s_checkPulseClosed(const RNGP *pFirst, const RNGP *pLast, const char *szLabel)
{
    const int nBegin = (int)gCurrentWvfrmBeginLine;
    if (pLast->eTypFlag != RNG_NA && pLast->dTyp != pFirst->dTyp && pFirst->eTypFlag != RNG_NA)
        ERRLOG_ErrorNew(MSG_WVFRM_FIRST_VALUE_SAME_LAST_WAVEFORM, "Typical", szLabel, nBegin);
    if (pFirst->eMinFlag != RNG_NA && pLast->eMinFlag != RNG_NA && pFirst->dMin != pLast->dMin)
        ERRLOG_ErrorNew(MSG_WVFRM_FIRST_VALUE_SAME_LAST_WAVEFORM, "Minimum", szLabel, nBegin);
    if (pFirst->eMaxFlag != RNG_NA && pLast->eMaxFlag != RNG_NA && pFirst->dMax != pLast->dMax)
        ERRLOG_ErrorNew(MSG_WVFRM_FIRST_VALUE_SAME_LAST_WAVEFORM, "Maximum", szLabel, nBegin);
}

/* Offsets of a GND pulse table are at least 0, of a POWER pulse table at
 * most 0; each column is reported once, at its first offending value. */
void s_checkPulseSigns(const RNGP *pFirst, const char *szLabel)
{
    const int bGnd = strcmp(szLabel, kGndPulse) == 0;
    const int eCode =
        bGnd ? MSG_WVFRM_FOUND_SOME_OFFSETS_LESS_0 : MSG_WVFRM_FOUND_SOME_OFFSETS_GREATER_0;
    const char *columns[3] = {"Typical", "Minimum", "Maximum"};
    int reported[3] = {0, 0, 0};
    for (const RNGP *p = pFirst; p; p = p->pNext) {
        const double values[3] = {p->dTyp, p->dMin, p->dMax};
        const int flags[3] = {p->eTypFlag, p->eMinFlag, p->eMaxFlag};
        for (int i = 0; i < 3; ++i) {
            if (reported[i] || flags[i] != RNG_GIVEN)
                continue;
            if (bGnd ? values[i] < 0 : values[i] > 0) {
                ERRLOG_WarnNew(eCode, szLabel, columns[i], (int)gCurrentWvfrmBeginLine);
                reported[i] = 1;
            }
        }
    }
}

void s_freeOne(WVFRM *pW)
{
    for (const SubParam &sub : kSubParams)
        if (pW->*(sub.field))
            CMN_free(pW->*(sub.field));
    RNGP_FreeList(pW->pLines);
    WVFRM_Free(pW->pComposite);
    if (gCurrentWvfrm == pW)
        gCurrentWvfrm = nullptr; /* a tree released in mid-table */
    CMN_free(pW);
}

} // namespace

int WVFRM_New(const char *szLine, WVFRM **ppList, const char *szName)
{
    CMN_ASSERT(szLine != nullptr && ppList != nullptr && szName != nullptr);
    WVFRM *pW = nullptr;
    if (!CMN_malloc(&pW, sizeof *pW)) {
        ERRLOG_BugNew(MSG_WVFRM_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        /* The table's lines must not reach the table read before it. */
        gCurrentWvfrm = nullptr;
        return 0;
    }
    const size_t nBefore = REC_Append(ppList, gTails.For(ppList), pW);
    if (nBefore >= kMaxWaveforms)
        ERRLOG_LineErrorNew(MSG_WVFRM_MORE_THAN_100_TABLES, szName);
    char *pRest = const_cast<char *>(szLine);
    if (!CMN_EatKeyword(&pRest))
        ERRLOG_LineBugNew(MSG_WVFRM_UNREACHABLE, REC_HERE);
    REC_ExpectNoItems(pRest, szName, MSG_WVFRM_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                      MSG_WVFRM_UNABLE_PARSE, ERRLOG_BUG, REC_HERE);
    gCurrentWvfrm = pW;
    gCurrentWvfrmBeginLine = PARSE_GetLineNum();
    return 1;
}

WVFRM *WVFRM_Last(WVFRM **ppList)
{
    CMN_ASSERT(ppList != nullptr);
    return gTails.Last(ppList);
}

void WVFRM_ReceiveLine(const char *szLine, const char *szName)
{
    CMN_ASSERT(szLine != nullptr && szName != nullptr);
    if (!gCurrentWvfrm)
        return; /* the table could not be made: its lines have no home */
    char szFirst[kTokenSize];
    REC_FirstToken(szLine, szFirst, sizeof szFirst, '=', REC_WORDS_SPACE);
    if (const SubParam *pSub = REC_FindSubParam(kSubParams, szFirst)) {
        if (s_isGolden(szName))
            ERRLOG_LineErrorNew(MSG_WVFRM_SUB_PARAMETERS_NOT_ALLOWED_GOLDEN);
        else
            s_SetSubParam(szLine, *pSub, szName);
        return;
    }
    double dValue = 0.0;
    int bNA = 0;
    if (!CMN_Get_ValueOrNA(szFirst, &dValue, &bNA)) {
        ERRLOG_LineErrorNew(MSG_WVFRM_UNKNOWN_LINE_AMONG_DATA, szName);
        return;
    }
    s_addTimeValue(szLine, szName);
}

void WVFRM_Fini(const char *szLabel, int eMode)
{
    CMN_ASSERT(szLabel != nullptr);
    WVFRM *pW = gCurrentWvfrm;
    if (!pW)
        return;
    const int nBegin = (int)gCurrentWvfrmBeginLine;
    if (eMode == WVFRM_MODE_WAVEFORM) {
        if (!pW->pR_fixture)
            ERRLOG_ErrorNew(MSG_WVFRM_NOT_DEFINED_WAVEFORM_BEGINNING_LINE, "R_fixture", szLabel,
                            nBegin);
        if (!pW->pV_fixture)
            ERRLOG_ErrorNew(MSG_WVFRM_NOT_DEFINED_WAVEFORM_BEGINNING_LINE, "V_fixture", szLabel,
                            nBegin);
    }
    const RNGP *pFirst = pW->pLines;
    const RNGP *pLast = pFirst;
    while (pLast && pLast->pNext)
        pLast = pLast->pNext;
    if (!pFirst || pFirst == pLast) {
        ERRLOG_ErrorNew(MSG_WVFRM_REQUIRE_LEAST_2_DATA_POINTS, szLabel, nBegin);
    } else {
        CRV_CheckEndsNotNA(pFirst, pLast, MSG_WVFRM_VALUE_NA_WAVEFORM_BEGINNING_LINE, szLabel,
                           nBegin);
        if (eMode == WVFRM_MODE_PULSE)
            s_checkPulseClosed(pFirst, pLast, szLabel);
    }
    if (eMode == WVFRM_MODE_PULSE)
        s_checkPulseSigns(pFirst, szLabel);
    gCurrentWvfrm = nullptr;
    gCurrentWvfrmBeginLine = 0;
}

void WVFRM_Free(WVFRM *pFirst)
{
    REC_FreeList(pFirst, s_freeOne);
}

int WVFRM_Compare(WVFRM *pWvfrm, WVFRM *pComposite, int iIndex, const char *szModel,
                  const char *szEdge)
{
    CMN_ASSERT(pWvfrm != nullptr && pComposite != nullptr);
    const RNGP *pA = pWvfrm->pLines;
    const RNGP *pB = pComposite->pLines;
    int bSame = 1;
    for (; pA && pB && bSame; pA = pA->pNext, pB = pB->pNext) {
        if (pA->eXFlag != pB->eXFlag)
            bSame = 0;
        else if (pA->eXFlag == RNG_GIVEN && fabs(pA->dX - pB->dX) > 1e-6 * fabs(pA->dX))
            bSame = 0;
    }
    if (bSame && (pA || pB))
        bSame = 0;
    if (!bSame)
        ERRLOG_ErrorNew(MSG_WVFRM_WAVEFORM_COMPOSITE_CURRENT_DONT_IDENTICAL, szModel, szEdge,
                        iIndex);
    return bSame;
}
