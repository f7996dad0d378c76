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
#include "record.h"

WVFRM *gCurrentWvfrm = nullptr;
unsigned long gCurrentWvfrmBeginLine = 0;

namespace {

/* A list holds this many waveforms before each further one is reported. */
const int kMaxWaveforms = 100;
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
struct SubParam {
    const char *szName;
    double *WVFRM::*pField;
};
const SubParam kSubParams[] = {{"R_fixture", &WVFRM::pR_fixture},
                               {"V_fixture", &WVFRM::pV_fixture},
                               {"V_fixture_min", &WVFRM::pV_fixture_min},
                               {"V_fixture_max", &WVFRM::pV_fixture_max},
                               {"C_fixture", &WVFRM::pC_fixture},
                               {"L_fixture", &WVFRM::pL_fixture},
                               {"R_dut", &WVFRM::pR_dut},
                               {"L_dut", &WVFRM::pL_dut},
                               {"C_dut", &WVFRM::pC_dut}};
constexpr int kSubParamCount = int(sizeof kSubParams / sizeof kSubParams[0]);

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
        ERRLOG_LineErrorNew(2013, sub.szName);
    double *&pField = pW->*(sub.pField);
    if (pField) {
        ERRLOG_LineErrorNew(2014, szName, sub.szName);
        return;
    }
    if (!CMN_malloc(&pField, sizeof *pField)) {
        ERRLOG_BugNew(2012, REC_HERE);
        return;
    }
    CMN_ARGS args;
    if (!REC_SplitLine(szLine, 3, szName, 2002, REC_HERE, &args))
        return;
    if (args.iCount < 3) {
        ERRLOG_LineErrorNew(2015, szName);
    } else {
        if (args.iCount > 3)
            ERRLOG_LineErrorNew(2003, args.iCount, szName, 3);
        if (strcmp(args.ppArgs[1], "=") != 0) {
            ERRLOG_LineErrorNew(2015, szName);
        } else {
            const int eRead = CMN_Get_Value(args.ppArgs[2], pField);
            if (eRead == 0)
                ERRLOG_LineErrorNew(2017, szName, args.ppArgs[2]);
            else if (eRead == 2)
                ERRLOG_LineWarnNew(2016, szName, sub.szName, args.ppArgs[2]);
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
        ERRLOG_LineErrorNew(2018, nLimit, szName);
    if (pLine->eXFlag == RNG_NA) {
        ERRLOG_LineErrorNew(2019, "Time");
    } else if (pLine->eXFlag == RNG_GIVEN) {
        const RNGP *pPrev = pLine->pPrev;
        if (pPrev && pPrev->eXFlag == RNG_GIVEN && pPrev->dX >= pLine->dX)
            ERRLOG_LineErrorNew(2020);
    }
}

/* A pulse table ends where it starts. */
void s_checkPulseClosed(const RNGP *pFirst, const RNGP *pLast, const char *szLabel)
{
    const int nBegin = (int)gCurrentWvfrmBeginLine;
    if (pLast->eTypFlag != RNG_NA && pLast->dTyp != pFirst->dTyp && pFirst->eTypFlag != RNG_NA)
        ERRLOG_ErrorNew(2007, "Typical", szLabel, nBegin);
    if (pFirst->eMinFlag != RNG_NA && pLast->eMinFlag != RNG_NA && pFirst->dMin != pLast->dMin)
        ERRLOG_ErrorNew(2007, "Minimum", szLabel, nBegin);
    if (pFirst->eMaxFlag != RNG_NA && pLast->eMaxFlag != RNG_NA && pFirst->dMax != pLast->dMax)
        ERRLOG_ErrorNew(2007, "Maximum", szLabel, nBegin);
}

/* Offsets of a GND pulse table are at least 0, of a POWER pulse table at
 * most 0; each column is reported once, at its first offending value. */
void s_checkPulseSigns(const RNGP *pFirst, const char *szLabel)
{
    const int bGnd = strcmp(szLabel, kGndPulse) == 0;
    const int eCode = bGnd ? 2008 : 2009;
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
        if (pW->*(sub.pField))
            CMN_free(pW->*(sub.pField));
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
    int nBefore = 0;
    WVFRM **ppEnd = ppList;
    while (*ppEnd) {
        ++nBefore;
        ppEnd = &(*ppEnd)->pNext;
    }
    WVFRM *pW = nullptr;
    if (!CMN_malloc(&pW, sizeof *pW)) {
        ERRLOG_BugNew(2012, REC_HERE);
        /* The table's lines must not reach the table read before it. */
        gCurrentWvfrm = nullptr;
        return 0;
    }
    *ppEnd = pW;
    if (nBefore >= kMaxWaveforms)
        ERRLOG_LineErrorNew(2000, szName);
    char *pRest = const_cast<char *>(szLine);
    if (!CMN_EatKeyword(&pRest))
        ERRLOG_LineBugNew(2001, REC_HERE);
    REC_ExpectNoItems(pRest, szName, 2003, 2002, ERRLOG_BUG, REC_HERE);
    gCurrentWvfrm = pW;
    gCurrentWvfrmBeginLine = PARSE_GetLineNum();
    return 1;
}

void WVFRM_ReceiveLine(const char *szLine, const char *szName)
{
    CMN_ASSERT(szLine != nullptr && szName != nullptr);
    if (!gCurrentWvfrm)
        return; /* the table could not be made: its lines have no home */
    char szFirst[kTokenSize];
    REC_FirstToken(szLine, szFirst, sizeof szFirst, '=', REC_END_AT_SPACE);
    if (const SubParam *pSub = REC_FindRow(kSubParams, kSubParamCount, szFirst)) {
        if (s_isGolden(szName))
            ERRLOG_LineErrorNew(2010);
        else
            s_SetSubParam(szLine, *pSub, szName);
        return;
    }
    double dValue = 0.0;
    int bNA = 0;
    if (!CMN_Get_ValueOrNA(szFirst, &dValue, &bNA)) {
        ERRLOG_LineErrorNew(2011, szName);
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
            ERRLOG_ErrorNew(2004, "R_fixture", szLabel, nBegin);
        if (!pW->pV_fixture)
            ERRLOG_ErrorNew(2004, "V_fixture", szLabel, nBegin);
    }
    const RNGP *pFirst = pW->pLines;
    const RNGP *pLast = pFirst;
    while (pLast && pLast->pNext)
        pLast = pLast->pNext;
    if (!pFirst || pFirst == pLast) {
        ERRLOG_ErrorNew(2005, szLabel, nBegin);
    } else {
        CRV_CheckEndsNotNA(pFirst, pLast, 2006, szLabel, nBegin);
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
    while (pFirst) {
        WVFRM *pNext = pFirst->pNext;
        s_freeOne(pFirst);
        pFirst = pNext;
    }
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
        ERRLOG_ErrorNew(2021, szModel, szEdge, iIndex);
    return bSame;
}
