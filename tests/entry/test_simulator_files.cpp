// What docs/models.md gives a simulator user to copy, against the libraries and
// the project's own checker: each library's .ami text passes ibis_checker
// without a message and says what its library does (the root and the model
// parameters it reads, their defaults and the values each accepts, whether it
// has AMI_GetWave), Ignore_Bits covers the filters' start-up, and every
// amihost example passes a parameter string the library reads without a
// warning; and its parameter tables, .ami texts and complete parameter
// strings give each model's parameters as the model class's table does.
#include "AmiLibrary.h"
#include "ParameterTable.h"
#include "ProcessSupport.h"
#include "Redriver_FRL_Signal_Path.h"
#include "Redriver_TMDS_Signal_Path.h"
#include "Settling.h"
#include "Stimulus.h"
#include "ami.h"
#include "c_numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tests run in tests/entry of the checkout; the file for a simulator's
// user holds the .ami texts and the amihost examples.
const char* const kModelsDoc = "../../docs/models.md";

struct ModelFile {
    const char* name; // the library, and the .ami file's name without extension
    const char* root; // the root the library reads its parameters under
    const char* library;
};

const ModelFile kFiles[] = {
    {"frl_model", "Redriver_FRL_Signal_Path", FRL_MODEL_PATH},
    {"tmds_model", "Redriver_TMDS_Signal_Path", TMDS_MODEL_PATH},
    {"thru_model", "Thru", THRU_MODEL_PATH},
};

// A library loaded once for the whole program.
const AmiHost::AmiLibrary& Library(const std::string& path)
{
    static std::map<std::string, std::unique_ptr<AmiHost::AmiLibrary>> loaded;
    std::unique_ptr<AmiHost::AmiLibrary>& library = loaded[path];
    if (!library) {
        library = std::make_unique<AmiHost::AmiLibrary>(path);
    }
    EXPECT_TRUE(library->IsLoaded()) << library->Error();
    return *library;
}

// The .ami text that docs/models.md gives for a root: the indented block whose
// first line holds the opening of the root alone, without its indent.
std::string AmiText(const std::string& root)
{
    const std::vector<std::string> lines = QvTest::Lines(QvTest::ReadText(kModelsDoc));
    std::string text;
    int found = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "    (" + root) {
            continue;
        }
        ++found;
        for (size_t j = i; j < lines.size() && lines[j].rfind("    ", 0) == 0; ++j) {
            text += lines[j].substr(4) + "\n";
        }
    }
    EXPECT_EQ(found, 1) << "docs/models.md should give one .ami text for " << root;
    return text;
}

// ---- the parsed .ami tree ----

struct Tree {
    PTREE tree = nullptr;
    explicit Tree(const std::string& text)
    {
        EXPECT_EQ(GetParsedTree(text.c_str(), &tree), AMI_PARSE_OK) << text;
    }
    ~Tree() { FreeParsedTree(&tree); }
    const BRANCH_STRUCT* Root() const
    {
        return tree == nullptr ? nullptr : static_cast<const BRANCH_STRUCT*>(tree->pNodes[0].pNode);
    }
};

template <class T>
std::vector<const T*> Children(const BRANCH_STRUCT* branch, int type)
{
    std::vector<const T*> children;
    for (int i = 0; branch != nullptr && i < branch->nItems; ++i) {
        if (branch->pItems[i].eNodeType == type && branch->pItems[i].pNode != nullptr) {
            children.push_back(static_cast<const T*>(branch->pItems[i].pNode));
        }
    }
    return children;
}

const BRANCH_STRUCT* Branch(const BRANCH_STRUCT* parent, const std::string& name)
{
    for (const BRANCH_STRUCT* b : Children<BRANCH_STRUCT>(parent, AMI_NODE_BRANCH)) {
        if (b->szName == name) {
            return b;
        }
    }
    return nullptr;
}

