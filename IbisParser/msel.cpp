/*
 * msel.cpp - [Model Selector] records: a named set of models among which a
 * simulator may choose for a pin.
 *
 * The keyword line names the selector, each data line a model and a free
 * description. The block-end check wants at least two models; the TEST
 * check wants every entry to name a model of the file, no model with the
 * selector's own name, and no mix of differential and single-ended models.
 * Which models are differential is known only after the receiver-threshold
 * check has probed every model's pins, which is why IBIS_Test runs this
 * check after the model checks.
 */
#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "keywords.h"
#include "mdl.h"
#include "parse.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_words.h"
#include "record.h"
#include "submdl.h"

namespace {

/* The selector read last; it stays current after its end, until the next
 * [Model Selector] (or until its tree is released). */
MSEL *gCurrentMsel = nullptr;

const char *s_selectorName(const MSEL *p)
{
    return p->szName;
}

/* Selectors by name: the repeated-name check of a new selector and the
 * look-ups of every pin at TEST find a name without walking the list. */
REC_TableIndex<MSEL> gSelectors(s_selectorName);

const char *s_entryModel(const MSEL_MODEL *pEntry)
{
    return pEntry->szModel;
}

/* The entries of the selector being read by model, in file order. */
REC_TableIndex<MSEL_MODEL> gEntries(s_entryModel);

enum { MSEL_DIFFERENTIAL = 0, MSEL_SINGLE_ENDED = 1, MSEL_UNDECIDED = 2 };

/* A name over the limit is checked, once cut, as any other. */
const REC_NAMECODES kNameCodes = {"Model Selector",
                                  "Model Selector",
                                  0,
                                  MSG_MSEL_UNABLE_SAVE_MODEL_SELECTOR_NAME,
                                  MSG_MSEL_KEYWORD_MISSING_NAME,
                                  MSG_MSEL_INCORRECT_NUMBER_LINE_ITEMS_KEYWORD,
                                  MSG_MSEL_NAME_OVER_CHARACTERS_LONG,
                                  MSG_MSEL_INVALID_MODEL_SELECTOR_NAME_RESERVED,
                                  MSG_MSEL_NAME_PREVIOUSLY_DEFINED,
                                  nullptr,
                                  true,
                                  true};

/* The selector's name (the whole keyword line). */
void s_readName(char *szLine)
{
    REC_ReadBlockName(szLine, gCurrentMsel->szName, int(REC_NameLimit(MSEL_NAME_MAX)), &kNameCodes,
                      REC_HERE, [](const char *szName) {
                          return MSEL_FindMsel(szName, gCurrentMsel->pNext) != nullptr ? 1 : 0;
                      });
}


/* The entry's description: the line after its first token and the blanks
 * after it, cut to what the line length leaves beside the name. */
void s_setDescription(MSEL_MODEL *pEntry, char *szLine)
{
    char *p = szLine;
    REC_NextToken(&p);
    CMN_EatWhitespace(&p);
    const unsigned int uLimit = MSEL_LINE_MAX - static_cast<unsigned int>(strlen(pEntry->szModel));
    if (strlen(p) > uLimit)
        ERRLOG_LineErrorNew(MSG_MSEL_MODEL_DESCRIPTOR_STRING_TOO_LONG, p, uLimit);
    CMN_strncpy(pEntry->szDescription, p, uLimit);
}

/* Appends the entry; a model the selector already lists is reported once,
 * against its first entry. */
void s_appendEntry(MSEL_MODEL *pEntry)
{
    if (gEntries.Append(&gCurrentMsel->pModels, pEntry) > 0)
        ERRLOG_LineErrorNew(MSG_MSEL_ALREADY_USED_MODEL_SELECTOR, pEntry->szModel);
}

void s_dataLine(char *szLine)
{
    CMN_ARGS args;
    if (!REC_SplitLine(szLine, 2, "Model Selector Sub-Parameter", MSG_MSEL_UNABLE_PARSE, REC_HERE,
                       &args, '\0'))
        return;
    if (args.iCount == 0) {
        ERRLOG_LineErrorNew(MSG_MSEL_KEYWORD_MISSING_MODEL_NAME);
        CMN_ArgFree(&args);
        return;
    }
    if (args.iCount == 1)
        ERRLOG_LineErrorNew(MSG_MSEL_INCORRECT_NUMBER_LINE_ITEMS_KEYWORD, 1, "Model Selector", 2);
    MSEL_MODEL *pEntry = nullptr;
    if (!CMN_malloc(&pEntry, sizeof *pEntry)) {
        ERRLOG_LineErrorNew(MSG_MSEL_UNABLE_CREATE_NEW_MSEL_MODEL);
        CMN_ArgFree(&args);
        return;
    }
    const unsigned int uLimit = REC_NameLimit(MSEL_NAME_MAX);
    if (strlen(args.ppArgs[0]) > uLimit)
        ERRLOG_LineErrorNew(MSG_MSEL_MODEL_NAME_OVER_CHARACTERS_LONG, uLimit);
    CMN_strncpy(pEntry->szModel, args.ppArgs[0], uLimit);
    CMN_ArgFree(&args);
    if (CMN_StrSameIC(pEntry->szModel, "NA"))
        ERRLOG_LineErrorNew(MSG_MSEL_INVALID_MODEL_NAME_NA);
    s_setDescription(pEntry, szLine);
    s_appendEntry(pEntry);
}

/* At least two models make a choice. */
void s_checkModels(MSEL *pMsel, int)
{
    if (pMsel->pModels == nullptr)
        ERRLOG_ErrorNew(MSG_MSEL_NO_MODELS_DEFINED, pMsel->szName);
    else if (pMsel->pModels->pNext == nullptr)
        ERRLOG_WarnNew(MSG_MSEL_ONLY_ONE_MODEL_DEFINED, pMsel->szName);
}

/* The module's one keyword (record.h): the keyword line names the
 * selector, which then joins the index; each data line is an entry. */
typedef REC_KIND<MSEL, REC_NOFIELD> MSEL_KIND;
typedef REC_KEYWORD<MSEL, REC_NOFIELD> MSEL_KEYWORD;

constexpr MSEL_KIND kModelSelector = {
    0,
    [](MSEL *pMsel, const MSEL_KEYWORD &, char *szLine, int) {
        s_readName(szLine);
        gSelectors.AddHead(pMsel); /* named now, or left without a name */
    },
    [](MSEL *, const MSEL_KEYWORD &, char *szLine) { s_dataLine(szLine); },
};

constexpr MSEL_KEYWORD s_keywords[] = {
    {KW_MODEL_SELECTOR, "Model Selector", KW_NOT_KEY, {}, &kModelSelector},
};
static_assert(REC_KeywordsOfOwner(s_keywords, OWNER_MSEL), "the model selector's one keyword");

REC_MODULE<MSEL, REC_NOFIELD>
    s_module(s_keywords, gCurrentMsel,
             {KW_MODEL_SELECTOR, REC_ENDS_AT_FINI, REC_TEXT_LINE, REC_RECORD_STAYS,
              MSG_MSEL_ORPHAN_MODEL_SELECTOR_KEYWORD, MSG_MSEL_ORPHAN_DATA_LINE,
              MSG_MSEL_ORPHAN_DATA_LINE, MSG_MSEL_ILLEGAL_KEYWORD,
              MSG_MSEL_ILLEGAL_LINE_TYPE_RECEIVED, s_checkModels, nullptr, REC_HERE});

/* The model an entry names, or null when the entry is not usable (no such
 * model, a reserved word, no tree). */
MDL *s_entryModel(const MSEL_MODEL *pEntry, const MSEL *pMsel)
{
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        ERRLOG_BugNew(MSG_MSEL_UNABLE_GET_IBIS, REC_HERE);
        return nullptr;
    }
    MDL *pMdls = nullptr;
    const int bReserved = !CMN_ReservedWord(pEntry->szModel);
    if (!IBIS_GetMdls(pIbis, &pMdls) || (!bReserved && !MDL_NameExists(pEntry->szModel, pMdls))) {
        ERRLOG_ErrorNew(MSG_MSEL_NOT_DEFINED_FILE, pEntry->szModel, pMsel->szName);
        return nullptr;
    }
    return bReserved ? nullptr : MDL_FindModel(pEntry->szModel, pMdls);
}

