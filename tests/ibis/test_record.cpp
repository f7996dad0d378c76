/*
 * The shared record helpers: table matching with the "try" proposal, the
 * sub-parameter line readers and their messages, keyword lines that take
 * no value, repeated blocks and list linking. The codes are the model
 * sub-parameter block's (119, 134, 136, 137, 149, 158, 174, 175, 176), whose
 * texts the helpers' messages then print.
 */
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ibis_test_support.h"
#include "parse.h"
#include "rec_hash.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_subparam.h"
#include "rec_table.h"
#include "rec_words.h"
#include "record.h"

namespace {

const REC_NAMECODE kPolarities[] = {
    {"Non-Inverting", 2},
    {"Inverting", 3},
    {"No Polarity", 1},
};

const REC_SUBCODES kModelCodes = {134, 137, 176, 149, 175};

struct MatchCase {
    const char *value;
    int code;
    const char *printed;
};

TEST(RecordTables, MatchValueProposesTheRowsOwnSpelling)
{
    EXPECT_EQ(REC_ROWS(kPolarities), 2);
    const MatchCase cases[] = {
        {"Inverting", 3, ""},
        {"Non-Inverting", 2, ""},
        {"inverting", 0,
         "ERROR (line    3) - Invalid Polarity (\"inverting\") (try \"Inverting\")\n"},
        {"Inverted", 0, "ERROR (line    3) - Invalid Polarity (\"Inverted\")\n"},
        /* the end row is not a value */
        {"No Polarity", 0, "ERROR (line    3) - Invalid Polarity (\"No Polarity\")\n"},
    };
    for (const MatchCase &c : cases) {
        int code = -1;
        gulLineNum = 3;
        const std::string printed = CaptureOutput([&] {
            code =
                REC_MatchValue(kPolarities, REC_ROWS(kPolarities), "Polarity", c.value, 136, 158);
        });
        SCOPED_TRACE(c.value);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(printed, c.printed);
    }
    EXPECT_EQ(REC_FindRow(kPolarities, 2, "inverting"), nullptr);
    EXPECT_EQ(REC_FindIgnoringCase(kPolarities, 2, "inverting"), &kPolarities[1]);
}

/* One table for every version: a row of a later version than the file's
 * is neither found nor proposed, and the value reads as invalid there. */
constexpr REC_NAMECODE kSubmodelTypes[] = {
    {"Dynamic_clamp", 2},
    {"Bus_hold", 3},
    {"Fall_back", 4, 4},
    {"No Type", 1},
};
static_assert(REC_VersionsAscend(kSubmodelTypes, REC_ROWS(kSubmodelTypes)), "");
constexpr REC_NAMECODE kOutOfOrder[] = {{"a", 1, 4}, {"b", 2}};
static_assert(!REC_VersionsAscend(kOutOfOrder, 2), "");

TEST(RecordTables, RowsOfLaterVersionsArePassedOver)
{
    const int saved = geFileVersion;
    const struct {
        int version;
        const char *value;
        int code;
        const char *printed;
    } cases[] = {
        {3, "Fall_back", 0, "ERROR (line    3) - Invalid Submodel_type (\"Fall_back\")\n"},
        {3, "fall_back", 0, "ERROR (line    3) - Invalid Submodel_type (\"fall_back\")\n"},
        {3, "Bus_hold", 3, ""},
        {4, "Fall_back", 4, ""},
        {4, "fall_back", 0,
         "ERROR (line    3) - Invalid Submodel_type (\"fall_back\") (try \"Fall_back\")\n"},
        {5, "Fall_back", 4, ""},
    };
    for (const auto &c : cases) {
        geFileVersion = c.version;
        gulLineNum = 3;
        int code = -1;
        const std::string printed = CaptureOutput([&] {
            code = REC_MatchValue(kSubmodelTypes, REC_ROWS(kSubmodelTypes), "Submodel_type",
                                  c.value, 2421, 2422);
        });
        SCOPED_TRACE(testing::Message() << c.version << " " << c.value);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(REC_FindRow(kSubmodelTypes, REC_ROWS(kSubmodelTypes), "Fall_back") != nullptr,
                  c.version >= 4);
        EXPECT_EQ(REC_FindIgnoringCase(kSubmodelTypes, REC_ROWS(kSubmodelTypes), "FALL_BACK") !=
                      nullptr,
                  c.version >= 4);
    }
    geFileVersion = saved;
}

struct ValueCase {
    const char *line;
    int result;
    double value;
    const char *printed;
};

TEST(RecordLines, NameValueLines)
{
    const ValueCase cases[] = {
        {"Vinl = 0.8", 1, 0.8, ""},
        {"Vinl = 0.8V", 1, 0.8, ""},
        {"Vinl=2m", 1, 2e-3, ""},
        {"Vinl 0.8", 0, -1, "ERROR (line    5) - Invalid Vinl Line\n"},
        {"Vinl", 0, -1, "ERROR (line    5) - Invalid Vinl Line\n"},
        {"Vinl x 0.8", 0, -1, "ERROR (line    5) - Invalid Vinl Line\n"},
        {"Vinl = abc", 0, -1, "ERROR (line    5) - Invalid Vinl Value (\"abc\")\n"},
        {"Vinl = 0.8 extra", 1, 0.8,
         "ERROR (line    5) - Incorrect Number of Line Items (4) For Vinl: Expecting 3\n"},
    };
    for (const ValueCase &c : cases) {
        double value = -1;
        int result = -1;
        gulLineNum = 5;
        const std::string printed = CaptureOutput(
            [&] { result = REC_ReadNameValue(c.line, "Vinl", &kModelCodes, REC_HERE, &value); });
        SCOPED_TRACE(c.line);
        EXPECT_EQ(result, c.result);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(printed, c.printed);
    }
}

struct WordCase {
    const char *line;
    int result;
    const char *word;
    const char *printed;
};

TEST(RecordLines, NameWordLinesAndFirstTokens)
{
    const WordCase cases[] = {
        {"Model_type Input", 1, "Input", ""},
        {"Model_type", 0, "", "ERROR (line    9) - 'Model_type' Subparameter Missing Setting\n"},
        {"Model_type = Input", 0, "", "ERROR (line    9) - Invalid Model_type Line\n"},
        {"Model_type=Input", 0, "", "ERROR (line    9) - Invalid Model_type Line\n"},
        {"Model_type Input Output", 0, "",
         "ERROR (line    9) -\n"
         "    Incorrect Number of Line Items (3) For Model_type: Expecting 2\n"},
    };
    for (const WordCase &c : cases) {
        char word[8] = "junk";
        int result = -1;
        gulLineNum = 9;
        const std::string printed = CaptureOutput([&] {
            result =
                REC_ReadNameWord(c.line, "Model_type", &kModelCodes, REC_HERE, word, sizeof word);
        });
        SCOPED_TRACE(c.line);
        EXPECT_EQ(result, c.result);
        EXPECT_STREQ(word, c.word);
        EXPECT_EQ(printed, c.printed);
    }

    /* The token-handing form gives the word whole, whatever its length, and
     * leaves nothing to release when the line has the wrong form. */
    CMN_ARGS args;
    const std::string longWord(300, 'w');
    const std::string line = "Model_type " + longWord;
    ASSERT_EQ(REC_ReadNameWordArgs(line.c_str(), "Model_type", &kModelCodes, REC_HERE, &args), 1);
    EXPECT_EQ(args.iCount, 2);
    EXPECT_EQ(std::string(args.ppArgs[1]), longWord);
    CMN_ArgFree(&args);
    gulLineNum = 9;
    EXPECT_EQ(CaptureOutput([&] {
                  EXPECT_EQ(REC_ReadNameWordArgs("Model_type = x", "Model_type", &kModelCodes,
                                                 REC_HERE, &args),
                            0);
              }),
              "ERROR (line    9) - Invalid Model_type Line\n");
    EXPECT_EQ(args.ppArgs, nullptr);

    /* The first token ends at '=' and is cut to the buffer. */
    char name[8];
    REC_FirstToken("Vmeas=1.5", name, sizeof name);
    EXPECT_STREQ(name, "Vmeas");
    REC_FirstToken("C_comp_power_clamp 1p", name, sizeof name);
    EXPECT_STREQ(name, "C_comp_");
    REC_FirstToken("", name, sizeof name);
    EXPECT_STREQ(name, "");
}

/* The first token is read straight from the line: on random lines of
 * blanks, tabs, line ends, form feeds, '=' and letters it is the first word
 * the general splitter gives, with '=' as a separator or none, cut to
 * buffers of several sizes; ended at any whitespace (waveform and ramp
 * lines), it is that word up to its first line end, return or form feed. */
TEST(RecordLines, FirstTokenAgreesWithTheSplitter)
{
    const char kAlphabet[] = " \t\n\r\v\f=ab=";
    unsigned int seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int i = 0; i < 4000; ++i) {
        std::string line;
        const unsigned int length = next() % 12;
        for (unsigned int k = 0; k < length; ++k)
            line += kAlphabet[next() % (sizeof kAlphabet - 1)];
        const char separator = (i % 2 == 0) ? '=' : '\0';
        const int size = 1 + static_cast<int>(next() % 5);

        CMN_ARGS args;
        ASSERT_EQ(CMN_ArgParsePlus(line.c_str(), 1, separator, &args), 1);
        const std::string whole = args.iCount > 0 ? args.ppArgs[0] : "";
        CMN_ArgFree(&args);

        char name[8] = "junk";
        SCOPED_TRACE(testing::Message()
                     << "line '" << line << "' separator " << int(separator) << " size " << size);
        REC_FirstToken(line.c_str(), name, static_cast<size_t>(size), separator);
        EXPECT_EQ(std::string(name), whole.substr(0, static_cast<size_t>(size - 1)));
        REC_FirstToken(line.c_str(), name, static_cast<size_t>(size), separator, REC_WORDS_SPACE);
        const std::string word = whole.substr(0, whole.find_first_of("\n\r\v\f"));
        EXPECT_EQ(std::string(name), word.substr(0, static_cast<size_t>(size - 1)));
    }
}