// The values of a parameter's leaf, such as {"Range", "8", "0", "15"}.
std::vector<std::string> Values(const BRANCH_STRUCT* parameter, const std::string& leaf)
{
    std::vector<std::string> values;
    for (const LEAF_STRUCT* l : Children<LEAF_STRUCT>(parameter, AMI_NODE_LEAF)) {
        if (l->szName == leaf) {
            for (int i = 0; i < l->nItems; ++i) {
                values.push_back(l->pItems[i].szValue);
            }
        }
    }
    return values;
}

std::string ReservedDefault(const BRANCH_STRUCT* root, const std::string& parameter)
{
    const std::vector<std::string> values =
        Values(Branch(Branch(root, "Reserved_Parameters"), parameter), "Default");
    return values.size() == 1 ? values[0] : "(no single Default)";
}

// ---- the library as a simulator drives it ----

// One instance at 16 samples per bit from AMI_Init to AMI_Close.
class Session {
public:
    Session(const AmiHost::AmiLibrary& library, const std::string& params) : m_library(library)
    {
        std::vector<char> text(params.begin(), params.end());
        text.push_back('\0');
        double impulse[4] = {1.0, 0.5, 0.25, 0.0};
        char* msg = nullptr;
        m_status =
            library.Init()(impulse, 4, 0, 6.25e-12, 1e-10, text.data(), nullptr, &m_handle, &msg);
        m_message = msg == nullptr ? "" : msg;
    }
    ~Session() { m_library.Close()(m_handle); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    long Status() const { return m_status; }
    const std::string& Message() const { return m_message; }
    std::vector<double> Output() const
    {
        std::vector<double> wave = AmiHost::MakePrbsWave(7, 40, 16);
        std::vector<double> clocks(wave.size() + 1);
        EXPECT_EQ(m_library.GetWave()(wave.data(), static_cast<long>(wave.size()), clocks.data(),
                                      nullptr, m_handle),
                  1);
        return wave;
    }

private:
    const AmiHost::AmiLibrary& m_library;
    void* m_handle = nullptr;
    long m_status = -1;
    std::string m_message;
};

struct Parameter {
    std::string name;
    std::vector<std::string> format; // Range typ min max, or List v...
    std::string defaultValue;
};

std::string ParameterString(const std::string& root, const std::vector<Parameter>& parameters,
                            const std::string& skip = "", const std::string& name = "",
                            const std::string& value = "")
{
    std::string text = "(" + root;
    for (const Parameter& p : parameters) {
        if (p.name != skip) {
            text += " (" + p.name + " " + (p.name == name ? value : p.defaultValue) + ")";
        }
    }
    return text + ")";
}

std::string Warning(const std::string& root, const std::string& parameter)
{
    return "The IBIS-AMI model, " + root + ", is unable to initialize the parameter " + parameter +
           " from the AMI_Init arguments.  The model will use the default setting. ";
}

// The least and the most value a parameter's Format allows; each whole
// number between them is allowed too.
std::pair<int, int> Span(const Parameter& p)
{
    std::vector<int> values;
    for (size_t i = p.format[0] == "Range" ? 2 : 1; i < p.format.size(); ++i) {
        values.push_back(std::stoi(p.format[i]));
    }
    EXPECT_FALSE(values.empty()) << p.name;
    if (values.empty()) {
        return {0, -1};
    }
    if (p.format[0] == "List") {
        for (size_t i = 1; i < values.size(); ++i) {
            EXPECT_EQ(values[i], values[i - 1] + 1) << p.name << ": a List of neighbours";
        }
    }
    return {values.front(), values.back()};
}

} // namespace

TEST(SimulatorFiles, EachAmiTextPassesTheCheckerWithoutAMessage)
{
    for (const ModelFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const std::string path =
            QvTest::ProcessScratchPath(std::string("qv_ami_") + f.name + "_").string() + ".ami";
        QvTest::WriteText(path, AmiText(f.root));
        const QvTest::ProgramResult r = QvTest::RunProgram({QV_IBIS_CHECKER, path});
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(
            QvTest::Lines(r.out),
            (std::vector<std::string>{"", "Checking " + path + " for IBIS 5.0 Compatibility...", "",
                                      "Errors  : 0", "", "File Passed"}));
        EXPECT_EQ(r.err, "");
    }
}

