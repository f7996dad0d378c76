/*
 * The message table checked mechanically: ordered keys, each once; codes
 * only in the modules' blocks; several texts for one code only where the
 * checker has them; exact texts where they are easy to get wrong; every
 * call site of the checker's sources raising a message of the table by its
 * name, with its kind and with as many arguments as the message's format
 * takes; no message code spelled by number anywhere it is passed around;
 * and the whole table against a second transcription of its rows
 * (message_texts.txt).
 */
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>

#include "errlog.h"
#include "ibis_test_support.h"

namespace {

const char kSourceDir[] = "../../IbisParser/";

const ERRLOG_ENTRY *s_row(int key)
{
    const int i = BSearchErrorLogTable(key);
    return i < 0 ? nullptr : &errorLogTable[i];
}

/* ---- the table itself ------------------------------------------------ */

TEST(MessageTable, KeysAreOrderedAndUnique)
{
    ASSERT_GT(errorLogTableSize, 1000);
    EXPECT_EQ(errorLogTable[0].code, 0);
    for (int i = 1; i < errorLogTableSize; ++i) {
        const ERRLOG_ENTRY &a = errorLogTable[i - 1];
        const ERRLOG_ENTRY &b = errorLogTable[i];
        EXPECT_TRUE(a.code < b.code || (a.code == b.code && a.variant < b.variant))
            << "row " << i << ": code " << b.code << " variant " << b.variant;
        if (b.variant > 0) {
            EXPECT_EQ(a.variant, b.variant - 1) << "code " << b.code << " skips a variant";
        }
    }
}

struct Block {
    int first;
    int last;
};

/* One block per source module. */
const Block kBlocks[] = {
    {100, 263},   {500, 553},   {600, 614},   {700, 729},   {800, 818},   {900, 923},
    {1000, 1020}, {1100, 1115}, {1200, 1217}, {1300, 1314}, {1400, 1404}, {1500, 1513},
    {1600, 1605}, {1700, 1720}, {1800, 1846}, {1900, 1924}, {2000, 2021}, {2100, 2101},
    {2200, 2239}, {2300, 2344}, {2400, 2444}, {2500, 2508}, {2600, 2631}, {2700, 2709},
    {2800, 2811}, {2900, 2909}, {3000, 3014}, {3100, 3123}, {3200, 3234}, {3300, 3300},
    {3400, 3470}, {3600, 3600}, {3700, 3718}, {3800, 3820}, {3900, 3904}, {4000, 4025},
    {4200, 4216}, {4300, 4369}, {4500, 4506}, {4600, 4635}, {4700, 4732}, {4800, 4808},
    {4900, 4911},
};

TEST(MessageTable, CodesLieInTheModulesBlocks)
{
    for (int i = 1; i < errorLogTableSize; ++i) {
        const int code = errorLogTable[i].code;
        bool inBlock = false;
        for (const Block &b : kBlocks)
            inBlock = inBlock || (code >= b.first && code <= b.last);
        EXPECT_TRUE(inBlock) << code;
    }
}

TEST(MessageTable, OnlyTheSharedCodesHaveSeveralTexts)
{
    /* The root record shares 3900 and 3901 with the range module; the
     * board modules give 4300 to 4309 several texts each; 3116 has a form
     * without the plural letter (a %c cannot print nothing). */
    std::map<int, int> variants;
    for (int i = 0; i < errorLogTableSize; ++i)
        if (errorLogTable[i].variant > 0)
            variants[errorLogTable[i].code] = errorLogTable[i].variant;
    const std::map<int, int> expected = {
        {3116, 1}, {3900, 1}, {3901, 1}, {4300, 3}, {4301, 3}, {4302, 2}, {4303, 3},
        {4304, 3}, {4305, 2}, {4306, 2}, {4307, 2}, {4308, 2}, {4309, 2},
    };
    EXPECT_EQ(variants, expected);
}

TEST(MessageTable, TextsAreExact)
{
    const struct {
        int key;
        const char *text;
        ERRLOG_LEVEL kind;
    } cases[] = {
        {900, "Could not determine Version for file %s", ERRLOG_ERROR},
        {905, "Exceeds %d chararacters.", ERRLOG_LINE_ERROR},
        {907, "Data for unknown keyword.\n%s", ERRLOG_LINE_ERROR},
        {909, "Previous keyword not terminated properly. Possibly missing a \"/\"\n",
         ERRLOG_LINE_ERROR},
        {1005, "Duplicate IBIS_Ver keyword", ERRLOG_LINE_ERROR},
        {1007, "IBIS_Version must be first keyword.\n", ERRLOG_LINE_ERROR},
        {3903, "Typ value is not in between Min and Max ", ERRLOG_LINE_WARN},
        {1403, "Value %e repeated in the First Column", ERRLOG_LINE_WARN},
        {1500,
         "Model '%s': %s VI curves cannot drive through Vmeas=%gV\n"
         "          given load Rref=%g Ohms to Vref=%gV",
         ERRLOG_WARN},
        {1817,
         "Circuit Call Line %d instantiates  External Circuit at %d with Floating "
         "Internal Node <%s> type %s",
         ERRLOG_ERROR},
        {2433,
         "Submodel %s: [Submodel Spec] Off_delay  cannot be specified with "
         "Dynamic_clamp submodels",
         ERRLOG_ERROR},
        {1716, "Model '%s': C_comp %s value %gpF out of expected range (%gpF, %gpF)  ",
         ERRLOG_WARN},
        {249, "Orphan External Cucuit keyword.", ERRLOG_LINE_ERROR},
        {4631, "Parameter %s or %s should be specified for %s", ERRLOG_ERROR},
        {4700, "", ERRLOG_ERROR},
        {3900, "Unable to Parse %s: %s %d", ERRLOG_LINE_BUG},
        {ERRLOG_VARIANT(3900, 1), "Unable to create IBIS.", ERRLOG_ERROR},
        {ERRLOG_VARIANT(3901, 1), "Required keyword 'Component' not found.", ERRLOG_ERROR},
        {ERRLOG_VARIANT(4305, 2), "Unknown file extension'%s'. Should be '.ibs' or '.ebd'",
         ERRLOG_LINE_ERROR},
        {ERRLOG_VARIANT(4306, 2), "Board Description '%s' is duplicated within the .ebd file.",
         ERRLOG_ERROR},
    };
    for (const auto &c : cases) {
        const ERRLOG_ENTRY *row = s_row(c.key);
        ASSERT_NE(row, nullptr) << c.key;
        EXPECT_STREQ(row->format, c.text) << c.key;
        EXPECT_EQ(row->kind, c.kind) << c.key;
    }
}

/* ---- call sites ------------------------------------------------------- */

/* Codes that the checker raises with either of two kinds, by call site. */
const std::set<std::pair<int, ERRLOG_LEVEL>> kSecondKinds = {
    {134, ERRLOG_LINE_BUG},  {191, ERRLOG_WARN},      {192, ERRLOG_WARN},
    {534, ERRLOG_BUG},       {1303, ERRLOG_LINE_BUG}, {1503, ERRLOG_WARN},
    {2002, ERRLOG_LINE_BUG}, {2213, ERRLOG_BUG},      {2321, ERRLOG_BUG},
    {2415, ERRLOG_LINE_BUG}, {2703, ERRLOG_LINE_BUG}, {2802, ERRLOG_LINE_BUG},
    {3203, ERRLOG_LINE_BUG}, {3803, ERRLOG_LINE_BUG}, {4702, ERRLOG_BUG},
    {4802, ERRLOG_BUG},
};

const std::map<std::string, ERRLOG_LEVEL> kFunctionKinds = {
    {"Bug", ERRLOG_BUG},
    {"LineBug", ERRLOG_LINE_BUG},
    {"Error", ERRLOG_ERROR},
    {"LineError", ERRLOG_LINE_ERROR},
    {"Warn", ERRLOG_WARN},
    {"LineWarn", ERRLOG_LINE_WARN},
    {"Caution", ERRLOG_CAUTION},
    {"Note", ERRLOG_NOTE},
    {"LineNote", ERRLOG_LINE_NOTE},
};

std::string s_readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/* The source with its comments blanked out (strings kept). */
std::string s_withoutComments(const std::string &src)
{
    std::string out = src;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '"' || out[i] == '\'') {
            const char quote = out[i];
            for (++i; i < out.size() && out[i] != quote; ++i)
                if (out[i] == '\\')
                    ++i;
        } else if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            --i;
        }
    }
    return out;
}

