/*
 * cmpnt.cpp - the [Component] record: its keyword lines, the column-header
 * lines of its tables, the dispatch of its data lines to the row modules,
 * the checks when a component ends and the checks of all components at
 * TEST, and the differential-pin query of the model checks.
 *
 * A component runs from its [Component] line to the next keyword of
 * another module. Inside it, the last component keyword decides what a data
 * line is. Everything that needs the whole file waits for TEST.
 */
#include "cmpnt.h"

#include <string.h>

#include "circuit.h"
#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "keywords.h"
#include "mdl.h"
#include "parse.h"
#include "pkgmdl.h"
#include "record.h"
#include "submdl.h"

namespace {

const char *s_source()
{
    return CMN_SourceName(__FILE__);
}

/* The component being read; null outside a component. */
CMPNT *gpCmpnt = nullptr;
/* [Manufacturer] came in the component being read. */
int gbFoundManufacturer = 0;
/* Positions (0 to 2) of R_pin, L_pin and C_pin among the value columns of
 * a [Pin] row, as the [Pin] header names them. */
int giPinRlcOrder[3] = {0, 1, 2};
/* The last component keyword line received: data lines are dispatched on
 * it. */
int eCurrentKeyword = KW_NOT_KEY;
/* The new-keyword code of the last CMPNT_Fini: 18 there means an
 * [Alternate Package Models] list was left open. */
int eFiniCurrentKeyword = KW_NOT_KEY;

/* Si_location and Timing_location values. */
const REC_NAMECODE locations[] = {
    {"Pin", CMPNT_LOCATION_PIN},
    {"Die", CMPNT_LOCATION_DIE},
    {"", CMPNT_LOCATION_INVALID},
};

void s_resetRlcOrder()
{
    giPinRlcOrder[0] = 0;
    giPinRlcOrder[1] = 1;
    giPinRlcOrder[2] = 2;
}

bool s_isComponentKeyword(int eCode)
{
    return (eCode >= KW_MANUFACTURER && eCode <= KW_END_CIRCUIT_CALL) ||
           (eCode >= KW_BEGIN_EMI_COMPONENT && eCode <= KW_PIN_DOMAIN_EMI);
}

/* ---- column-header lines -------------------------------------------------- */

/* How one table keyword's header line is read. */
struct HeaderRule {
    int CMPNT::*pnCount;     /* the component's column count */
    int eDuplicateCode;      /* the keyword given twice */
    const char *szName;      /* the keyword's name in the messages */
    int nMaxNames;           /* header names counted */
    const char *szCountName; /* name in the column-count message */
    int nCountA, nCountB;    /* the accepted column counts */
    const char *apszExpected[5];
    int nRequired; /* the first expected names that must be there */
};

const HeaderRule s_pinHeader = {
    &CMPNT::nPinCols, 523, "Pin", 6, "Pin", 3, 6, {"signal_name", "model_name"}, 2};
const HeaderRule s_pinMpgHeader = {
    &CMPNT::nPinMpgCols,
    525,
    "Pin_Mapping",
    5,
    "Pin_Mappings",
    3,
    5,
    {"pulldown_ref", "pullup_ref", "gnd_clamp_ref", "power_clamp_ref", "ext_ref"},
    2};
const HeaderRule s_diffPinHeader = {&CMPNT::nDiffPinCols,
                                    527,
                                    "Diff_Pins",
                                    6,
                                    "Diff_Pins",
                                    4,
                                    6,
                                    {"inv_pin", "vdiff", "tdelay_typ", "tdelay_min", "tdelay_max"},
                                    1};
const HeaderRule s_spinMpgHeader = {&CMPNT::nSpinMpgCols,
                                    542,
                                    "Series_Pin_Mapping",
                                    3,
                                    "Series_Pin_Mappings",
                                    3,
                                    4,
                                    {"pin_2", "model_name", "function_table_group"},
                                    2};

/* The value columns of a [Pin] header: names 3 to 5 may give R_pin, L_pin
 * and C_pin in any order; each one found fixes where rows hold its value. */
void s_readPinValueHeaders(char **apszNames, int nNames)
{
    static const char *const s_valueNames[3] = {"R_pin", "L_pin", "C_pin"};
    bool abSeen[3] = {false, false, false};
    for (int k = 0; k < 3 && 2 + k < nNames; ++k) {
        const char *szName = apszNames[2 + k];
        int iValue = 0;
        while (iValue < 3 && !CMN_StrSameIC(szName, s_valueNames[iValue]))
            ++iValue;
        if (iValue == 3) {
            ERRLOG_LineErrorNew(530, szName);
        } else if (abSeen[iValue]) {
            ERRLOG_LineErrorNew(531, szName);
        } else {
            abSeen[iValue] = true;
            giPinRlcOrder[iValue] = k;
        }
    }
}

/* The column count against the keyword's rule. */
void s_testColumnCount(const HeaderRule &rule, int nCount)
{
    /* IBIS 4.0 added the ext_ref column to [Pin Mapping]. */
    if (&rule == &s_pinMpgHeader && geFileVersion >= 4) {
        if (nCount != 3 && nCount != 5 && nCount != 6)
            ERRLOG_LineErrorNew(526, nCount);
        return;
    }
    if (nCount != rule.nCountA && nCount != rule.nCountB)
        ERRLOG_LineErrorNew(532, rule.szCountName, rule.nCountA, rule.nCountB, nCount);
}

void s_readHeader(const HeaderRule &rule, char *szRest)
{
    int &nCount = gpCmpnt->*rule.pnCount;
    if (nCount != 0) {
        ERRLOG_LineErrorNew(rule.eDuplicateCode);
        if (&rule != &s_spinMpgHeader)
            return;
        /* A second [Series Pin Mapping] starts the table over. */
        if (gpCmpnt->pSpinMpgs != nullptr)
            SPINMPG_FreeList(gpCmpnt->pSpinMpgs);
        gpCmpnt->pSpinMpgs = nullptr;
    }
    nCount = 1;
    CMN_EatWhitespace(&szRest);
    if (*szRest == '\0') {
        ERRLOG_LineErrorNew(528, rule.szName);
        return;
    }
    char *apszNames[6];
    const int nFound = REC_SplitRow(szRest, apszNames, rule.nMaxNames);
    const int nNames = nFound < rule.nMaxNames ? nFound : rule.nMaxNames;
    if (&rule == &s_spinMpgHeader && nFound > rule.nMaxNames)
        ERRLOG_LineErrorNew(543);
    nCount += nNames;
    s_testColumnCount(rule, nCount);

    /* [Pin] names 3 to 5 are value columns in any order, read below. */
    const bool bPin = &rule == &s_pinHeader;
    for (int i = 0; i < 5 && rule.apszExpected[i] != nullptr; ++i) {
        if (i < nNames ? !CMN_StrSameIC(apszNames[i], rule.apszExpected[i]) : i < rule.nRequired)
            ERRLOG_LineErrorNew(529, rule.apszExpected[i]);
    }
    if (bPin)
        s_readPinValueHeaders(apszNames, nNames);
}

/* ---- keyword lines ---------------------------------------------------------- */

void s_readComponentName(char *szRest)
{
    CMN_SetKeywordStr(gpCmpnt->szName, szRest, CMPNT_NAME_MAX, "Component");
    for (const char *p = gpCmpnt->szName; *p != '\0'; ++p) {
        if (CMN_IsWhitespace(*p)) {
            ERRLOG_LineWarnNew(513, gpCmpnt->szName);
            break;
        }
    }
    CMN_ReservedWordErr(szRest);
}

void s_readPackage(const char *szRest)
{
    if (gpCmpnt->pPkg != nullptr) {
        ERRLOG_LineErrorNew(517);
        return;
    }
    if (*szRest != '\0')
        ERRLOG_LineErrorNew(518);
    if (!PKG_New(&gpCmpnt->pPkg))
        ERRLOG_LineErrorNew(533, "Package");
}

void s_readKeywordLine(int eCode, char *szRest)
{
    CMPNT *pCmpnt = gpCmpnt;
    switch (eCode) {
    case KW_COMPONENT:
        s_readComponentName(szRest);
        break;
    case KW_MANUFACTURER:
        CMN_SetKeywordStr(pCmpnt->szManufacturer, szRest, CMPNT_NAME_MAX, "Manufacturer");
        gbFoundManufacturer = 1;
        break;
    case KW_PACKAGE:
        s_readPackage(szRest);
        break;
    case KW_PIN:
        s_readHeader(s_pinHeader, szRest);
        break;
    case KW_PACKAGE_MODEL:
        CMN_SetKeywordStr(pCmpnt->szPackage_Model, szRest, CMPNT_NAME_MAX, "Package_Model");
        CMN_ReservedWordErr(szRest);
        break;
    case KW_PIN_MAPPING:
        s_readHeader(s_pinMpgHeader, szRest);
        break;
    case KW_DIFF_PIN:
        s_readHeader(s_diffPinHeader, szRest);
        break;
    case KW_SERIES_SWITCH_GROUPS:
        if (pCmpnt->pSswch != nullptr)
            ERRLOG_LineErrorNew(546);
        REC_ExpectNoItems(szRest, "Series_Switch_Groups", 539, 534, ERRLOG_BUG, REC_HERE);
        break;
    case KW_SERIES_PIN_MAPPING:
        s_readHeader(s_spinMpgHeader, szRest);
        break;
    case KW_ALTERNATE_PACKAGE_MODELS:
        if (pCmpnt->pApkg != nullptr)
            ERRLOG_LineErrorNew(520);
        else if (*szRest != '\0')
            ERRLOG_LineErrorNew(521);
        break;
    case KW_END_ALTERNATE_PACKAGE_MODELS:
        if (*szRest != '\0')
            ERRLOG_LineErrorNew(522);
        APKG_Fini(pCmpnt->pApkg);
        break;
    case KW_NODE_DECLARATIONS:
        if (pCmpnt->pNodes != nullptr)
            ERRLOG_LineErrorNew(548);
        else if (!NODE_NewList(&pCmpnt->pNodes))
            ERRLOG_LineErrorNew(549);
        break;
    case KW_END_NODE_DECLARATIONS:
    case KW_END_CIRCUIT_CALL:
        break;
    case KW_CIRCUIT_CALL:
        if (!CCALL_New(szRest, &pCmpnt->pCcalls))
            ERRLOG_LineErrorNew(550);
        break;
    case KW_BEGIN_EMI_COMPONENT:
    case KW_END_EMI_COMPONENT:
    case KW_PIN_EMI:
    case KW_PIN_DOMAIN_EMI:
        CMPNTEMI_ReceiveLine(LINE_KEYWORD, eCode, szRest, &pCmpnt->pEmi);
        break;
    default:
        ERRLOG_LineBugNew(505, s_source(), __LINE__);
        break;
    }
}

/* A keyword line: the checks that concern the keyword before it, then the
 * keyword's own handling. */
void s_receiveKeywordLine(int eCode, char *szLine)
{
    char *szRest = szLine;
    if (eCode == KW_END_ALTERNATE_PACKAGE_MODELS) {
        if (eCurrentKeyword != KW_ALTERNATE_PACKAGE_MODELS)
            ERRLOG_LineErrorNew(503);
        if (CMPNTEMI_InProgress())
            ERRLOG_LineErrorNew(553);
    } else {
        if (eCurrentKeyword == KW_ALTERNATE_PACKAGE_MODELS)
            ERRLOG_LineErrorNew(504);
        if (CMPNTEMI_InProgress()) {
            if (eCode == KW_END_EMI_COMPONENT || eCode == KW_PIN_EMI ||
                eCode == KW_PIN_DOMAIN_EMI) {
                CMN_EatKeyword(&szRest);
                eCurrentKeyword = eCode;
                CMPNTEMI_ReceiveLine(LINE_KEYWORD, eCode, szRest, &gpCmpnt->pEmi);
                return;
            }
            ERRLOG_LineErrorNew(553);
        }
    }
    CMN_EatKeyword(&szRest);
    eCurrentKeyword = eCode;
    s_readKeywordLine(eCode, szRest);
}

/* ---- data lines --------------------------------------------------------------- */

/* A [Component] sub-parameter line: Si_location or Timing_location with Pin
 * or Die (IBIS 3.0 on). */
void s_readSubParameter(char *szLine)
{
    if (geFileVersion <= 2) {
        ERRLOG_LineErrorNew(506);
        return;
    }
    char szName[32];
    /* These lines are split at blanks only: '=' is no token of its own. */
    if (!REC_FirstToken(szLine, szName, sizeof szName, "Component Sub-Parameter", 534, REC_HERE,
                        '\0'))
        return;
    int *peField = nullptr;
    if (strcmp(szName, "Si_location") == 0)
        peField = &gpCmpnt->eSi_location;
    else if (strcmp(szName, "Timing_location") == 0)
        peField = &gpCmpnt->eTiming_location;
    if (peField == nullptr) {
        ERRLOG_LineErrorNew(535);
        return;
    }
    if (*peField != CMPNT_LOCATION_ABSENT)
        ERRLOG_LineErrorNew(537, szName, gpCmpnt->szName);
    *peField = CMPNT_LOCATION_INVALID;

    CMN_ARGS args = {};
    if (!REC_SplitLine(szLine, 2, szName, 534, REC_HERE, &args, '\0'))
        return;
    if (args.iCount == 1)
        ERRLOG_LineErrorNew(538, szName);
    else if (args.iCount != 2)
        ERRLOG_LineErrorNew(539, args.iCount, szName, 2);
    else {
        const int eCode =
            REC_MatchValue(locations, REC_ROWS(locations), szName, args.ppArgs[1], 540, 541);
        if (eCode != 0)
            *peField = eCode;
    }
    CMN_ArgFree(&args);
}

void s_readDataLine(int eKeyword, char *szLine)
{
    CMPNT *pCmpnt = gpCmpnt;
    switch (eCurrentKeyword) {
    case KW_COMPONENT:
        s_readSubParameter(szLine);
        break;
    case KW_MANUFACTURER:
        ERRLOG_LineErrorNew(507);
        break;
    case KW_PACKAGE:
        /* A [Package] record that could not be made takes no lines. */
        if (pCmpnt->pPkg != nullptr)
            PKG_ReceiveLine(pCmpnt->pPkg, szLine);
        break;
    case KW_PIN: {
        PIN *pRow = nullptr;
        if (PIN_ParseLine(szLine, pCmpnt->nPinCols, &pRow, giPinRlcOrder))
            PIN_LinkPin(&pCmpnt->pPins, pRow);
        else
            ERRLOG_LineErrorNew(533, "Pin");
        break;
    }
    case KW_PACKAGE_MODEL:
        ERRLOG_LineErrorNew(508);
        break;
    case KW_PIN_MAPPING: {
        PINMPG *pRow = nullptr;
        if (PINMPG_ParseLine(szLine, pCmpnt->nPinMpgCols, &pRow))
            PINMPG_LinkPinMpg(&pCmpnt->pPinMpgs, pRow);
        else
            ERRLOG_LineErrorNew(533, "Pin_Mapping");
        break;
    }
    case KW_DIFF_PIN: {
        DIFPIN *pRow = nullptr;
        if (DIFPIN_ParseLine(szLine, pCmpnt->nDiffPinCols, &pRow))
            DIFPIN_LinkDIFPIN(&pCmpnt->pDiffPins, pRow);
        else
            ERRLOG_LineErrorNew(533, "Diff_Pin");
        break;
    }
    case KW_SERIES_SWITCH_GROUPS: {
        /* A group continued from the previous line is the entry linked
         * already. */
        SSWCH *pEntry = nullptr;
        if (!SSWCH_ParseLine(szLine, &pEntry))
            ERRLOG_LineErrorNew(533, "Series_Switch_Group");
        else if (!SSWCH_isLinked(pCmpnt->pSswch, pEntry))
            SSWCH_LinkSswch(&pCmpnt->pSswch, pEntry);
        break;
    }
    case KW_SERIES_PIN_MAPPING: {
        SPINMPG *pRow = nullptr;
        if (SPINMPG_ParseLine(szLine, pCmpnt->nSpinMpgCols, &pRow))
            SPINMPG_LinkSpinMpg(&pCmpnt->pSpinMpgs, pRow);
        else
            ERRLOG_LineErrorNew(533, "Series_Pin_Mapping");
        break;
    }
    case KW_ALTERNATE_PACKAGE_MODELS:
        APKG_ReceiveLine(&pCmpnt->pApkg, szLine);
        break;
    case KW_NODE_DECLARATIONS:
        if (pCmpnt->pNodes != nullptr)
            NODE_ParseLine(szLine, pCmpnt->pNodes);
        break;
    case KW_CIRCUIT_CALL:
        if (pCmpnt->pCcalls != nullptr)
            CCALL_ParseLine(szLine, &pCmpnt->pCcalls);
        break;
    case KW_BEGIN_EMI_COMPONENT:
    case KW_END_EMI_COMPONENT:
    case KW_PIN_EMI:
    case KW_PIN_DOMAIN_EMI:
        CMPNTEMI_ReceiveLine(LINE_DATA, eKeyword, szLine, &pCmpnt->pEmi);
        break;
    default:
        ERRLOG_LineBugNew(509, s_source(), __LINE__);
        break;
    }
}

/* ---- checks at TEST ------------------------------------------------------------ */

/* Finds the package model among the root's or, failing that, in the
 * package files of the component file's directory. */
void s_testPackage_Model(const char *szCmpnt, const char *szPackage_Model)
{
    if (szPackage_Model[0] == '\0')
        return;
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        ERRLOG_BugNew(515, s_source(), __LINE__);
        return;
    }
    PKGMDL *pPkgMdls = nullptr;
    PKGMDL *pFound = nullptr;
    if (IBIS_GetPkgMdls(pIbis, &pPkgMdls) &&
        PKGMDL_FindPackageModel(pPkgMdls, szPackage_Model, &pFound))
        return;
    if (PKGMDL_FindPkgFile(szPackage_Model)) {
        if (!IBIS_GetPkgMdls(pIbis, &pPkgMdls) ||
            PKGMDL_FindPackageModel(pPkgMdls, szPackage_Model, &pFound))
            return;
    }
    ERRLOG_ErrorNew(516, szPackage_Model, szCmpnt);
}

