/*
 * pinmpg.cpp - the rows of a component's [Pin Mapping] table and their
 * checks at TEST.
 *
 * Bus labels are defined by the power and ground pins' rows: their
 * pulldown_ref column names ground buses, their pullup_ref column power
 * buses. Signal rows refer to those labels, the clamp references to the
 * same two columns, ext_ref to either. Labels and pin names are compared
 * case-sensitively; a label is "set" when it is neither empty nor NC.
 */
#include "cmpnt.h"

#include <string.h>

#include <vector>

#include "cmn.h"
#include "errlog.h"
#include "parse.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"

namespace {

/* Row columns: the pin, then the five references. */
enum { MPG_MAX_COLS = 6 };

const char *s_pinName(const PINMPG *pRow)
{
    return pRow->szPin;
}

/* The mapping table being read or looked up: tail and rows per pin name. */
REC_TableIndex<PINMPG> s_table(s_pinName);

bool s_isSet(const char *szLabel)
{
    return szLabel[0] != '\0' && !CMN_StrSameIC(szLabel, "NC");
}

/* IBIS 4.0 added ext_ref and the component name to several messages. */
bool s_isVer4()
{
    return geFileVersion >= 4;
}

/* The mapping rows of one test in file order, each with whether it is the
 * row of a power or ground pin (a "supply row": such rows provide the bus
 * labels), and where each label is first provided.
 *
 * A reference is only ever looked up from a row that is not a supply row,
 * so "the first other supply row" of a label is simply its first supply
 * row: the labels are indexed once per test, and a table of thousands of
 * rows is checked without a search per row. */
struct MapRow {
    PINMPG *pRow;
    bool bSupply;
};

/* Labels to the row (its position in rows) that gave them first. */
typedef REC_NameTable<int> LabelIndex;

struct MapTest {
    std::vector<MapRow> rows;
    LabelIndex firstPulldown; /* label -> first supply row with that pulldown_ref */
    LabelIndex firstPullup;   /* label -> first supply row with that pullup_ref */
    LabelIndex anyPullup;     /* labels of every row's pullup_ref */
    PIN *pPins;
    const char *szCmpnt;
};

/* Which column of a candidate provider row a reference is matched in. */
enum { MATCH_PULLDOWN = 1, MATCH_PULLUP = 2 };

/* The first row of the index for the label, or -1. */
int s_first(const LabelIndex &index, const char *szLabel)
{
    const LabelIndex::Entry *pEntry = index.Find(szLabel);
    return pEntry == nullptr ? -1 : pEntry->first;
}

/* The first supply row whose pulldown_ref (MATCH_PULLDOWN) or pullup_ref
 * (MATCH_PULLUP) equals the label: the label's provider, or null. */
const PINMPG *s_findProvider(const MapTest &t, const char *szLabel, int eColumns)
{
    int iFirst = -1;
    if (eColumns & MATCH_PULLDOWN)
        iFirst = s_first(t.firstPulldown, szLabel);
    if (eColumns & MATCH_PULLUP) {
        const int iPullup = s_first(t.firstPullup, szLabel);
        if (iPullup >= 0 && (iFirst < 0 || iPullup < iFirst))
            iFirst = iPullup;
    }
    return iFirst >= 0 ? t.rows[static_cast<size_t>(iFirst)].pRow : nullptr;
}

/* The codes of one reference check (pullup, clamp or external reference):
 * no provider, and a provider of the wrong supply. */
struct RefCheck {
    char (PINMPG::*pLabel)[PINMPG_LABEL_MAX + 1]; /* the row's reference column */
    int eColumns;                                 /* provider columns it is matched in */
    bool bWantsPower;                             /* POWER expected, else GND */
    int eNoProvider;
    int eWrongSupply;
};

void s_testReference(const MapTest &t, const RefCheck &check)
{
    for (const MapRow &row : t.rows) {
        const char *szLabel = row.pRow->*check.pLabel;
        if (!s_isSet(szLabel) || row.bSupply)
            continue;
        const PINMPG *pProvider = s_findProvider(t, szLabel, check.eColumns);
        if (pProvider == nullptr)
            ERRLOG_ErrorNew(check.eNoProvider, t.szCmpnt, szLabel);
        else if (check.bWantsPower ? !PIN_ModelNameIsPOWER(t.pPins, pProvider->szPin)
                                   : !PIN_ModelNameIsGND(t.pPins, pProvider->szPin))
            ERRLOG_WarnNew(check.eWrongSupply, t.szCmpnt, szLabel);
    }
}

/* Power, ground and unconnected pins carry the expected labels. */
void s_testReservedPins(PINMPG *pRows, PIN *pPins, const char *szCmpnt)
{
    for (PIN *pPin = pPins; pPin != nullptr; pPin = pPin->pNext) {
        const PINMPG *pRow = s_table.Find(pRows, pPin->szPin);
        if (pRow == nullptr)
            continue;
        const bool bPulldown = s_isSet(pRow->szPulldown_ref);
        const bool bPullup = s_isSet(pRow->szPullup_ref);
        const bool bGndClamp = s_isSet(pRow->szGnd_clamp_ref);
        const bool bPowerClamp = s_isSet(pRow->szPower_clamp_ref);
        if (PIN_ModelNameIsPOWER(pPins, pPin->szPin)) {
            if (!(bPullup && !bPulldown && !bGndClamp && !bPowerClamp)) {
                if (s_isVer4())
                    ERRLOG_WarnNew(MSG_PINMPG_COMPONENT_POWER_PIN_NOT_ONLY_PULLUP_REF, szCmpnt,
                                   pPin->szPin);
                else
                    ERRLOG_WarnNew(MSG_PINMPG_POWER_PIN_NOT_ONLY_PULLUP_REF, pPin->szPin);
            }
        } else if (PIN_ModelNameIsGND(pPins, pPin->szPin)) {
            if (!(bPulldown && !bPullup && !bGndClamp && !bPowerClamp)) {
                if (s_isVer4())
                    ERRLOG_WarnNew(MSG_PINMPG_COMPONENT_GND_PIN_NOT_ONLY_PULLDOWN_REF, szCmpnt,
                                   pPin->szPin);
                else
                    ERRLOG_WarnNew(MSG_PINMPG_GND_PIN_NOT_ONLY_PULLDOWN_REF, pPin->szPin);
            }
        } else if (CMN_StrSameIC(PIN_GetModel(pPins, pPin->szPin), "NC")) {
            if (bPulldown || bPullup || bGndClamp || bPowerClamp || s_isSet(pRow->szExt_ref)) {
                if (s_isVer4())
                    ERRLOG_WarnNew(MSG_PINMPG_COMPONENT_NC_PIN_REFERENCED, szCmpnt, pPin->szPin);
                else
                    ERRLOG_WarnNew(MSG_PINMPG_NC_PIN_REFERENCED, pPin->szPin);
            }
        }
    }
}

/* Pulldown references. A supply row's own pulldown label should not
 * serve as a power bus too; a signal row's must be a ground bus. */
void s_testPulldowns(const MapTest &t)
{
    for (const MapRow &row : t.rows) {
        const char *szLabel = row.pRow->szPulldown_ref;
        if (!s_isSet(szLabel))
            continue;
        if (row.bSupply) {
            if (t.anyPullup.Find(szLabel) != nullptr) {
                if (s_isVer4())
                    ERRLOG_WarnNew(MSG_PINMPG_COMPONENT_PULLDOWN_REF_USED_AS_PULLUP_REF, t.szCmpnt,
                                   szLabel);
                else
                    ERRLOG_WarnNew(MSG_PINMPG_PULLDOWN_REF_USED_AS_PULLUP_REF, szLabel);
            }
            continue;
        }
        const PINMPG *pProvider = s_findProvider(t, szLabel, MATCH_PULLDOWN);
        if (pProvider == nullptr)
            ERRLOG_ErrorNew(MSG_PINMPG_PULLDOWN_REF_NOT_CONNECTED, t.szCmpnt, szLabel);
        else if (!PIN_ModelNameIsGND(t.pPins, pProvider->szPin))
            ERRLOG_WarnNew(MSG_PINMPG_PULLDOWN_REF_USUALLY_GND, t.szCmpnt, szLabel);
    }
}

/* The reference checks, pulldown, pullup, clamps and external, over the
 * rows with their supply flags and label index. */
void s_testReferences(PINMPG *pRows, PIN *pPins, const char *szCmpnt)
{
    MapTest t;
    t.pPins = pPins;
    t.szCmpnt = szCmpnt;
    for (PINMPG *p = pRows; p != nullptr; p = p->pNext) {
        const int i = static_cast<int>(t.rows.size());
        const bool bSupply = PIN_ModelNameIsPOWEROrGND(pPins, p->szPin) != 0;
        t.rows.push_back({p, bSupply});
        /* a label's entry keeps the first row that gave it */
        t.anyPullup.Add(p->szPullup_ref, i);
        if (bSupply) {
            t.firstPulldown.Add(p->szPulldown_ref, i);
            t.firstPullup.Add(p->szPullup_ref, i);
        }
    }
    s_testPulldowns(t);
    s_testReference(t, {&PINMPG::szPullup_ref, MATCH_PULLUP, true,
                        MSG_PINMPG_PULLUP_REF_NOT_CONNECTED, MSG_PINMPG_PULLUP_REF_USUALLY_POWER});
    s_testReference(t,
                    {&PINMPG::szGnd_clamp_ref, MATCH_PULLDOWN, false,
                     MSG_PINMPG_GND_CLAMP_REF_NOT_CONNECTED, MSG_PINMPG_GND_CLAMP_REF_USUALLY_GND});
    s_testReference(t, {&PINMPG::szPower_clamp_ref, MATCH_PULLUP, true,
                        MSG_PINMPG_POWER_CLAMP_REF_NOT_CONNECTED,
                        MSG_PINMPG_POWER_CLAMP_REF_USUALLY_POWER});
    if (s_isVer4())
        s_testReference(t, {&PINMPG::szExt_ref, MATCH_PULLDOWN | MATCH_PULLUP, true,
                            MSG_PINMPG_EXT_REF_NOT_CONNECTED, MSG_PINMPG_EXT_REF_USUALLY_POWER});
}

/* One reference column of a row: counted, NA reported, stored. */
void s_readReference(char *szDest, const char *szText, const char *szName, int *pnCols)
{
    ++*pnCols;
    if (CMN_StrSameIC(szText, "NA"))
        ERRLOG_LineErrorNew(MSG_PINMPG_INVALID_PIN_MAPPING_COLUMN_ENTRY, szText);
    CMN_SetStr(szDest, szText, PINMPG_LABEL_MAX, szName);
}

} // namespace

