/*
 * spinmpg.cpp - [Series Pin Mapping] rows: two pins joined through a series
 * model (or a selector of series models), with the function group that
 * switches a series switch. TEST checks the pins and the model types.
 */
#include "series.h"

#include <string.h>

#include <deque>
#include <vector>

#include "errlog.h"
#include "ibis.h"
#include "mdl.h"
#include "parse.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"
#include "submdl.h"

namespace {

REC_TAIL<SPINMPG> s_tail;

/* What the type check finds of one model of a row: the message for a model
 * that the row names itself and the one for a model of the selector it
 * names (the selector's name then follows the component's), whether it is
 * a warning, and whether it prints the row's function group last. */
struct Finding {
    int eModelCode;
    int eSelectorCode;
    bool bWarning;
    bool bGroup;
};
const Finding kUnknownType = {MSG_SPINMPG_MODEL_UNKNOWN_TYPE,
                              MSG_SPINMPG_SELECTOR_MODEL_UNKNOWN_TYPE, false, false};
const Finding kNotSeries = {MSG_SPINMPG_MODEL_NOT_SERIES, MSG_SPINMPG_SELECTOR_MODEL_NOT_SERIES,
                            false, false};
const Finding kNotSeriesSwitch = {MSG_SPINMPG_MODEL_NOT_SERIES_SWITCH,
                                  MSG_SPINMPG_SELECTOR_MODEL_NOT_SERIES_SWITCH, false, false};
const Finding kGroupIgnored = {MSG_SPINMPG_SERIES_GROUP_IGNORED,
                               MSG_SPINMPG_SELECTOR_SERIES_GROUP_IGNORED, true, true};
const Finding kNeedsGroup = {MSG_SPINMPG_SERIES_SWITCH_NEEDS_GROUP,
                             MSG_SPINMPG_SELECTOR_SERIES_SWITCH_NEEDS_GROUP, false, false};
const Finding kFunctionUndefined = {MSG_SPINMPG_FUNCTION_NOT_DEFINED,
                                    MSG_SPINMPG_SELECTOR_FUNCTION_NOT_DEFINED, false, true};

/* A row's function group: none, one that a [Series Switch Groups] entry of
 * the component holds, or one that none holds. What a model of the row
 * finds depends on nothing else of the row. */
enum GroupState { GROUP_NONE, GROUP_DEFINED, GROUP_UNDEFINED, GROUP_STATES };

GroupState s_groupState(const SPINMPG *pRow, SSWCH *pSswch)
{
    const char *szGroup = pRow->szFunction_table_group;
    if (szGroup[0] == '\0')
        return GROUP_NONE;
    return SSWCH_HasFunction(pSswch, szGroup) ? GROUP_DEFINED : GROUP_UNDEFINED;
}

/* The finding of the model szModel of a row whose group is in eGroup, or
 * null when the model suits the row. */
const Finding *s_finding(const char *szModel, GroupState eGroup, MDL *pMdls)
{
    int eType = 0;
    if (!MDL_GetType(pMdls, szModel, &eType))
        return &kUnknownType;
    if (eType != MDL_TYPE_SERIES && eType != MDL_TYPE_SERIES_SWITCH)
        return eGroup != GROUP_NONE ? &kNotSeriesSwitch : &kNotSeries;
    if (eType == MDL_TYPE_SERIES)
        return eGroup != GROUP_NONE ? &kGroupIgnored : nullptr;
    if (eGroup == GROUP_NONE)
        return &kNeedsGroup;
    return eGroup == GROUP_UNDEFINED ? &kFunctionUndefined : nullptr;
}

/* Reports a finding; szSelector is null when the row names the model
 * itself. */
void s_report(const Finding &f, const char *szSelector, const char *szModel, const SPINMPG *pRow,
              const char *szCmpnt)
{
    void (*pfnRaise)(int, ...) = f.bWarning ? ERRLOG_WarnNew : ERRLOG_ErrorNew;
    const char *szGroup = pRow->szFunction_table_group;
    if (szSelector == nullptr && !f.bGroup)
        pfnRaise(f.eModelCode, szCmpnt, szModel);
    else if (szSelector == nullptr)
        pfnRaise(f.eModelCode, szCmpnt, szModel, szGroup);
    else if (!f.bGroup)
        pfnRaise(f.eSelectorCode, szCmpnt, szSelector, szModel);
    else
        pfnRaise(f.eSelectorCode, szCmpnt, szSelector, szModel, szGroup);
}

/* The findings of the models of the selectors that the rows of one
 * component name, per selector and group state: a selector's entries are
 * judged once per state, and each row that names it reports the findings
 * without walking its entries again. */
class SelectorFindings {
public:
    struct Entry {
        const MSEL_MODEL *pModel;
        const Finding *pFinding;
    };