bool s_isDiffPairPin(DIFPIN *pDiffPins, const char *szPin)
{
    return REC_FindIf(pDiffPins, [szPin](const DIFPIN *p) {
               return strcmp(p->szPin, szPin) == 0 || strcmp(p->szInv_pin, szPin) == 0;
           }) != nullptr;
}

bool s_isDiffType(int eType)
{
    return eType >= MDL_TYPE_IO_DIFF && eType <= MDL_TYPE_INPUT_DIFF;
}

/* Pins whose model is of a differential type: the model needs an [External
 * Model] and the pin a [Diff Pin] pair. Pins whose model name names no
 * model (supply, selector or undefined names) are passed over. */
void s_testDiffModels(CMPNT *pCmpnt, MDL *pMdls)
{
    for (PIN *pPin = pCmpnt->pPins; pPin != nullptr; pPin = pPin->pNext) {
        MDL *pMdl = MDL_FindModel(pPin->szModel_name, pMdls);
        if (pMdl == nullptr || !s_isDiffType(pMdl->eModel_type))
            continue;
        if (pMdl->pExternal_Model == nullptr)
            ERRLOG_ErrorNew(544);
        if (!s_isDiffPairPin(pCmpnt->pDiffPins, pPin->szPin)) {
            const char *szType = nullptr;
            MDL_FindTypeName(pMdl->eModel_type, &szType);
            ERRLOG_ErrorNew(545, pCmpnt->szName, pPin->szPin, pMdl->szName, szType);
        }
    }
}

