// Typed lookups by dotted path through ParamParser.
#include "AmiParamParser.h"
#include "DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

using QuorvelixModelBuilder::AMI::ParamParser;

namespace {

const char kFrl[] = "(Redriver_FRL_Signal_Path (EQ 8) (VOD 3.5) (Q \"8\") (L 1 2 3) (X x)"
                    " (T True) (F False) (t true) (Two \"\") (Big 1e10) (Neg -1e10) (N nan)"
                    " (Inf inf) (Minus -3.9) (Empty \"\"))";

TEST(ParamParser, DoubleLookups)
{
    ParamParser parser(kFrl);
    ASSERT_TRUE(parser.m_bIsValid);
    const struct {
        const char *name;
        bool found;
        double value;
    } cases[] = {
        {"Redriver_FRL_Signal_Path.VOD", true, 3.5},
        {"Redriver_FRL_Signal_Path.EQ", true, 8.0},
        {"Redriver_FRL_Signal_Path.L", true, 1.0}, // first value only
        {"Redriver_FRL_Signal_Path.Big", true, 1e10},
        {"EQ", false, 0},                          // the root is always named
        {"Redriver_FRL_Signal_Path.eq", false, 0}, // case matters
        {"Redriver_FRL_Signal_Path", false, 0},    // a branch is no value
        {"Redriver_FRL_Signal_Path.EQ.", false, 0},
        {"Redriver_FRL_Signal_Path.Q", false, 0}, // a quoted number is text
        {"Redriver_FRL_Signal_Path.X", false, 0},
        {"Redriver_FRL_Signal_Path.T", false, 0},
        {"", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        double value = -42.0;
        EXPECT_EQ(c.found, parser.GetValue(value, c.name));
        EXPECT_EQ(c.found ? c.value : -42.0, value);
    }
    double value = -42.0;
    EXPECT_FALSE(parser.GetValue(value, nullptr));
}

TEST(ParamParser, IntLookupsTruncateAndSaturate)
{
    ParamParser parser(kFrl);
    const struct {
        const char *name;
        bool found;
        int value;
    } cases[] = {
        {"Redriver_FRL_Signal_Path.VOD", true, 3},
        {"Redriver_FRL_Signal_Path.Minus", true, -3},
        {"Redriver_FRL_Signal_Path.Big", true, INT_MAX},
        {"Redriver_FRL_Signal_Path.Neg", true, INT_MIN},
        {"Redriver_FRL_Signal_Path.Inf", true, INT_MAX},
        {"Redriver_FRL_Signal_Path.N", false, -7}, // NaN has no int
        {"Redriver_FRL_Signal_Path.Q", false, -7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int value = -7;
        EXPECT_EQ(c.found, parser.GetValue(value, c.name));
        EXPECT_EQ(c.value, value);
    }
}

TEST(ParamParser, BoolLookups)
{
    ParamParser parser(kFrl);
    const struct {
        const char *name;
        bool found;
        bool value;
    } cases[] = {
        {"Redriver_FRL_Signal_Path.T", true, true},
        {"Redriver_FRL_Signal_Path.F", true, false},
        {"Redriver_FRL_Signal_Path.t", false, true}, // lower case is a string
        {"Redriver_FRL_Signal_Path.EQ", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool value = !c.value;
        if (!c.found)
            value = true;
        EXPECT_EQ(c.found, parser.GetValue(value, c.name));
        EXPECT_EQ(c.value, value);
    }
}

TEST(ParamParser, TextLookups)
{
    ParamParser parser(kFrl);
    const struct {
        const char *name;
        const char *text; // null: not found
    } cases[] = {
        {"Redriver_FRL_Signal_Path.Q", "8"},
        {"Redriver_FRL_Signal_Path.X", ""},   // one character: nothing left
        {"Redriver_FRL_Signal_Path.Two", ""}, // two quotes
        {"Redriver_FRL_Signal_Path.t", "ru"}, // unquoted: loses its ends too
        {"Redriver_FRL_Signal_Path.EQ", nullptr},
        {"Redriver_FRL_Signal_Path.T", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char *text = new char[4]{'o', 'l', 'd', '\0'}; // replaced, not leaked
        EXPECT_EQ(c.text != nullptr, parser.GetValue(text, c.name));
        EXPECT_STREQ(c.text ? c.text : "old", text);
        delete[] text;
    }
    char *text = nullptr;
    ASSERT_TRUE(parser.GetValue(text, "Redriver_FRL_Signal_Path.Q"));
    EXPECT_STREQ("8", text);
    delete[] text;
}

TEST(ParamParser, PathsThroughNestedBranches)
{
    ParamParser parser("(root (sub (leaf 1) (deeper (leaf 2))) (leaf 3) (sub (leaf 4))"
                       " (s (x 5)) (s.x 6) ((y 7)) (z 8) (z 9) (q \"a b\" c))");
    ASSERT_TRUE(parser.m_bIsValid);
    const struct {
        const char *name;
        bool found;
        double value;
    } cases[] = {
        {"root.sub.leaf", true, 1}, // the first of two equal paths
        {"root.sub.deeper.leaf", true, 2},
        {"root.leaf", true, 3},
        {"root.s.x", true, 5}, // a leaf in an earlier branch wins
        {"root..y", true, 7},  // an empty branch name
        {"root.z", true, 8},
        {"root.deeper.leaf", false, 0},
        {"sub.leaf", false, 0},
        {"root.sub", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        double value = -1;
        EXPECT_EQ(c.found, parser.GetValue(value, c.name));
        if (c.found) {
            EXPECT_EQ(c.value, value);
        }
    }
    const LEAF_STRUCT *pLeaf = parser.GetLeaf("root.q");
    ASSERT_NE(nullptr, pLeaf);
    ASSERT_EQ(2, pLeaf->nItems);
    EXPECT_STREQ("\"a b\"", pLeaf->pItems[0].szValue);
    char *text = nullptr;
    ASSERT_TRUE(parser.GetValue(text, "root.q"));
    EXPECT_STREQ("a b", text);
    delete[] text;
}

TEST(ParamParser, EmptyRootNameAddsNoDot)
{
    ParamParser parser("((a 1) (b (c 2)))");
    double value = 0;
    EXPECT_TRUE(parser.GetValue(value, "a"));
    EXPECT_EQ(1.0, value);
    EXPECT_TRUE(parser.GetValue(value, "b.c"));
    EXPECT_EQ(2.0, value);
    EXPECT_FALSE(parser.GetValue(value, ".a"));
}

TEST(ParamParser, TextThatDoesNotParseAnswersNothing)
{
    const char *const texts[] = {"(root (EQ 8)", "(EQ 8)", "(a b ())", "", "root.EQ 8", nullptr};
    for (const char *text : texts) {
        SCOPED_TRACE(text ? text : "(null)");
        ParamParser parser(text);
        EXPECT_FALSE(parser.m_bIsValid);
        double d = 5;
        int i = 5;
        bool b = true;
        char *s = nullptr;
        EXPECT_FALSE(parser.GetValue(d, "root.EQ"));
        EXPECT_FALSE(parser.GetValue(i, "root.EQ"));
        EXPECT_FALSE(parser.GetValue(b, "root.EQ"));
        EXPECT_FALSE(parser.GetValue(s, "root.EQ"));
        EXPECT_EQ(nullptr, parser.GetLeaf("root.EQ"));
        EXPECT_EQ(5.0, d);
        EXPECT_EQ(5, i);
        EXPECT_TRUE(b);
        EXPECT_EQ(nullptr, s);
    }
}

TEST(ParamParser, DeepNestingIsSearchedWithoutRecursion)
{
    // Empty names keep every path empty, so nothing prunes the search.
    const int depth = 200000;
    std::string text = std::string(depth, '(') + "a 1" + std::string(depth, ')');
    ParamParser parser(text.c_str());
    ASSERT_TRUE(parser.m_bIsValid);
    double value = 0;
    EXPECT_TRUE(parser.GetValue(value, "a"));
    EXPECT_FALSE(parser.GetValue(value, "b"));
}

// A tree of about 50 KB nested kDeep levels: the branch at depth k (the root
// r is depth 0) holds (v k), a dead-end branch (a (w k)), then the branch one
// deeper, so w k lies at depth k + 1; the deepest holds (v kDeep) and
// (x kDeep). A path down must leave the dead end it entered for the later
// branch of the same name.
constexpr int kDeep = 2000;

std::string DeepTree()
{
    std::string text = "(r";
    for (int k = 0; k < kDeep; ++k)
        text += " (v " + std::to_string(k) + ") (a (w " + std::to_string(k) + ")) (a";
    text += " (v " + std::to_string(kDeep) + ") (x " + std::to_string(kDeep) + ")";
    return text + std::string(kDeep + 1, ')');
}

// About 60 KB of leaves p0 to p<kFlat - 1> below the root, then p0 again.
constexpr int kFlat = 5000;

std::string FlatTree()
{
    std::string text = "(r";
    for (int k = 0; k < kFlat; ++k)
        text += " (p" + std::to_string(k) + " " + std::to_string(k) + ")";
    return text + " (p0 -1))";
}

// r, then `depth` times a, then the leaf name.
std::string DeepPath(int depth, const char *leaf)
{
    std::string path = "r";
    for (int k = 0; k < depth; ++k)
        path += ".a";
    return path + "." + leaf;
}

TEST(ParamParser, LookupsInDeepAndFlatTrees)
{
    const ParamParser deep(DeepTree().c_str());
    const ParamParser flat(FlatTree().c_str());
    ASSERT_TRUE(deep.m_bIsValid);
    ASSERT_TRUE(flat.m_bIsValid);
    const std::string middle = DeepPath(kDeep / 2, "v");
    const struct {
        const ParamParser *parser;
        std::string name;
        bool found;
        int value;
    } cases[] = {
        {&deep, "r.v", true, 0},
        {&deep, "r.a.v", true, 1}, // the first r.a holds only w
        {&deep, "r.a.w", true, 0},
        {&deep, middle, true, kDeep / 2},
        {&deep, DeepPath(kDeep, "w"), true, kDeep - 1},
        {&deep, DeepPath(kDeep, "v"), true, kDeep},
        {&deep, DeepPath(kDeep, "x"), true, kDeep},
        {&deep, DeepPath(kDeep + 1, "v"), false, 0},
        {&deep, DeepPath(kDeep + 1, "w"), false, 0}, // the deepest has no dead end
        {&deep, DeepPath(kDeep - 1, "x"), false, 0},
        {&deep, DeepPath(kDeep, "x."), false, 0},
        {&deep, DeepPath(kDeep, "x.v"), false, 0},
        {&deep, DeepPath(kDeep - 1, "a"), false, 0}, // a branch
        {&deep, std::string(middle).replace(kDeep / 2, 1, "b"), false, 0},
        {&deep, std::string(middle).replace(kDeep / 2 + 1, 1, ""), false, 0},
        {&deep, middle.substr(2), false, 0}, // without the root
        {&deep, "r..v", false, 0},
        {&deep, "", false, 0},
        {&flat, "r.p0", true, 0}, // the first of two equal paths
        {&flat, "r.p1", true, 1}, // not p10, p100 or p1000
        {&flat, "r.p" + std::to_string(kFlat / 2), true, kFlat / 2},
        {&flat, "r.p" + std::to_string(kFlat - 1), true, kFlat - 1},
        {&flat, "r.p" + std::to_string(kFlat), false, 0},
        {&flat, "r.p", false, 0},
        {&flat, "r.p01", false, 0},
        {&flat, "r.p1.", false, 0},
        {&flat, "r.p1.p1", false, 0},
        {&flat, "p1", false, 0},
        {&flat, "r", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.size() > 40 ? c.name.substr(c.name.size() - 40) : c.name);
        int value = -7;
        EXPECT_EQ(c.found, c.parser->GetValue(value, c.name.c_str()));
        EXPECT_EQ(c.found ? c.value : -7, value);
    }
}

// Numbers read the same under a locale whose decimal point is a comma.
TEST(ParamParser, NumbersReadInTheCLocale)
{
    bool foundA = false;
    bool foundB = false;
    double a = 0;
    double b = 0;
    {
        const QvTest::DecimalCommaLocale locale;
        if (!locale.IsSet())
            GTEST_SKIP() << QvTest::kNoDecimalCommaLocale;
        ParamParser parser("(root (A 3.5) (B 1,5))");
        foundA = parser.GetValue(a, "root.A");
        foundB = parser.GetValue(b, "root.B");
    }
    EXPECT_TRUE(foundA);
    EXPECT_EQ(3.5, a);
    EXPECT_FALSE(foundB);
}

} // namespace
