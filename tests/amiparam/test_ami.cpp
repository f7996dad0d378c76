// The parameter-tree parser: result codes and trees for well-formed and
// malformed parameter strings, value classification and the balance check.
#include "ami.h"
#include "tree_dump.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One input with its expected outcome. The text in what only labels a failure, and tree is read
// only when result is 0, so failing cases leave it null.
struct ParseCase {
    const char *what;
    std::string text;
    int result;
    const char *tree; // expected DumpTree when result is 0
};

// Must stay above kParseCases: both are initialized at run time, in order of definition, and the
// table builds one of its texts from this string.
const std::string kWideBlank(200, ' ');

// In the expected trees each value is followed by a colon and its type code, so EQ[8:1] is a leaf
// EQ whose value 8 is an integer. Brackets hold a leaf's values and parentheses a branch's
// children. In "(root (EQ 1 (2 3) 4) (VOD 3))" EQ has already taken the value 1 when a group
// opens, so the whole of EQ goes and root(VOD[3:1]) remains. With the group directly after the
// name, EQ becomes a branch instead, and the stray 3 behind the group is ignored.
const ParseCase kParseCases[] = {
    {"whitespace of every kind between tokens", "\n( \troot\v\n(\f EQ\t 8 \r\n)\n)\n", 0,
     "root(EQ[8:1])"},
    {"no whitespace before a child", "(root(EQ 8))", 0, "root(EQ[8:1])"},
    {"runs of whitespace longer than a line",
     kWideBlank + "(" + kWideBlank + "root" + kWideBlank + "(EQ" + kWideBlank + "8" + kWideBlank +
         ")" + kWideBlank + ")",
     0, "root(EQ[8:1])"},
    {"nested branch", "(root (sub (EQ 8) (X 1 2 3)) (Y 4))", 0,
     "root(sub(EQ[8:1] X[1:1 2:1 3:1]) Y[4:1])"},
    {"a group among values drops the leaf", "(root (EQ 1 (2 3) 4) (VOD 3))", 0, "root(VOD[3:1])"},
    {"a group right after a name makes a branch", "(root (EQ (1 2) 3) (VOD 3))", 0,
     "root(EQ(1[2:1]) VOD[3:1])"},
    {"empty root name", "((a 1))", 0, "(a[1:1])"},
    {"empty branch name further down", "(r ((x 1)))", 0, "r((x[1:1]))"},
    {"text after the root is never read", "(root (EQ 1)) trailing words", 0, "root(EQ[1:1])"},
    {"words before the root's ')' are ignored", "(root (A 1) junk)", 0, "root(A[1:1])"},
    {"second top-level group", "(root (EQ 1)) (other (A 2))", 5, nullptr},
    {"stray word between nodes", "(root (A 1) x (B 2))", 5, nullptr},
    {"a leaf as root", "(a 1)", 3, nullptr},
    {"the only node is dropped", "(a b ())", 3, nullptr},
    {"root without children", "(root)", 6, nullptr},
    {"root with an empty group", "(root ())", 6, nullptr},
    {"empty group", "()", 6, nullptr},
    {"blank group", "( )", 6, nullptr},
    {"text before the root", "x(root (EQ 1))", 2, nullptr},
    {"empty text", "", 2, nullptr},
    {"blank text", " \t\n", 2, nullptr},
    {"unbalanced", "(root (EQ 1", 1, nullptr},
    {"whitespace before ')' carried into the next name", "(r ((a )a))", 8, nullptr},
    {"a quote in a name hides a '(' from the count", "(r (s (x 1)) (a\" (b 1) (c 2) \"))", 7,
     nullptr},
    {"value types", "(root (A 1 2) (B True) (C true) (D 0x10) (E -5) (F 1e))", 0,
     "root(A[1:1 2:1] B[True:2] C[true:0] D[0x10:3] E[-5:1] F[1e:0])"},
    {"a quoted number is a string", "(root (V \"5.1\"))", 0, "root(V[\"5.1\":0])"},
    {"a quote inside a value's first word", "(root (V x\"y z\"w))", 0, "root(V[\"y z\"w:0])"},
    {"parentheses inside a quoted text", "(root (Description \"a (b)) c\") (X 1))", 0,
     "root(Description#5[\"a (b)) c\":0] X[1:1])"},
    {"keywords and reserved words", "(root (Usage In) (Type Float) (Format Range 1 0 5))", 0,
     "root(Usage#1[In:0/0] Type#2[Float:0/4] Format#3[Range:0/11 1:1 0:1 5:1])"},
    {"a quoted reserved word is plain text", "(root (Default \"In\") (Labels Dual-Dirac))", 0,
     "root(Default#4[\"In\":0] Labels#6[Dual-Dirac:0/18])"},
    // Deeper than the root's level stack would hold when the first node is
    // dropped and a stray word becomes a level-0 root.
    {"dropped first node, stray word as root", "(a b ()) x (c ())", 0, "x(c())"},
    // The text ends inside a dropped group (the scan's quote runs differ from
    // the balance check's): the entry stays, holding no node.
    {"text ends inside a dropped group", "(r (n\" v (g \"))", 0, "r(-)"},
};