/* Splits the argument list (or brace initializer) that starts after the
 * '(' (or '{') at pos into top-level arguments; pos ends after the closing
 * bracket. */
std::vector<std::string> s_arguments(const std::string &src, size_t &pos)
{
    std::vector<std::string> args;
    std::string current;
    int depth = 0;
    for (; pos < src.size(); ++pos) {
        const char c = src[pos];
        if (c == '"' || c == '\'') {
            const size_t start = pos;
            for (++pos; pos < src.size() && src[pos] != c; ++pos)
                if (src[pos] == '\\')
                    ++pos;
            current += src.substr(start, pos - start + 1);
            continue;
        }
        if (c == '(' || c == '{' || c == '[')
            ++depth;
        if ((c == ')' || c == '}' || c == ']') && depth-- == 0) {
            ++pos;
            break;
        }
        if (c == ',' && depth == 0) {
            args.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    args.push_back(current);
    std::vector<std::string> trimmed;
    for (std::string &a : args) {
        const size_t b = a.find_first_not_of(" \t\r\n");
        const size_t e = a.find_last_not_of(" \t\r\n");
        a = b == std::string::npos ? std::string() : a.substr(b, e - b + 1);
        if (a == "REC_HERE") { /* the reporting site: two arguments, file and line */
            trimmed.push_back("__FILE__");
            a = "__LINE__";
        }
        trimmed.push_back(a);
    }
    return trimmed;
}

/* Conversions of a printf format: 's' text, 'i' integer, 'f' floating. */
std::string s_conversions(const char *format)
{
    std::string kinds;
    for (const char *p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && strchr("-+ #0", *p))
            ++p;
        for (; *p && (strchr("0123456789.*", *p)); ++p)
            if (*p == '*')
                kinds += 'i';
        while (*p && strchr("hlLzjt", *p))
            ++p;
        if (*p == 's')
            kinds += 's';
        else if (*p && strchr("diuxXc", *p))
            kinds += 'i';
        else if (*p && strchr("eEfgG", *p))
            kinds += 'f';
        else
            kinds += '?';
    }
    return kinds;
}

/* What an argument evidently is: 's', 'i', or '?' when the test cannot
 * tell without the compiler. */
char s_argumentKind(const std::string &arg)
{
    if (!arg.empty() && arg[0] == '"')
        return 's';
    if (!arg.empty() && arg[0] == '\'')
        return 'i';
    if (arg == "__LINE__")
        return 'i';
    if (arg.find("__FILE__") != std::string::npos || arg == "s_source()")
        return 's';
    return '?';
}

/* The message names, as the sources spell them, with their keys. */
std::map<std::string, int> s_namedKeys()
{
    return {
#define ERRLOG_MESSAGE(name, code, variant, kind, format) {#name, name},
#include "errlog_messages.def"
#undef ERRLOG_MESSAGE
    };
}

/* The key a transcribed row gives (a code, ERRLOG_VARIANT(code, n), or a
 * message name), or -1. */
int s_resolveKey(const std::string &arg, const std::map<std::string, int> &named)
{
    static const std::regex number(R"(\d+)");
    static const std::regex variant(R"(ERRLOG_VARIANT\((\d+),\s*(\d+)\))");
    std::smatch m;
    if (std::regex_match(arg, number))
        return std::stoi(arg);
    if (std::regex_match(arg, m, variant))
        return ERRLOG_VARIANT(std::stoi(m[1]), std::stoi(m[2]));
    const auto it = named.find(arg);
    return it == named.end() ? -1 : it->second;
}

/* The message names an argument mentions, in order (one, or the branches of
 * a conditional). */
std::vector<std::string> s_namesIn(const std::string &arg)
{
    static const std::regex name(R"(\bMSG_\w+)");
    std::vector<std::string> names;
    for (std::sregex_iterator it(arg.begin(), arg.end(), name), end; it != end; ++it)
        names.push_back(it->str());
    return names;
}

/* A number in an argument that could only be a message code: 0 means "no
 * message" and the smallest code is 100. */
bool s_hasCodeNumber(const std::string &arg)
{
    static const std::regex number(R"((^|[^\w.])([1-9]\d{2,})(?![\w.]))");
    return std::regex_search(arg, number);
}

std::vector<std::string> s_sourceFiles()
{
    std::vector<std::string> files;
    DIR *dir = opendir(kSourceDir);
    if (!dir)
        return files;
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        if ((name.size() > 4 && name.compare(name.size() - 4, 4, ".cpp") == 0) ||
            (name.size() > 2 && name.compare(name.size() - 2, 2, ".h") == 0))
            files.push_back(name);
    }
    closedir(dir);
    return files;
}