// GetWave_Exists is True exactly for a library with AMI_GetWave, and
// Init_Returns_Impulse exactly for the one whose AMI_Init runs the impulse
// response through the model instead.
TEST(SimulatorFiles, EachAmiTextSaysWhetherItsLibraryHasGetWave)
{
    for (const ModelFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const Tree tree(AmiText(f.root));
        ASSERT_NE(tree.Root(), nullptr);
        EXPECT_EQ(tree.Root()->szName, std::string(f.root));
        const bool getWave = Library(f.library).GetWave() != nullptr;
        EXPECT_EQ(ReservedDefault(tree.Root(), "GetWave_Exists"), getWave ? "True" : "False");
        EXPECT_EQ(ReservedDefault(tree.Root(), "Init_Returns_Impulse"), getWave ? "False" : "True");
    }
}

// The string a simulator forms from a .ami text (the root, each In
// parameter at its Default) initialises without a word and runs as the
// library's own defaults; each parameter left out draws its own warning, so
// the file names exactly the parameters the library reads; and the values a
// Range or List allows are the ones the library accepts.
TEST(SimulatorFiles, EachAmiTextNamesWhatItsLibraryReads)
{
    for (const ModelFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const Tree tree(AmiText(f.root));
        std::vector<Parameter> parameters;
        for (const BRANCH_STRUCT* p :
             Children<BRANCH_STRUCT>(Branch(tree.Root(), "Model_Specific"), AMI_NODE_BRANCH)) {
            EXPECT_EQ(Values(p, "Usage"), std::vector<std::string>{"In"}) << p->szName;
            EXPECT_EQ(Values(p, "Type"), std::vector<std::string>{"Integer"}) << p->szName;
            const std::vector<std::string> defaults = Values(p, "Default");
            Parameter parameter{p->szName, Values(p, "Format"),
                                defaults.size() == 1 ? defaults[0] : "(none)"};
            ASSERT_GE(parameter.format.size(), 2u) << p->szName;
            if (parameter.format[0] == "Range") {
                EXPECT_EQ(parameter.format[1], parameter.defaultValue) << "typical is the default";
            }
            parameters.push_back(parameter);
        }
        const AmiHost::AmiLibrary& library = Library(f.library);
        const std::string all = ParameterString(f.root, parameters);
        const Session given(library, all);
        EXPECT_EQ(given.Status(), 1);
        EXPECT_EQ(given.Message(), "") << all;
        if (library.GetWave() == nullptr) {
            EXPECT_TRUE(parameters.empty());
            continue;
        }
        const Session defaults(library, "");
        EXPECT_EQ(given.Output(), defaults.Output()) << "Default is the library's default";
        for (const Parameter& p : parameters) {
            SCOPED_TRACE(p.name);
            const Session without(library, ParameterString(f.root, parameters, p.name));
            EXPECT_EQ(without.Message(), Warning(f.root, p.name));
            const auto [least, most] = Span(p);
            for (int v = least - 1; v <= most + 1; ++v) {
                const bool allowed = v >= least && v <= most;
                const Session one(
                    library, ParameterString(f.root, parameters, "", p.name, std::to_string(v)));
                EXPECT_EQ(one.Status(), allowed ? 1 : 0) << v;
                EXPECT_EQ(one.Message().empty(), allowed) << v << ": " << one.Message();
            }
        }
    }
}

