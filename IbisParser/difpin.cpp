/*
 * difpin.cpp - the rows of a component's [Diff Pin] table, each pairing a
 * non-inverting pin with its inverting pin, and their checks at TEST: both
 * pins exist and no pin stands in two pairs.
 */
#include "cmpnt.h"

#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "cmn.h"
#include "errlog.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"

namespace {

/* Diff_Pin, inv_pin, vdiff, tdelay_typ, tdelay_min, tdelay_max. */
enum { DIFF_MAX_COLS = 6 };

/* Where the last row was appended, so appending walks nothing. */
REC_TAIL<DIFPIN> s_tail;

const char *s_pinName(const DIFPIN *pRow)
{
    return pRow->szPin;
}

const char *s_invPinName(const DIFPIN *pRow)
{
    return pRow->szInv_pin;
}

/* The table's rows by each of their two pins: the pair look-ups of the pin
 * checks, one per pin, walk no rows. */
REC_TableIndex<DIFPIN> s_byPin(s_pinName);
REC_TableIndex<DIFPIN> s_byInvPin(s_invPinName);

/* The rows of a [Diff Pin] table by the pin names they hold: for each name,
 * the positions of the rows that hold it in either column, ascending, each
 * once. */
struct PinUses {
    std::vector<DIFPIN *> rows;
    std::vector<std::vector<size_t>> positions;
    REC_NameTable<size_t> names; /* name -> its entry of positions */

    explicit PinUses(DIFPIN *pRows)
    {
        for (DIFPIN *p = pRows; p != nullptr; p = p->pNext) {
            const size_t i = rows.size();
            rows.push_back(p);
            s_use(p->szPin, i);
            s_use(p->szInv_pin, i);
        }
    }

    /* The positions of the rows holding the name. */
    const std::vector<size_t> &Of(const char *szName) const
    {
        return positions[names.Find(szName)->first];
    }

private:
    void s_use(const char *szName, size_t i)
    {
        const REC_NameTable<size_t>::Entry *pEntry = names.Find(szName);
        if (pEntry == nullptr) {
            names.Add(szName, positions.size());
            positions.emplace_back();
            positions.back().push_back(i);
        } else if (positions[pEntry->first].back() != i) {
            positions[pEntry->first].push_back(i);
        }
    }
};

/* The rows after row i that hold one of the names (a null name: none), in
 * list order, each once. */
std::vector<size_t> s_laterRowsHolding(const PinUses &uses, size_t i, const char *szA,
                                       const char *szB)
{
    static const std::vector<size_t> s_none;
    const std::vector<size_t> &a = szA != nullptr ? uses.Of(szA) : s_none;
    const std::vector<size_t> &b = szB != nullptr ? uses.Of(szB) : s_none;
    std::vector<size_t> later;
    std::set_union(std::upper_bound(a.begin(), a.end(), i), a.end(),
                   std::upper_bound(b.begin(), b.end(), i), b.end(), std::back_inserter(later));
    return later;
}

/* The one message for pin szPin of a row B (its Diff_Pin, or its inv_pin)
 * that row A, the first row to hold it, holds already: chosen by the
 * columns the pin stands in, A's Diff_Pin before its inv_pin, as a walk of
 * the pair checks them. */
int s_sharedPinMessage(const DIFPIN *pA, const char *szPin, bool bDiffPinOfB)
{
    if (strcmp(pA->szPin, szPin) == 0)
        return bDiffPinOfB ? MSG_DIFPIN_DIFF_PIN_NOT_UNIQUE : MSG_DIFPIN_INV_PIN_ALREADY_USE_DIFF;
    return bDiffPinOfB ? MSG_DIFPIN_DIFF_PIN_ALREADY_USE_INV : MSG_DIFPIN_INV_PIN_NOT_UNIQUE;
}

struct SharedPin {
    int eCode;
    const char *szPin;
};

void s_reportSharedPin(int eCode, const char *szCmpntName, const char *szPin)
{
    if (eCode == MSG_DIFPIN_DIFF_PIN_NOT_UNIQUE || eCode == MSG_DIFPIN_INV_PIN_NOT_UNIQUE)
        ERRLOG_WarnNew(eCode, szCmpntName, szPin);
    else
        ERRLOG_ErrorNew(eCode, szCmpntName, szPin);
}

/* One value column: a number gives RNG_GIVEN, NA gives RNG_NA and 0.0;
 * anything else is reported and leaves RNG_ABSENT. The table names the bad
 * column in messages of its own. */
void s_getColValue(const char *szText, double *pdValue, int *peFlag, const char *szColumn)
{
    CMN_GetColValueReporting(szText, "Diff Pin", szColumn, MSG_DIFPIN_BAD_VALUE_COLUMN,
                             MSG_DIFPIN_SUSPICIOUS_VALUE_COLUMN, pdValue, peFlag);
}

/* A value column whose NA stands for dNAValue: NA is stored as that value,
 * given. */
void s_readValue(const char *szText, const char *szColumn, double dNAValue, double *pdValue,
                 int *peFlag, int *pnCols)
{
    ++*pnCols;
    s_getColValue(szText, pdValue, peFlag, szColumn);
    if (*peFlag == RNG_NA) {
        *pdValue = dNAValue;
        *peFlag = RNG_GIVEN;
    }
}

} // namespace

