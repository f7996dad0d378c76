/*
 * pinemi.cpp - [Pin EMI] rows: a pin, its clock domain and clock divider.
 * TEST checks the rows against the component's pins and the block's
 * [Pin Domain EMI] domains.
 */
#include "emi.h"

#include <string.h>

#include "errlog.h"
#include "ibis.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"

namespace {

const char *s_pinName(const PINEMI *pRow)
{
    return pRow->szPin_name;
}

/* The [Pin EMI] table being read or looked up: its tail and the rows per
 * pin, so that a table of thousands of rows is neither walked for each
 * appended row ("Duplicate Pin") nor for each lookup. */
REC_TableIndex<PINEMI> s_table(s_pinName);

const char *s_domainName(const PINEMI *pRow)
{
    return pRow->szDomain_name;
}

} // namespace

int PINEMI_ParseLine(char *szLine, PINEMI **ppPinEmi)
{
    CMN_ASSERT(szLine != nullptr && ppPinEmi != nullptr);
    *ppPinEmi = nullptr;
    PINEMI *pRow = nullptr;
    if (!CMN_malloc(&pRow, sizeof *pRow)) {
        ERRLOG_LineErrorNew(MSG_PINEMI_UNABLE_ALLOCATE_NEW_PIN_EMI);
        ERRLOG_LineErrorNew(MSG_PINEMI_UNABLE_ADD_LINE_PIN_EMI);
        return 0;
    }
    *ppPinEmi = pRow;
    char *szCursor = szLine;
    char *szPin = REC_NextToken(&szCursor);
    char *szDomain = szPin ? REC_NextToken(&szCursor) : nullptr;
    char *szDiv = szDomain ? REC_NextToken(&szCursor) : nullptr;
    if (szDiv != nullptr) {
        char *szExtra = REC_NextToken(&szCursor);
        if (szExtra != nullptr)
            ERRLOG_LineErrorNew(MSG_PINEMI_UNEXPECTED_DATA_AFTER_CLOCK_DIV, szExtra);
    }
    if (szPin == nullptr) {
        ERRLOG_LineErrorNew(MSG_PINEMI_PIN_NAME_NOT_FOUND);
        ERRLOG_LineErrorNew(MSG_PINEMI_DOMAIN_NAME_NOT_FOUND);
        ERRLOG_LineErrorNew(MSG_PINEMI_CLOCK_DIV_NOT_FOUND);
        return 1;
    }
    CMN_SetStr(pRow->szPin_name, szPin, EMI_PIN_MAX, "pin_name");
    if (szDomain == nullptr) {
        ERRLOG_LineErrorNew(MSG_PINEMI_DOMAIN_NAME_NOT_FOUND);
        ERRLOG_LineErrorNew(MSG_PINEMI_CLOCK_DIV_NOT_FOUND);
        return 1;
    }
    if (!CMN_StrSameIC(szDomain, "NA"))
        CMN_ReservedWordErr(szDomain);
    CMN_SetStr(pRow->szDomain_name, szDomain, EMI_DOMAIN_MAX, "domain_name");
    if (szDiv == nullptr) {
        ERRLOG_LineErrorNew(MSG_PINEMI_CLOCK_DIV_NOT_FOUND);
        return 1;
    }
    if (strlen(szDiv) > 5)
        ERRLOG_LineErrorNew(MSG_PINEMI_CLOCK_DIV_MOST_CHARACTERS_LONG, 5);
    CMN_GetColValue(szDiv, "Pin EMI", "clock_div", &pRow->dClock_div, &pRow->eClock_divFlag);
    return 1;
}

void PINEMI_LinkPinEmi(PINEMI **ppList, PINEMI *pPinEmi)
{
    CMN_ASSERT(ppList != nullptr && pPinEmi != nullptr);
    /* A repeated pin is reported once, against the first row of its name. */
    if (s_table.Append(ppList, pPinEmi) > 0)
        ERRLOG_LineErrorNew(MSG_PINEMI_DUPLICATE_PIN, pPinEmi->szPin_name);
}

void PINEMI_TestList(PINEMI *pPinEmis, EMIDOMAIN_LIST *pDomains, PIN *pPins,
                     const char *szCmpntName)
{
    CMN_ASSERT(szCmpntName != nullptr);
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        ERRLOG_BugNew(MSG_PINEMI_UNABLE_GET_IBIS, REC_HERE);
        return;
    }
    /* The rows by the domain they name: each [Pin Domain EMI] domain is
     * looked up, not searched for among the rows. */
    REC_TableIndex<PINEMI> byDomain(s_domainName);
    for (const EMIDOMAIN *pDom = pDomains ? pDomains->pFirst : nullptr; pDom; pDom = pDom->pNext)
        if (byDomain.Find(pPinEmis, pDom->szDomain_name) == nullptr)
            ERRLOG_ErrorNew(MSG_PINEMI_DOMAIN_NAME_FOUND_PIN_DOMAIN, szCmpntName,
                            pDom->szDomain_name);
    for (const PINEMI *pRow = pPinEmis; pRow; pRow = pRow->pNext) {
        /* A component may have no [Pin] rows: then no row names a pin. */
        const PIN *pPin = pPins != nullptr ? PIN_FindPin(pPins, pRow->szPin_name) : nullptr;
        if (pPin == nullptr)
            ERRLOG_ErrorNew(MSG_PINEMI_PIN_NAME_FOUND_PIN_EMI, szCmpntName, pRow->szPin_name);
        else if (!CMN_ReservedWord(pPin->szModel_name))
            ERRLOG_ErrorNew(MSG_PINEMI_MODEL_REFERENED_PIN_EMI_SECTION, szCmpntName,
                            pRow->szPin_name, pPin->szModel_name);
    }
}

void PINEMI_FreeList(PINEMI *pPinEmis)
{
    s_table.Forget(pPinEmis);
    REC_FreeList(pPinEmis, [](PINEMI *p) { CMN_free(p); });
}

int PINEMI_PinExists(PINEMI *pPinEmis, const char *szPin)
{
    return PINEMI_FindPin(pPinEmis, szPin) != nullptr;
}

PINEMI *PINEMI_FindPin(PINEMI *pPinEmis, const char *szPin)
{
    CMN_ASSERT(szPin != nullptr);
    return s_table.Find(pPinEmis, szPin);
}