/* Every call of the coded family raises a message by its name (or a code
 * computed from names elsewhere); each name it gives is a row of the table,
 * raised with the row's kind and with the arguments its format takes. */
TEST(MessageTable, EveryCallSiteMatchesItsRow)
{
    const std::map<std::string, int> named = s_namedKeys();
    ASSERT_FALSE(named.empty());
    const std::regex call(R"(\bERRLOG_(\w+)New\s*\()");
    int calls = 0;
    int checked = 0;
    for (const std::string &file : s_sourceFiles()) {
        if (file.compare(0, 6, "errlog") == 0)
            continue; /* the log itself */
        const std::string src = s_withoutComments(s_readFile(std::string(kSourceDir) + file));
        for (std::sregex_iterator it(src.begin(), src.end(), call), end; it != end; ++it) {
            size_t pos = static_cast<size_t>(it->position(0) + it->length(0));
            const std::vector<std::string> args = s_arguments(src, pos);
            const std::string where = file + ": " + it->str(0) + args[0];
            const auto kind = kFunctionKinds.find((*it)[1]);
            ASSERT_NE(kind, kFunctionKinds.end()) << where;
            ++calls;
            EXPECT_FALSE(s_hasCodeNumber(args[0]) ||
                         args[0].find_first_not_of("0123456789") == std::string::npos)
                << where << ": raised by number, not by name";
            EXPECT_EQ(args[0].find("ERRLOG_VARIANT"), std::string::npos)
                << where << ": raised by key, not by name";
            for (const std::string &name : s_namesIn(args[0])) {
                const auto key = named.find(name);
                ASSERT_NE(key, named.end()) << where << ": no message " << name;
                const ERRLOG_ENTRY *row = s_row(key->second);
                ASSERT_NE(row, nullptr) << where;
                ++checked;
                EXPECT_TRUE(row->kind == kind->second ||
                            kSecondKinds.count({row->code, kind->second}))
                    << where << ": " << name << " raised as another kind than the table's";
                const std::string wanted = s_conversions(row->format);
                ASSERT_EQ(args.size() - 1, wanted.size())
                    << where << ": " << name << " \"" << row->format << "\"";
                for (size_t i = 1; i < args.size(); ++i) {
                    const char have = s_argumentKind(args[i]);
                    EXPECT_TRUE(have == '?' || have == wanted[i - 1])
                        << where << ": argument " << i << " (" << args[i] << ")";
                }
            }
        }
    }
    EXPECT_GT(calls, 900);
    EXPECT_GT(checked, 800);
}