void s_testComponent(CMPNT *pCmpnt, EXT_CIR *pExts, MDL *pMdls)
{
    /* A package file read by the search sets the version from its own
     * [IBIS Ver]; the component's later checks need the .ibs file's. */
    {
        const CMN_SavedGlobal<int> version(geFileVersion);
        s_testPackage_Model(pCmpnt->szName, pCmpnt->szPackage_Model);
    }

    if (pCmpnt->pPins == nullptr)
        ERRLOG_ErrorNew(524, pCmpnt->szName);
    else
        PIN_TestList(pCmpnt->pPins, pCmpnt->pPinMpgs, pCmpnt->pDiffPins, pCmpnt->szName,
                     pCmpnt->szPackage_Model);
    if (pCmpnt->pPinMpgs != nullptr)
        PINMPG_TestList(pCmpnt->pPinMpgs, pCmpnt->pPins, pCmpnt->szName);
    if (pCmpnt->pDiffPins != nullptr)
        DIFPIN_TestList(pCmpnt->pDiffPins, pCmpnt->pPins, pCmpnt->szName);
    if (pCmpnt->pSpinMpgs != nullptr)
        SPINMPG_TestList(pCmpnt->pSpinMpgs, pCmpnt->pPins, pCmpnt->szName, pCmpnt->pSswch);
    /* Switch groups are checked also without [Series Pin Mapping] rows:
     * then no row uses any of their groups. */
    if (pCmpnt->pSswch != nullptr)
        SSWCH_TestList(pCmpnt->pSswch, pCmpnt->pSpinMpgs, pCmpnt->szName);
    CCALL_checkPortNode(pCmpnt, pExts);
    if (pMdls != nullptr)
        s_testDiffModels(pCmpnt, pMdls);

    {
        const CMN_SavedGlobal<int> version(geFileVersion);
        for (APKG *pApkg = pCmpnt->pApkg; pApkg != nullptr; pApkg = pApkg->pNext)
            s_testPackage_Model(pCmpnt->szName, pApkg->szName);
    }

    if (pCmpnt->pEmi != nullptr)
        CMPNTEMI_Test(pCmpnt, pCmpnt->pEmi);
}

