/*
 * sect.cpp - one R/L/C section of a package pin or a board path:
 * "Len=0.5 L=6.0n C=2.0p /". The callers read a line section by section,
 * each call starting where the previous one ended.
 */
#include "pkgmdl.h"

#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "rec_words.h"

namespace {

enum { VAL_LEN = 0, VAL_L = 1, VAL_R = 2, VAL_C = 3 };

/* The values of the section being read: given flags and numbers. */
struct Values {
    bool abGiven[4] = {false, false, false, false};
    double adValue[4] = {0, 0, 0, 0};

    bool any() const { return abGiven[0] || abGiven[1] || abGiven[2] || abGiven[3]; }
};

/* Stores one sub-parameter with its checks: R, L and C belong after Len;
 * each may come once (a repeat replaces the value); none may be negative. */
void s_store(Values &v, int iWhich, double dValue, int codeBeforeLen, int codeDuplicate,
             int codeNegative)
{
    if (iWhich != VAL_LEN && !v.abGiven[VAL_LEN])
        ERRLOG_LineErrorNew(codeBeforeLen);
    if (v.abGiven[iWhich])
        ERRLOG_LineErrorNew(codeDuplicate);
    if (dValue < 0)
        ERRLOG_LineErrorNew(codeNegative);
    v.abGiven[iWhich] = true;
    v.adValue[iWhich] = dValue;
}

/* The section record of the values read (null after
 * MSG_SECT_UNABLE_ALLOCATE_MEMORY). */
SECT *s_makeSection(const Values &v)
{
    SECT *pSect = nullptr;
    if (!CMN_malloc(&pSect, sizeof *pSect)) {
        ERRLOG_BugNew(MSG_SECT_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return nullptr;
    }
    double **appdSlot[4] = {&pSect->pdLen, &pSect->pdL, &pSect->pdR, &pSect->pdC};
    for (int i = 0; i < 4; ++i) {
        if (!v.abGiven[i])
            continue;
        pSect->adValues[i] = v.adValue[i];
        *appdSlot[i] = &pSect->adValues[i];
    }
    return pSect;
}

} // namespace

int SECT_ParseSection(char *szText, SECT **ppSect, char **ppNext)
{
    CMN_ASSERT(szText != nullptr && ppSect != nullptr && ppNext != nullptr);
    *ppSect = nullptr;
    Values v;
    char *p = szText;
    for (;;) {
        double dValue = 0;
        char *pNext = p;
        const int eTok = CMN_gettok(p, &dValue, &pNext);
        p = pNext;
        *ppNext = p;
        switch (eTok) {
        case CMN_TOK_LEN:
            s_store(v, VAL_LEN, dValue, 0, MSG_SECT_DUPLICATE_LEN, MSG_SECT_LEN_NOT_LESS_ZERO);
            break;
        case CMN_TOK_R:
            s_store(v, VAL_R, dValue, MSG_SECT_LEN_SPECIFIED_BEFORE_R, MSG_SECT_DUPLICATE_R,
                    MSG_SECT_R_NOT_LESS_ZERO);
            break;
        case CMN_TOK_L:
            s_store(v, VAL_L, dValue, MSG_SECT_LEN_SPECIFIED_BEFORE_L, MSG_SECT_DUPLICATE_L,
                    MSG_SECT_L_NOT_LESS_ZERO);
            break;
        case CMN_TOK_C:
            s_store(v, VAL_C, dValue, MSG_SECT_LEN_SPECIFIED_BEFORE_C, MSG_SECT_DUPLICATE_C,
                    MSG_SECT_C_NOT_LESS_ZERO);
            break;
        case CMN_TOK_SLASH:
            if (!v.any())
                ERRLOG_LineErrorNew(MSG_SECT_EMPTY_R_L_C_SECTION);
            else if (v.abGiven[VAL_LEN] && v.adValue[VAL_LEN] != 0 &&
                     (!v.abGiven[VAL_L] || !v.abGiven[VAL_C]))
                ERRLOG_LineErrorNew(MSG_SECT_L_C_SPECIFIED_WHEN_LEN);
            *ppSect = s_makeSection(v);
            return 1;
        case CMN_TOK_END:
            if (!v.any())
                return 1;
            ERRLOG_LineErrorNew(MSG_SECT_PREMATURE_END_R_L_C);
            return 0;
        default: /* a token error, already reported: read on */
            break;
        }
    }
}

void SECT_Free(SECT *pSect)
{
    if (pSect)
        CMN_free(pSect);
}

int SECT_IsSyntaxWord(const char *szWord)
{
    CMN_ASSERT(szWord != nullptr);
    static const char *const aszWords[] = {"Len", "Fork", "Endfork", "L", "R", "C"};
    for (const char *szSyntax : aszWords)
        if (strcmp(szWord, szSyntax) == 0)
            return 1;
    return 0;
}
