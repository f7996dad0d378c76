/*
 * The component's differential marks: the query the model checks ask
 * (which model serves a [Diff Pin] pair, directly or through a model
 * selector) and the cautions the pin checks give for a differential model
 * or selector used outside any pair. Cautions are suppressed in the
 * checking program, so they are seen here with the suppression lifted.
 * Also the two table helpers the row modules read and index their tables
 * with, the duplicate-node check asked node by node, and the links and
 * group look-ups of series switch entries.
 */
#include <string>


#include "cmpnt.h"
#include "curves.h"
#include "errlog.h"
#include "ibis.h"
#include "ibis_test_support.h"
#include "mdl.h"
#include "parse.h"
#include "record.h"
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
    PIN *pPin = nullptr;
    MDL *pDm = s_model("dm");
    EXPECT_EQ(pDm->eDiffState, MDL_DIFF_STATE_NEW);
    EXPECT_EQ(CMPNT_IsDifferentialPinModel(pDm, &pPin), 1);
    ASSERT_NE(pPin, nullptr);
    EXPECT_STREQ(pPin->szPin, "1");
    EXPECT_EQ(pDm->eDiffState, 0);

    /* A model that a pair pin reaches through its model selector. */
    pPin = nullptr;
    EXPECT_EQ(CMPNT_IsDifferentialPinModel(s_model("se4"), &pPin), 1);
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
    EXPECT_EQ(CMPNT_IsDifferentialPinModel(pSe, nullptr), 0);
    EXPECT_EQ(pSe->eDiffState, MDL_DIFF_STATE_NEW);
    EXPECT_EQ(pSel2->eDiffState, 0);
    InFixtureFolder([&] { return run.Finish(); });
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