int DIFPIN_ParseLine(char *szLine, int nHeaderCols, DIFPIN **ppDiffPin)
{
    CMN_ASSERT(szLine != nullptr && ppDiffPin != nullptr);
    DIFPIN *pRow = nullptr;
    *ppDiffPin = nullptr;
    if (!CMN_malloc(&pRow, sizeof *pRow)) {
        ERRLOG_LineErrorNew(MSG_DIFPIN_UNABLE_ALLOC_DIFPIN);
        return 0;
    }
    char *apCols[DIFF_MAX_COLS];
    if (REC_SplitRow(szLine, apCols, DIFF_MAX_COLS) > DIFF_MAX_COLS)
        ERRLOG_LineErrorNew(MSG_DIFPIN_TOO_MANY_DIFF_PIN_DATA);

    if (apCols[0] == nullptr) {
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_DIFF_PIN_COLUMN_ENTRY);
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_INV_PIN_COLUMN_ENTRY);
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_VDIFF_COLUMN_ENTRY);
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_TDELAY_TYP_COLUMN_ENTRY);
    } else if (apCols[1] == nullptr) {
        pRow->nCols = 1;
        CMN_SetStr(pRow->szPin, apCols[0], PIN_NAME_MAX, "Diff_Pin column");
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_INV_PIN_COLUMN_ENTRY);
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_VDIFF_COLUMN_ENTRY);
        ERRLOG_LineErrorNew(MSG_DIFPIN_NO_TDELAY_TYP_COLUMN_ENTRY);
    } else {
        pRow->nCols = 2;
        CMN_SetStr(pRow->szPin, apCols[0], PIN_NAME_MAX, "Diff_Pin column");
        CMN_SetStr(pRow->szInv_pin, apCols[1], PIN_NAME_MAX, "inv_pin column");
        if (strcmp(pRow->szPin, pRow->szInv_pin) == 0)
            ERRLOG_LineErrorNew(MSG_DIFPIN_DIFF_PIN_COLUMN_PIN_SAME);
        if (apCols[2] != nullptr)
            s_readValue(apCols[2], "vdiff", 0.0, &pRow->dVdiff, &pRow->eVdiffFlag, &pRow->nCols);
        else
            ERRLOG_LineErrorNew(MSG_DIFPIN_NO_VDIFF_COLUMN_ENTRY);
        if (apCols[3] != nullptr)
            s_readValue(apCols[3], "tdelay_typ", 0.0, &pRow->dTdelay_typ, &pRow->eTdelay_typFlag,
                        &pRow->nCols);
        else
            ERRLOG_LineErrorNew(MSG_DIFPIN_NO_TDELAY_TYP_COLUMN_ENTRY);
        if (apCols[4] != nullptr)
            s_readValue(apCols[4], "tdelay_min", 0.0, &pRow->dTdelay_min, &pRow->eTdelay_minFlag,
                        &pRow->nCols);
        /* A maximum given as NA is the typical delay. */
        if (apCols[5] != nullptr)
            s_readValue(apCols[5], "tdelay_max", pRow->dTdelay_typ, &pRow->dTdelay_max,
                        &pRow->eTdelay_maxFlag, &pRow->nCols);
    }

    if (pRow->eTdelay_typFlag == RNG_GIVEN && pRow->eTdelay_minFlag == RNG_GIVEN &&
        pRow->eTdelay_maxFlag == RNG_GIVEN) {
        const double dTyp = pRow->dTdelay_typ;
        if ((dTyp < pRow->dTdelay_min && dTyp < pRow->dTdelay_max) ||
            (dTyp > pRow->dTdelay_min && dTyp > pRow->dTdelay_max))
            ERRLOG_LineWarnNew(MSG_DIFPIN_TYP_VALUE_NOT_BETWEEN_MIN);
    }
    if (pRow->nCols != 4 && pRow->nCols != 6)
        ERRLOG_LineErrorNew(MSG_DIFPIN_DIFF_PIN_DATA_LINE_COLUMN);
    if (pRow->nCols == 6 && nHeaderCols == 4)
        ERRLOG_LineErrorNew(MSG_DIFPIN_WHEN_USING_6_COLUMNS_TDELAY);
    *ppDiffPin = pRow;
    return 1;
}