    const std::vector<Entry> &Of(const MSEL *pMsel, GroupState eGroup, MDL *pMdls)
    {
        const REC_NameTable<size_t>::Entry *pKnown = m_known[eGroup].Find(pMsel->szName);
        if (pKnown != nullptr)
            return m_lists[pKnown->first];
        m_lists.emplace_back();
        for (const MSEL_MODEL *p = pMsel->pModels; p != nullptr; p = p->pNext)
            if (const Finding *pFinding = s_finding(p->szModel, eGroup, pMdls))
                m_lists.back().push_back({p, pFinding});
        m_known[eGroup].Add(pMsel->szName, m_lists.size() - 1);
        return m_lists.back();
    }

private:
    REC_NameTable<size_t> m_known[GROUP_STATES]; /* selector name -> its list */
    std::deque<std::vector<Entry>> m_lists;      /* no list moves as more come */
};

void s_checkRow(const SPINMPG *pRow, PIN *pPins, MDL *pMdls, MSEL *pMsels, const char *szCmpnt,
                SSWCH *pSswch, SelectorFindings *pSelectors)
{
    if (!PIN_PinExists(pPins, pRow->szPin_1))
        ERRLOG_ErrorNew(MSG_SPINMPG_PIN1_NOT_PREVIOUSLY_DECLARED_PIN, szCmpnt, pRow->szPin_1);
    if (!PIN_PinExists(pPins, pRow->szPin_2))
        ERRLOG_ErrorNew(MSG_SPINMPG_PIN2_NOT_PREVIOUSLY_DECLARED_PIN, szCmpnt, pRow->szPin_2);
    const GroupState eGroup = s_groupState(pRow, pSswch);
    /* A file may hold no [Model] at all: the name then names no model. */
    if (pMdls != nullptr && MDL_NameExists(pRow->szModel_name, pMdls)) {
        if (const Finding *pFinding = s_finding(pRow->szModel_name, eGroup, pMdls))
            s_report(*pFinding, nullptr, pRow->szModel_name, pRow, szCmpnt);
    } else if (MSEL_NameExists(pRow->szModel_name, pMsels)) {
        const MSEL *pMsel = MSEL_FindMsel(pRow->szModel_name, pMsels);
        for (const SelectorFindings::Entry &e : pSelectors->Of(pMsel, eGroup, pMdls))
            s_report(*e.pFinding, pMsel->szName, e.pModel->szModel, pRow, szCmpnt);
    } else {
        ERRLOG_ErrorNew(MSG_SPINMPG_NOT_DEFINED, szCmpnt, pRow->szModel_name);
    }
}

} // namespace