/* 1 when the pin uses the model, directly or as an entry of the model
 * selector it names; a selector that a pair pin names without the model is
 * marked as not differential. */
bool s_pinUsesModel(PIN *pPin, MDL *pModel, MSEL *pMsels)
{
    if (strcmp(pPin->szModel_name, pModel->szName) == 0)
        return true;
    MSEL *pMsel = MSEL_FindMsel(pPin->szModel_name, pMsels);
    if (pMsel == nullptr)
        return false;
    for (MSEL_MODEL *pEntry = pMsel->pModels; pEntry != nullptr; pEntry = pEntry->pNext)
        if (strcmp(pEntry->szModel, pModel->szName) == 0)
            return true;
    pMsel->eDiffState = 0;
    return false;
}

} // namespace

/* ---- the driver's protocol --------------------------------------------------------- */

void CMPNT_Init(void)
{
    IBIS *pIbis = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        ERRLOG_LineBugNew(500, s_source(), __LINE__);
        return;
    }
    CMPNT *pCmpnt = nullptr;
    if (!CMN_malloc(&pCmpnt, sizeof *pCmpnt)) {
        ERRLOG_LineErrorNew(512);
        gpCmpnt = nullptr;
        return;
    }
    IBIS_AddCmpnt(pIbis, pCmpnt);
    gpCmpnt = pCmpnt;
    gbFoundManufacturer = 0;
    s_resetRlcOrder();
}