/* The glue of every record module (REC_MODULE) names the messages of lines
 * that find nothing to go to; the driver raises them with their table's
 * kind and the module's site. Each is a line error or a line bug whose
 * text takes nothing, or the site (a text and a number); the orphan lines
 * are line errors. */
TEST(MessageTable, EveryGlueMessageIsALineMessageOfTheSite)
{
    const std::map<std::string, int> named = s_namedKeys();
    const std::regex module(R"(\bREC_MODULE<[^;>]*>\s+\w+\s*\()");
    int modules = 0;
    for (const std::string &file : s_sourceFiles()) {
        const std::string src = s_withoutComments(s_readFile(std::string(kSourceDir) + file));
        for (std::sregex_iterator it(src.begin(), src.end(), module), end; it != end; ++it) {
            size_t pos = src.find('{', static_cast<size_t>(it->position(0) + it->length(0)));
            ASSERT_NE(pos, std::string::npos) << file;
            ++pos;
            const std::vector<std::string> glue = s_arguments(src, pos);
            ASSERT_GE(glue.size(), 9u) << file;
            ++modules;
            for (size_t i = 4; i < 9; ++i) {
                if (glue[i] == "0")
                    continue;
                const auto key = named.find(glue[i]);
                ASSERT_NE(key, named.end()) << file << ": " << glue[i];
                const ERRLOG_ENTRY *row = s_row(key->second);
                ASSERT_NE(row, nullptr) << file << ": " << glue[i];
                const std::string wanted = s_conversions(row->format);
                if (i < 6) {
                    EXPECT_EQ(row->kind, ERRLOG_LINE_ERROR) << file << ": " << glue[i];
                    EXPECT_EQ(wanted, "") << file << ": " << glue[i];
                } else {
                    EXPECT_TRUE(row->kind == ERRLOG_LINE_ERROR || row->kind == ERRLOG_LINE_BUG)
                        << file << ": " << glue[i];
                    EXPECT_TRUE(wanted.empty() || wanted == "si") << file << ": " << glue[i];
                }
            }
        }
    }
    EXPECT_GE(modules, 11);
}