namespace {

// Ignore_Bits of a .ami text: a model that starts at rest gives, within
// 1 uV, what a model that ran 20,000 random bits before gives from a bit at
// or below Ignore_Bits on, at the rate the Description names, for each of
// six random NRZ waves, at the slowest settings and input shapes that
// bench/settling's sweep found: equaliser S0 into transmit branch 1 at VOD 6
// or 7 (frl_model), bank CTLE_Nom_SIIR's S0 into a 100-ohm variant at VOD 6
// or 7 (tmds_model); waves of +-0.5 V at 16 samples per bit, and the
// slowest shapes, +-2 V about an offset of 2 V either way after 200 bits at
// the extreme level (at 8 samples per bit for frl_model, the fewest the
// sweep tried; tmds_model needs 16). A change that makes these settle
// slower fails here; the sweep measures every other setting, shape and
// rate. The TMDS model's filters are measured with its jitter off (RJ 0; no
// AMI parameter turns it off): with it on, they settle alike once the
// draws are lined up (TheJitterDrawsFollowTheBitPeriodsRun).
int IgnoreBits(const std::string& root)
{
    const Tree tree(AmiText(root));
    return std::stoi(ReservedDefault(tree.Root(), "Ignore_Bits"));
}

QvTest::SettlingRun RunAt(double gbps, int ignoreBits)
{
    QvTest::SettlingRun run;
    run.bitTime = 1e-9 / gbps;
    run.waveBits = 2 * static_cast<std::size_t>(ignoreBits); // settled for the second half
    return run;
}

// The usual wave, and the slowest shapes of swing, offset and history.
std::vector<QvTest::InputShape> SlowestShapes(int fewestSamplesPerBit)
{
    return {{0.5, 0.0, 0, 1, 16},
            {2.0, -2.0, 200, -1, fewestSamplesPerBit},
            {2.0, 2.0, 200, 1, fewestSamplesPerBit}};
}

// The TMDS setting that settles slowest in the sweep, at a VOD.
void SlowestTmdsSetting(Redriver_TMDS_Signal_Path& m, double vod)
{
    m.CTLE_SEL = 1;
    m.EQ = 0;
    m.VOD = vod;
    m.TERM = 2;
    m.SLEW_6G = 5;
}

// Each setting at each shape settles by Ignore_Bits, and not at once.
template <class Model>
void ExpectSettledBy(int ignoreBits, const QvTest::SettlingRun& base,
                     const std::vector<QvTest::InputShape>& shapes,
                     const std::function<void(Model&, double)>& setting)
{
    for (const QvTest::InputShape& shape : shapes) {
        for (double vod : {6.0, 7.0}) {
            SCOPED_TRACE(::testing::Message()
                         << "+-" << shape.amplitude << " V about " << shape.offset << " V, "
                         << shape.runBits << " equal bits before, " << shape.samplesPerBit
                         << " samples per bit, VOD " << vod);
            const QvTest::Settling s = QvTest::MeasureSettling<Model>(
                QvTest::WithShape(base, shape), [&](Model& m) { setting(m, vod); });
            EXPECT_GT(s.bit, 0) << "a model at rest differs from one that ran before";
            EXPECT_LE(s.bit, ignoreBits) << "wave " << s.wave;
        }
    }
}

} // namespace

TEST(SimulatorFiles, IgnoreBitsCoverTheFiltersStartUp)
{
    using Frl = Redriver_FRL_Signal_Path;
    using Tmds = Redriver_TMDS_Signal_Path;
    const int frlBits = IgnoreBits("Redriver_FRL_Signal_Path");
    ExpectSettledBy<Frl>(frlBits, RunAt(12, frlBits), SlowestShapes(8), [](Frl& m, double vod) {
        m.EQ = 0;
        m.TX_AC_EN = 1;
        m.TXFFE = 0;
        m.VOD = vod;
        m.SLEW_8G10G12G = 7;
    });
    const int tmdsBits = IgnoreBits("Redriver_TMDS_Signal_Path");
    ExpectSettledBy<Tmds>(tmdsBits, RunAt(6, tmdsBits), SlowestShapes(16), [](Tmds& m, double vod) {
        SlowestTmdsSetting(m, vod);
        m.ctle_RJ = 0.0;
    });
}