TEST(GetParsedTree, EdgeCases)
{
    for (const ParseCase &c : kParseCases) {
        SCOPED_TRACE(c.what);
        // Starts null for each case, so the check at the end of the loop holds both after a failed
        // parse, which must not write it, and after a free, which must reset it.
        PTREE pTree = nullptr;
        EXPECT_EQ(c.result, GetParsedTree(c.text.c_str(), &pTree));
        if (c.result == 0) {
            // Ends the whole test if it fails, since the dump needs a tree.
            ASSERT_NE(nullptr, pTree);
            EXPECT_EQ(c.tree, DumpTree(pTree));
            FreeParsedTree(&pTree);
        }
        EXPECT_EQ(nullptr, pTree); // untouched on failure, cleared when freed
    }
}

TEST(GetParsedTree, NullArgumentsAndUntouchedResult)
{
    PTREE pTree = nullptr;
    EXPECT_EQ(3, GetParsedTree(nullptr, &pTree));
    // The text is well formed, so code 3 can only come from the missing result pointer.
    EXPECT_EQ(3, GetParsedTree("(root (A 1))", nullptr));

    // A non-null marker that is only compared, never dereferenced or freed. It shows that a failed
    // parse does not even write null to the result.
    PTREE pSentinel = reinterpret_cast<PTREE>(&pTree);
    PTREE pOut = pSentinel;
    EXPECT_EQ(1, GetParsedTree("(root (A 1)", &pOut));
    EXPECT_EQ(pSentinel, pOut);
}

TEST(GetParsedTree, EntriesLevelsAndCount)
{
    // One entry per '(' outside quotes; the dropped leaf's entry is reused
    // by the next node, so the last two entries stay empty.
    PTREE pTree = nullptr;
    // Five '(' give five entries: root, EQ, the group (2 3), sub and VOD. EQ is dropped together
    // with its group, so sub takes the second entry and VOD the third.
    ASSERT_EQ(0, GetParsedTree("(root (EQ 1 (2 3) 4) (sub (VOD 3)))", &pTree));
    // Guards the loop below, which indexes five entries.
    ASSERT_EQ(5, pTree->nNodes);
    const int expectedLevels[] = {1, 2, 3, 0, 0};
    // The unused entries also read as AMI_NODE_BRANCH, so the type alone does not mark an entry as
    // empty; a null pNode and level 0 do.
    const int expectedTypes[] = {AMI_NODE_BRANCH, AMI_NODE_BRANCH, AMI_NODE_LEAF, AMI_NODE_BRANCH,
                                 AMI_NODE_BRANCH};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(expectedLevels[k], pTree->pNodes[k].iLevel);
        EXPECT_EQ(expectedTypes[k], pTree->pNodes[k].eNodeType);
        EXPECT_EQ(k < 3, pTree->pNodes[k].pNode != nullptr);
    }
    EXPECT_EQ("root(sub(VOD[3:1]))", DumpTree(pTree));
    FreeParsedTree(&pTree);
}

