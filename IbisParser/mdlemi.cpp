/*
 * mdlemi.cpp - a model's [Begin EMI Model] block: Model_emi_type and Domain.
 * The model module opens it, forwards its data lines and ends it.
 */
#include "emi.h"

#include <iterator>

#include "errlog.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "rec_words.h"

namespace {

const REC_NAMECODE mdlemi_domains[] = {
    {"Analog", EMI_DOMAIN_ANALOG},
    {"Digital", EMI_DOMAIN_DIGITAL},
    {"", 0},
};

const REC_NAMECODE mdlemi_types[] = {
    {"Ferrite", EMI_TYPE_FERRITE},
    {"Not_a_ferrite", EMI_TYPE_NOT_A_FERRITE},
    {"", 0},
};

/* A "name value" line whose value comes from a table; a second line of the
 * same name is reported and read again. */
void s_setting(const char *szLine, const char *szName, int *peField, const REC_NAMECODE *pRows,
               int nRows)
{
    if (*peField != 0)
        ERRLOG_LineErrorNew(MSG_MDLEMI_ALREADY_SPECIFIED_EMI_MODEL, szName);
    *peField = 0;
    CMN_ARGS args;
    /* The value split reports in the plain form, unlike the first split. */
    if (!REC_SplitLine(szLine, 2, szName, MSG_MDLEMI_UNABLE_PARSE, REC_HERE, &args, '\0',
                       ERRLOG_BUG))
        return;
    if (args.iCount == 1)
        ERRLOG_LineErrorNew(MSG_MDLEMI_SUBPARAMETER_MISSING_SETTING, szName);
    else if (args.iCount != 2)
        ERRLOG_LineErrorNew(MSG_MDLEMI_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, args.iCount, szName,
                            2);
    else
        *peField = REC_MatchValue(pRows, nRows, szName, args.ppArgs[1],
                                  MSG_MDLEMI_INVALID_SETTING_TRY, MSG_MDLEMI_INVALID_SETTING);
    CMN_ArgFree(&args);
}

/* The block's sub-parameters, each a word of its value table into a field
 * of its own. */
struct MdlEmiField {
    int MDLEMI::*pField;
    const REC_NAMECODE *pValues;
    int nValues;
};

const REC_SUBPARAM<MdlEmiField> s_subs[] = {
    {"Model_emi_type", {&MDLEMI::eModel_emi_type, mdlemi_types, REC_ROWS(mdlemi_types)}},
    {"Domain", {&MDLEMI::eDomain, mdlemi_domains, REC_ROWS(mdlemi_domains)}},
};

} // namespace

int MDLEMI_New(char *szLine, MDLEMI **ppEmi)
{
    CMN_ASSERT(szLine != nullptr && ppEmi != nullptr);
    REC_ReplaceRepeated(ppEmi, MDLEMI_Free, MSG_MDLEMI_EMI_MODEL_ALREADY_DEFINED_MODEL);
    if (!CMN_malloc(ppEmi, sizeof(MDLEMI))) {
        ERRLOG_BugNew(MSG_MDLEMI_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    char *szRest = szLine;
    CMN_EatKeyword(&szRest);
    REC_ExpectNoItems(szRest, "EMI Model", MSG_MDLEMI_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                      MSG_MDLEMI_UNABLE_PARSE, ERRLOG_BUG, REC_HERE);
    return 1;
}

void MDLEMI_ReceiveLine(char *szLine, MDLEMI *pEmi)
{
    CMN_ASSERT(szLine != nullptr && pEmi != nullptr);
    /* A line of any other name is passed over without a message. */
    if (const REC_SUBPARAM<MdlEmiField> *pSub = REC_ReadSubParam(szLine, s_subs, 0, '\0'))
        s_setting(szLine, pSub->szName, &(pEmi->*pSub->field.pField), pSub->field.pValues,
                  pSub->field.nValues);
}

void MDLEMI_Fini(MDL *)
{
    /* Nothing to check: the model module reports a block that its end
     * keyword did not close. */
}

void MDLEMI_Free(MDLEMI *pEmi)
{
    if (pEmi != nullptr)
        CMN_free(pEmi);
}
