/*
 * The model module where the checking program's report cannot show it:
 * cautions (suppressed by default), Port_type lines (accepted only while
 * gbEtcFlag is set), EXTERN_Fini, the lookups other modules use, and the
 * reading state of a model or circuit left open, which must not outlive
 * the tree that holds it.
 */
#include <cstring>
#include <filesystem>
#include <string>

#include "circuit.h"
#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "ibis_test_support.h"
#include "keywords.h"
#include "mdl.h"
#include "submdl.h"
#include "parse.h"

namespace fs = std::filesystem;

namespace {

/* INIT and PARSE of a fixture input through the run; the caller inspects
 * the tree, then the run's Finish does TEST and FINI. Returns what PARSE
 * printed. The file is opened from the fixture folder whatever directory an
 * earlier test left to the opener, and the opener keeps that directory
 * afterwards. */
std::string s_read(CheckerRun &run, const char *file)
{
    const CMN_SavedIbsPath noDirectory("");
    fs::current_path("fixtures");
    const std::string printed = run.Read(file, FILE_IBS);
    fs::current_path("..");
    EXPECT_EQ(run.InitResult(), 1);
    EXPECT_EQ(run.ParseResult(), 1);
    return printed;
}

bool s_has(const std::string &text, const std::string &line)
{
    return text.find(line) != std::string::npos;
}

TEST(ModelCompletion, VmeasOutsideTheInputThresholdsIsACaution)
{
    /* Cautions print only while the log's switch is off; a bidirectional
     * model's Vmeas should lie strictly between Vinl and Vinh. */
    const SwitchedGlobal<int> cautions(gbSuppressCautions, 0);
    CheckerRun run;
    std::string printed = s_read(run, "mdl_caution.ibs");
    printed += run.Finish();
    EXPECT_TRUE(s_has(printed, "CAUTION - Vmeas is <= Vinl for model m_lo\n")) << printed;
    EXPECT_TRUE(s_has(printed, "CAUTION - Vmeas is >= Vinh for model m_hi\n")) << printed;
    EXPECT_FALSE(s_has(printed, "m_in\n")) << printed;
}

TEST(ExternalCircuit, PortTypeLinesNeedTheEtcFlag)
{
    const struct {
        int etc;
        const char *printed;
    } cases[] = {
        {0, "ERROR (line    8) - Port_type not allowed without -etc flag\n"
            "ERROR (line    9) - Port_type not allowed without -etc flag\n"
            "ERROR (line   10) - Port_type not allowed without -etc flag\n"
            "ERROR (line   11) - Port_type not allowed without -etc flag\n"
            "ERROR (line   12) - Port_type not allowed without -etc flag\n"},
        {1, "ERROR (line   11) - Wrong number of args in PORT_TYPE\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.etc);
        CheckerRun run;
        std::string printed;
        {
            const SwitchedGlobal<int> etc(gbEtcFlag, c.etc);
            printed = s_read(run, "mdl_etc.ibs");
        }
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        EXT_CIR *pExt = nullptr;
        ASSERT_EQ(IBIS_GetExts(gpIbis, &pExt), 1);
        const EXTPORTTYPE *p = pExt->pExtModel->pPortTypes;
        if (c.etc) {
            /* newest first; OTHER, and a class other than the seven exact
             * words, is the mixed-signal unknown kind */
            ASSERT_NE(p, nullptr);
            EXPECT_STREQ(p->szPort, "A_z");
            EXPECT_EQ(p->ePort_type, CCALL_AMS_UNKNOWN);
            ASSERT_NE(p = p->pNext, nullptr);
            EXPECT_STREQ(p->szPort, "A_x");
            EXPECT_EQ(p->ePort_type, 2048);
            ASSERT_NE(p = p->pNext, nullptr);
            EXPECT_STREQ(p->szPort, "A_out");
            EXPECT_EQ(p->ePort_type, 8);
            ASSERT_NE(p = p->pNext, nullptr);
            EXPECT_STREQ(p->szPort, "A_in");
            EXPECT_EQ(p->ePort_type, 4608);
            EXPECT_EQ(p->pNext, nullptr);
        } else {
            EXPECT_EQ(p, nullptr);
        }
        run.Finish();
    }
}

TEST(ModelState, AModelOrCircuitLeftOpenEndsWithItsTree)
{
    /* mdl_open.ibs leaves its circuit open (no [End External Circuit]) and
     * its model open (an unknown keyword before [End]). While the tree
     * lives they take further lines; once it is released, lines find no
     * record instead of a released one. */
    CheckerRun run;
    s_read(run, "mdl_open.ibs");
    ASSERT_NE(gCurrentModel, nullptr);
    ASSERT_NE(gCurrentExt, nullptr);
    char ports[] = "Ports A_more";
    CaptureOutput([&] { EXT_ReceiveLine(LINE_DATA, KW_EXTERNAL_CIRCUIT, ports); });
    EXPECT_STREQ(gCurrentExt->pExtModel->pPorts->szName, "A_more");
    run.Finish();
    EXPECT_EQ(gCurrentModel, nullptr);
    EXPECT_EQ(gCurrentExt, nullptr);

    ASSERT_EQ(INIT(), 1);
    gulLineNum = 7;
    char ramp[] = "[Ramp]";
    char data[] = "Ports A_late";
    EXPECT_EQ(CaptureOutput([&] { MDL_ReceiveLine(LINE_KEYWORD, KW_RAMP, ramp); }),
              "ERROR (line    7) - Orphan Model keyword.\n");
    EXPECT_EQ(CaptureOutput([&] { EXT_ReceiveLine(LINE_DATA, KW_EXTERNAL_CIRCUIT, data); }),
              "ERROR (line    7) - Orphan data line keyword.\n");
    CaptureOutput([] { FINI(); });
}

TEST(ModelState, ExternFiniCompletesTheOpenModelOnce)
{
    CheckerRun run;
    const std::string parsed = s_read(run, "mdl_open.ibs");
    /* a data line after [End External Model] belongs to no section */
    EXPECT_TRUE(s_has(parsed, "PROGRAM BUG (line   11) - Should Not Be Here: IbisParser/mdl.cpp, "))
        << parsed;
    const std::string first = CaptureOutput([] { EXTERN_Fini(); });
    EXPECT_EQ(
        first,
        "IN EXTERN FINI\n"
        "ERROR - Model 'm': Pullup Reference Required when No Voltage Range is Specified\n"
        "ERROR -\n    Model 'm': Pulldown Reference Required when No Voltage Range is Specified\n"
        "ERROR - Model 'm': POWER Clamp Reference Required when No Voltage Range is Specified\n"
        "ERROR -\n    Model 'm': GND Clamp Reference Required when No Voltage Range is Specified\n"
        "ERROR - Model 'm': Ramp Not Defined\n"
        "WARNING - Model 'm': Vmeas timing test load parameter should be specified\n");
    EXPECT_EQ(gCurrentModel, nullptr);
    EXPECT_EQ(CaptureOutput([] { EXTERN_Fini(); }), "");
    run.Finish();
}

TEST(ModelSubParameters, AWordOutOfATableIsReportedAsWrittenHoweverLong)
{
    /* Model_type, Polarity and Enable words are matched and printed whole,
     * not cut at some buffer size; a word that matches a row only ignoring
     * case is reported with the row's spelling and leaves the field at 1. */
    ASSERT_EQ(INIT(), 1);
    const SwitchedGlobal<int> version(geFileVersion, 4);
    gulLineNum = 3;
    MDL_Init();
    ASSERT_NE(gCurrentModel, nullptr);
    char keyword[] = "[Model] m";
    CaptureOutput([&] { MDL_ReceiveLine(LINE_KEYWORD, KW_MODEL, keyword); });
    const std::string word(1500, 'x');
    std::string line = "Model_type " + word;
    EXPECT_EQ(CaptureOutput([&] { MDL_ReceiveLine(LINE_DATA, KW_MODEL, line.data()); }),
              "ERROR (line    3) - Invalid Model_type (\"" + word + "\")\n");
    EXPECT_EQ(gCurrentModel->eModel_type, MDL_TYPE_INVALID);
    char polarity[] = "Polarity inverting";
    EXPECT_EQ(CaptureOutput([&] { MDL_ReceiveLine(LINE_DATA, KW_MODEL, polarity); }),
              "ERROR (line    3) - Invalid Polarity (\"inverting\") (try \"Inverting\")\n");
    EXPECT_EQ(gCurrentModel->ePolarity, 1);
    char enable[] = "Enable Active-Low";
    EXPECT_EQ(CaptureOutput([&] { MDL_ReceiveLine(LINE_DATA, KW_MODEL, enable); }), "");
    EXPECT_EQ(gCurrentModel->eEnable, MDL_ENABLE_ACTIVE_LOW);
    CaptureOutput([] { FINI(); });
}

/* [Add Submodel] entries are found by name per model, whichever model is
 * asked about in turn, across a model's two blocks. */
TEST(ModelLookups, AddSubmodelEntriesAreFoundPerModel)
{
    CheckerRun run;
    s_read(run, "submdl_lists.ibs");
    MDL *pMdls = nullptr;
    SUBMDL *pSubs = nullptr;
    ASSERT_EQ(IBIS_GetMdls(gpIbis, &pMdls), 1);
    ASSERT_EQ(IBIS_GetSubMdls(gpIbis, &pSubs), 1);
    MDL *pIn1 = MDL_FindModel("in1", pMdls), *pIn2 = MDL_FindModel("in2", pMdls);
    ASSERT_NE(pIn1, nullptr);
    ASSERT_NE(pIn2, nullptr);
    const struct {
        MDL *pMdl;
        const char *szSub;
        int expected;
    } cases[] = {
        {pIn1, "dc_shared", 1}, {pIn2, "dc_shared", 1}, {pIn1, "dc_one", 1},
        {pIn2, "dc_one", 0},    {pIn1, "dc_unused", 0}, {pIn2, "dc_unused2", 0},
    };
    for (const auto &c : cases) {
        SUBMDL *pSub = SUBMDL_NameExists(c.szSub, pSubs);
        ASSERT_NE(pSub, nullptr) << c.szSub;
        EXPECT_EQ(MDL_isSubModel(c.pMdl, pSub), c.expected) << c.pMdl->szName << " " << c.szSub;
    }
    run.Finish();
}

TEST(ModelLookups, NamesAreExactAndFindingByNameMarksTheModel)
{
    MDL *pOlder = nullptr;
    MDL *pNewer = nullptr;
    ASSERT_EQ(MDL_New(&pOlder), 1);
    ASSERT_EQ(MDL_New(&pNewer), 1);
    EXPECT_EQ(pOlder->eDiffState, MDL_DIFF_STATE_NEW);
    EXPECT_EQ(pOlder->bReferenced, 0);
    strcpy(pOlder->szName, "drv");
    pOlder->eModel_type = MDL_TYPE_OUTPUT;
    strcpy(pNewer->szName, "DRV");
    pNewer->eModel_type = MDL_TYPE_INPUT;
    MDL_AddLink(pNewer, pOlder);

    EXPECT_EQ(MDL_FindModel("drv", pNewer), pOlder);
    EXPECT_EQ(MDL_FindModel("Drv", pNewer), nullptr);
    int eType = 0;
    EXPECT_EQ(MDL_GetType(pNewer, "DRV", &eType), 1);
    EXPECT_EQ(eType, MDL_TYPE_INPUT);
    EXPECT_EQ(MDL_GetType(nullptr, "DRV", &eType), 0);
    EXPECT_EQ(MDL_GetType(pNewer, "rcv", &eType), 0);

    EXPECT_EQ(MDL_NameExists("rcv", pNewer), 0);
    EXPECT_EQ(pOlder->bReferenced + pNewer->bReferenced, 0);
    EXPECT_EQ(MDL_NameExists("drv", pNewer), 1);
    EXPECT_EQ(pOlder->bReferenced, 1);
    EXPECT_EQ(pNewer->bReferenced, 0);

    /* Models come in front of the list after earlier lookups: the newest
     * of a name is found, from the head or from further down the list. */
    MDL *pNewest = nullptr;
    ASSERT_EQ(MDL_New(&pNewest), 1);
    strcpy(pNewest->szName, "drv");
    MDL_AddLink(pNewest, pNewer);
    EXPECT_EQ(MDL_FindModel("drv", pNewest), pNewest);
    EXPECT_EQ(MDL_FindModel("drv", pNewer), pOlder);
    EXPECT_EQ(MDL_FindModel("DRV", pNewest), pNewer);
    EXPECT_EQ(MDL_FindModel("DRV", pOlder), nullptr);
    EXPECT_EQ(MDL_FindModel("drv", pNewest), pNewest);
    MDL_FreeList(pNewest);
}

TEST(ModelLookups, TypeNamesAndReservedPorts)
{
    const struct {
        int eType;
        const char *szName;
    } types[] = {{0, nullptr},          {1, nullptr},       {2, "Input"},  {15, "Terminator"},
                 {17, "Series_switch"}, {22, "Input_diff"}, {23, nullptr}, {-4, nullptr}};
    for (const auto &t : types) {
        const char *szName = "untouched";
        const char *szResult = MDL_FindTypeName(t.eType, &szName);
        if (t.szName) {
            EXPECT_STREQ(szName, t.szName) << t.eType;
        } else {
            EXPECT_EQ(szName, nullptr) << t.eType;
        }
        EXPECT_EQ(szResult, szName) << t.eType;
    }
    EXPECT_EQ(MDL_isReservedAnalogPort("A_signal_neg"), 1);
    EXPECT_EQ(MDL_isReservedAnalogPort("END"), 0); /* the table's end mark */
    EXPECT_EQ(MDL_isReservedAnalogPort("a_signal"), 0);
    EXPECT_EQ(MDL_isReservedAnalogPort("D_drive"), 0);
    EXPECT_EQ(MDL_isReservedDigitalPort("D_switch"), 1);
    EXPECT_EQ(MDL_isReservedDigitalPort("D_Switch"), 0);
    EXPECT_EQ(MDL_isReservedDigitalPort("A_pos"), 0);
}

TEST(ExternalCircuit, EveryPortTypeClassIsARowOfItsOwn)
{
    /* OTHER, the last row, is matched as a class of its own like the six
     * before it; a class no row names (also one that differs only in case)
     * finds no row and is taken as the same unknown kind. */
    const struct {
        const char *szClass;
        bool bRow;
        int eClass;
    } cases[] = {
        {"DIGITAL_DRIVER", true, CCALL_DIGITAL_DRIVER},
        {"DIGITAL_BI", true, CCALL_DIGITAL_DRIVER | CCALL_DIGITAL_RECEIVER},
        {"ANALOG_BI", true, CCALL_ANALOG_DRIVER | CCALL_ANALOG_RECEIVER},
        {"OTHER", true, CCALL_AMS_UNKNOWN},
        {"other", false, 0},
        {"OTHERS", false, 0},
        {"", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szClass);
        const REC_NAMECODE *pRow = EXT_FindPortTypeClass(c.szClass);
        ASSERT_EQ(pRow != nullptr, c.bRow);
        if (pRow != nullptr) {
            EXPECT_STREQ(pRow->szName, c.szClass);
            EXPECT_EQ(pRow->eCode, c.eClass);
        }
    }
}

} // namespace