void s_testName(const MSEL *pMsel)
{
    IBIS *pIbis = nullptr;
    MDL *pMdls = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        ERRLOG_BugNew(MSG_MSEL_UNABLE_GET_IBIS, REC_HERE);
    } else if (IBIS_GetMdls(pIbis, &pMdls) && MDL_NameExists(pMsel->szName, pMdls)) {
        ERRLOG_ErrorNew(MSG_MSEL_NAME_MODEL_MODEL_SELECTOR, pMsel->szName);
    }
}

/* The first entry decides whether the selector is differential; a later
 * entry of the other kind is reported. An entry that names no model counts
 * as single-ended. */
void s_testEntries(MSEL *pMsel)
{
    int eKind = MSEL_UNDECIDED;
    for (const MSEL_MODEL *pEntry = pMsel->pModels; pEntry != nullptr; pEntry = pEntry->pNext) {
        const MDL *pModel = s_entryModel(pEntry, pMsel);
        const int eEntryKind =
            (pModel != nullptr && pModel->eDiffState == 0) ? MSEL_DIFFERENTIAL : MSEL_SINGLE_ENDED;
        if (eKind == MSEL_UNDECIDED)
            eKind = eEntryKind;
        else if (eKind == MSEL_DIFFERENTIAL && eEntryKind == MSEL_SINGLE_ENDED)
            ERRLOG_WarnNew(MSG_MSEL_SINGLE_ENDED_BUT_MODEL_SELECTOR, pEntry->szModel,
                           pMsel->szName);
        else if (eKind == MSEL_SINGLE_ENDED && eEntryKind == MSEL_DIFFERENTIAL)
            ERRLOG_WarnNew(MSG_MSEL_DIFFERENTIAL_BUT_MODEL_SELECTOR_CONTAINS, pEntry->szModel,
                           pMsel->szName);
    }
    pMsel->eDiffState = eKind == MSEL_DIFFERENTIAL ? MSEL_DIFFERENTIAL : MSEL_SINGLE_ENDED;
}