void CMPNT_ReceiveLine(int eLineKind, int eKeyword, char *szLine)
{
    CMN_ASSERT(szLine != nullptr);
    if (!REC_RequireOpen(gpCmpnt, eLineKind, 501, 502))
        return;
    if (eLineKind == LINE_KEYWORD)
        s_receiveKeywordLine(eKeyword, szLine);
    else if (eLineKind == LINE_DATA)
        s_readDataLine(eKeyword, szLine);
    else
        ERRLOG_LineBugNew(510, s_source(), __LINE__);
}

void CMPNT_Fini(int eNewKeyword)
{
    if (s_isComponentKeyword(eNewKeyword)) {
        eFiniCurrentKeyword = eNewKeyword;
        return;
    }
    if (gpCmpnt != nullptr) {
        if (eFiniCurrentKeyword == KW_ALTERNATE_PACKAGE_MODELS)
            ERRLOG_LineErrorNew(504);
        if (CMPNTEMI_InProgress())
            CMPNTEMI_Fini(eNewKeyword);
        if (!gbFoundManufacturer)
            ERRLOG_ErrorNew(514, gpCmpnt->szName);
        if (gpCmpnt->pPkg == nullptr)
            ERRLOG_ErrorNew(519, gpCmpnt->szName);
        else
            PKG_Test(gpCmpnt->pPkg, gpCmpnt->szName);
        gpCmpnt = nullptr;
        gbFoundManufacturer = 0;
    }
    eFiniCurrentKeyword = eNewKeyword;
}