int PINMPG_ParseLine(char *szLine, int nHeaderCols, PINMPG **ppPinMpg)
{
    CMN_ASSERT(szLine != nullptr && ppPinMpg != nullptr);
    PINMPG *pRow = nullptr;
    *ppPinMpg = nullptr;
    if (!CMN_malloc(&pRow, sizeof *pRow)) {
        ERRLOG_LineErrorNew(MSG_PINMPG_UNABLE_ALLOC_NEW_PINMPG);
        return 0;
    }
    char *apCols[MPG_MAX_COLS];
    if (REC_SplitRow(szLine, apCols, MPG_MAX_COLS) > MPG_MAX_COLS)
        ERRLOG_LineErrorNew(MSG_PINMPG_EXTRA_DATA_COLUMNS_LINE);

    if (apCols[0] == nullptr) {
        ERRLOG_LineErrorNew(MSG_PINMPG_NO_PIN_NUMBER);
        ERRLOG_LineErrorNew(MSG_PINMPG_NO_PULLDOWN_REF_DATA);
        ERRLOG_LineErrorNew(MSG_PINMPG_NO_PULLUP_REF_DATA);
    } else {
        ++pRow->nCols;
        CMN_SetStr(pRow->szPin, apCols[0], PIN_NAME_MAX, "Pin");
        if (apCols[1] == nullptr) {
            ERRLOG_LineErrorNew(MSG_PINMPG_NO_PULLDOWN_REF_DATA);
            ERRLOG_LineErrorNew(MSG_PINMPG_NO_PULLUP_REF_DATA);
        }
    }
    struct Column {
        char *szDest;
        const char *szName;
    };
    const Column aColumns[MPG_MAX_COLS - 1] = {
        {pRow->szPulldown_ref, "pulldown_ref"},
        {pRow->szPullup_ref, "pullup_ref"},
        {pRow->szGnd_clamp_ref, "gnd_clamp_ref"},
        {pRow->szPower_clamp_ref, "power_clamp_ref"},
        {pRow->szExt_ref, "ext_ref"},
    };
    for (int i = 0; i < MPG_MAX_COLS - 1; ++i)
        if (apCols[1 + i] != nullptr)
            s_readReference(aColumns[i].szDest, apCols[1 + i], aColumns[i].szName, &pRow->nCols);
    if (apCols[1] != nullptr && apCols[2] == nullptr)
        ERRLOG_LineErrorNew(MSG_PINMPG_NO_PULLUP_REF_DATA);

    const int n = pRow->nCols;
    if (!s_isVer4()) {
        if (n != 3 && n != 5)
            ERRLOG_LineErrorNew(MSG_PINMPG_COLUMN_COUNT_3_OR_5);
        if (n == 5 && nHeaderCols == 3)
            ERRLOG_LineErrorNew(MSG_PINMPG_WHEN_5_COLUMNS_SPECIFIED_HEADINGS);
    } else {
        if (n != 3 && n != 5 && n != 6)
            ERRLOG_LineErrorNew(MSG_PINMPG_COLUMN_COUNT_3_5_OR_6);
        if (n == 5 && nHeaderCols == 3)
            ERRLOG_LineErrorNew(MSG_PINMPG_WHEN_5_COLUMNS_SPECIFIED_HEADINGS);
        if (n == 6 && nHeaderCols != 6)
            ERRLOG_LineErrorNew(MSG_PINMPG_WHEN_6_COLUMNS_SPECIFIED_HEADINGS);
    }
    *ppPinMpg = pRow;
    return 1;
}