/* The other places a code is passed: the record helpers' code arguments,
 * the code tuples, variables that hold a code. None spells a code by
 * number, and no module keeps codes of its own (named constants beside the
 * message names). */
TEST(MessageTable, NoCodeIsPassedByNumber)
{
    /* helper -> its arguments (from 0) that carry message codes */
    const std::map<std::string, std::vector<size_t>> helpers = {
        {"REC_MatchValue", {4, 5}},    {"REC_SplitLine", {3}},      {"REC_FirstToken", {4}},
        {"REC_ExpectNoItems", {2, 3}}, {"REC_StoreName", {4, 5}},   {"REC_RequireOpen", {2, 3}},
        {"REC_ReplaceRepeated", {2}},  {"CRV_CheckEndsNotNA", {2}},
    };
    const std::regex helper(R"(\b(REC_\w+|CRV_\w+)\s*\()");
    const std::regex tuple(R"(\b(REC_SUBCODES|REC_NAMECODES|CountCodes)\s+\w+\s*=\s*\{)");
    const std::regex holder(R"(\b\w*Code\w*\s*=(?!=)[^;]*;)");
    const std::regex constant(R"(\bconst(expr)?\s+int\s+k(Err|Bug|Warn|Note|Caution)\w*\s*=)");
    int helperCalls = 0;
    for (const std::string &file : s_sourceFiles()) {
        if (file.compare(0, 6, "errlog") == 0)
            continue;
        const std::string src = s_withoutComments(s_readFile(std::string(kSourceDir) + file));
        for (std::sregex_iterator it(src.begin(), src.end(), helper), end; it != end; ++it) {
            const auto h = helpers.find((*it)[1]);
            if (h == helpers.end())
                continue;
            size_t pos = static_cast<size_t>(it->position(0) + it->length(0));
            const std::vector<std::string> args = s_arguments(src, pos);
            ++helperCalls;
            for (size_t i : h->second) {
                if (i < args.size()) {
                    EXPECT_FALSE(s_hasCodeNumber(args[i]))
                        << file << ": " << it->str(0) << " argument " << i << " (" << args[i]
                        << ")";
                }
            }
        }
        for (std::sregex_iterator it(src.begin(), src.end(), tuple), end; it != end; ++it) {
            size_t pos = static_cast<size_t>(it->position(0) + it->length(0));
            for (const std::string &arg : s_arguments(src, pos))
                EXPECT_FALSE(s_hasCodeNumber(arg)) << file << ": " << it->str(0) << " " << arg;
        }
        for (std::sregex_iterator it(src.begin(), src.end(), holder), end; it != end; ++it)
            EXPECT_FALSE(s_hasCodeNumber(it->str(0))) << file << ": " << it->str(0);
        EXPECT_FALSE(std::regex_search(src, constant)) << file << ": a code constant of its own";
        EXPECT_EQ(src.find("ERRLOG_VARIANT"), std::string::npos) << file << ": a key by number";
    }
    EXPECT_GT(helperCalls, 40);
}

/* Every message name the sources mention is a row of the table. */
TEST(MessageTable, EveryNameUsedIsInTheTable)
{
    const std::map<std::string, int> named = s_namedKeys();
    const std::regex name(R"(\bMSG_\w+)");
    int uses = 0;
    for (const std::string &file : s_sourceFiles()) {
        const std::string src = s_withoutComments(s_readFile(std::string(kSourceDir) + file));
        for (std::sregex_iterator it(src.begin(), src.end(), name), end; it != end; ++it) {
            ++uses;
            EXPECT_EQ(named.count(it->str()), 1u) << file << ": " << it->str();
        }
    }
    EXPECT_GT(uses, 1000);
}