void CMPNT_ResetState(void)
{
    gpCmpnt = nullptr;
    gbFoundManufacturer = 0;
    s_resetRlcOrder();
    eCurrentKeyword = KW_NOT_KEY;
    eFiniCurrentKeyword = KW_NOT_KEY;
}

/* ---- the list ------------------------------------------------------------------------ */

void CMPNT_AddLink(CMPNT *pCmpnt, CMPNT *pNext)
{
    CMN_ASSERT(pCmpnt != nullptr);
    pCmpnt->pNext = pNext;
}

void CMPNT_FreeList(CMPNT *pCmpnts)
{
    REC_FreeList(pCmpnts, [](CMPNT *pCmpnt) {
        if (pCmpnt->pPkg != nullptr)
            PKG_Free(pCmpnt->pPkg);
        if (pCmpnt->pPins != nullptr)
            PIN_FreeList(pCmpnt->pPins);
        if (pCmpnt->pPinMpgs != nullptr)
            PINMPG_FreeList(pCmpnt->pPinMpgs);
        if (pCmpnt->pDiffPins != nullptr)
            DIFPIN_FreeList(pCmpnt->pDiffPins);
        if (pCmpnt->pSpinMpgs != nullptr)
            SPINMPG_FreeList(pCmpnt->pSpinMpgs);
        if (pCmpnt->pSswch != nullptr)
            SSWCH_FreeList(pCmpnt->pSswch);
        APKG_FreeList(pCmpnt->pApkg);
        NODE_FreeList(pCmpnt->pNodes);
        CCALL_FreeList(pCmpnt->pCcalls);
        if (pCmpnt->pEmi != nullptr)
            CMPNTEMI_Free(pCmpnt->pEmi);
        CMN_free(pCmpnt);
    });
}