// The TMDS model's jitter draws once per bit period it runs of a wave about
// 0 V (as the README's waves are), whatever the bits were: a model that ran
// as many bit periods as the warm one, of 0 V or of other such bits, meets
// the same draws and agrees with it by Ignore_Bits, with the jitter on; one
// at rest, or one bit ahead or behind, meets other draws and stays apart at
// the edges past Ignore_Bits, however long it runs. (A wave with a level at
// 0 V draws fewer: TmdsJitter.DrawsFollowTheBitPeriodsOfWavesAbout0V.)
TEST(SimulatorFiles, TheJitterDrawsFollowTheBitPeriodsRun)
{
    const int tmdsBits = IgnoreBits("Redriver_TMDS_Signal_Path");
    QvTest::SettlingRun base = RunAt(6, tmdsBits);
    base.historyBits = 2000;
    const long bit = base.samplesPerBit;
    struct Case {
        const char* leadIn;
        QvTest::LeadIn run;
        bool agrees;
    };
    const Case cases[] = {
        {"none (at rest)", {}, false},
        {"0 V, as many bit periods", QvTest::Silence(), true},
        {"other random bits, as many bit periods",
         [&](std::size_t samples) {
             return QvTest::RandomNrz(samples / static_cast<std::size_t>(bit), base.samplesPerBit,
                                      99, base.amplitude);
         },
         true},
        {"0 V, one bit period fewer", QvTest::Silence(-bit), false},
        {"0 V, one bit period more", QvTest::Silence(bit), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leadIn);
        QvTest::SettlingRun run = base;
        run.coldLeadIn = c.run;
        QvTest::CompareColdAndWarm<Redriver_TMDS_Signal_Path>(
            run, [](Redriver_TMDS_Signal_Path& m) { SlowestTmdsSetting(m, 7.0); },
            [&](int k, const std::vector<double>& cold, const std::vector<double>& warm) {
                SCOPED_TRACE(k);
                if (c.agrees) {
                    EXPECT_LE(QvTest::SettledFromBit(cold, warm, bit, run.tolerance), tmdsBits);
                } else {
                    EXPECT_GT(QvTest::LargestDifference(cold, warm, bit,
                                                        static_cast<std::size_t>(tmdsBits)),
                              0.05);
                }
            });
    }
}

// Every --params of an amihost example names a root the library reads and
// gives every parameter: AMI_Init has nothing to warn of.
TEST(SimulatorFiles, TheHostExamplesPassCompleteParameterStrings)
{
    const std::string doc = QvTest::ReadText(kModelsDoc);
    const std::string option = "--params \"";
    int examples = 0;
    for (size_t at = doc.find(option); at != std::string::npos; at = doc.find(option, at + 1)) {
        const size_t begin = at + option.size();
        const std::string params = doc.substr(begin, doc.find('"', begin) - begin);
        SCOPED_TRACE(params);
        const ModelFile* file = nullptr;
        for (const ModelFile& f : kFiles) {
            if (params.rfind("(" + std::string(f.root) + " ", 0) == 0) {
                file = &f;
            }
        }
        ASSERT_NE(file, nullptr) << "no library reads this root";
        const Session session(Library(file->library), params);
        EXPECT_EQ(session.Status(), 1);
        EXPECT_EQ(session.Message(), "");
        ++examples;
    }
    EXPECT_GE(examples, 2);
}