void PINMPG_LinkPinMpg(PINMPG **ppList, PINMPG *pPinMpg)
{
    CMN_ASSERT(ppList != nullptr && pPinMpg != nullptr);
    /* A repeated pin is reported once, against the first row of its name. */
    if (s_table.Append(ppList, pPinMpg) > 0)
        ERRLOG_LineErrorNew(MSG_PINMPG_DUPLICATE_PIN_MAPPING_PIN);
}

void PINMPG_TestList(PINMPG *pPinMpgs, PIN *pPins, const char *szCmpntName)
{
    CMN_ASSERT(pPinMpgs != nullptr && szCmpntName != nullptr);
    if (pPins == nullptr)
        return;
    s_testReservedPins(pPinMpgs, pPins, szCmpntName);
    for (PINMPG *pRow = pPinMpgs; pRow != nullptr; pRow = pRow->pNext)
        if (!PIN_PinExists(pPins, pRow->szPin))
            ERRLOG_ErrorNew(MSG_PINMPG_PIN_NOT_PREVIOUSLY_DECLARED_PIN, szCmpntName, pRow->szPin);
    s_testReferences(pPinMpgs, pPins, szCmpntName);
}

int PINMPG_TestPin(PINMPG *pPinMpgs, const char *szPin)
{
    CMN_ASSERT(pPinMpgs != nullptr && szPin != nullptr);
    return s_table.Find(pPinMpgs, szPin) != nullptr;
}

void PINMPG_FreeList(PINMPG *pPinMpgs)
{
    CMN_ASSERT(pPinMpgs != nullptr);
    s_table.Forget(pPinMpgs);
    REC_FreeList(pPinMpgs, CMN_free);
}