/* The names are one per row and say what went wrong under their module's
 * prefix: MSG_, the block's module, then words. */
TEST(MessageTable, NamesAreOnePerRow)
{
    const std::map<std::string, int> named = s_namedKeys();
    EXPECT_EQ(static_cast<int>(named.size()), errorLogTableSize);
    std::set<int> keys;
    for (const auto &n : named) {
        EXPECT_TRUE(keys.insert(n.second).second) << n.first << ": a key named twice";
        EXPECT_NE(s_row(n.second), nullptr) << n.first;
        EXPECT_TRUE(std::regex_match(n.first, std::regex(R"(MSG_[A-Z][A-Z0-9]*(_[A-Z0-9]+)+)")))
            << n.first;
    }
}

/* ---- the whole table against its second transcription --------------- */

const std::map<std::string, ERRLOG_LEVEL> kKindWords = {
    {"bug", ERRLOG_BUG},         {"bug(line)", ERRLOG_LINE_BUG},
    {"error", ERRLOG_ERROR},     {"error(line)", ERRLOG_LINE_ERROR},
    {"warning", ERRLOG_WARN},    {"warning(line)", ERRLOG_LINE_WARN},
    {"caution", ERRLOG_CAUTION}, {"note(line)", ERRLOG_LINE_NOTE},
    {"info", ERRLOG_INFO},
};

/* One line of message_texts.txt: key, kinds (comma-separated, "-" for
 * none) and the quoted text with \n for a line break. */
struct TranscribedRow {
    std::string key;
    std::vector<ERRLOG_LEVEL> kinds;
    std::string text;
};

bool s_parseTranscribedRow(const std::string &line, TranscribedRow &row)
{
    const size_t tab1 = line.find('\t');
    const size_t tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos || line.size() < tab2 + 3 ||
        line[tab2 + 1] != '"' || line.back() != '"')
        return false;
    row.key = line.substr(0, tab1);
    std::istringstream kinds(line.substr(tab1 + 1, tab2 - tab1 - 1));
    for (std::string word; std::getline(kinds, word, ',');) {
        const auto it = kKindWords.find(word);
        if (it != kKindWords.end())
            row.kinds.push_back(it->second);
        else if (word != "-")
            return false;
    }
    const std::string quoted = line.substr(tab2 + 2, line.size() - tab2 - 3);
    for (size_t i = 0; i < quoted.size(); ++i) {
        if (quoted.compare(i, 2, "\\n") == 0) {
            row.text += '\n';
            ++i;
        } else {
            row.text += quoted[i];
        }
    }
    return true;
}

TEST(MessageTable, EveryRowAgreesWithItsSecondTranscription)
{
    std::ifstream in("message_texts.txt", std::ios::binary);
    ASSERT_TRUE(in.is_open());
    const std::map<std::string, int> named = s_namedKeys();
    std::set<int> seen;
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        ++lines;
        TranscribedRow want;
        ASSERT_TRUE(s_parseTranscribedRow(line, want)) << line;
        const int key = s_resolveKey(want.key, named);
        ASSERT_GE(key, 0) << want.key;
        const int i = BSearchErrorLogTable(key);
        ASSERT_GE(i, 0) << want.key << ": no such row";
        EXPECT_TRUE(seen.insert(i).second) << want.key << ": row given twice";
        const ERRLOG_ENTRY &row = errorLogTable[i];
        EXPECT_EQ(std::string(row.format), want.text) << want.key;
        /* The table holds one of the kinds; call sites may raise the
         * others only where the call-site check allows a second kind. */
        bool tableKindListed = want.kinds.empty();
        for (ERRLOG_LEVEL kind : want.kinds) {
            if (kind == row.kind)
                tableKindListed = true;
            else
                EXPECT_TRUE(kSecondKinds.count({row.code, kind})) << want.key << " as " << kind;
        }
        EXPECT_TRUE(tableKindListed) << want.key << ": table kind " << row.kind;
    }
    EXPECT_EQ(lines, errorLogTableSize) << "rows of the table with no transcribed row";
}

} // namespace