namespace {

// A row of a model's table under "Parameters" in docs/models.md, such as
// "| `EQ` | 8 | 0 to 15 | ... |": its first three cells.
struct DocumentedParameter {
    std::string name; // with its backquotes
    std::string defaultValue;
    std::string range; // "0 to 15", or the values listed: "0, 1"
};

// The rows of the table that follows the line naming the root.
std::vector<DocumentedParameter> DocumentedParameters(const std::string& root)
{
    const std::vector<std::string> lines = QvTest::Lines(QvTest::ReadText(kModelsDoc));
    const std::string heading = ", root `" + root + "`:";
    std::vector<DocumentedParameter> rows;
    size_t i = 0;
    while (i < lines.size() &&
           (lines[i].size() < heading.size() ||
            lines[i].compare(lines[i].size() - heading.size(), heading.size(), heading) != 0)) {
        ++i;
    }
    for (i += 4; i < lines.size() && lines[i].rfind("| `", 0) == 0; ++i) {
        std::vector<std::string> cells;
        for (size_t at = 1; at < lines[i].size() && cells.size() < 3;) {
            const size_t end = lines[i].find('|', at);
            std::string cell = lines[i].substr(at, end - at);
            cells.push_back(cell.substr(1, cell.size() - 2));
            at = end + 1;
        }
        rows.push_back({cells[0], cells[1], cells[2]});
    }
    return rows;
}

// The values a range names: "a to b", or whole numbers listed one apart.
std::vector<std::string> RangeValues(const std::string& range, const std::string& name)
{
    std::vector<std::string> values;
    const size_t to = range.find(" to ");
    if (to != std::string::npos) {
        for (int v = std::stoi(range.substr(0, to)); v <= std::stoi(range.substr(to + 4)); ++v) {
            values.push_back(std::to_string(v));
        }
        return values;
    }
    for (size_t at = 0; at <= range.size();) {
        const size_t end = std::min(range.find(", ", at), range.size());
        values.push_back(range.substr(at, end - at));
        at = end + 2;
    }
    for (size_t k = 1; k < values.size(); ++k) {
        EXPECT_EQ(std::stoi(values[k]), std::stoi(values[k - 1]) + 1) << name << ": " << range;
    }
    return values;
}

// The values least to most of a parameter of the class's table.
template <class Model>
std::vector<std::string> AcceptedValues(const QuorvelixAmi::ModelParameter<Model>& p)
{
    std::vector<std::string> values;
    for (double v = p.least; v <= p.most; v += 1.0) {
        values.push_back(NumberTextC(v));
    }
    return values;
}

// The parameters the .ami text names against those of the class's table, by
// name: one that the table lacks is a param line of the netlist turned into
// a plain variable, which AMI_Init no longer reads (and which the
// every-setting tests no longer run); one that the text lacks is a new
// parameter that the file for a simulator's user does not offer yet.
template <class Model>
void ExpectSameNames(const std::vector<const BRANCH_STRUCT*>& amiParameters)
{
    std::set<std::string> table;
    for (const QuorvelixAmi::ModelParameter<Model>& p : Model::kParameters) {
        table.insert(p.name);
    }
    std::set<std::string> text;
    for (const BRANCH_STRUCT* p : amiParameters) {
        text.insert(p->szName);
        EXPECT_EQ(table.count(p->szName), 1u)
            << p->szName << ": the .ami text names it, the class's parameter table lacks it "
            << "(AMI_Init does not read it: a param line of the netlist turned into a var?)";
    }
    for (const std::string& name : table) {
        EXPECT_EQ(text.count(name), 1u)
            << name << ": the class's parameter table has it, the .ami text lacks it";
    }
}

// What docs/models.md says of a model's parameters, against the class's
// parameter table, which AMI_Init reads: the table under "Parameters", the
// parameters of the .ami text (Default, and the values of Format Range or
// List) and the complete parameter string, each parameter in table order.
template <class Model>
void ExpectDocumentedAsTheTableGives(const std::string& root)
{
    SCOPED_TRACE(root);
    const std::vector<DocumentedParameter> rows = DocumentedParameters(root);
    const Tree tree(AmiText(root));
    const std::vector<const BRANCH_STRUCT*> amiParameters =
        Children<BRANCH_STRUCT>(Branch(tree.Root(), "Model_Specific"), AMI_NODE_BRANCH);
    ExpectSameNames<Model>(amiParameters);
    ASSERT_EQ(rows.size(), std::size(Model::kParameters)) << "rows under \"Parameters\"";
    ASSERT_EQ(amiParameters.size(), std::size(Model::kParameters)) << "parameters of the .ami";
    for (size_t k = 0; k < rows.size(); ++k) {
        const QuorvelixAmi::ModelParameter<Model>& p = Model::kParameters[k];
        SCOPED_TRACE(p.name);
        const std::string defaultText = NumberTextC(p.defaultValue);
        EXPECT_EQ(rows[k].name, "`" + std::string(p.name) + "`");
        EXPECT_EQ(rows[k].defaultValue, defaultText);
        EXPECT_EQ(RangeValues(rows[k].range, p.name), AcceptedValues(p));
        EXPECT_EQ(amiParameters[k]->szName, std::string(p.name));
        EXPECT_EQ(Values(amiParameters[k], "Default"), std::vector<std::string>{defaultText});
        std::vector<std::string> format = Values(amiParameters[k], "Format");
        ASSERT_FALSE(format.empty());
        if (format[0] == "Range") {
            EXPECT_EQ(format, (std::vector<std::string>{"Range", defaultText, NumberTextC(p.least),
                                                        NumberTextC(p.most)}));
        } else {
            EXPECT_EQ(format[0], "List");
            EXPECT_EQ(std::vector<std::string>(format.begin() + 1, format.end()),
                      AcceptedValues(p));
        }
    }
    const std::string complete =
        "    " + QvTest::ParameterText<Model>(root, QvTest::Defaults<Model>());
    EXPECT_NE(QvTest::ReadText(kModelsDoc).find("\n" + complete + "\n"), std::string::npos)
        << "docs/models.md should give the complete string " << complete;
}

// The number a word of the prose names ("six"); -1 for any other word.
int NumberWord(const std::string& word)
{
    static const char* const kWords[] = {"zero", "one",    "two",   "three", "four",
                                         "five", "six",    "seven", "eight", "nine",
                                         "ten",  "eleven", "twelve"};
    for (size_t n = 0; n < std::size(kWords); ++n) {
        if (word == kWords[n]) {
            return static_cast<int>(n);
        }
    }
    return -1;
}

// The number in words that the first match of pattern in docs/models.md
// (its lines joined, so that a phrase may wrap) gives as its first group; -1
// when there is no match.
int CountStated(const std::string& pattern)
{
    const std::string doc =
        std::regex_replace(QvTest::ReadText(kModelsDoc), std::regex("\\s+"), " ");
    std::smatch match;
    if (!std::regex_search(doc, match, std::regex(pattern))) {
        return -1;
    }
    return NumberWord(match[1].str());
}

} // namespace

