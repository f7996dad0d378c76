/*
 * dly.cpp - the delay columns of a [Driver Schedule] row: Rise_on_dly,
 * Rise_off_dly, Fall_on_dly and Fall_off_dly, each a number or NA.
 *
 * A scheduled model turns on and off once per edge, so a row needs at least
 * two delays, and a turn-on of one edge cannot be paired with the turn-off
 * of the other edge unless the row gives all four.
 */
#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "mspec.h"
#include "rec_words.h"

namespace {

const int DLY_COLUMNS = 4;

/* Column names in column order; the first missing column of a short row
 * is named by its index. */
const char *const s_columnNames[DLY_COLUMNS] = {"Rise_on_dly", "Rise_off_dly", "Fall_on_dly",
                                                "Fall_off_dly"};

DLY_VALUE *s_column(DLY *pDelays, int i)
{
    switch (i) {
    case 0:
        return &pDelays->Rise_on_dly;
    case 1:
        return &pDelays->Rise_off_dly;
    case 2:
        return &pDelays->Fall_on_dly;
    default:
        return &pDelays->Fall_off_dly;
    }
}

const DLY_VALUE *s_column(const DLY *pDelays, int i)
{
    return s_column(const_cast<DLY *>(pDelays), i);
}

void s_reportColumnCount(int nTokens, const char *szRowName)
{
    if (nTokens >= 1 && nTokens < DLY_COLUMNS)
        ERRLOG_LineErrorNew(MSG_DLY_NO_VALUE_PROVIDED, s_columnNames[nTokens], szRowName);
    else if (nTokens != DLY_COLUMNS)
        ERRLOG_LineErrorNew(MSG_DLY_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, nTokens, szRowName,
                            DLY_COLUMNS);
}

/* Reads one column (absent when the row has no such token); 0 when its
 * text is neither a number nor NA. */
int s_readColumn(const CMN_ARGS &args, int i, const char *szRowName, DLY_VALUE *pValue)
{
    const char *szText = i < args.iStored ? args.ppArgs[i] : nullptr;
    return CMN_GetColValue(szText, szRowName, s_columnNames[i], &pValue->dValue, &pValue->eGiven);
}

/* Reads the four columns in order. An unreadable Rise_on_dly ends the read;
 * after any other unreadable column the later ones are still read, so each
 * bad value is reported. */
int s_readColumns(const CMN_ARGS &args, const char *szRowName, DLY *pDelays)
{
    if (!s_readColumn(args, 0, szRowName, s_column(pDelays, 0)))
        return 0;
    int bAllRead = 1;
    for (int i = 1; i < DLY_COLUMNS; i++)
        if (!s_readColumn(args, i, szRowName, s_column(pDelays, i)))
            bAllRead = 0;
    return bAllRead;
}

int s_given(const DLY_VALUE &value)
{
    return value.eGiven == RNG_GIVEN;
}

/* The combination and sign checks of four readable columns. */
int s_checkDelays(const DLY *pDelays)
{
    const int bRiseOn = s_given(pDelays->Rise_on_dly);
    const int bRiseOff = s_given(pDelays->Rise_off_dly);
    const int bFallOn = s_given(pDelays->Fall_on_dly);
    const int bFallOff = s_given(pDelays->Fall_off_dly);
    const int nGiven = bRiseOn + bRiseOff + bFallOn + bFallOff;
    if (nGiven < 2) {
        ERRLOG_LineErrorNew(MSG_DLY_LEAST_TWO_DELAYS_SPECIFIED);
        return 0;
    }
    int bResult = 1;
    if (bRiseOn && bFallOff && nGiven != DLY_COLUMNS) {
        ERRLOG_LineErrorNew(MSG_DLY_SPECIFIED_TOGETHER, "Rise_on_dly", "Fall_off_delay");
        bResult = 0;
    }
    if (bRiseOff && bFallOn && nGiven != DLY_COLUMNS) {
        ERRLOG_LineErrorNew(MSG_DLY_SPECIFIED_TOGETHER, "Rise_off_dly", "Fall_on_delay");
        bResult = 0;
    }
    for (int i = 0; i < DLY_COLUMNS; i++)
        if (s_given(*s_column(pDelays, i)) && s_column(pDelays, i)->dValue < 0.0)
            ERRLOG_LineErrorNew(MSG_DLY_LESS_ZERO, s_columnNames[i]);
    return bResult;
}

} // namespace

int DLY_ParseDly(const char *szText, const char *szRowName, DLY **ppDelays)
{
    CMN_ASSERT(szText != nullptr && szRowName != nullptr && ppDelays != nullptr);
    *ppDelays = nullptr;
    CMN_ARGS args;
    if (!REC_SplitLine(szText, DLY_COLUMNS, szRowName, MSG_DLY_UNABLE_PARSE, REC_HERE, &args, '\0'))
        return 0;
    s_reportColumnCount(args.iCount, szRowName);
    int bResult = 0;
    if (!CMN_malloc(ppDelays, sizeof **ppDelays)) {
        ERRLOG_BugNew(MSG_DLY_UNABLE_ALLOCATE_MEMORY, REC_HERE);
    } else if (s_readColumns(args, szRowName, *ppDelays)) {
        bResult = s_checkDelays(*ppDelays);
    }
    CMN_ArgFree(&args);
    return bResult;
}

void DLY_Free(DLY *pDelays)
{
    if (pDelays != nullptr)
        CMN_free(pDelays);
}