TEST(RecordLines, TokensAreCutInPlace)
{
    char line[] = "  A1\tB2   model  ";
    char *cursor = line;
    std::vector<std::string> tokens;
    for (char *t = REC_NextToken(&cursor); t != nullptr; t = REC_NextToken(&cursor))
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"A1", "B2", "model"}));
    EXPECT_EQ(REC_NextToken(&cursor), nullptr);

    /* The three forms of words: blanks and tabs alone; the argument
     * splitter's (every whitespace skipped, a word ends at a blank or a
     * tab); every whitespace. */
    const struct {
        REC_WORDS eWords;
        std::vector<std::string> words;
    } forms[] = {
        {REC_WORDS_BLANK, {"\v", "Pin\va1\f", "b2"}},
        {REC_WORDS_ARGS, {"Pin\va1\f", "b2"}},
        {REC_WORDS_SPACE, {"Pin", "a1", "b2"}},
    };
    for (const auto &form : forms) {
        char row[] = "\v \tPin\va1\f b2 \t";
        cursor = row;
        tokens.clear();
        for (char *t = REC_NextToken(&cursor, form.eWords); t != nullptr;
             t = REC_NextToken(&cursor, form.eWords))
            tokens.push_back(t);
        EXPECT_EQ(tokens, form.words) << form.eWords;
        EXPECT_EQ(*cursor, '\0');
    }
}

/* The first word, the words walked one by one and the words of a split row
 * are the same words in each form, whatever whitespace the line holds. */