// A parameter added to a netlist reaches the class's table, and so the
// library and its tests; here the file for a simulator's user must follow.
TEST(SimulatorFiles, EachModelsParametersAreDocumentedAsItsTableGivesThem)
{
    ExpectDocumentedAsTheTableGives<Redriver_FRL_Signal_Path>("Redriver_FRL_Signal_Path");
    ExpectDocumentedAsTheTableGives<Redriver_TMDS_Signal_Path>("Redriver_TMDS_Signal_Path");
}

// The counts of parameters that docs/models.md states in words, against the
// class's table: the model's line in the list at the top ("selected by six
// parameters") and the warnings of a string under another root, one per
// parameter ("six for either model", or one count per model, "six for
// `frl_model`").
TEST(SimulatorFiles, TheParameterCountsStatedAreTheTablesSizes)
{
    const struct {
        const char* name;
        size_t parameters;
    } models[] = {
        {"frl_model", std::size(Redriver_FRL_Signal_Path::kParameters)},
        {"tmds_model", std::size(Redriver_TMDS_Signal_Path::kParameters)},
    };
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        const std::string name = "`" + std::string(m.name) + "`";
        EXPECT_EQ(CountStated("- " + name + ": [^;]*selected by (\\w+) parameters"),
                  static_cast<int>(m.parameters))
            << "docs/models.md: the model's line in the list at the top";
        EXPECT_EQ(CountStated("no parameter is found, and each keeps its default with a warning, "
                              "(?:[^.]* )?(\\w+) for (?:either model|" +
                              name + ")"),
                  static_cast<int>(m.parameters))
            << "docs/models.md: the warnings under another root (\"Parameter strings\")";
    }
}