void DIFPIN_LinkDIFPIN(DIFPIN **ppList, DIFPIN *pDiffPin)
{
    CMN_ASSERT(ppList != nullptr && pDiffPin != nullptr);
    REC_Append(ppList, &s_tail, pDiffPin);
}

void DIFPIN_TestList(DIFPIN *pDiffPins, PIN *pPins, const char *szCmpntName)
{
    CMN_ASSERT(pDiffPins != nullptr && szCmpntName != nullptr);
    if (pPins != nullptr) {
        for (DIFPIN *pRow = pDiffPins; pRow != nullptr; pRow = pRow->pNext) {
            if (!PIN_PinExists(pPins, pRow->szPin))
                ERRLOG_ErrorNew(MSG_DIFPIN_DIFF_PIN_NOT_PREVIOUSLY_DECLARED, szCmpntName,
                                pRow->szPin);
            if (!PIN_PinExists(pPins, pRow->szInv_pin))
                ERRLOG_ErrorNew(MSG_DIFPIN_INV_PIN_NOT_PREVIOUSLY_DECLARED, szCmpntName,
                                pRow->szInv_pin);
        }
    }
    /* A pin may stand in one pair only. A row whose pin an earlier row
     * holds already gets one message for that pin, against the first row
     * that holds it, however many rows hold it before. The messages come
     * by that first row, in list order, then by the later row, as a walk of
     * every pair would give them (in the order Diff_Pin/Diff_Pin,
     * Diff_Pin/inv_pin, inv_pin/Diff_Pin, inv_pin/inv_pin of the two rows),
     * without the repeats; each row is met through the names it holds. */
    const PinUses uses(pDiffPins);
    for (size_t i = 0; i < uses.rows.size(); ++i) {
        const DIFPIN *pA = uses.rows[i];
        /* the names whose first row this is */
        const char *szPin = uses.Of(pA->szPin).front() == i ? pA->szPin : nullptr;
        const char *szInv = uses.Of(pA->szInv_pin).front() == i ? pA->szInv_pin : nullptr;
        if (szInv != nullptr && szPin != nullptr && strcmp(szInv, szPin) == 0)
            szInv = nullptr;
        for (size_t j : s_laterRowsHolding(uses, i, szPin, szInv)) {
            const DIFPIN *pB = uses.rows[j];
            /* B's pins that first stand in A, each name once */
            SharedPin found[2] = {};
            const char *aszPins[2] = {pB->szPin, pB->szInv_pin};
            for (int k = 0; k < 2; ++k) {
                const bool bFirstInA = (szPin != nullptr && strcmp(aszPins[k], szPin) == 0) ||
                                       (szInv != nullptr && strcmp(aszPins[k], szInv) == 0);
                if (bFirstInA && !(k == 1 && strcmp(aszPins[1], aszPins[0]) == 0))
                    found[k] = {s_sharedPinMessage(pA, aszPins[k], k == 0), aszPins[k]};
            }
            /* the codes run in the order a walk of the pair checks them */
            if (found[1].eCode != 0 && found[1].eCode < found[0].eCode)
                std::swap(found[0], found[1]);
            for (const SharedPin &f : found)
                if (f.eCode != 0)
                    s_reportSharedPin(f.eCode, szCmpntName, f.szPin);
        }
    }
}

void DIFPIN_FreeList(DIFPIN *pDiffPins)
{
    CMN_ASSERT(pDiffPins != nullptr);
    s_byPin.Forget(pDiffPins);
    s_byInvPin.Forget(pDiffPins);
    REC_FreeList(pDiffPins, CMN_free);
}

int DIFPIN_HoldsPin(DIFPIN *pDiffPins, const char *szPin)
{
    CMN_ASSERT(szPin != nullptr);
    return s_byPin.Find(pDiffPins, szPin) != nullptr ||
           s_byInvPin.Find(pDiffPins, szPin) != nullptr;
}
