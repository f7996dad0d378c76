// What the entry layer tells the host when AMI_Init fails: the texts the
// blocks posted go into the message after the lifecycle text (and to standard
// error as before), each instance gets only its own, also when instances are
// set up on several threads at once; and an AMI_Init that fails before there
// is an instance still leaves a text where the host gave a msg slot.
#include "AmiEntryLayer.h"
#include "DFModel.h"
#include "ProcessSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using QuorvelixModelBuilder::DFErrorHandler;
using QuorvelixModelBuilder::DFModel;

// A block that posts its texts from the operation that FAIL_AT names (1 Setup,
// 2 Initialize, 3 Run) and then fails it; WARN makes its Setup warn as well.
class Reporting_Block : public DFModel {
public:
    int failAt = 0;
    bool warn = false;
    std::vector<std::string> texts;

    bool Setup() override
    {
        if (warn) {
            DFErrorHandler::PostWarning(this, "Reporting_Block warns.");
        }
        return Outcome(1);
    }
    bool Initialize() override { return Outcome(2); }
    bool Run() override { return Outcome(3); }

private:
    bool Outcome(int operation)
    {
        if (failAt != operation) {
            return true;
        }
        for (const std::string& text : texts) {
            DFErrorHandler::PostError(this, text.c_str());
        }
        return false;
    }
};

// A model of two blocks; FAIL_AT picks the failing operation, TEXTS (1 to 3)
// which texts the blocks post: 1 the first block "A is wrong.", 2 both
// blocks the same text and the second one more, 3 a text naming the
// instance's own ID. Both blocks run every operation, A first, as in a
// generated model. The impulse variant reads no parameters: there FAIL_AT
// starts from defaultFailAt.
class Reporting_Model : public DFModel {
public:
    static int defaultFailAt;

    QuorvelixModelBuilder::CircularBuffer<double> rx_in;
    QuorvelixModelBuilder::CircularBuffer<double> rx_out;
    double Bit_Time = 1e-10;
    double Samples_Per_Bit = 16.0;
    double FAIL_AT = defaultFailAt;
    double TEXTS = 1.0;
    double WARN = 0.0;
    double ID = 0.0;

    bool Setup() override
    {
        Configure();
        const bool a = m_A.Setup();
        return m_B.Setup() && a;
    }
    bool Initialize() override
    {
        const bool a = m_A.Initialize();
        return m_B.Initialize() && a;
    }
    bool Run() override
    {
        const bool a = m_A.Run();
        const bool ok = m_B.Run() && a;
        rx_out[0] = rx_in[0];
        return ok;
    }
    bool Finalize() override
    {
        const bool a = m_A.Finalize();
        return m_B.Finalize() && a;
    }

private:
    void Configure()
    {
        for (Reporting_Block* b : {&m_A, &m_B}) {
            b->failAt = static_cast<int>(FAIL_AT);
            b->warn = WARN != 0.0;
            b->texts.clear();
        }
        if (TEXTS == 1.0) {
            m_A.texts = {"A is wrong."};
        } else if (TEXTS == 2.0) {
            m_A.texts = {"Both are wrong."};
            m_B.texts = {"Both are wrong.", "B is wrong as well."};
        } else {
            m_A.texts = {"Instance " + std::to_string(static_cast<int>(ID)) + " is wrong."};
        }
    }

    Reporting_Block m_A;
    Reporting_Block m_B;
};

int Reporting_Model::defaultFailAt = 0;

const QuorvelixAmi::ModelParameter<Reporting_Model> kParameters[] = {
    {"FAIL_AT", &Reporting_Model::FAIL_AT},
    {"TEXTS", &Reporting_Model::TEXTS},
    {"WARN", &Reporting_Model::WARN},
    {"ID", &Reporting_Model::ID},
};
const QuorvelixAmi::ModelInfo<Reporting_Model> kWaveModel = {
    "Reporting_Model", &Reporting_Model::rx_in, &Reporting_Model::rx_out,
    kParameters,       std::size(kParameters),  0};
const QuorvelixAmi::ModelInfo<Reporting_Model> kImpulseModel = {
    "Reporting_Model", &Reporting_Model::rx_in, &Reporting_Model::rx_out, nullptr, 0, 0};

std::string Lifecycle(const char* operation)
{
    return std::string("Error occurred in Reporting_Model::") + operation + "(). ";
}

struct Init {
    void* handle = nullptr;
    char* msg = nullptr;
    long status = -1;

    explicit Init(const std::string& params)
    {
        std::vector<char> text(params.begin(), params.end());
        text.push_back('\0');
        status =
            QuorvelixAmi::WaveformInit(kWaveModel, 6.25e-12, 1e-10, text.data(), &handle, &msg);
    }
    ~Init() { QuorvelixAmi::WaveformClose(kWaveModel, handle); }
    std::string Message() const { return msg == nullptr ? "(none)" : msg; }
};

std::string Params(int failAt, int texts, int warn = 0, int id = 0)
{
    return "(Reporting_Model (FAIL_AT " + std::to_string(failAt) + ") (TEXTS " +
           std::to_string(texts) + ") (WARN " + std::to_string(warn) + ") (ID " +
           std::to_string(id) + "))";
}