TEST(RecordLines, EveryReaderFindsTheSameWords)
{
    const char alphabet[] = {' ', '\t', '\n', '\r', '\v', '\f', 'a', '1', '\x80'};
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        std::string line;
        const int n = static_cast<int>(random() % 16);
        for (int k = 0; k < n; ++k)
            line += alphabet[random() % sizeof alphabet];
        for (const REC_WORDS eWords : {REC_WORDS_ARGS, REC_WORDS_BLANK, REC_WORDS_SPACE}) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(line) << " form " << eWords);
            std::vector<char> walked(line.begin(), line.end());
            walked.push_back('\0');
            char *cursor = walked.data();
            std::vector<std::string> words;
            for (char *t = REC_NextToken(&cursor, eWords); t != nullptr;
                 t = REC_NextToken(&cursor, eWords))
                words.push_back(t);

            std::vector<char> split(line.begin(), line.end());
            split.push_back('\0');
            char *columns[3];
            EXPECT_EQ(REC_SplitRow(split.data(), columns, 3, eWords),
                      static_cast<int>(words.size()));
            for (size_t w = 0; w < 3; ++w)
                EXPECT_EQ(columns[w] ? std::string(columns[w]) : "<none>",
                          w < words.size() ? words[w] : "<none>");

            char first[32];
            REC_FirstToken(line.c_str(), first, sizeof first, '\0', eWords);
            EXPECT_EQ(std::string(first), words.empty() ? "" : words[0]);
        }
    }
}

/* Names limited by the file's version: the short limit up to IBIS 3.2, the
 * long one from 4.0 on, and a module's own short limit where it has one. */
TEST(RecordNames, LimitFollowsTheFileVersion)
{
    const int saved = geFileVersion;
    const struct {
        int version;
        unsigned int limit;
        unsigned int limit24;
    } cases[] = {{0, 20, 24}, {2, 20, 24}, {3, 20, 24}, {4, 40, 80}, {5, 40, 80}};
    for (const auto &c : cases) {
        geFileVersion = c.version;
        EXPECT_EQ(REC_NameLimit(40), c.limit) << c.version;
        EXPECT_EQ(REC_NameLimit(80, 24), c.limit24) << c.version;
    }
    geFileVersion = saved;
}

TEST(RecordKeywords, NoItemsAfterTheKeywordAndOrphanLines)
{
    gulLineNum = 11;
    int n = -1;
    std::string printed = CaptureOutput([&] {
        n = REC_ExpectNoItems("a b", "Receiver Threshold", 3204, 3203, ERRLOG_BUG, REC_HERE);
    });
    EXPECT_EQ(n, 2);
    EXPECT_EQ(printed,
              "ERROR (line   11) -\n"
              "    Incorrect Number of Line Items (3) For Receiver Threshold: Expecting 1\n");
    printed = CaptureOutput(
        [&] { n = REC_ExpectNoItems("", "Receiver Threshold", 3204, 3203, ERRLOG_BUG, REC_HERE); });
    EXPECT_EQ(n, 0);
    EXPECT_EQ(printed, "");

    int open = -1;
    printed = CaptureOutput([&] { open = REC_RequireOpen(nullptr, 1, 501, 502); });
    EXPECT_EQ(open, 0);
    EXPECT_EQ(printed, "ERROR (line   11) - Orphan Component keyword.\n");
    printed = CaptureOutput([&] { open = REC_RequireOpen(nullptr, 4, 501, 502); });
    EXPECT_EQ(printed, "ERROR (line   11) - Orphan data line keyword.\n");
    printed = CaptureOutput([&] { open = REC_RequireOpen(&n, 4, 501, 502); });
    EXPECT_EQ(open, 1);
    EXPECT_EQ(printed, "");
}

struct Row {
    Row *pNext;
    int id;
};

int gFreed = 0;
void s_freeRow(Row *p)
{
    ++gFreed;
    delete p;
}

TEST(RecordLists, RepeatedBlocksAppendPrependAndRelease)
{
    Row *pHead = nullptr, *pOther = nullptr;
    REC_TAIL<Row> tail;
    /* Each append gives the rows the list held before it. */
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(REC_Append(&pHead, &tail, new Row{nullptr, i}), static_cast<size_t>(i));
    /* One tail serves two lists: switching lists finds each one's end and
     * its length. */
    EXPECT_EQ(REC_Append(&pOther, &tail, new Row{nullptr, 10}), 0u);
    EXPECT_EQ(REC_Append(&pHead, &tail, new Row{nullptr, 3}), 3u);
    EXPECT_EQ(REC_Append(&pOther, &tail, new Row{nullptr, 11}), 1u);
    EXPECT_EQ(REC_Append(&pHead, &tail, new Row{nullptr, 4}), 4u);
    EXPECT_EQ(pOther->pNext->id, 11);
    REC_FreeList(pOther, s_freeRow);
    REC_Prepend(&pHead, new Row{nullptr, -1});
    std::vector<int> ids;
    for (Row *p = pHead; p; p = p->pNext)
        ids.push_back(p->id);
    EXPECT_EQ(ids, (std::vector<int>{-1, 0, 1, 2, 3, 4}));
    EXPECT_EQ(REC_FindIf(pHead, [](Row *p) { return p->id == 2; })->id, 2);
    EXPECT_EQ(REC_FindIf(pHead, [](Row *p) { return p->id == 9; }), nullptr);

    gFreed = 0;
    REC_FreeList(pHead, s_freeRow);
    EXPECT_EQ(gFreed, 6);

    Row *pSlot = new Row{nullptr, 7};
    gulLineNum = 2;
    int replaced = -1;
    const std::string printed = CaptureOutput(
        [&] { replaced = REC_ReplaceRepeated(&pSlot, s_freeRow, 119, "Ramp", "m1"); });
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(pSlot, nullptr);
    EXPECT_EQ(printed, "ERROR (line    2) - Ramp Already Defined For Model 'm1'\n");
    EXPECT_EQ(REC_ReplaceRepeated(&pSlot, s_freeRow, 119, "Ramp", "m1"), 0);
}

struct NamedRow {
    NamedRow *pNext;
    const char *szName;
};

const char *s_namedRowName(const NamedRow *p)
{
    return p->szName;
}

/* Newest-first lists: each row is counted against the rows before it once
 * its name is set, Find gives the newest row of a name, and a list that the
 * index did not see grow is taken over by one walk. */
