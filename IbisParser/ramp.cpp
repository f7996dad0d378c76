/*
 * ramp.cpp - the [Ramp] block of a model or submodel: the edge rates
 * dV/dt_r and dV/dt_f, each a typical, minimum and maximum ratio of a
 * voltage swing to a time, and the optional test load R_load.
 */
#include <string.h>

#include <algorithm>

#include "curves.h"
#include "parse_state.h"
#include "rec_subparam.h"
#include "rec_words.h"

unsigned long gRampBeginLine = 0;

namespace {

/* Room for the swing of a ratio: a token is at most a whole line. */
const size_t kPartSize = 1025;

/* One ratio token "dV/dt" or NA into *pdDV, *pdDT and *peFlag: 1 when it
 * read as a ratio or NA, else 0 (flag 0; what did read stays). A ratio is
 * one '/' between two numbers; the parts are read in place. */
int s_GetRatio(const char *szToken, const char *szName, const char *szCorner, double *pdDV,
               double *pdDT, int *peFlag)
{
    *peFlag = RNG_ABSENT;
    if (!szToken)
        return 0;
    int bRead = 0;
    const char *pSlash = strchr(szToken, '/');
    if (!pSlash) {
        if (CMN_StrSameIC(szToken, "NA")) {
            *peFlag = RNG_NA;
            bRead = 1;
        }
    } else if (pSlash != szToken && pSlash[1] != '\0' && !strchr(pSlash + 1, '/')) {
        char szDV[kPartSize];
        CMN_strncpy(szDV, szToken, std::min(static_cast<size_t>(pSlash - szToken), kPartSize - 1));
        const char *szDT = pSlash + 1;
        const int eDV = CMN_Get_Value(szDV, pdDV);
        if (eDV == 2)
            ERRLOG_LineWarnNew(MSG_RAMP_SUSPICIOUS_VALUE_NUMERIC_SCALE, szCorner, szName, szDV);
        const int eDT = CMN_Get_Value(szDT, pdDT);
        if (eDT == 2)
            ERRLOG_LineWarnNew(MSG_RAMP_SUSPICIOUS_VALUE_NUMERIC_SCALE, szCorner, szName, szDT);
        if (eDV != 0 && eDT != 0) {
            *peFlag = RNG_GIVEN;
            bRead = 1;
        }
    }
    if (!bRead)
        ERRLOG_LineErrorNew(MSG_RAMP_INVALID_CORNER_VALUE, szName, szCorner, szToken);
    return bRead;
}

void s_checkPositive(double dDV, double dDT)
{
    if (dDV <= 0)
        ERRLOG_LineErrorNew(MSG_RAMP_GREATER_0_RAMP_SPECIFICATION, "dV");
    if (dDT <= 0)
        ERRLOG_LineErrorNew(MSG_RAMP_GREATER_0_RAMP_SPECIFICATION, "dT");
}

void s_reportRatioCount(int nCount, const char *szName)
{
    if (nCount == 2) {
        ERRLOG_LineErrorNew(MSG_RAMP_NO_VALUE_PROVIDED, "maximum", szName);
    } else if (nCount == 1) {
        ERRLOG_LineErrorNew(MSG_RAMP_NO_VALUE_PROVIDED, "minimum", szName);
        ERRLOG_LineErrorNew(MSG_RAMP_NO_VALUE_PROVIDED, "maximum", szName);
    } else if (nCount != 3) {
        ERRLOG_LineErrorNew(MSG_RAMP_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, nCount, szName, 3);
    }
}

/* Room of the stack copy of a ramp line: more than the parser's line
 * buffer. */
const size_t kLocalLineSize = 1280;

void s_ReadRatios(char *const apWords[3], RAMP_RATIOS *pR, const char *szName);

/* A dV/dt_r or dV/dt_f line into *ppRatios. The minimum and maximum are
 * tested for positive values even when their token is missing or did not
 * read (their values are then 0, or the part that did read). */
void s_ParseRatios(const char *szLine, RAMP_RATIOS **ppRatios, const char *szName,
                   const char *szOwner)
{
    if (*ppRatios) {
        ERRLOG_LineErrorNew(MSG_RAMP_ALREADY_DEFINED_MODEL, szName, szOwner);
        return;
    }
    RAMP_RATIOS *pR = nullptr;
    if (!CMN_malloc(&pR, sizeof *pR)) {
        ERRLOG_BugNew(MSG_RAMP_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return;
    }
    *ppRatios = pR;
    /* The line is cut into words in a copy: on the stack for every line the
     * parser hands over, on the heap only for a longer text. The ratios
     * follow the name. */
    char szLocal[kLocalLineSize];
    char *szCopy = szLocal;
    const size_t nLength = strlen(szLine);
    if (nLength < sizeof szLocal) {
        memcpy(szLocal, szLine, nLength + 1);
    } else if ((szCopy = CMN_StrMake(szLine)) == nullptr) {
        ERRLOG_LineBugNew(MSG_RAMP_UNABLE_PARSE, szName, REC_HERE);
        return;
    }
    char *pRest = szCopy;
    REC_NextToken(&pRest);
    char *apWords[3];
    s_reportRatioCount(REC_SplitRow(pRest, apWords, 3, REC_WORDS_ARGS), szName);
    s_ReadRatios(apWords, pR, szName);
    if (szCopy != szLocal)
        CMN_free(szCopy);
}

/* The typical, minimum and maximum ratios of a dV/dt line (null: the
 * word is missing). */
void s_ReadRatios(char *const apWords[3], RAMP_RATIOS *pR, const char *szName)
{
    if (s_GetRatio(apWords[0], szName, "Typical", &pR->dDV_typ, &pR->dDT_typ, &pR->eTypFlag)) {
        if (pR->eTypFlag == RNG_NA)
            ERRLOG_LineErrorNew(MSG_RAMP_NA_NOT_ALLOWED_TYPICAL_VALUE, szName);
        else
            s_checkPositive(pR->dDV_typ, pR->dDT_typ);
    }
    s_GetRatio(apWords[1], szName, "Minimum", &pR->dDV_min, &pR->dDT_min, &pR->eMinFlag);
    if (pR->eMinFlag != RNG_NA)
        s_checkPositive(pR->dDV_min, pR->dDT_min);
    s_GetRatio(apWords[2], szName, "Maximum", &pR->dDV_max, &pR->dDT_max, &pR->eMaxFlag);
    if (pR->eMaxFlag != RNG_NA)
        s_checkPositive(pR->dDV_max, pR->dDT_max);
}

/* An "R_load = value" line. */
void s_ParseRload(const char *szLine, RAMP *pRamp, const char *szOwner)
{
    if (pRamp->bR_load) {
        ERRLOG_LineErrorNew(MSG_RAMP_ALREADY_DEFINED_MODEL, "R_load", szOwner);
        return;
    }
    CMN_ARGS args;
    if (!REC_SplitLine(szLine, 3, "R_load", MSG_RAMP_UNABLE_PARSE, REC_HERE, &args))
        return;
    if (args.iCount < 3 || strcmp(args.ppArgs[1], "=") != 0) {
        if (args.iCount > 3)
            ERRLOG_LineErrorNew(MSG_RAMP_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, args.iCount,
                                "R_load", 3);
        ERRLOG_LineErrorNew(MSG_RAMP_INVALID_RAMP_LINE, "R_load");
        CMN_ArgFree(&args);
        return;
    }
    if (args.iCount > 3)
        ERRLOG_LineErrorNew(MSG_RAMP_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, args.iCount, "R_load",
                            3);
    const int eRead = CMN_Get_Value(args.ppArgs[2], &pRamp->dR_load);
    if (eRead == 0) {
        ERRLOG_LineErrorNew(MSG_RAMP_INVALID_VALUE, "R_load", args.ppArgs[2]);
    } else {
        if (eRead == 2)
            ERRLOG_LineWarnNew(MSG_RAMP_SUSPICIOUS_VALUE_NUMERIC_SCALE, "Ramp", "R_load",
                               args.ppArgs[2]);
        pRamp->bR_load = 1;
    }
    CMN_ArgFree(&args);
}

/* The block's lines by their first word: the two edge rates, each into a
 * ratios record of its own, and R_load (no field of that kind). */
typedef REC_SUBPARAM<RAMP_RATIOS * RAMP::*> RampSub; /* no field: R_load */

constexpr RampSub s_subs[] = {
    {"dV/dt_r", &RAMP::pdVdt_r},
    {"dV/dt_f", &RAMP::pdVdt_f},
    {"R_load", nullptr},
};

} // namespace

int RAMP_New(const char *szLine, RAMP **ppRamp)
{
    CMN_ASSERT(szLine != nullptr && ppRamp != nullptr);
    REC_ReplaceRepeated(ppRamp, RAMP_Free, MSG_RAMP_ALREADY_DEFINED);
    RAMP *pRamp = nullptr;
    if (!CMN_malloc(&pRamp, sizeof *pRamp)) {
        ERRLOG_BugNew(MSG_RAMP_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    *ppRamp = pRamp;
    char *pRest = const_cast<char *>(szLine);
    if (!CMN_EatKeyword(&pRest))
        ERRLOG_LineBugNew(MSG_RAMP_UNREACHABLE, REC_HERE);
    REC_ExpectNoItems(pRest, "Ramp", MSG_RAMP_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                      MSG_RAMP_UNABLE_PARSE, ERRLOG_BUG, REC_HERE);
    gRampBeginLine = PARSE_GetLineNum();
    return 1;
}

void RAMP_ReceiveLine(const char *szLine, RAMP *pRamp, const char *szOwner)
{
    CMN_ASSERT(szLine != nullptr && szOwner != nullptr);
    if (!pRamp)
        return; /* the block could not be made: its lines have no home */
    const RampSub *pSub = REC_ReadSubParam(szLine, s_subs, MSG_RAMP_UNKNOWN_LINE_AMONG_RAMP_DATA,
                                           '=', REC_WORDS_SPACE);
    if (pSub == nullptr)
        return;
    if (pSub->field != nullptr)
        s_ParseRatios(szLine, &(pRamp->*pSub->field), pSub->szName, szOwner);
    else
        s_ParseRload(szLine, pRamp, szOwner);
}

void RAMP_Fini(RAMP *pRamp)
{
    if (!pRamp)
        return;
    for (const RampSub &sub : s_subs)
        if (sub.field != nullptr && pRamp->*sub.field == nullptr)
            ERRLOG_ErrorNew(MSG_RAMP_NOT_DEFINED_RAMP_BEGINNING_LINE, sub.szName,
                            (int)gRampBeginLine);
}

void RAMP_Free(RAMP *pRamp)
{
    if (!pRamp)
        return;
    for (const RampSub &sub : s_subs)
        if (sub.field != nullptr && pRamp->*sub.field != nullptr)
            CMN_free(pRamp->*sub.field);
    CMN_free(pRamp);
}