TEST(EntryReports, AFailingSetUpHandsOnTheBlocksTextsAfterTheLifecycleText)
{
    struct Case {
        int failAt, texts, warn;
        long status;
        std::string message;
        std::vector<std::string> stderrLines;
    };
    const Case cases[] = {
        {1, 1, 0, 0, Lifecycle("Setup") + "A is wrong. ", {"A is wrong."}},
        {2, 1, 0, 0, Lifecycle("Initialize") + "A is wrong. ", {"A is wrong."}},
        // Each distinct text once in the message, every post on standard error.
        {1,
         2,
         0,
         0,
         Lifecycle("Setup") + "Both are wrong. B is wrong as well. ",
         {"Both are wrong.", "Both are wrong.", "B is wrong as well."}},
        // A warning is written once and is no reason: it stays out of the message.
        {1,
         1,
         1,
         0,
         Lifecycle("Setup") + "A is wrong. ",
         {"Reporting_Block warns.", "A is wrong."}},
        {0, 1, 1, 1, "(none)", {"Reporting_Block warns."}},
        // Run is not part of AMI_Init in the waveform variant.
        {3, 1, 0, 1, "(none)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Params(c.failAt, c.texts, c.warn));
        QvTest::StderrCapture err;
        Init init(Params(c.failAt, c.texts, c.warn));
        EXPECT_EQ(init.status, c.status);
        EXPECT_EQ(init.Message(), c.message);
        EXPECT_EQ(QvTest::Lines(err.Text()), c.stderrLines);
    }
}

TEST(EntryReports, TheImpulseVariantHandsOnTheBlocksTextsOfItsColumns)
{
    struct Case {
        int failAt;
        std::string message;
    };
    for (const Case& c : {Case{1, Lifecycle("Setup") + "A is wrong. "},
                          Case{3, Lifecycle("Run") + "A is wrong. "}}) {
        SCOPED_TRACE(c.failAt);
        double column[2] = {1.0, 2.0};
        void* handle = nullptr;
        char* msg = nullptr;
        std::string params = "";
        Reporting_Model::defaultFailAt = c.failAt;
        QvTest::StderrCapture err;
        EXPECT_EQ(QuorvelixAmi::ImpulseInit(kImpulseModel, column, 2, 0, 6.25e-12, 1e-10,
                                            params.data(), &handle, &msg),
                  0);
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(std::string(msg), c.message);
        EXPECT_EQ(QvTest::Lines(err.Text()), std::vector<std::string>{"A is wrong."});
        QuorvelixAmi::ImpulseClose<Reporting_Model>(handle);
    }
    Reporting_Model::defaultFailAt = 0;
}

// Texts of one AMI_Init never reach another's message: not the next one on
// the same thread, nor one running at the same time on another thread.
TEST(EntryReports, EachInstanceGetsOnlyItsOwnTexts)
{
    QvTest::StderrCapture err;
    {
        Init failing(Params(1, 2));
        Init fine(Params(0, 1));
        EXPECT_EQ(fine.Message(), "(none)");
        Init again(Params(1, 1));
        EXPECT_EQ(again.Message(), Lifecycle("Setup") + "A is wrong. ");
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 50; ++i) {
                const int id = t * 1000 + i;
                Init init(Params(1 + i % 2, 3, 1, id));
                const std::string expected = Lifecycle(i % 2 == 0 ? "Setup" : "Initialize") +
                                             "Instance " + std::to_string(id) + " is wrong. ";
                if (init.status != 0 || init.Message() != expected) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong, 0);
}

// Arguments outside the IBIS-AMI contract and a set-up that runs out of
// memory: no instance, the handle slot cleared, and a fixed text of the
// library in msg.
TEST(EntryReports, AnInitWithoutAnInstanceStillLeavesAText)
{
    std::string params = Params(0, 1);
    double column[2] = {1.0, 2.0};
    struct Case {
        const char* what;
        double* matrix;
        long rows;
        long aggressors;
        bool handle;
        char* parameters;
        const char* message;
    };
    const Case cases[] = {
        {"null handle slot", column, 2, 0, false, params.data(),
         "AMI_Init failed: AMI_memory_handle is null, so no instance can be handed out. "},
        {"null parameter string", column, 2, 0, true, nullptr,
         "AMI_Init failed: AMI_parameters_in is null; pass the AMI parameter string (an empty one "
         "gives every parameter its default). "},
        {"negative row size", column, -1, 0, true, params.data(),
         "AMI_Init failed: row_size is negative. "},
        {"negative row size and aggressors", column, -1, -1, true, params.data(),
         "AMI_Init failed: row_size is negative. "},
        {"negative aggressors", column, 2, -1, true, params.data(),
         "AMI_Init failed: aggressors is negative. "},
        {"null impulse matrix", nullptr, 2, 0, true, params.data(),
         "AMI_Init failed: impulse_matrix is null while row_size is positive. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* handle = &handle;
        char* msg = nullptr;
        EXPECT_EQ(QuorvelixAmi::ImpulseInit(kImpulseModel, c.matrix, c.rows, c.aggressors, 6.25e-12,
                                            1e-10, c.parameters, c.handle ? &handle : nullptr,
                                            &msg),
                  0);
        ASSERT_NE(msg, nullptr);
        EXPECT_STREQ(msg, c.message);
        EXPECT_EQ(handle, c.handle ? nullptr : &handle);
        // The waveform variant takes no impulse matrix.
        if (c.matrix == column && c.rows > 0 && c.aggressors >= 0) {
            msg = nullptr;
            handle = &handle;
            EXPECT_EQ(QuorvelixAmi::WaveformInit(kWaveModel, 6.25e-12, 1e-10, c.parameters,
                                                 c.handle ? &handle : nullptr, &msg),
                      0);
            ASSERT_NE(msg, nullptr);
            EXPECT_STREQ(msg, c.message);
        }
    }
}

} // namespace