TEST(RecordLists, IndexOfANewestFirstList)
{
    REC_TableIndex<NamedRow> index(s_namedRowName);
    NamedRow a1 = {nullptr, "a"}, b = {nullptr, "b"}, a2 = {nullptr, "a"}, a3 = {nullptr, "a"};
    NamedRow *pList = nullptr;
    const struct {
        NamedRow *row;
        int earlier;
    } steps[] = {{&a1, 0}, {&b, 0}, {&a2, 1}, {&a3, 2}};
    for (const auto &step : steps) {
        REC_Prepend(&pList, step.row);
        EXPECT_EQ(index.AddHead(pList), step.earlier) << step.row->szName;
    }
    EXPECT_EQ(pList, &a3);
    EXPECT_EQ(index.Find(pList, "a"), &a3);
    EXPECT_EQ(index.Find(pList, "b"), &b);
    EXPECT_EQ(index.Find(pList, "c"), nullptr);

    /* A second list starts afresh; coming back to the first walks it once. */
    NamedRow c = {nullptr, "a"};
    NamedRow *pOther = nullptr;
    REC_Prepend(&pOther, &c);
    EXPECT_EQ(index.AddHead(pOther), 0);
    NamedRow a4 = {nullptr, "a"};
    REC_Prepend(&pList, &a4);
    EXPECT_EQ(index.AddHead(pList), 3);
    EXPECT_EQ(index.Find(pList, "a"), &a4);
    index.Forget(pList);
    EXPECT_EQ(index.Find(pOther, "a"), &c);
}

/* The hash of names under every index: counts, first and last values, and
 * names taken out again while others stay reachable, across growth and the
 * runs of slots that names of one home share. Checked against a plain map
 * over a few thousand names added, removed and added again. */
TEST(RecordLists, NameTableAddsFindsAndRemovesNames)
{
    REC_NameTable<int> table;
    EXPECT_EQ(table.Find("x"), nullptr);
    EXPECT_EQ(table.Add("x", 1), 0);
    EXPECT_EQ(table.Add("x", 2), 1);
    EXPECT_EQ(table.Add("x", 3, true), 2);
    const REC_NameTable<int>::Entry *pX = table.Find("x");
    ASSERT_NE(pX, nullptr);
    EXPECT_EQ(pX->nCount, 3);
    EXPECT_EQ(pX->first, 3);
    EXPECT_EQ(pX->last, 2);
    table.Clear();
    EXPECT_EQ(table.Find("x"), nullptr);

    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i)
        names.push_back("p" + std::to_string(i * 7919 % 5003));
    std::map<std::string, int> expected;
    for (size_t i = 0; i < names.size(); ++i) {
        table.Add(names[i].c_str(), static_cast<int>(i));
        expected.emplace(names[i], static_cast<int>(i));
    }
    /* every third name out, then every ninth back in */
    for (size_t i = 0; i < names.size(); i += 3) {
        REC_NameTable<int>::Entry *pEntry = table.Find(names[i].c_str());
        ASSERT_NE(pEntry, nullptr) << names[i];
        table.Remove(pEntry);
        expected.erase(names[i]);
    }
    for (size_t i = 0; i < names.size(); i += 9) {
        table.Add(names[i].c_str(), -static_cast<int>(i));
        expected.emplace(names[i], -static_cast<int>(i));
    }
    for (const std::string &name : names) {
        const REC_NameTable<int>::Entry *pEntry = table.Find(name.c_str());
        const auto it = expected.find(name);
        if (it == expected.end()) {
            EXPECT_EQ(pEntry, nullptr) << name;
        } else {
            ASSERT_NE(pEntry, nullptr) << name;
            EXPECT_EQ(pEntry->first, it->second) << name;
        }
    }

    /* an entry may borrow another text of the same name */
    std::string copy = names[1];
    REC_NameTable<int>::Entry *pEntry = table.Find(names[1].c_str());
    ASSERT_NE(pEntry, nullptr);
    pEntry->szKey = copy.c_str();
    names[1] = "gone";
    EXPECT_EQ(table.Find(copy.c_str()), pEntry);

    /* a grown table forgets everything and serves again */
    table.Clear();
    EXPECT_EQ(table.Find(copy.c_str()), nullptr);
    EXPECT_EQ(table.Find(names[0].c_str()), nullptr);
    EXPECT_EQ(table.Add(names[0].c_str(), 7), 0);
    EXPECT_EQ(table.Add(names[0].c_str(), 8), 1);
    ASSERT_NE(table.Find(names[0].c_str()), nullptr);
    EXPECT_EQ(table.Find(names[0].c_str())->first, 7);
}

/* Keys of several names: equal exactly when every name is, wherever the
 * names' boundaries fall; kept keys stay in place while many more are kept
 * and probed. */
