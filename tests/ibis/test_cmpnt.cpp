/*
 * The component's differential marks: the query the model checks ask
 * (which model serves a [Diff Pin] pair, directly or through a model
 * selector), answered from an index made once per check as a walk of every
 * pair would answer it, and the cautions the pin checks give for a
 * differential model or selector used outside any pair. Cautions are
 * suppressed in the checking program, so they are seen here with the
 * suppression lifted.
 * Also the two table helpers the row modules read and index their tables
 * with, the duplicate-node check asked node by node, and the links and
 * group look-ups of series switch entries.
 */
#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cmpnt.h"
#include "curves.h"
#include "errlog.h"
#include "ibis.h"
#include "ibis_test_support.h"
#include "mdl.h"
#include "parse.h"
#include "rec_index.h"
#include "rec_words.h"
#include "series.h"
#include "submdl.h"

namespace {

const char kFile[] = "cmpnt_diffmarks.ibs";

int s_count(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

MDL *s_model(const char *szName)
{
    MDL *pMdls = nullptr;
    EXPECT_EQ(IBIS_GetMdls(gpIbis, &pMdls), 1);
    MDL *pMdl = MDL_FindModel(szName, pMdls);
    EXPECT_NE(pMdl, nullptr) << szName;
    return pMdl;
}

TEST(CmpntDiffMarks, QueryFindsPairPinsDirectlyAndThroughSelectors)
{
    CheckerRun run;
    InFixtureFolder([&] { return run.Read(kFile, FILE_IBS); });
    ASSERT_EQ(run.InitResult(), 1);
    ASSERT_EQ(run.ParseResult(), 1);

    /* A model named by the pair's own pins: the first pin of the pair. */
    CMPNT_DiffPinModels diffPinModels;
    PIN *pPin = nullptr;
    MDL *pDm = s_model("dm");
    EXPECT_EQ(pDm->eDiffState, MDL_DIFF_STATE_NEW);
    EXPECT_EQ(CMPNT_IsDifferentialPinModel(&diffPinModels, pDm, &pPin), 1);
    ASSERT_NE(pPin, nullptr);
    EXPECT_STREQ(pPin->szPin, "1");
    EXPECT_EQ(pDm->eDiffState, 0);

    /* A model that a pair pin reaches through its model selector. */
    pPin = nullptr;
    EXPECT_EQ(CMPNT_IsDifferentialPinModel(&diffPinModels, s_model("se4"), &pPin), 1);
    ASSERT_NE(pPin, nullptr);
    EXPECT_STREQ(pPin->szPin, "5");

    /* Used on no pair: not differential, the mark stays; the selector that
     * a pair pin names without this model is marked as not differential. */
    MSEL *pMsels = nullptr;
    ASSERT_EQ(IBIS_GetMsels(gpIbis, &pMsels), 1);
    MSEL *pSel2 = MSEL_FindMsel("sel2", pMsels);
    ASSERT_NE(pSel2, nullptr);
    EXPECT_EQ(pSel2->eDiffState, 2);
    MDL *pSe = s_model("se");
    EXPECT_EQ(CMPNT_IsDifferentialPinModel(&diffPinModels, pSe, nullptr), 0);
    EXPECT_EQ(pSe->eDiffState, MDL_DIFF_STATE_NEW);
    EXPECT_EQ(pSel2->eDiffState, 0);
    InFixtureFolder([&] { return run.Finish(); });
}

/* The question as a walk of every pair answers it: components newest
 * first, rows in file order, the Diff_Pin before the inv_pin, each pin the
 * first [Pin] row of its name; a selector met before the first pin that
 * uses the model is marked as not differential. */
int s_walkEveryPair(MDL *pModel, PIN **ppPin)
{
    CMPNT *pCmpnts = nullptr;
    MSEL *pMsels = nullptr;
    IBIS_GetCmpnts(gpIbis, &pCmpnts);
    IBIS_GetMsels(gpIbis, &pMsels);
    for (CMPNT *pCmpnt = pCmpnts; pCmpnt != nullptr; pCmpnt = pCmpnt->pNext) {
        if (pCmpnt->pPins == nullptr)
            continue;
        for (DIFPIN *pRow = pCmpnt->pDiffPins; pRow != nullptr; pRow = pRow->pNext) {
            for (const char *szPin : {pRow->szPin, pRow->szInv_pin}) {
                PIN *pPin = PIN_FindPin(pCmpnt->pPins, szPin);
                if (pPin == nullptr)
                    continue;
                bool bUses = strcmp(pPin->szModel_name, pModel->szName) == 0;
                MSEL *pMsel = bUses ? nullptr : MSEL_FindMsel(pPin->szModel_name, pMsels);
                for (MSEL_MODEL *p = pMsel ? pMsel->pModels : nullptr; p; p = p->pNext)
                    bUses = bUses || strcmp(p->szModel, pModel->szName) == 0;
                if (pMsel != nullptr && !bUses)
                    pMsel->eDiffState = 0;
                if (bUses) {
                    *ppPin = pPin;
                    pModel->eDiffState = 0;
                    return 1;
                }
            }
        }
    }
    return 0;
}

/* A component file of random components, pins, pairs, selectors and
 * models, whose names meet often: pins named twice, pairs of undeclared
 * pins, selectors named twice or like a model, entries naming no model. */
std::string s_randomFile(std::mt19937 &random)
{
    auto pick = [&](std::initializer_list<const char *> names) {
        return names.begin()[random() % names.size()];
    };
    std::string text = "[IBIS Ver] 4.2\n[File Name] diffpairs.ibs\n[File Rev] 1.0\n";
    for (unsigned c = 0, nCmpnts = 1 + random() % 3; c < nCmpnts; ++c) {
        text += "[Component] C" + std::to_string(c) +
                "\n[Manufacturer] Q\n[Package]\nR_pkg 1 1 1\nL_pkg 1n 1n 1n\nC_pkg 1p 1p 1p\n";
        if (random() % 8 != 0) {
            text += "[Pin] signal_name model_name\n";
            for (unsigned i = 0, n = 1 + random() % 8; i < n; ++i)
                text += std::to_string(1 + random() % 7) + " S " +
                        pick({"m0", "m1", "m2", "m3", "s0", "s1", "s2", "POWER", "none"}) + "\n";
        }
        text += "[Diff Pin] inv_pin vdiff tdelay_typ\n";
        for (unsigned i = 0, n = random() % 5; i < n; ++i) {
            const unsigned a = 1 + random() % 8, b = 1 + (a + random() % 7) % 8;
            text += std::to_string(a) + " " + std::to_string(b) + " 0.1 1n\n";
        }
    }
    for (unsigned k = 0, n = random() % 5; k < n; ++k) {
        text += std::string("[Model Selector] ") + pick({"s0", "s1", "s2", "m3"}) + "\n";
        for (unsigned i = 0, nEntries = random() % 4; i < nEntries; ++i)
            text += std::string(pick({"m0", "m1", "m2", "m3", "m4", "GND", "none"})) + " d\n";
    }
    for (const char *szModel : {"m0", "m1", "m2", "m3", "m4", "s1", "m2"})
        text += std::string("[Model] ") + szModel +
                "\nModel_type Input\nVinl = 0.8\nVinh = 2.0\nC_comp 2p 1p 3p\n"
                "[Voltage Range] 3.3 3.0 3.6\n";
    return text + "[End]\n";
}

/* The marks the questions set: every model's, then every selector's. */
std::vector<int> s_marks()
{
    std::vector<int> marks;
    MDL *pMdls = nullptr;
    MSEL *pMsels = nullptr;
    IBIS_GetMdls(gpIbis, &pMdls);
    IBIS_GetMsels(gpIbis, &pMsels);
    for (MDL *p = pMdls; p != nullptr; p = p->pNext)
        marks.push_back(p->eDiffState);
    for (MSEL *p = pMsels; p != nullptr; p = p->pNext)
        marks.push_back(p->eDiffState);
    return marks;
}

void s_setMarks(const std::vector<int> &marks)
{
    MDL *pMdls = nullptr;
    MSEL *pMsels = nullptr;
    IBIS_GetMdls(gpIbis, &pMdls);
    IBIS_GetMsels(gpIbis, &pMsels);
    size_t i = 0;
    for (MDL *p = pMdls; p != nullptr; p = p->pNext)
        p->eDiffState = marks[i++];
    for (MSEL *p = pMsels; p != nullptr; p = p->pNext)
        p->eDiffState = marks[i++];
}

/* One answer and the marks it left. */
struct Answer {
    int bDifferential;
    PIN *pPin;
    std::vector<int> marks;
    bool operator==(const Answer &o) const
    {
        return bDifferential == o.bDifferential && pPin == o.pPin && marks == o.marks;
    }
};

/* Asks the walk, then the index, of the models of the tree just read, in an
 * order of their own and some twice; each answer and the marks it leaves
 * must agree. Returns what disagreed. */
std::string s_compareAnswers(std::mt19937 &random)
{
    std::vector<MDL *> asked;
    MDL *pMdls = nullptr;
    IBIS_GetMdls(gpIbis, &pMdls);
    for (MDL *p = pMdls; p != nullptr; p = p->pNext)
        asked.insert(asked.begin() + random() % (asked.size() + 1), random() % 4 ? 1 : 2, p);

    const std::vector<int> before = s_marks();
    std::vector<Answer> walked;
    for (MDL *pMdl : asked) {
        PIN *pPin = nullptr;
        const int bDiff = s_walkEveryPair(pMdl, &pPin);
        walked.push_back({bDiff, pPin, s_marks()});
    }
    s_setMarks(before);
    std::string disagreed;
    CMPNT_DiffPinModels index;
    for (size_t i = 0; i < asked.size(); ++i) {
        PIN *pPin = nullptr;
        const int bDiff = CMPNT_IsDifferentialPinModel(&index, asked[i], &pPin);
        if (!(Answer{bDiff, pPin, s_marks()} == walked[i]))
            disagreed += std::string("model ") + asked[i]->szName + "\n";
    }
    return disagreed;
}

TEST(CmpntDiffMarks, TheIndexAnswersAsTheWalkOfEveryPair)
{
    const std::string scratch = ProcessScratchPath("qv_diffpairs_").string();
    const CMN_SavedIbsPath dir;
    std::mt19937 random(42);
    std::string failed;
    /* The trees are read without their checks, the messages of the reads
     * (one capture for all) are of no interest here. Each tree has a file
     * of its own: a file written over waits for the disk as it is closed. */
    CaptureOutput([&] {
        for (int round = 0; round < 300 && failed.empty(); ++round) {
            const std::string text = s_randomFile(random);
            const std::string path = scratch + std::to_string(round) + ".ibs";
            std::ofstream(path, std::ios::binary) << text;
            INIT();
            if (!PARSE(path.c_str(), FILE_IBS))
                failed = "not read:\n" + text;
            else if (std::string disagreed = s_compareAnswers(random); !disagreed.empty())
                failed = disagreed + "of\n" + text;
            FINI();
            std::remove(path.c_str());
        }
    });
    EXPECT_EQ(failed, "");
}

/* Without a component every question is a bug of its own, as the check of
 * every model has always raised it. */
TEST(CmpntDiffMarks, WithoutComponentsEachQuestionIsReported)
{
    const std::string path = ProcessScratchPath("qv_nocmpnt_").string() + ".ibs";
    std::ofstream(path, std::ios::binary)
        << "[IBIS Ver] 4.2\n[File Name] nocmpnt.ibs\n[File Rev] 1.0\n"
           "[Model] m0\nModel_type Input\nVinl = 0.8\nVinh = 2.0\nC_comp 2p 1p 3p\n"
           "[Voltage Range] 3.3 3.0 3.6\n[End]\n";
    CheckerRun run;
    run.Read(path, FILE_IBS);
    ASSERT_EQ(run.ParseResult(), 1);
    MDL *pM0 = s_model("m0");
    CMPNT_DiffPinModels index;
    const std::string printed = CaptureOutput([&] {
        EXPECT_EQ(CMPNT_IsDifferentialPinModel(&index, pM0, nullptr), 0);
        EXPECT_EQ(CMPNT_IsDifferentialPinModel(&index, pM0, nullptr), 0);
    });
    EXPECT_EQ(CountOf(printed, ":Unable to get Components.\n"), 2u) << printed;
    EXPECT_EQ(pM0->eDiffState, MDL_DIFF_STATE_NEW);
    run.Finish();
    std::remove(path.c_str());
}

TEST(CmpntNodes, ListsHoldTheLastNameFirstAndMayBeEmpty)
{
    CheckerRun run;
    InFixtureFolder([&] { return run.Read(kFile, FILE_IBS); });
    ASSERT_EQ(run.InitResult(), 1);
    ASSERT_EQ(run.ParseResult(), 1);
    CMPNT *pCmpnts = nullptr;
    ASSERT_EQ(IBIS_GetCmpnts(gpIbis, &pCmpnts), 1);
    /* Newest first: NODES, then MARKS with its empty block. */
    ASSERT_STREQ(pCmpnts->szName, "NODES");
    ASSERT_NE(pCmpnts->pNodes, nullptr);
    const char *apszExpected[] = {"third", "second", "first"};
    const NODE *pNode = pCmpnts->pNodes->pFirst;
    for (const char *szName : apszExpected) {
        ASSERT_NE(pNode, nullptr);
        EXPECT_STREQ(pNode->szName, szName);
        pNode = pNode->pNext;
    }
    EXPECT_EQ(pNode, nullptr);
    CMPNT *pMarks = pCmpnts->pNext;
    ASSERT_NE(pMarks, nullptr);
    ASSERT_NE(pMarks->pNodes, nullptr);
    EXPECT_EQ(pMarks->pNodes->pFirst, nullptr);
    InFixtureFolder([&] { return run.Finish(); });
}

TEST(CmpntDiffMarks, DifferentialModelsOutsidePairsGiveCautions)
{
    const SwitchedGlobal<int> cautions(gbSuppressCautions, 0);
    const std::string printed = InFixtureFolder([] { return CheckFile(kFile, FILE_IBS); });

    EXPECT_EQ(s_count(printed, "CAUTION"), 2) << printed;
    EXPECT_NE(printed.find("CAUTION - Pin 3 is not defined as a Diff Pin though the associated "
                           "Model dm was determined to be Differential\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("CAUTION - Pin 4 is not defined as a Diff Pin though the associated "
                           "Model Selector sel was determined to be Differential\n"),
              std::string::npos)
        << printed;
}

/* ---- table rows and their index ------------------------------------ */

TEST(CmpntTableRows, RowsSplitInPlaceAndCountEveryToken)
{
    char szLine[] = "  1\tVDD  POWER 1p 2n 3 extra more";
    char *apCols[6];
    EXPECT_EQ(REC_SplitRow(szLine, apCols, 6), 8);
    EXPECT_STREQ(apCols[0], "1");
    EXPECT_STREQ(apCols[1], "VDD");
    EXPECT_STREQ(apCols[2], "POWER");
    EXPECT_STREQ(apCols[5], "3");

    char szShort[] = "a b";
    EXPECT_EQ(REC_SplitRow(szShort, apCols, 6), 2);
    EXPECT_STREQ(apCols[1], "b");
    EXPECT_EQ(apCols[2], nullptr);
    EXPECT_EQ(apCols[5], nullptr);

    char szBlank[] = " \t ";
    EXPECT_EQ(REC_SplitRow(szBlank, apCols, 6), 0);
    EXPECT_EQ(apCols[0], nullptr);
}

struct Row {
    Row *pNext;
    const char *szName;
};

const char *s_rowName(const Row *pRow)
{
    return pRow->szName;
}

TEST(CmpntTableRows, IndexCountsNamesakesAndFindsTheFirstRow)
{
    REC_TableIndex<Row> index(s_rowName);
    Row a1 = {nullptr, "a"}, b = {nullptr, "b"}, a2 = {nullptr, "a"}, a3 = {nullptr, "a"};
    Row *pList = nullptr;
    EXPECT_EQ(index.Append(&pList, &a1), 0);
    EXPECT_EQ(index.Append(&pList, &b), 0);
    EXPECT_EQ(index.Append(&pList, &a2), 1);
    EXPECT_EQ(index.Append(&pList, &a3), 2);
    EXPECT_EQ(pList, &a1);
    EXPECT_EQ(a1.pNext, &b);
    EXPECT_EQ(a2.pNext, &a3);
    EXPECT_EQ(index.Find(pList, "a"), &a1);
    EXPECT_EQ(index.Find(pList, "b"), &b);
    EXPECT_EQ(index.Find(pList, "c"), nullptr);
    /* The last row of a name: in a newest-first list, the one the file gave
     * first, against which a repeated name is reported. */
    EXPECT_EQ(index.FindLast(pList, "a"), &a3);
    EXPECT_EQ(index.FindLast(pList, "b"), &b);
    EXPECT_EQ(index.FindLast(pList, "c"), nullptr);

    /* Another list, built elsewhere, is taken over by one walk; appending
     * to the first list again finds its end and its counts as they were. */
    Row c = {nullptr, "c"}, a4 = {&c, "a"};
    EXPECT_EQ(index.Find(&a4, "c"), &c);
    EXPECT_EQ(index.Find(&a4, "b"), nullptr);
    Row b2 = {nullptr, "b"};
    EXPECT_EQ(index.Append(&pList, &b2), 1);
    EXPECT_EQ(a3.pNext, &b2);

    /* Many names: the table grows and keeps every row. */
    static Row many[5000];
    static char names[5000][8];
    Row *pMany = nullptr;
    for (int i = 0; i < 5000; ++i) {
        snprintf(names[i], sizeof names[i], "p%d", i % 2500);
        many[i] = {nullptr, names[i]};
        EXPECT_EQ(index.Append(&pMany, &many[i]), i < 2500 ? 0 : 1);
    }
    EXPECT_EQ(index.Find(pMany, "p1234"), &many[1234]);
    EXPECT_EQ(index.FindLast(pMany, "p1234"), &many[3734]);
    index.Forget(pMany);
    EXPECT_EQ(index.Find(pList, "b"), &b);
}

/* chk_UniqueNode reports a node once when a node of its name is among the
 * nodes it is given, however many are: within chk_CheckNode's walk (k nodes
 * of one name give k-1 messages), and asked on its own, in any order or
 * against another part of the list. */
TEST(CmpntNodes, ANodeIsReportedOnceWhenANodeAfterItHasItsName)
{
    char szA1[] = "A", szB[] = "B", szA2[] = "A", szA3[] = "A";
    NODE n4 = {szA3, nullptr}, n3 = {szA2, &n4}, n2 = {szB, &n3}, n1 = {szA1, &n2};
    NODE_LIST nodes = {&n1};
    CMPNT cmpnt = {};
    snprintf(cmpnt.szName, sizeof cmpnt.szName, "c");
    cmpnt.pNodes = &nodes;
    const std::string dupA = "ERROR - Component <c>: Duplicate Node Name <A>\n";
    int bPass = -1;
    EXPECT_EQ(CaptureOutput([&] { bPass = chk_CheckNode(&cmpnt); }), dupA + dupA);
    EXPECT_EQ(bPass, 0);

    struct Case {
        NODE *pNode;
        NODE *pAfter;
        int nMessages;
    };
    const Case cases[] = {
        {&n3, &n4, 1}, {&n1, &n2, 1}, {&n2, &n3, 0}, {&n4, nullptr, 0},
        {&n1, &n2, 1}, {&n4, &n1, 1}, {&n2, &n1, 1}, {&n2, &n4, 0},
    };
    for (const Case &c : cases) {
        std::string expected;
        for (int i = 0; i < c.nMessages; ++i)
            expected += std::string("ERROR - Component <c>: Duplicate Node Name <") +
                        c.pNode->szName + ">\n";
        EXPECT_EQ(CaptureOutput([&] { bPass = chk_UniqueNode(&cmpnt, c.pNode, c.pAfter); }),
                  expected)
            << c.pNode->szName << " from node " << (c.pAfter ? c.pAfter->szName : "(none)");
        EXPECT_EQ(bPass, c.nMessages == 0 ? 1 : 0);
    }
}

/* Series switch entries: an entry is linked once (the entry of a continued
 * line is found as the list's last), entries of other lists and entries
 * before the last are told apart, and group names are found in every entry,
 * also a name the open last entry gained after a look-up. */
TEST(CmpntSeriesGroups, EntriesLinkOnceAndTheirGroupsAreFound)
{
    char szG1[] = "g1", szG2[] = "g2", szG3[] = "g3", szG4[] = "g4", szH1[] = "h1";
    char *apFirst[] = {szG1, szG2};
    char *apSecond[] = {szH1};
    char *apThird[] = {szG3, szG4};
    SSWCH e1 = {nullptr, "On", apFirst, 2};
    SSWCH e2 = {nullptr, "Off", apSecond, 1};
    SSWCH e3 = {nullptr, "On", apThird, 1};
    SSWCH other = {nullptr, "On", apSecond, 1};
    SSWCH *pList = nullptr;
    EXPECT_EQ(SSWCH_isLinked(pList, &e1), 0);
    SSWCH_LinkSswch(&pList, &e1);
    EXPECT_EQ(SSWCH_isLinked(pList, &e1), 1);
    EXPECT_EQ(SSWCH_isLinked(pList, &e2), 0);
    SSWCH_LinkSswch(&pList, &e2);
    SSWCH_LinkSswch(&pList, &e3);
    EXPECT_EQ(pList, &e1);
    EXPECT_EQ(e1.pNext, &e2);
    EXPECT_EQ(e2.pNext, &e3);
    EXPECT_EQ(SSWCH_isLinked(pList, &e1), 1);
    EXPECT_EQ(SSWCH_isLinked(pList, &e2), 1);
    EXPECT_EQ(SSWCH_isLinked(pList, &e3), 1);
    EXPECT_EQ(SSWCH_isLinked(&other, &e3), 0);
    EXPECT_EQ(SSWCH_isLinked(&other, &e2), 0);
    EXPECT_EQ(SSWCH_isLinked(pList, &other), 0);

    EXPECT_EQ(SSWCH_HasFunction(pList, "g2"), 1);
    EXPECT_EQ(SSWCH_HasFunction(pList, "h1"), 1);
    EXPECT_EQ(SSWCH_HasFunction(pList, "g3"), 1);
    EXPECT_EQ(SSWCH_HasFunction(pList, "g4"), 0);
    EXPECT_EQ(SSWCH_HasFunction(pList, "G1"), 0);
    e3.nGroupNames = 2;
    EXPECT_EQ(SSWCH_HasFunction(pList, "g4"), 1);
    EXPECT_EQ(SSWCH_HasFunction(&other, "g1"), 0);
    EXPECT_EQ(SSWCH_HasFunction(&other, "h1"), 1);
    EXPECT_EQ(SSWCH_HasFunction(nullptr, "g1"), 0);
    /* the lists are the test's own: the module forgets them */
    SSWCH_ResetState();
}

} // namespace