void CMPNT_TestList(CMPNT *pCmpnts, EXT_CIR *pExts, MDL *pMdls)
{
    CMN_ASSERT(pCmpnts != nullptr);
    for (CMPNT *pA = pCmpnts; pA != nullptr; pA = pA->pNext)
        for (CMPNT *pB = pA->pNext; pB != nullptr; pB = pB->pNext)
            if (strcmp(pA->szName, pB->szName) == 0)
                ERRLOG_ErrorNew(511, pA->szName);
    for (CMPNT *pCmpnt = pCmpnts; pCmpnt != nullptr; pCmpnt = pCmpnt->pNext)
        s_testComponent(pCmpnt, pExts, pMdls);
}

int CMPNT_IsDifferentialPinModel(MDL *pModel, PIN **ppPin)
{
    CMN_ASSERT(pModel != nullptr);
    IBIS *pIbis = nullptr;
    CMPNT *pCmpnts = nullptr;
    if (!IBIS_GetIBIS(&pIbis)) {
        ERRLOG_LineBugNew(500, s_source(), __LINE__);
        return 0;
    }
    if (!IBIS_GetCmpnts(pIbis, &pCmpnts)) {
        ERRLOG_LineBugNew(547, s_source(), __LINE__);
        return 0;
    }
    MSEL *pMsels = nullptr;
    IBIS_GetMsels(pIbis, &pMsels);
    for (CMPNT *pCmpnt = pCmpnts; pCmpnt != nullptr; pCmpnt = pCmpnt->pNext) {
        if (pCmpnt->pPins == nullptr)
            continue;
        for (DIFPIN *pRow = pCmpnt->pDiffPins; pRow != nullptr; pRow = pRow->pNext) {
            const char *apszPins[2] = {pRow->szPin, pRow->szInv_pin};
            for (const char *szPin : apszPins) {
                PIN *pPin = PIN_FindPin(pCmpnt->pPins, szPin);
                if (pPin == nullptr || !s_pinUsesModel(pPin, pModel, pMsels))
                    continue;
                if (ppPin != nullptr)
                    *ppPin = pPin;
                pModel->eDiffState = 0;
                return 1;
            }
        }
    }
    return 0;
}