TEST(RecordLists, JoinedKeysMatchOnlyTheSameNames)
{
    REC_JoinedKeys keys;
    REC_NameTable<int> table;
    std::vector<const char *> kept;
    std::vector<std::string> ports;
    for (int i = 0; i < 2000; ++i)
        ports.push_back("A_s" + std::to_string(i));
    for (int i = 0; i < 2000; ++i) {
        kept.push_back(keys.Keep({"D_drive", ports[i].c_str(), "A_gnd"}));
        table.Add(kept.back(), i);
    }
    for (int i = 0; i < 2000; ++i) {
        const REC_NameTable<int>::Entry *pEntry =
            table.Find(keys.Probe({"D_drive", ports[i].c_str(), "A_gnd"}));
        ASSERT_NE(pEntry, nullptr) << i;
        EXPECT_EQ(pEntry->first, i);
        EXPECT_STREQ(kept[i], keys.Probe({"D_drive", ports[i].c_str(), "A_gnd"}));
    }
    struct {
        const char *szD, *sz1, *sz2;
        bool bFound;
    } const cases[] = {
        {"D_drive", "A_s1", "A_gnd", true},
        {"D_drive", "A_s", "1A_gnd", false}, /* the same letters, split elsewhere */
        {"D_driveA_s1", "", "A_gnd", false},
        {"D_drive", "A_gnd", "A_s1", false}, /* the ports in the other order */
        {"D_enable", "A_s1", "A_gnd", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(table.Find(keys.Probe({c.szD, c.sz1, c.sz2})) != nullptr, c.bFound)
            << c.szD << " " << c.sz1 << " " << c.sz2;
    /* fewer or more names than were kept */
    EXPECT_EQ(table.Find(keys.Probe({"D_drive", "A_s1"})), nullptr);
    EXPECT_EQ(table.Find(keys.Probe({"D_drive", "A_s1", "A_gnd", ""})), nullptr);
}

/* ---- the keyed hash ---------------------------------------------------------- */

/* The reference values of the hash's authors (key 00 01 .. 0f, messages
 * 00 01 .. n-1) for the form with two and four rounds, which shares every
 * step with the checker's one and three. */
TEST(KeyedHash, GivesTheReferenceValues)
{
    const REC_HASHKEY key = {0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    unsigned char message[16];
    for (int i = 0; i < 16; ++i)
        message[i] = static_cast<unsigned char>(i);
    EXPECT_EQ((REC_SipHash<2, 4>(key, message, 0)), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ((REC_SipHash<2, 4>(key, message, 15)), 0xa129ca6149be45e5ULL);
    /* a text and a word hash their bytes */
    EXPECT_EQ(REC_HashText(key, "abcdefghijk"), (REC_SipHash<1, 3>(key, "abcdefghijk", 11)));
    EXPECT_EQ(REC_HashWord(key, 0x0706050403020100ULL), (REC_SipHash<1, 3>(key, message, 8)));
}

/* The hashes that once found names and x values, without a key: a file
 * could choose keys whose home slots all sit together. */
uint64_t s_unkeyedNameHash(const std::string &name)
{
    uint64_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return h;
}

uint64_t s_unkeyedXHash(double dX)
{
    uint64_t u = 0;
    memcpy(&u, &dX, sizeof u);
    u ^= u >> 33;
    u *= 0xff51afd7ed558ccdULL;
    u ^= u >> 33;
    return u;
}

const uint64_t kHomes = 4096;

/* n names of five letters whose unkeyed hashes share their home among
 * kHomes slots. */
std::vector<std::string> s_collidingNames(size_t n)
{
    std::vector<std::string> names;
    std::string name = "aaaaa";
    for (uint64_t i = 0; names.size() < n; ++i) {
        uint64_t k = i;
        for (char &c : name) {
            c = static_cast<char>('a' + k % 26);
            k /= 26;
        }
        if (s_unkeyedNameHash(name) % kHomes == 0)
            names.push_back(name);
    }
    return names;
}

/* n whole voltages whose unkeyed hashes share their home among kHomes. */
std::vector<double> s_collidingVoltages(size_t n)
{
    std::vector<double> values;
    for (double dX = 0.0; values.size() < n; dX += 1.0)
        if (s_unkeyedXHash(dX) % kHomes == 0)
            values.push_back(dX);
    return values;
}

/* How many homes among kHomes the keyed hashes give. */
template <typename T, typename H>
size_t s_homesUsed(const std::vector<T> &keys, H hash)
{
    std::vector<bool> used(kHomes);
    size_t n = 0;
    for (const T &key : keys) {
        const size_t home = static_cast<size_t>(hash(key) % kHomes);
        n += !used[home];
        used[home] = true;
    }
    return n;
}

/* Keys chosen to share one home under the unkeyed hashes spread over the
 * homes under the keyed one, as any keys would (1000 keys in 4096 homes
 * take some 880), differently under another key; and the tables find
 * every name. */
TEST(KeyedHash, SpreadsKeysChosenToCollide)
{
    const std::vector<std::string> names = s_collidingNames(1000);
    const std::vector<double> voltages = s_collidingVoltages(1000);
    const REC_HASHKEY keys[2] = {{1, 2}, {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL}};
    size_t sameHome = 0;
    for (const REC_HASHKEY &key : keys) {
        EXPECT_GT(
            s_homesUsed(names, [&](const std::string &s) { return REC_HashText(key, s.c_str()); }),
            800u);
        EXPECT_GT(s_homesUsed(voltages,
                              [&](double dX) {
                                  uint64_t u = 0;
                                  memcpy(&u, &dX, sizeof u);
                                  return REC_HashWord(key, u);
                              }),
                  800u);
    }
    for (const std::string &name : names)
        sameHome += REC_HashText(keys[0], name.c_str()) % kHomes ==
                    REC_HashText(keys[1], name.c_str()) % kHomes;
    EXPECT_LT(sameHome, 10u);

    REC_NameTable<int> table;
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(table.Add(names[i].c_str(), static_cast<int>(i)), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        const REC_NameTable<int>::Entry *pEntry = table.Find(names[i].c_str());
        ASSERT_NE(pEntry, nullptr) << names[i];
        EXPECT_EQ(pEntry->first, static_cast<int>(i));
    }
}

/* The process's key is drawn, not fixed, and a new one serves the tables
 * that start afterwards: a table holding names keeps the key they were
 * placed by (and finds them, also as it grows), and serves again once
 * emptied. */
TEST(KeyedHash, TablesKeepTheirKeyWhileTheyHoldNames)
{
    uint64_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    CMN_DrawSecret(&a0, &a1);
    CMN_DrawSecret(&b0, &b1);
    EXPECT_FALSE(a0 == b0 && a1 == b1);
    EXPECT_FALSE(a0 == a1);

    const REC_HASHKEY drawn = REC_HashKey();
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i)
        names.push_back("n" + std::to_string(i));
    REC_NameTable<int> table;
    for (int i = 0; i < 100; ++i)
        table.Add(names[i].c_str(), i);
    REC_SetHashKey({drawn.k0 ^ 0x5555, drawn.k1 + 1});
    for (int i = 100; i < 500; ++i) /* grows under its own key */
        table.Add(names[i].c_str(), i);
    for (int i = 0; i < 500; ++i)
        EXPECT_NE(table.Find(names[i].c_str()), nullptr) << names[i];
    table.Clear();
    for (int i = 0; i < 50; ++i)
        table.Add(names[i].c_str(), i);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(table.Find(names[i].c_str()) != nullptr, i < 50) << names[i];
    REC_SetHashKey(drawn);
}

} // namespace

namespace {

/* ---- the module driver ----------------------------------------------------- */

/* A module of three keywords (the codes of [Submodel] and the two after
 * it): an opening keyword whose lines are the record's own, a block that
 * [End] must close (a block end), and that closing keyword, which takes no
 * data lines. Every step writes what it saw to the record's log. */
struct ToyRecord {
    std::string log;
};
ToyRecord *gpToy = nullptr;
std::string gCompleted;

typedef REC_KIND<ToyRecord, REC_NOFIELD> ToyKind;
typedef REC_KEYWORD<ToyRecord, REC_NOFIELD> ToyKeyword;

const int kOpen = KW_SUBMODEL, kBlock = KW_SUBMODEL + 1, kClose = KW_SUBMODEL + 2;

void s_toyKeyword(ToyRecord *r, const ToyKeyword &k, char *szText, int ePrevious)
{
    r->log += "key " + std::to_string(k.eCode - kOpen) + " '" + szText + "' after " +
              std::to_string(ePrevious == KW_NOT_KEY ? -1 : ePrevious - kOpen) + "; ";
}

void s_toyData(ToyRecord *r, const ToyKeyword &k, char *szLine)
{
    r->log += "data " + std::to_string(k.eCode - kOpen) + " '" + szLine + "'; ";
}

constexpr ToyKind kToyOpen = {0, s_toyKeyword, s_toyData};
constexpr ToyKind kToyBlock = {
    0,
    s_toyKeyword,
    s_toyData,
    [](ToyRecord *r, const ToyKeyword &k, int eNewCode) {
        r->log += eNewCode == k.eEnd ? "closed; " : "left open; ";
        return true;
    },
};
constexpr ToyKind kToyClose = {
    0,
    s_toyKeyword,
    nullptr,
    nullptr,
    [](ToyRecord *r, const ToyKeyword &, int ePrevious) {
        r->log += "arrives after " + std::to_string(ePrevious - kOpen) + "; ";
    },
};
constexpr ToyKeyword kToyRows[] = {
    {kOpen, "Open", KW_NOT_KEY, {}, &kToyOpen},
    {kBlock, "Block", kClose, {}, &kToyBlock},
    {kClose, "Close", KW_NOT_KEY, {}, &kToyClose},
};

REC_GLUE<ToyRecord> s_toyGlue(REC_ENDS eEnds, REC_TEXT eText)
{
    return {kOpen,
            eEnds,
            eText,
            REC_RECORD_CLOSES,
            MSG_SUBMDL_ORPHAN_SUB_MODEL_KEYWORD,
            MSG_SUBMDL_ORPHAN_DATA_LINE_KEYWORD,
            MSG_SUBMDL_UNREACHABLE,
            MSG_TESTDATA_ILLEGAL_KEYWORD,
            0,
            [](ToyRecord *r, int eNewCode) {
                gCompleted = r->log + "completed by " + std::to_string(eNewCode);
            },
            nullptr,
            "IbisParser/toy.cpp",
            7};
}

/* Feeds lines as the parse driver does: a keyword line goes to Fini of the
 * module in force (the toy's once a line went to it), then to ReceiveLine
 * when it is the module's; a data line to ReceiveLine with its keyword. */
struct ToyLine {
    int eKind; /* LINE_KEYWORD or LINE_DATA */
    int eCode;
    const char *szText;
};

std::string s_feed(REC_MODULE<ToyRecord, REC_NOFIELD> &module, const std::vector<ToyLine> &lines,
                   ToyRecord **ppSlot = nullptr)
{
    return CaptureOutput([&] {
        int eInForce = KW_NOT_KEY;
        for (const ToyLine &line : lines) {
            std::string text = line.szText;
            if (line.eKind == LINE_KEYWORD) {
                if (eInForce != KW_NOT_KEY)
                    module.Fini(line.eCode);
                eInForce = line.eCode;
            }
            if (module.Find(line.eCode) != nullptr)
                module.ReceiveLine(line.eKind, line.eCode, &text[0], ppSlot);
        }
    });
}

} // namespace

/* A line with no open record is an orphan; an open record takes the lines
 * of its keywords by their rows, the keyword in force continues until one
 * that is not the module's, and the opening keyword ends the record. */
TEST(RecordModule, KeywordsInForceAndTheEndOfARecord)
{
    REC_MODULE<ToyRecord, REC_NOFIELD> module(kToyRows, gpToy,
                                              s_toyGlue(REC_ENDS_AT_FINI, REC_TEXT_LINE));
    gulLineNum = 3;
    EXPECT_EQ(s_feed(module, {{LINE_KEYWORD, kBlock, "[Block]"}, {LINE_DATA, kBlock, "1 2"}}),
              "ERROR (line    3) - Orphan Sub Model keyword.\n"
              "ERROR (line    3) - Orphan data line keyword.\n");

    ToyRecord record;
    gpToy = &record;
    gCompleted.clear();
    const std::string printed = s_feed(module, {{LINE_KEYWORD, kOpen, "[Open] a"},
                                                {LINE_DATA, kOpen, "x = 1"},
                                                {LINE_KEYWORD, kBlock, "[Block]"},
                                                {LINE_DATA, kBlock, "1 2"},
                                                {LINE_KEYWORD, kClose, "[Close]"},
                                                {LINE_DATA, kClose, "3 4"},
                                                {LINE_KEYWORD, kBlock, "[Block]"},
                                                {LINE_KEYWORD, KW_MODEL, "[Model]"}});
    EXPECT_EQ(printed, "PROGRAM BUG (line    3) - Should Not Be Here: IbisParser/toy.cpp, 7\n");
    EXPECT_EQ(gCompleted, "key 0 '[Open] a' after -1; data 0 'x = 1'; key 1 '[Block]' after 0; "
                          "data 1 '1 2'; closed; arrives after 1; key 2 '[Close]' after 1; "
                          "key 1 '[Block]' after 2; left open; completed by 32");
    EXPECT_EQ(gpToy, nullptr);

    /* A keyword line of a code the module has no row for names the site. */
    ToyRecord other;
    gpToy = &other;
    char model[] = "[Model]";
    EXPECT_EQ(CaptureOutput([&] { module.ReceiveLine(LINE_KEYWORD, KW_MODEL, model); }),
              "PROGRAM BUG (line    3) - IbisParser/toy.cpp:7:Illegal keyword.\n");

    /* A second opening keyword ends the record, and the text a keyword step
     * gets may be the rest after the ']'. */
    REC_MODULE<ToyRecord, REC_NOFIELD> rest(kToyRows, gpToy,
                                            s_toyGlue(REC_ENDS_AT_FINI, REC_TEXT_REST));
    ToyRecord second;
    gpToy = &second;
    s_feed(rest, {{LINE_KEYWORD, kOpen, "[Open] b"}, {LINE_KEYWORD, kOpen, "[Open] c"}});
    EXPECT_EQ(gCompleted, "key 0 'b' after -1; completed by 97");
    EXPECT_EQ(gpToy, nullptr);
}

/* Block ends checked as each keyword line arrives: a keyword that leaves
 * the block open is reported as it arrives, and the end of the record
 * checks once more against the keyword the last Fini brought. Two modules
 * may share their keywords in force. */
TEST(RecordModule, EndsOnArrivalAndSharedKeywords)
{
    REC_MODULE<ToyRecord, REC_NOFIELD> module(kToyRows, gpToy,
                                              s_toyGlue(REC_ENDS_ON_ARRIVAL, REC_TEXT_REST));
    ToyRecord record;
    gpToy = &record;
    gCompleted.clear();
    s_feed(module, {{LINE_KEYWORD, kOpen, "[Open] a"},
                    {LINE_KEYWORD, kBlock, "[Block]"},
                    {LINE_KEYWORD, kOpen, "[Open] b"}});
    EXPECT_EQ(gCompleted, "key 0 'a' after -1; key 1 '' after 0; left open; completed by 97");
    /* the new record's keyword line checks the block before it again */
    EXPECT_EQ(gpToy, nullptr);
    ToyRecord next;
    gpToy = &next;
    s_feed(module, {{LINE_KEYWORD, kOpen, "[Open] b"}});
    EXPECT_EQ(next.log, "left open; key 0 'b' after 1; ");

    REC_MODULE<ToyRecord, REC_NOFIELD> sharer(
        kToyRows, gpToy, s_toyGlue(REC_ENDS_AT_FINI, REC_TEXT_REST), module.InForce());
    s_feed(sharer, {{LINE_KEYWORD, kBlock, "[Block]"}});
    EXPECT_EQ(module.InForce().eCurrent, kBlock);
    module.Reset();
    EXPECT_EQ(gpToy, nullptr);
    EXPECT_EQ(sharer.InForce().eCurrent, KW_NOT_KEY);
}

namespace {

/* A block whose end step leaves it open whatever comes: it holds the
 * record. */
constexpr ToyKind kToyHold = {
    0,
    s_toyKeyword,
    s_toyData,
    [](ToyRecord *r, const ToyKeyword &, int eNewCode) {
        r->log += "held at " + std::to_string(eNewCode) + "; ";
        return false;
    },
};

/* The toy's keywords as a block of another module's record: the opening
 * keyword names its end keyword. */
constexpr ToyKeyword kNestedRows[] = {
    {kOpen, "Open", kClose, {}, &kToyOpen},
    {kBlock, "Block", KW_NOT_KEY, {}, &kToyHold},
    {kClose, "Close", KW_NOT_KEY, {}, &kToyClose},
};

/* Makes the record an opening line asks for in the owner's slot, unless the
 * text says it cannot be made. */
ToyRecord *s_newNested(char *szText, ToyRecord **ppSlot)
{
    if (strcmp(szText, "[Open] fails") == 0)
        return nullptr;
    (*ppSlot)->log += std::string("new '") + szText + "'; ";
    return *ppSlot;
}

REC_GLUE<ToyRecord> s_nestedGlue()
{
    REC_GLUE<ToyRecord> glue = s_toyGlue(REC_ENDS_AT_FINI, REC_TEXT_LINE);
    glue.eClose = REC_CLOSED_BY_END_KEYWORD;
    glue.pfnNew = s_newNested;
    return glue;
}

} // namespace

/* The driver alone sets a module's open record: Init hands it over (Open),
 * a release forgets it (Forget), and a reader that stops early ends it
 * with its completion step (End). */
TEST(RecordModule, TheDriverOpensForgetsAndEndsTheRecord)
{
    REC_MODULE<ToyRecord, REC_NOFIELD> module(kToyRows, gpToy,
                                              s_toyGlue(REC_ENDS_AT_FINI, REC_TEXT_LINE));
    module.Reset();
    ToyRecord record, other;
    module.Open(&record);
    EXPECT_EQ(gpToy, &record);
    EXPECT_FALSE(module.Forget(&other));
    EXPECT_EQ(gpToy, &record);
    gCompleted.clear();
    EXPECT_TRUE(module.Forget(&record));
    EXPECT_EQ(gpToy, nullptr);
    EXPECT_EQ(gCompleted, "");
    EXPECT_FALSE(module.End());

    module.Open(&record);
    EXPECT_TRUE(module.End());
    EXPECT_EQ(gCompleted, "completed by " + std::to_string(KW_NOT_KEY));
    EXPECT_EQ(gpToy, nullptr);
    module.Open(nullptr);
    EXPECT_EQ(gpToy, nullptr);
}

/* A module whose records are blocks of another's: the opening line makes
 * the record in the owner's slot (a line that cannot make one goes no
 * further), the end keyword's line closes it after its own step (Fini's
 * announcing it does not), and a keyword of no row of the module,
 * announced by Fini, ends it too. */
TEST(RecordModule, ANestedRecordOpensAtItsKeywordAndClosesAtItsEnd)
{
    REC_MODULE<ToyRecord, REC_NOFIELD> module(kNestedRows, gpToy, s_nestedGlue());
    module.Reset();
    gulLineNum = 5;
    ToyRecord slot;
    ToyRecord *pSlot = &slot;
    gCompleted.clear();
    EXPECT_EQ(
        s_feed(module, {{LINE_KEYWORD, kOpen, "[Open] fails"}, {LINE_DATA, kOpen, "x"}}, &pSlot),
        "ERROR (line    5) - Orphan data line keyword.\n");
    EXPECT_EQ(gpToy, nullptr);
    EXPECT_EQ(slot.log, "");

    EXPECT_EQ(s_feed(module,
                     {{LINE_KEYWORD, kOpen, "[Open] a"},
                      {LINE_DATA, kOpen, "x"},
                      {LINE_KEYWORD, kClose, "[Close]"}},
                     &pSlot),
              "");
    EXPECT_EQ(gCompleted, "new '[Open] a'; key 0 '[Open] a' after -1; data 0 'x'; arrives after 0; "
                          "key 2 '[Close]' after 0; completed by 99");
    EXPECT_EQ(gpToy, nullptr);

    slot.log.clear();
    s_feed(module, {{LINE_KEYWORD, kOpen, "[Open] b"}, {LINE_KEYWORD, KW_MODEL, "[Model]"}},
           &pSlot);
    EXPECT_EQ(gCompleted, "new '[Open] b'; key 0 '[Open] b' after 2; completed by 32");
    EXPECT_EQ(gpToy, nullptr);
}

/* A block whose end step leaves it open holds the record past a keyword of
 * another module, and keywords of the module still go to it; only a new
 * record of the module ends it, with the completion step. */
TEST(RecordModule, ABlockLeftOpenHoldsTheRecordUntilANewOne)
{
    REC_MODULE<ToyRecord, REC_NOFIELD> module(kNestedRows, gpToy,
                                              s_toyGlue(REC_ENDS_AT_FINI, REC_TEXT_REST));
    module.Reset();
    ToyRecord record;
    module.Open(&record);
    gCompleted.clear();
    s_feed(module, {{LINE_KEYWORD, kOpen, "[Open] a"},
                    {LINE_KEYWORD, kBlock, "[Block]"},
                    {LINE_KEYWORD, KW_MODEL, "[Model]"},
                    {LINE_KEYWORD, kBlock, "[Block]"}});
    EXPECT_EQ(gpToy, &record);
    EXPECT_EQ(gCompleted, "");
    EXPECT_EQ(record.log, "key 0 'a' after -1; key 1 '' after 0; held at 32; held at 98; "
                          "key 1 '' after 1; ");
    s_feed(module, {{LINE_KEYWORD, kBlock, "[Block]"}, {LINE_KEYWORD, kOpen, "[Open] b"}});
    EXPECT_EQ(gpToy, nullptr);
    EXPECT_EQ(gCompleted, record.log + "completed by 97");
}

/* A module's keyword table is checked against the owners of the keyword
 * list: all of an owner's codes, or only codes of that owner. */
TEST(RecordModule, KeywordTablesFollowTheOwnersOfTheKeywordList)
{
    static_assert(!REC_KeywordsOfOwner(kToyRows, OWNER_SUBMDL), "the toy lacks submodel codes");
    static_assert(REC_KeywordsOwnedBy(kToyRows, OWNER_SUBMDL), "the toy's codes are a submodel's");
    static_assert(!REC_KeywordsOwnedBy(kToyRows, OWNER_MDL), "no toy code is a model's");
    constexpr ToyKeyword kSelector[] = {
        {KW_MODEL_SELECTOR, "Model Selector", KW_NOT_KEY, {}, &kToyOpen}};
    static_assert(REC_KeywordsOfOwner(kSelector, OWNER_MSEL), "all of the selector's codes");
    constexpr ToyKeyword kGap[] = {
        {KW_EXTERNAL_REFERENCE - 1, "GND Clamp Reference", KW_NOT_KEY, {}, &kToyOpen},
        {KW_EXTERNAL_REFERENCE, "External Reference", KW_NOT_KEY, {}, nullptr}};
    static_assert(!REC_KeywordsOwnedBy(kGap, OWNER_HDR) && REC_KeywordsOwnedBy(kGap, OWNER_MDL),
                  "a row without a kind stands for no code");
}

namespace {

struct ChainElement {
    ChainElement *pNext;
    void *pData;
    char id;
};

} // namespace

/* A tail knows the end of the list it appended to or found, whichever list
 * is asked about next; a chain links each element after the current one,
 * the first of a fork's branch under the fork, and after an element that
 * could not be made at the chain's end. */
TEST(RecordLists, TailsFindEndsAndChainsHangBranchesFromForks)
{
    Row *pHead = nullptr;
    REC_TAIL<Row> tail;
    EXPECT_EQ(tail.Last(pHead), nullptr);
    Row *pRows[3] = {new Row{nullptr, 0}, new Row{nullptr, 1}, new Row{nullptr, 2}};
    for (Row *p : pRows)
        REC_Append(&pHead, &tail, p);
    EXPECT_EQ(tail.Last(pHead), pRows[2]);
    Row other = {nullptr, 9}, otherHead = {&other, 8};
    EXPECT_EQ(tail.Last(&otherHead), &other);
    EXPECT_EQ(tail.Last(pHead), pRows[2]);
    pRows[2]->pNext = new Row{nullptr, 3}; /* linked behind the tail's back */
    EXPECT_EQ(tail.Last(pHead)->id, 3);
    EXPECT_EQ(REC_Append(&pHead, &tail, new Row{nullptr, 4}), 4u);
    EXPECT_EQ(tail.Last(pHead)->id, 4);
    gFreed = 0;
    REC_FreeList(pHead, s_freeRow);
    EXPECT_EQ(gFreed, 5);

    ChainElement a = {nullptr, nullptr, 'a'}, fork = {nullptr, nullptr, 'f'},
                 b = {nullptr, nullptr, 'b'}, c = {nullptr, nullptr, 'c'},
                 d = {nullptr, nullptr, 'd'}, e = {nullptr, nullptr, 'e'};
    ChainElement *pChain = nullptr;
    REC_CHAIN<ChainElement> chain;
    chain.Link(&pChain, &a);
    chain.Link(&pChain, &fork);
    chain.forks.push_back(&fork);
    chain.Link(&pChain, &b);
    chain.Link(&pChain, &c);
    chain.pCurrent = chain.forks.back(); /* Endfork */
    chain.forks.pop_back();
    chain.Link(&pChain, &d);
    chain.pCurrent = nullptr; /* an element that could not be made */
    chain.Link(&pChain, &e);
    EXPECT_EQ(pChain, &a);
    EXPECT_EQ(a.pNext, &fork);
    EXPECT_EQ(fork.pData, &b);
    EXPECT_EQ(b.pNext, &c);
    EXPECT_EQ(c.pNext, nullptr);
    EXPECT_EQ(fork.pNext, &d);
    EXPECT_EQ(d.pNext, &e);
    chain.Clear();
    EXPECT_EQ(chain.pCurrent, nullptr);
    EXPECT_TRUE(chain.forks.empty());
}