int SPINMPG_ParseLine(char *szLine, int nHeaderCols, SPINMPG **ppSpinMpg)
{
    CMN_ASSERT(szLine != nullptr && ppSpinMpg != nullptr);
    *ppSpinMpg = nullptr;
    SPINMPG *pRow = nullptr;
    if (!CMN_malloc(&pRow, sizeof *pRow)) {
        ERRLOG_LineErrorNew(MSG_SPINMPG_UNABLE_ALLOC_NEW_SERIES_PIN);
        return 0;
    }
    *ppSpinMpg = pRow;

    char *szCursor = szLine;
    char *aszTok[4] = {nullptr, nullptr, nullptr, nullptr};
    for (char *&szTok : aszTok)
        szTok = REC_NextToken(&szCursor);
    if (REC_NextToken(&szCursor) != nullptr)
        ERRLOG_LineErrorNew(MSG_SPINMPG_EXTRA_DATA_COLUMNS_LINE);

    if (aszTok[0] == nullptr) {
        ERRLOG_LineErrorNew(MSG_SPINMPG_NO_PIN1_SPECIFIED);
    } else {
        CMN_SetStr(pRow->szPin_1, aszTok[0], SPINMPG_PIN_MAX, "Pin1");
        pRow->nCols++;
    }
    if (aszTok[1] == nullptr) {
        ERRLOG_LineErrorNew(MSG_SPINMPG_NO_PIN2_SPECIFIED);
        ERRLOG_LineErrorNew(MSG_SPINMPG_NO_MODEL_SPECIFIED);
    } else {
        CMN_SetStr(pRow->szPin_2, aszTok[1], SPINMPG_PIN_MAX, "Pin2");
        pRow->nCols++;
        if (aszTok[2] == nullptr) {
            ERRLOG_LineErrorNew(MSG_SPINMPG_NO_MODEL_SPECIFIED);
        } else {
            const unsigned maxModel = REC_NameLimit(SPINMPG_MODEL_MAX);
            CMN_SetStr(pRow->szModel_name, aszTok[2], maxModel, "Model");
            CMN_ReservedWordErr(pRow->szModel_name);
            pRow->nCols++;
        }
    }
    if (aszTok[3] != nullptr) {
        CMN_SetStr(pRow->szFunction_table_group, aszTok[3], SERIES_GROUP_MAX,
                   "Function group Name");
        CMN_ReservedWordErr(pRow->szFunction_table_group);
        pRow->nCols++;
    }
    if (pRow->nCols < 3 || pRow->nCols > 4)
        ERRLOG_LineErrorNew(MSG_SPINMPG_DATA_LINES_CONTAIN_EITHER_3);
    else if (pRow->nCols == 4 && nHeaderCols == 3)
        ERRLOG_LineErrorNew(MSG_SPINMPG_WHEN_4_COLUMNS_SPECIFIED_HEADING);
    return 1;
}

void SPINMPG_LinkSpinMpg(SPINMPG **ppList, SPINMPG *pSpinMpg)
{
    CMN_ASSERT(ppList != nullptr && pSpinMpg != nullptr);
    REC_Append(ppList, &s_tail, pSpinMpg);
}

void SPINMPG_TestList(SPINMPG *pSpinMpgs, PIN *pPins, const char *szCmpntName, SSWCH *pSswch)
{
    CMN_ASSERT(szCmpntName != nullptr);
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis) || pIbis == nullptr) {
        ERRLOG_BugNew(MSG_SPINMPG_UNABLE_GET_IBIS, REC_HERE);
        return;
    }
    if (pPins == nullptr) {
        ERRLOG_ErrorNew(MSG_SPINMPG_DEFINED_BUT_PINS_NOT_DEFINED, szCmpntName);
        return;
    }
    SelectorFindings selectors;
    for (const SPINMPG *pRow = pSpinMpgs; pRow; pRow = pRow->pNext)
        s_checkRow(pRow, pPins, pIbis->pMdls, pIbis->pMsels, szCmpntName, pSswch, &selectors);
}

void SPINMPG_FreeList(SPINMPG *pSpinMpgs)
{
    REC_FreeList(pSpinMpgs, [](SPINMPG *p) { CMN_free(p); });
}