void s_freeMsel(MSEL *pMsel)
{
    s_module.Forget(pMsel);
    gEntries.Forget(pMsel->pModels);
    REC_FreeList(pMsel->pModels, [](MSEL_MODEL *p) { CMN_free(p); });
    CMN_free(pMsel);
}

/* A new selector in the tree, or null when none could be made. */
/* A new selector, its differential state not decided yet. */
int s_newSelector(MSEL **ppMsel)
{
    if (!CMN_malloc(ppMsel, sizeof **ppMsel)) {
        ERRLOG_LineErrorNew(MSG_MSEL_UNABLE_CREATE_NEW_MSEL);
        return 0;
    }
    (*ppMsel)->eDiffState = MSEL_UNDECIDED;
    return 1;
}

} // namespace

void MSEL_Init(void)
{
    s_module.Init(s_newSelector, IBIS_AddMsel, MSG_MSEL_INIT_UNABLE_GET_IBIS, REC_HERE);
}

void MSEL_ReceiveLine(int eKind, int eCode, char *szLine)
{
    s_module.ReceiveLine(eKind, eCode, szLine);
}

/* [Model Selector] has no sub-keywords: whatever keyword comes next ends
 * the selector (and each later end of the same selector checks it again). */
void MSEL_Fini(void)
{
    s_module.Fini(KW_NOT_KEY);
}

void MSEL_TestList(MSEL *pMsels)
{
    for (MSEL *pMsel = pMsels; pMsel != nullptr; pMsel = pMsel->pNext) {
        s_testName(pMsel);
        s_testEntries(pMsel);
    }
}

MSEL *MSEL_FindMsel(const char *szName, MSEL *pList)
{
    CMN_ASSERT(szName != nullptr);
    return gSelectors.Find(pList, szName);
}

int MSEL_NameExists(const char *szName, MSEL *pList)
{
    return MSEL_FindMsel(szName, pList) != nullptr;
}

void MSEL_AddLink(MSEL *pMsel, MSEL *pNext)
{
    CMN_ASSERT(pMsel != nullptr);
    pMsel->pNext = pNext;
}

int MSEL_GetLastLink(MSEL **ppList)
{
    CMN_ASSERT(ppList != nullptr);
    if (*ppList == nullptr)
        return 0;
    while ((*ppList)->pNext != nullptr)
        *ppList = (*ppList)->pNext;
    return 1;
}

void MSEL_FreeList(MSEL *pHead)
{
    gSelectors.Forget(pHead);
    REC_FreeList(pHead, s_freeMsel);
}

void MSEL_ResetState(void)
{
    s_module.Reset();
    gSelectors.Reset();
    gEntries.Reset();
}