TEST(GetParsedTree, DeepNestingAndManyChildren)
{
    // Deep enough that parsing or freeing with one call per level would risk running out of stack.
    // All names but the innermost are empty.
    const int depth = 100000;
    std::string deep = std::string(depth, '(') + "a 1" + std::string(depth, ')');
    PTREE pTree = nullptr;
    ASSERT_EQ(0, GetParsedTree(deep.c_str(), &pTree));
    // Levels count from 1 at the root, so the leaf in the last entry sits at level 100000, equal
    // to depth.
    EXPECT_EQ(depth, pTree->pNodes[depth - 1].iLevel);
    // Also resets pTree to null, ready for the second parse.
    FreeParsedTree(&pTree);

    std::string wide = "(root";
    for (int k = 0; k < 20000; ++k)
        wide += " (p" + std::to_string(k) + " " + std::to_string(k) + ")";
    wide += ")";
    ASSERT_EQ(0, GetParsedTree(wide.c_str(), &pTree));
    const BRANCH_STRUCT *pRoot = static_cast<const BRANCH_STRUCT *>(pTree->pNodes[0].pNode);
    // Must hold before item 19999 is touched.
    ASSERT_EQ(20000, pRoot->nItems);
    // The cast to a leaf is right because "(p19999 19999)" is a name followed by a plain value.
    const LEAF_STRUCT *pLast = static_cast<const LEAF_STRUCT *>(pRoot->pItems[19999].pNode);
    EXPECT_STREQ("p19999", pLast->szName);
    EXPECT_STREQ("19999", pLast->pItems[0].szValue);
    FreeParsedTree(&pTree);
}

TEST(FreeParsedTree, AcceptsNothingToFree)
{
    // Both forms of nothing must be accepted: no pointer at all, and a pointer to a null tree.
    FreeParsedTree(nullptr);
    PTREE pTree = nullptr;
    FreeParsedTree(&pTree);
    EXPECT_EQ(nullptr, pTree);
}

TEST(GetValueType, Classification)
{
    // Codes: -1 for no text, 0 string, 1 integer, 2 boolean, 3 floating point. The form decides,
    // not the range: twenty nines are still an integer and 1e999 still floating point. Hexadecimal
    // counts as floating point, only the exact spellings True and False are boolean, and a
    // trailing blank makes "5 " a string.
    const struct {
        const char *text;
        int type;
    } cases[] = {
        {nullptr, -1}, {"", -1},     {"\"x\"", 0}, {"\"5\"", 0},     {"\"", 0},
        {"5", 1},      {"-5", 1},    {"+5", 1},    {"007", 1},       {"99999999999999999999", 1},
        {"1.5", 3},    {"-.5", 3},   {"5.", 3},    {"1e5", 3},       {"1E-5", 3},
        {"0x10", 3},   {"0x1p3", 3}, {"inf", 3},   {"-Infinity", 3}, {"NAN", 3},
        {"1e999", 3},  {"True", 2},  {"False", 2}, {"true", 0},      {"FALSE", 0},
        {"1e", 0},     {"1,5", 0},   {"-", 0},     {".", 0},         {"0x", 0},
        {"5x", 0},     {"In", 0},    {"5 ", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(c.type, GetValueType(c.text));
    }
}

TEST(ISValidBuffer, CountsParenthesesOutsideQuotes)
{
    // Only the totals are compared, not the order, so ")(" passes with a count of 1. The count is
    // of '(' outside quotes, and is 0 when the text is unbalanced: in "(\")" the open quote hides
    // the ')', which leaves one '(' unmatched.
    const struct {
        const char *text;
        int valid;
        int count;
    } cases[] = {
        {nullptr, 1, 0}, {"", 1, 0},   {"(a)", 1, 1},   {"((a) (b))", 1, 3}, {"(\"(\")", 1, 1},
        {")(", 1, 1},    {"((", 0, 0}, {"\"(\"", 1, 0}, {"(\")", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // Starts at a value no case expects, so an expected 0 proves that the call wrote it.
        int count = -1;
        EXPECT_EQ(c.valid, ISValidBuffer(c.text, &count));
        EXPECT_EQ(c.count, count);
        // The count is optional, and leaving it out must not change the verdict.
        EXPECT_EQ(c.valid, ISValidBuffer(c.text, nullptr));
    }
}

} // namespace
