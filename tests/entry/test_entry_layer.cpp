// The shared IBIS-AMI entry layer, driven in process with two small models:
// one per variant. The sanitizer build runs these too, so a leak, a double
// free or a write outside the host's arrays fails here.
#include "AmiEntryLayer.h"
#include "WaveTestModel.h"
#include "AllocationCounter.h"
#include "DecimalCommaLocale.h"
#include "ProcessSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using QuorvelixAmi::ImpulseContainer;
using QuorvelixAmi::WaveformContainer;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// This value is exact in a double, so EXPECT_EQ can compare it directly. It also differs from
// -1.0, the end marker in the clock times, so an unwritten slot can be told from a marked one.
const double kSentinel = -12345.0;

// Impulse-response test model: y[n] = x[n] + x[n-1], the state reset by
// Initialize, so a column that carried state from the previous one would
// show it in its first sample. The knobs make one operation fail (or throw)
// in one lifecycle cycle (one column).
class Impulse_Test_Model : public QuorvelixModelBuilder::DFModel {
public:
    // kNoFailure is never passed to Outcome, so knobs left at their defaults match no operation
    // and the model succeeds throughout.
    enum Operation { kNoFailure, kSetup, kInitialize, kRun, kFinalize };
    struct Knobs {
        Operation fail = kNoFailure;
        Operation alsoFail = kNoFailure; // a second operation failing in the same cycle
        int cycle = 0;                   // which column's cycle fails
        long sample = 0;                 // Run fails at this sample of that column
        bool throwInstead = false;
    };
    // Static because ImpulseInit creates the instance and has run it by the time it returns, so a
    // test has no object to configure beforehand. The knobs are shared between instances and
    // outlive a test, which is why ImpulseLayer::SetUp resets them.
    static Knobs knobs;

    // The layer reaches these two buffers through the member pointers in kImpulseModel; Run reads
    // the current sample at index 0 of the one and writes its result at index 0 of the other.
    QuorvelixModelBuilder::CircularBuffer<double> tx_in;
    QuorvelixModelBuilder::CircularBuffer<double> tx_out;
    double Bit_Time = 0.0;
    double Samples_Per_Bit = 0.0;

    // Initialize does not clear these counters, so they add up over the columns that one instance
    // processes. After Setup has been entered, setupCalls - 1 is the zero-based number of the
    // current column, which the other operations pass to Outcome.
    int setupCalls = 0;
    int initializeCalls = 0;
    int finalizeCalls = 0;

    // The increment comes before the outcome is decided, so a Setup that fails or throws is
    // counted too. The first call passes cycle 0, the second cycle 1.
    bool Setup() override { return Outcome(kSetup, ++setupCalls - 1); }
    bool Initialize() override
    {
        ++initializeCalls;
        // Without these two resets the first output of a column would include the last input of
        // the column before, and Run would go on counting samples from there instead of from 0.
        m_dPrevious = 0.0;
        m_iSample = 0;
        return Outcome(kInitialize, setupCalls - 1);
    }
    bool Run() override
    {
        // The comparison uses the index before the increment, and the knobs are consulted at that
        // one sample only. The check comes before tx_out is written, so a failing sample produces
        // no output: with sample = 2, the calls for samples 0 and 1 succeed and the third returns
        // false.
        if (m_iSample++ == knobs.sample && !Outcome(kRun, setupCalls - 1)) {
            return false;
        }
        const double x = tx_in[0];
        tx_out[0] = x + m_dPrevious;
        m_dPrevious = x;
        return true;
    }
    bool Finalize() override
    {
        // Counted before the outcome, so a Finalize that is made to fail still shows up in
        // finalizeCalls.
        ++finalizeCalls;
        return Outcome(kFinalize, setupCalls - 1);
    }

private:
    // Returns true for success. An operation fails when either knob names it and the column
    // matches, so fail = kSetup with alsoFail = kFinalize and cycle = 1 breaks both ends of the
    // second column. With throwInstead the failure leaves as std::bad_alloc rather than as a false
    // return.
    bool Outcome(Operation op, int cycle) const
    {
        const bool fails = (knobs.fail == op || knobs.alsoFail == op) && knobs.cycle == cycle;
        if (fails && knobs.throwInstead) {
            throw std::bad_alloc();
        }
        return !fails;
    }

    double m_dPrevious = 0.0;
    long m_iSample = 0;
};

Impulse_Test_Model::Knobs Impulse_Test_Model::knobs;

// The null table with count 0 declares no parameters, so an empty parameter string draws no
// warnings and a successful run can be expected to leave msg null. The last 0 is the minimum
// samples per bit, which here refuses nothing.
const QuorvelixAmi::ModelInfo<Impulse_Test_Model> kImpulseModel = {
    "Impulse_Test_Model", &Impulse_Test_Model::tx_in, &Impulse_Test_Model::tx_out, nullptr, 0, 0};

// Builds the expected text for one failed operation. The trailing space belongs to it: when two
// operations fail, their texts are simply joined, and the tests compare the whole string.
std::string Lifecycle(const char* model, const char* operation)
{
    return std::string("Error occurred in ") + model + "::" + operation + "(). ";
}

// Builds the expected warning for one parameter that could not be read. The comparison is exact,
// so the two spaces before "The model" and the trailing space matter.
std::string Unable(const char* parameter)
{
    return std::string(
               "The IBIS-AMI model, Wave_Test_Model, is unable to initialize the parameter ") +
           parameter + " from the AMI_Init arguments.  The model will use the default setting. ";
}

// The entry functions take a writable char pointer, so the string is copied with its terminator.
// An empty string gives a one-character array, which is a valid argument and a different case from
// a null pointer.
std::vector<char> Text(const std::string& s)
{
    std::vector<char> text(s.begin(), s.end());
    text.push_back('\0');
    return text;
}

// The column that the test model makes of an input column.
std::vector<double> Processed(const std::vector<double>& column)
{
    std::vector<double> out(column.size());
    for (size_t i = 0; i < column.size(); ++i) {
        // The first sample has no predecessor and adds 0.0, matching the state after Initialize. A
        // column 0.25, 0.5, 0.75 becomes 0.25, 0.75, 1.25.
        out[i] = column[i] + (i > 0 ? column[i - 1] : 0.0);
    }
    return out;
}

// An impulse matrix with guard samples after its end.
struct Matrix {
    // Both counts are kept as given, even when negative, because they are passed on to ImpulseInit
    // unchanged.
    long rows;
    long aggressors;
    std::vector<double> data;

    static constexpr size_t kGuard = 4;

    Matrix(long rows_, long aggressors_) : rows(rows_), aggressors(aggressors_)
    {
        // There is one column more than there are aggressors. The cast comes before the addition
        // so that 2147483647 + 1 does not overflow where long has 32 bits. A negative count gives
        // no columns.
        const size_t columns = aggressors_ < 0 ? 0 : static_cast<size_t>(aggressors_) + 1;
        const size_t n = rows_ > 0 ? static_cast<size_t>(rows_) * columns : 0;
        for (size_t i = 0; i < n; ++i) {
            // The samples are all different and none is zero, so a swapped or skipped one shows
            // up. Multiples of 0.25 add without rounding at these sizes, which allows exact
            // comparison.
            data.push_back(0.25 * static_cast<double>(i + 1));
        }
        // With no rows or no columns the guards are the whole of the data, so data() still points
        // at real storage and a stray write lands in a guard.
        data.insert(data.end(), kGuard, kSentinel);
    }
    // Columns lie one after another: with 4 rows, column 1 is elements 4 to 7. The caller must ask
    // for an existing column; with 0 rows, column 0 is an empty vector.
    std::vector<double> Column(long c) const
    {
        return std::vector<double>(data.begin() + c * rows, data.begin() + (c + 1) * rows);
    }
};

// Ties one ImpulseInit call to its ImpulseClose, so an assertion that leaves a test early still
// releases the instance. Do not copy an object of this type: both copies would close the same
// handle.
struct ImpulseRun {
    void* handle = reinterpret_cast<void*>(1); // must be overwritten
    char* msg = nullptr;
    long status = -1;

    ImpulseRun(Matrix& m, double bitTime = 1e-10, double sampleInterval = 6.25e-12,
               const std::string& params = "")
    {
        // This copy of the parameters is gone when the constructor ends, so whatever the layer
        // needs from it has to be taken during ImpulseInit.
        std::vector<char> text = Text(params);
        status = QuorvelixAmi::ImpulseInit(kImpulseModel, m.data.data(), m.rows, m.aggressors,
                                           sampleInterval, bitTime, text.data(), &handle, &msg);
    }
    // A refused call leaves the handle null, and closing null is allowed, so this needs no check
    // of its own.
    ~ImpulseRun() { QuorvelixAmi::ImpulseClose<Impulse_Test_Model>(handle); }
    // Usable only with a non-null handle, so tests that read the model assert the handle first.
    // The cast must name the container type that ImpulseInit put behind the void pointer.
    Impulse_Test_Model& Model()
    {
        return static_cast<ImpulseContainer<Impulse_Test_Model>*>(handle)->cQuorvelixModel;
    }
};

class ImpulseLayer : public ::testing::Test {
protected:
    // The knobs are static, so a failure set up by one test would otherwise still be active in the
    // next.
    void SetUp() override { Impulse_Test_Model::knobs = {}; }
};

// Without rows every column would be the same empty cycle: one stands for
// them all, however many aggressors (the .ami's own maximum too).
TEST_F(ImpulseLayer, RunsEveryColumnThroughAFreshCycleAndNothingBeyond)
{
    struct Case {
        long rows, aggressors;
        int cycles;
    };
    // Cycles are aggressors + 1 when there are rows: {5, 2} takes three. The case {1, 3} has a
    // single sample per column, so each output must equal its input, and anything carried over
    // from the column before would show at once.
    for (const Case& k :
         {Case{5, 0, 1}, Case{5, 2, 3}, Case{0, 2, 1}, Case{0, 2147483647, 1}, Case{1, 3, 4}}) {
        SCOPED_TRACE(testing::Message() << "rows " << k.rows << ", aggressors " << k.aggressors);
        Matrix m(k.rows, k.aggressors);
        // ImpulseInit works in place, so the input is copied first; the expected columns and the
        // guards are both taken from this copy.
        const Matrix before = m;
        ImpulseRun run(m);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.msg, nullptr);
        // ASSERT rather than EXPECT, because Model() below dereferences the handle.
        ASSERT_NE(run.handle, nullptr);
        EXPECT_EQ(run.Model().setupCalls, k.cycles);
        EXPECT_EQ(run.Model().initializeCalls, k.cycles);
        EXPECT_EQ(run.Model().finalizeCalls, k.cycles);
        for (long c = 0; c < k.cycles; ++c) {
            EXPECT_EQ(m.Column(c), Processed(before.Column(c))) << "column " << c;
        }
        // The guards sit directly behind the last column, so one sample or one column too many
        // would change them.
        EXPECT_TRUE(std::equal(m.data.end() - Matrix::kGuard, m.data.end(),
                               before.data.end() - Matrix::kGuard));
    }
}

TEST_F(ImpulseLayer, AFailingColumnStopsTheLoopWithItsTexts)
{
    using M = Impulse_Test_Model;
    struct Case {
        M::Operation fail, alsoFail;
        long sample;
        std::string message;
        long processedUpTo; // samples of column 1 that come out processed
        int cycles;
    };
    // Each case fails in column 1 of three, so there is a finished column before it and an
    // unstarted one after it. A failing Finalize comes after the samples have been run, hence 4
    // processed samples there, against 2 when Run fails at sample 2.
    const Case cases[] = {
        {M::kSetup, M::kNoFailure, 0, Lifecycle("Impulse_Test_Model", "Setup"), 0, 2},
        {M::kInitialize, M::kNoFailure, 0, Lifecycle("Impulse_Test_Model", "Initialize"), 0, 2},
        {M::kRun, M::kNoFailure, 2, Lifecycle("Impulse_Test_Model", "Run"), 2, 2},
        {M::kFinalize, M::kNoFailure, 0, Lifecycle("Impulse_Test_Model", "Finalize"), 4, 2},
        {M::kSetup, M::kFinalize, 0,
         Lifecycle("Impulse_Test_Model", "Setup") + Lifecycle("Impulse_Test_Model", "Finalize"), 0,
         2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        // The initialiser follows the member order of Knobs: fail, alsoFail, cycle, sample,
        // throwInstead.
        M::knobs = {k.fail, k.alsoFail, 1, k.sample, false};
        Matrix m(4, 2);
        const Matrix before = m;
        ImpulseRun run(m);
        EXPECT_EQ(run.status, 0);
        ASSERT_NE(run.handle, nullptr);
        ASSERT_NE(run.msg, nullptr);
        EXPECT_EQ(std::string(run.msg), k.message);
        EXPECT_EQ(run.Model().setupCalls, k.cycles);
        EXPECT_EQ(run.Model().finalizeCalls, k.cycles) << "Finalize runs in every case";
        EXPECT_EQ(m.Column(0), Processed(before.Column(0)));
        // Column 1 starts as 1.25, 1.5, 1.75, 2.0 and would be processed to 1.25, 2.75, 3.25,
        // 3.75. When Run fails at sample 2 the expected mixture is 1.25, 2.75, 1.75, 2.0: new
        // values up to the failure, input values from there on.
        const std::vector<double> done = Processed(before.Column(1));
        for (long i = 0; i < 4; ++i) {
            EXPECT_EQ(m.Column(1)[i], i < k.processedUpTo ? done[i] : before.Column(1)[i])
                << "sample " << i;
        }
        EXPECT_EQ(m.Column(2), before.Column(2)) << "columns after the failing one are left alone";
    }
}

// Timing that gives no usable samples-per-bit count: status 0, a text that
// says why, the handle handed out, and the model never run.
struct BadTiming {
    // Bit time comes first here and in the run helpers, while ImpulseInit and WaveformInit take
    // the sample interval first. The helpers swap the two.
    double bitTime, sampleInterval;
};
const BadTiming
    kBadTimings
        [] =
            {
                {0.0, 6.25e-12}, {-1e-10, 6.25e-12}, {kNaN, 6.25e-12}, {kInf, 6.25e-12},
                {1e-10, 0.0},    {1e-10, -1e-12},    {1e-10, kNaN},    {1e-10, kInf},
                {1.0, 1e-10},    // 1e10 samples per bit: beyond int
                {1e300, 1e-300}, // the ratio itself overflows
};

// The numbers are passed as text, so a test fixes their exact spelling, such as "6.25e-12" or
// "nan", instead of formatting them the way the layer might.
std::string TimingText(const char* model, const char* bitTime, const char* sampleInterval)
{
    return std::string("The IBIS-AMI model, ") + model + ", cannot run with bit_time = " + bitTime +
           " and sample_interval = " + sampleInterval +
           ": both must be finite and positive, with at most 2147483647 samples per bit. ";
}

TEST_F(ImpulseLayer, RejectsTimingWithoutAUsableSamplesPerBitCount)
{
    for (const BadTiming& t : kBadTimings) {
        SCOPED_TRACE(testing::Message() << t.bitTime << " / " << t.sampleInterval);
        Matrix m(3, 1);
        const Matrix before = m;
        ImpulseRun run(m, t.bitTime, t.sampleInterval);
        EXPECT_EQ(run.status, 0);
        ASSERT_NE(run.handle, nullptr);
        ASSERT_NE(run.msg, nullptr);
        // Inside the loop only the common part of the text is checked; the complete wording,
        // numbers included, is compared once after the loop.
        EXPECT_NE(std::string(run.msg).find("cannot run with bit_time = "), std::string::npos);
        EXPECT_EQ(run.Model().setupCalls, 0);
        // The whole vector is compared, so this covers the samples as well as the guards.
        EXPECT_EQ(m.data, before.data);
    }
    Matrix m(3, 0);
    ImpulseRun run(m, 0.0, 6.25e-12);
    EXPECT_EQ(std::string(run.msg), TimingText("Impulse_Test_Model", "0", "6.25e-12"));
}

// The texts in msg are the library's fixed ones (EntryReportsTest.cpp).
TEST_F(ImpulseLayer, ArgumentsOutsideTheContractReturnZeroAndHandOutNothing)
{
    Matrix m(4, 1);
    const Matrix before = m;
    std::vector<char> params = Text("");
    // A non-null start value makes clearing visible: had the handle begun as null, the checks
    // below could not tell a cleared slot from one left alone.
    void* handle = reinterpret_cast<void*>(1);
    char* msg = nullptr;
    // Fixes one aggressor and good timing, so each call below has a single bad argument and the
    // expected text can belong to that one alone.
    auto init = [&](double* matrix, long rows, char* p, void** h, char** out) {
        return QuorvelixAmi::ImpulseInit(kImpulseModel, matrix, rows, 1, 6.25e-12, 1e-10, p, h,
                                         out);
    };
    EXPECT_EQ(init(m.data.data(), 4, params.data(), nullptr, &msg), 0);
    // EXPECT_EQ on char pointers compares addresses, not characters. msg must therefore point at
    // the fixed text itself, so no instance has to stay alive to hold it.
    EXPECT_EQ(msg, QuorvelixAmi::Detail::kNoHandleText);
    EXPECT_EQ(init(m.data.data(), 4, params.data(), &handle, nullptr), 0);
    EXPECT_EQ(handle, nullptr) << "the handle slot is cleared so that closing it is harmless";
    // The call before cleared the slot, so it is set again; otherwise the next null check would
    // pass by itself.
    handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(init(m.data.data(), 4, nullptr, &handle, &msg), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(msg, QuorvelixAmi::Detail::kNoParametersText);
    EXPECT_EQ(init(nullptr, 4, params.data(), &handle, &msg), 0);
    EXPECT_EQ(msg, QuorvelixAmi::Detail::kNoImpulseText);
    EXPECT_EQ(init(m.data.data(), -1, params.data(), &handle, &msg), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(msg, QuorvelixAmi::Detail::kNegativeRowsText);
    // A negative aggressor count leaves no column, and is refused as such
    // rather than reported as a success that processed nothing.
    for (long aggressors : {-1L, -5L}) {
        handle = reinterpret_cast<void*>(1);
        EXPECT_EQ(QuorvelixAmi::ImpulseInit(kImpulseModel, m.data.data(), 4, aggressors, 6.25e-12,
                                            1e-10, params.data(), &handle, &msg),
                  0);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(msg, QuorvelixAmi::Detail::kNegativeAggressorsText);
    }
    // Two arguments are wrong here, the null matrix and the negative count. The expected text
    // shows which is reported: the aggressor count takes precedence.
    EXPECT_EQ(QuorvelixAmi::ImpulseInit(kImpulseModel, nullptr, 4, -1, 6.25e-12, 1e-10,
                                        params.data(), &handle, &msg),
              0);
    EXPECT_EQ(msg, QuorvelixAmi::Detail::kNegativeAggressorsText);
    EXPECT_EQ(m.data, before.data);
    // Without columns a null matrix is never touched.
    EXPECT_EQ(QuorvelixAmi::ImpulseInit(kImpulseModel, nullptr, 0, 0, 6.25e-12, 1e-10,
                                        params.data(), &handle, &msg),
              1);
    // This call succeeded and no ImpulseRun owns its handle, so it has to be closed by hand.
    EXPECT_EQ(QuorvelixAmi::ImpulseClose<Impulse_Test_Model>(handle), 1);
}

TEST_F(ImpulseLayer, AnExceptionReleasesTheInstanceAndReturnsZero)
{
    for (auto op :
         {Impulse_Test_Model::kSetup, Impulse_Test_Model::kRun, Impulse_Test_Model::kFinalize}) {
        // Sample 1 lets Run process one sample before it throws, so the exception arrives in the
        // middle of a column.
        Impulse_Test_Model::knobs = {op, Impulse_Test_Model::kNoFailure, 0, 1, true};
        Matrix m(3, 0);
        ImpulseRun run(m);
        EXPECT_EQ(run.status, 0);
        // No handle comes back, so the caller has nothing to close and the layer must free the
        // instance itself. If it did not, the sanitizer build would report the leak.
        EXPECT_EQ(run.handle, nullptr);
        EXPECT_EQ(run.msg, QuorvelixAmi::Detail::kOutOfMemoryText);
    }
}

TEST_F(ImpulseLayer, CloseOfNullReturnsOne)
{
    EXPECT_EQ(QuorvelixAmi::ImpulseClose<Impulse_Test_Model>(nullptr), 1);
}

// ---- waveform variant ----

using WaveContainer = WaveformContainer<Wave_Test_Model>;

// The waveform counterpart of ImpulseRun. The default timing gives 1e-10 / 6.25e-12 = 16 samples
// per bit, a figure that several expectations below rely on.
struct WaveRun {
    void* handle = reinterpret_cast<void*>(1);
    char* msg = nullptr;
    long status = -1;

    explicit WaveRun(const std::string& params, double bitTime = 1e-10,
                     double sampleInterval = 6.25e-12)
    {
        std::vector<char> text = Text(params);
        status = QuorvelixAmi::WaveformInit(kWaveTestModel, sampleInterval, bitTime, text.data(),
                                            &handle, &msg);
    }
    ~WaveRun() { Close(); }
    // The handle is cleared after closing, so a test can check the result itself and the
    // destructor then closes null instead of freeing the instance a second time.
    long Close()
    {
        const long result = QuorvelixAmi::WaveformClose(kWaveTestModel, handle);
        handle = nullptr;
        return result;
    }
    long GetWave(double* wave, long size, double* clocks)
    {
        return QuorvelixAmi::WaveformGetWave(kWaveTestModel, wave, size, clocks, handle);
    }
    // Needs a live handle: a test must not call C() or Model() after Close, or when the
    // initialisation handed out nothing.
    WaveContainer& C() { return *static_cast<WaveContainer*>(handle); }
    Wave_Test_Model& Model() { return C().cQuorvelixModel; }
};

// GAIN and ECHO differ from the defaults 2 and 0.5, so a value that was not read shows in the
// output. With these settings the model gives 3 * x[n] + 0.25 * x[n-1].
const char* const kAllParameters =
    "(Wave_Test_Model (GAIN 3) (ECHO 0.25) (FAIL 0) (RUN_OK 0) (MIN_SPB 2))";

// What AMI_Init says when the ratio is not a whole number.
std::string RunsAt(int samplesPerBit, const char* ratio)
{
    return "The IBIS-AMI model, Wave_Test_Model, runs at " + std::to_string(samplesPerBit) +
           " samples per bit; bit_time / sample_interval gives " + ratio + ". ";
}

// The model runs at the rounded ratio; a ratio that is not a whole number
// (beyond the rounding of the host's arithmetic, relative 1e-9) is taken
// all the same and said in msg: the count and the ratio, with the digits
// that tell them apart.
TEST(WaveformLayer, SamplesPerBitIsTheRoundedRatio)
{
    struct Case {
        double bitTime, sampleInterval;
        int samplesPerBit;
        std::string message;
    };
    // The cases surround the two limits. Rounding: 15.49 gives 15 and 15.5 gives 16. Tolerance:
    // 0.9e-9 off stays silent, while 1.1e-9 off moves 16 by 1.76e-8 and must be printed as
    // 16.0000000176. The last case is the largest count an int holds.
    const Case cases[] = {
        {1e-10, 6.25e-12, 16, ""},
        {1.0 / 6e9, 1.0 / 96e9, 16, ""}, // 16 but for the last bits of the quotient
        {1e-10, 1e-10 / 12, 12, ""},
        {15.5, 1.0, 16, RunsAt(16, "15.5")},
        {15.49, 1.0, 15, RunsAt(15, "15.49")},
        {1.64e-10, 1e-11, 16, RunsAt(16, "16.4")},
        {16.0 * (1.0 + 0.9e-9), 1.0, 16, ""},
        {16.0 * (1.0 + 1.1e-9), 1.0, 16, RunsAt(16, "16.0000000176")},
        {16.0 * (1.0 - 1.1e-9), 1.0, 16, RunsAt(16, "15.9999999824")},
        {1.0, 4.0, 0, RunsAt(0, "0.25")},
        {2147483647.0, 1.0, 2147483647, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bitTime << " / " << k.sampleInterval);
        // MIN_SPB is 0 because Setup fails when the count is below it, and the ratio 0.25 rounds
        // to 0 samples per bit.
        const std::string params = "(Wave_Test_Model (GAIN 3) (ECHO 0.25) (FAIL 0) (RUN_OK 0) "
                                   "(MIN_SPB 0))";
        WaveRun run(params, k.bitTime, k.sampleInterval);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.C().iSamplesPerBit, k.samplesPerBit);
        EXPECT_EQ(run.Model().Samples_Per_Bit, static_cast<double>(k.samplesPerBit));
        // Bit_Time stays as the host gave it; only the samples-per-bit count is rounded.
        EXPECT_EQ(run.Model().Bit_Time, k.bitTime);
        // A null msg stands for no text; building a std::string from a null pointer would be
        // undefined.
        EXPECT_EQ(run.msg == nullptr ? "" : std::string(run.msg), k.message);
    }
    // The text comes first, before the parameters' warnings.
    WaveRun run("", 15.5, 1.0);
    EXPECT_EQ(std::string(run.msg), RunsAt(16, "15.5") + Unable("GAIN") + Unable("ECHO") +
                                        Unable("FAIL") + Unable("RUN_OK") + Unable("MIN_SPB"));
}

// The numbers of the layer's texts are written as in the C locale whatever
// locale the host has set, C or C++ (std::locale::global): 15.5, never 15,5.
TEST(WaveformLayer, NumbersInTheCLocale)
{
    // A named object, so that it lives through the loop; a temporary would be gone before the
    // first WaveRun.
    const QvTest::DecimalCommaLocale locale;
    if (!locale.IsSet())
        GTEST_SKIP() << QvTest::kNoDecimalCommaLocale;
    // Both kinds of text with numbers are covered, the one for an odd ratio and the refusal of bad
    // timing. The parameters are written with a decimal point too, and one refused for that reason
    // would add its warning and break the exact comparison.
    const struct {
        double bitTime, sampleInterval;
        std::string message;
    } cases[] = {
        {15.5, 1.0, RunsAt(16, "15.5")},
        {16.0 * (1.0 + 1.1e-9), 1.0, RunsAt(16, "16.0000000176")},
        {-1.5e-10, 6.25e-12, TimingText("Wave_Test_Model", "-1.5e-10", "6.25e-12")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        WaveRun run("(Wave_Test_Model (GAIN 3) (ECHO 0.25) (FAIL 0) (RUN_OK 0) (MIN_SPB 0))",
                    k.bitTime, k.sampleInterval);
        ASSERT_NE(run.msg, nullptr);
        EXPECT_EQ(std::string(run.msg), k.message);
    }
}

TEST(WaveformLayer, ReadsEveryParameterInTableOrderAndWarnsForEachOneMissing)
{
    struct Case {
        const char* params;
        double gain, echo;
        std::string message;
    };
    const std::string rest = Unable("FAIL") + Unable("RUN_OK") + Unable("MIN_SPB");
    // A string that does not parse yields nothing at all, not even the GAIN 3 before the missing
    // parenthesis. A quoted "3" is not taken as a number, and values under another model's name
    // are ignored. The parameters that are not read keep their defaults, 2 for GAIN and 0.5 for
    // ECHO.
    const Case cases[] = {
        {"", 2.0, 0.5, Unable("GAIN") + Unable("ECHO") + rest},
        {"(Wave_Test_Model (GAIN 3)", 2.0, 0.5,
         Unable("GAIN") + Unable("ECHO") + rest}, // does not parse
        {"(Wave_Test_Model (ECHO 0.125))", 2.0, 0.125, Unable("GAIN") + rest},
        {"(Wave_Test_Model (GAIN \"3\") (ECHO 1))", 2.0, 1.0, Unable("GAIN") + rest},
        {"(Other_Model (GAIN 3) (ECHO 1))", 2.0, 0.5, Unable("GAIN") + Unable("ECHO") + rest},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.params);
        WaveRun run(k.params);
        EXPECT_EQ(run.status, 1) << "a warning does not fail AMI_Init";
        ASSERT_NE(run.msg, nullptr);
        EXPECT_EQ(std::string(run.msg), k.message);
        EXPECT_EQ(run.Model().GAIN, k.gain);
        EXPECT_EQ(run.Model().ECHO, k.echo);
        EXPECT_EQ(run.Model().initializeCalls, 1);
    }
}

TEST(WaveformLayer, AllParametersGivenLeaveMsgUnwritten)
{
    // msg starts as a non-null marker, so that writing null to it would be noticed as well. As the
    // layer leaves msg alone when it has nothing to say, a caller must set it beforehand, as
    // WaveRun does with null.
    char marker[] = "untouched";
    void* handle = nullptr;
    char* msg = marker;
    std::vector<char> params = Text(kAllParameters);
    EXPECT_EQ(
        QuorvelixAmi::WaveformInit(kWaveTestModel, 6.25e-12, 1e-10, params.data(), &handle, &msg),
        1);
    EXPECT_EQ(msg, marker);
    EXPECT_EQ(static_cast<WaveContainer*>(handle)->cQuorvelixModel.GAIN, 3.0);
    EXPECT_EQ(QuorvelixAmi::WaveformClose(kWaveTestModel, handle), 1);
}

// Whatever made AMI_Init fail, AMI_GetWave returns 0 at once on every call:
// the model never runs, nothing reaches standard error, and neither the wave
// nor the clock times are written.
TEST(WaveformLayer, AFailedInitKeepsTheHandleAndGetWaveStaysQuiet)
{
    struct Case {
        const char* params;
        std::string message;
        int initializeCalls;
    };
    // The first three cases fail in the lifecycle: FAIL 1 in Setup, MIN_SPB 17 in Setup because
    // the timing gives 16, FAIL 2 in Initialize. After a failed Setup, Initialize is not called,
    // hence the count 0.
    const Case cases[] = {
        {"(Wave_Test_Model (FAIL 1) (GAIN 1) (ECHO 0) (RUN_OK 0) (MIN_SPB 2))",
         Lifecycle("Wave_Test_Model", "Setup"), 0},
        {"(Wave_Test_Model (FAIL 0) (GAIN 1) (ECHO 0) (RUN_OK 0) (MIN_SPB 17))",
         Lifecycle("Wave_Test_Model", "Setup"), 0},
        {"(Wave_Test_Model (FAIL 2) (GAIN 1) (ECHO 0) (RUN_OK 0) (MIN_SPB 2))",
         Lifecycle("Wave_Test_Model", "Initialize"), 1},
        // Set up and initialised, but a value selects nothing: every Run
        // would fail and write its text.
        {"(Wave_Test_Model (FAIL 9) (GAIN 1) (ECHO 0) (RUN_OK 0) (MIN_SPB 2))",
         "FAIL = 9 is outside its range 0 to 8.\n", 1},
        // The value named as the parameter string writes it.
        {"(Wave_Test_Model (FAIL 0x9) (GAIN 1) (ECHO 0) (RUN_OK 0) (MIN_SPB 2))",
         "FAIL = 0x9 is outside its range 0 to 8.\n", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.params);
        WaveRun run(k.params);
        EXPECT_EQ(run.status, 0);
        ASSERT_NE(run.handle, nullptr);
        ASSERT_NE(run.msg, nullptr);
        EXPECT_EQ(std::string(run.msg), k.message);
        EXPECT_EQ(run.Model().initializeCalls, k.initializeCalls);
        double wave[3] = {1.0, 2.0, 3.0};
        double clocks[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
        // Standard error is captured around three calls, so a text written on a later call would
        // be caught as well as one on the first.
        const std::string err = QvTest::StderrOf([&] {
            for (int call = 0; call < 3; ++call) {
                EXPECT_EQ(run.GetWave(wave, 3, clocks), 0);
            }
        });
        EXPECT_EQ(err, "");
        EXPECT_EQ(run.Model().runCalls, 0);
        EXPECT_EQ(std::vector<double>(wave, wave + 3), (std::vector<double>{1.0, 2.0, 3.0}));
        EXPECT_EQ(std::vector<double>(clocks, clocks + 4), std::vector<double>(4, kSentinel));
        EXPECT_EQ(run.C().sMessage, k.message) << "a failed instance adds no Run texts";
        EXPECT_EQ(run.Close(), 1) << "Finalize of a model that never ran succeeds";
    }
}

// A model that needs at least 4 samples per bit: AMI_Init refuses fewer
// before Setup, saying what the model needs and what the timing gave (the
// count rounded as always), ahead of any parameter warnings.
const QuorvelixAmi::ModelInfo<Wave_Test_Model> kNeedsFour = {
    "Wave_Test_Model",   &Wave_Test_Model::rx_in,        &Wave_Test_Model::rx_out,
    kWaveTestParameters, std::size(kWaveTestParameters), 4};

// The number is the rounded count, not the ratio: a ratio of 3.49 is reported as 3.
std::string NeedsFourText(int given)
{
    return "The IBIS-AMI model, Wave_Test_Model, needs at least 4 samples per bit; "
           "bit_time / sample_interval gives " +
           std::to_string(given) + ". ";
}

TEST(WaveformLayer, FewerSamplesPerBitThanTheModelNeedsAreRefusedBeforeSetup)
{
    struct Case {
        double ratio; // bit_time / sample_interval
        int samplesPerBit;
        const char* said = nullptr; // the ratio as msg gives it when the count is taken from it
    };
    // The minimum is compared with the rounded count, so 3.49 is refused as 3 while 3.5 passes as
    // 4 and gets the text about an uneven ratio. A refused 3.49 gets the refusal alone, without
    // that second text.
    for (const Case& k : {Case{0.4, 0}, Case{1.0, 1}, Case{3.0, 3}, Case{3.49, 3},
                          Case{3.5, 4, "3.5"}, Case{4.0, 4}, Case{5.0, 5}, Case{1000.0, 1000}}) {
        SCOPED_TRACE(k.ratio);
        const bool refused = k.samplesPerBit < 4;
        std::vector<char> params = Text(kAllParameters);
        void* handle = nullptr;
        char* msg = nullptr;
        // Dividing the sample interval by the ratio makes bit_time / sample_interval come out as
        // k.ratio, up to rounding.
        const long status = QuorvelixAmi::WaveformInit(kNeedsFour, 1e-10 / k.ratio, 1e-10,
                                                       params.data(), &handle, &msg);
        ASSERT_NE(handle, nullptr);
        auto& c = *static_cast<WaveContainer*>(handle);
        EXPECT_EQ(status, refused ? 0 : 1);
        // The count is stored even when it is refused.
        EXPECT_EQ(c.iSamplesPerBit, k.samplesPerBit);
        EXPECT_EQ(c.cQuorvelixModel.setupCalls, refused ? 0 : 1);
        const std::string taken = k.said == nullptr ? "" : RunsAt(k.samplesPerBit, k.said);
        EXPECT_EQ(msg == nullptr ? "" : std::string(msg),
                  refused ? NeedsFourText(k.samplesPerBit) : taken);
        double wave[2] = {1.0, 2.0};
        double clocks[2] = {kSentinel, kSentinel};
        EXPECT_EQ(QuorvelixAmi::WaveformGetWave(kNeedsFour, wave, 2, clocks, handle),
                  refused ? 0 : 1);
        // An accepted block gives 3 * 2 + 0.25 * 1 = 6.25 for the second sample; a refused one
        // leaves the input value 2.
        EXPECT_EQ(wave[1], refused ? 2.0 : 3.0 * 2.0 + 0.25 * 1.0);
        EXPECT_EQ(clocks[0], refused ? kSentinel : -1.0);
        EXPECT_EQ(QuorvelixAmi::WaveformClose(kNeedsFour, handle), 1);
    }
    // The parameters are still read, their warnings after the refusal.
    void* handle = nullptr;
    char* msg = nullptr;
    std::vector<char> empty = Text("");
    // 1e-10 / 5e-11 gives 2 samples per bit, below the required 4.
    EXPECT_EQ(QuorvelixAmi::WaveformInit(kNeedsFour, 5e-11, 1e-10, empty.data(), &handle, &msg), 0);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(std::string(msg), NeedsFourText(2) + Unable("GAIN") + Unable("ECHO") +
                                    Unable("FAIL") + Unable("RUN_OK") + Unable("MIN_SPB"));
    EXPECT_EQ(QuorvelixAmi::WaveformClose(kNeedsFour, handle), 1);
}

TEST(WaveformLayer, RejectsTimingWithoutAUsableSamplesPerBitCount)
{
    for (const BadTiming& t : kBadTimings) {
        SCOPED_TRACE(testing::Message() << t.bitTime << " / " << t.sampleInterval);
        WaveRun run(kAllParameters, t.bitTime, t.sampleInterval);
        EXPECT_EQ(run.status, 0);
        ASSERT_NE(run.handle, nullptr);
        ASSERT_NE(run.msg, nullptr);
        // rfind with position 0 can match only at the start, so a result of 0 means that msg
        // begins with this text.
        EXPECT_EQ(std::string(run.msg).rfind(
                      "The IBIS-AMI model, Wave_Test_Model, cannot run with bit_time = ", 0),
                  0u);
        EXPECT_EQ(run.Model().setupCalls, 0);
        double wave[2] = {1.0, 2.0};
        double clocks[2] = {kSentinel, kSentinel};
        EXPECT_EQ(run.GetWave(wave, 2, clocks), 0);
        EXPECT_EQ(run.Model().runCalls, 0);
        EXPECT_EQ(wave[1], 2.0);
    }
    // Bad timing does not stop the parameters from being read: with an empty string their warnings
    // follow the refusal, in table order.
    WaveRun run("", 1e-10, kNaN);
    const std::string rest = Unable("FAIL") + Unable("RUN_OK") + Unable("MIN_SPB");
    EXPECT_EQ(std::string(run.msg), TimingText("Wave_Test_Model", "1e-10", "nan") + Unable("GAIN") +
                                        Unable("ECHO") + rest);
}

TEST(WaveformLayer, ConsecutiveBlocksFormOneContinuousWaveform)
{
    const long n = 2000;
    std::vector<double> input(n);
    for (long i = 0; i < n; ++i) {
        // The extra 0.5 at every seventh sample makes neighbouring values differ clearly, so a
        // lost or shifted previous sample would not vanish in the slow sine.
        input[i] = std::sin(0.01 * i) + (i % 7 == 0 ? 0.5 : 0.0);
    }
    std::vector<double> whole = input;
    std::vector<double> split = input;
    std::vector<double> clocks(n + 1, kSentinel);
    WaveRun one(kAllParameters);
    WaveRun two(kAllParameters);
    EXPECT_EQ(one.GetWave(whole.data(), n, clocks.data()), 1);
    // Two instances are needed because each carries its previous sample; running both versions
    // through one model would mix their states.
    EXPECT_EQ(two.GetWave(split.data(), 1000, clocks.data()), 1);
    EXPECT_EQ(two.GetWave(split.data() + 1000, 1000, clocks.data()), 1);
    EXPECT_EQ(whole, split);
    EXPECT_EQ(whole[5], 3.0 * input[5] + 0.25 * input[4]);
    // Sample 1000 is the first of the second block, and its echo needs input[999] from the block
    // before. A layer that reset the model between calls would lose that term.
    EXPECT_EQ(whole[1000], 3.0 * input[1000] + 0.25 * input[999]);
}

TEST(WaveformLayer, ClockTimesHoldOnlyTheEndMarker)
{
    struct Case {
        const char* params;
        double bitTime;
        long size;
    };
    // The last case has 0 samples per bit: the bound falls back to the block size.
    for (const Case& k :
         {Case{kAllParameters, 1e-10, 0}, Case{kAllParameters, 1e-10, 1},
          Case{kAllParameters, 1e-10, 300}, Case{"(Wave_Test_Model (MIN_SPB 0))", 1e-12, 5}}) {
        SCOPED_TRACE(k.size);
        WaveRun run(k.params, k.bitTime);
        ASSERT_EQ(run.status, 1);
        std::vector<double> wave(static_cast<size_t>(k.size), 1.0);
        // Two slots more than the block size, so that clocks[1] exists even for an empty block.
        std::vector<double> clocks(static_cast<size_t>(k.size) + 2, kSentinel);
        // Only the marker is written, so the layer keeps no per-sample room.
        const long allocations = QvTest::AllocationCount();
        EXPECT_EQ(run.GetWave(wave.data(), k.size, clocks.data()), 1);
        EXPECT_EQ(QvTest::AllocationCount(), allocations);
        EXPECT_EQ(run.Model().runCalls, k.size);
        // An empty block succeeds without writing the marker; any other block has -1 in the first
        // slot and leaves the second alone.
        EXPECT_EQ(clocks[0], k.size > 0 ? -1.0 : kSentinel);
        EXPECT_EQ(clocks[1], kSentinel);
    }
}

TEST(WaveformLayer, AFailingRunStopsTheBlockAndTheHandedOutTextStaysAsItWas)
{
    // RUN_OK 2 lets two samples through before Run fails. The parameters left out produce
    // warnings, and these supply the handed-out text that the test then watches.
    WaveRun run("(Wave_Test_Model (FAIL 3) (RUN_OK 2))");
    ASSERT_EQ(run.status, 1);
    ASSERT_NE(run.msg, nullptr);
    // The pointer and a copy of the characters are both kept: the first shows whether msg was
    // redirected, the second whether the text behind it changed.
    const char* handedOut = run.msg;
    const std::string text = run.msg;
    double wave[4] = {1.0, 2.0, 3.0, 4.0};
    double clocks[5] = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(run.GetWave(wave, 4, clocks), 0);
    EXPECT_EQ(wave[0], 2.0);
    // The defaults GAIN 2 and ECHO 0.5 apply, so this sample is 2 * 2 + 0.5 * 1 = 4.5.
    EXPECT_EQ(wave[1], 2.0 * 2.0 + 0.5 * 1.0);
    EXPECT_EQ(wave[2], 3.0) << "the failing sample and the rest keep their input values";
    EXPECT_EQ(wave[3], 4.0);
    // The end marker is written even when the block fails, unlike after a failed initialisation,
    // where the clock times stay as they were.
    EXPECT_EQ(clocks[0], -1.0);
    // Many failing blocks append many texts; what msg points at never moves.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(run.GetWave(wave, 4, clocks), 0);
    }
    EXPECT_EQ(run.msg, handedOut);
    EXPECT_EQ(std::string(handedOut), text);
    // 201 is the first failing block plus the 200 in the loop, each adding one text. The growing
    // sMessage must therefore be kept apart from the characters that msg points to.
    EXPECT_EQ(run.C().sMessage.size(),
              text.size() + 201 * Lifecycle("Wave_Test_Model", "Run").size());
}

TEST(WaveformLayer, GetWaveArgumentsOutsideTheContractReturnZeroAndWriteNothing)
{
    WaveRun run(kAllParameters);
    double wave[2] = {1.0, 2.0};
    double clocks[3] = {kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(QuorvelixAmi::WaveformGetWave(kWaveTestModel, wave, 2, clocks, nullptr), 0);
    EXPECT_EQ(run.GetWave(wave, -1, clocks), 0);
    EXPECT_EQ(run.GetWave(nullptr, 2, clocks), 0);
    EXPECT_EQ(run.GetWave(wave, 2, nullptr), 0);
    EXPECT_EQ(run.Model().runCalls, 0);
    EXPECT_EQ(wave[0], 1.0);
    EXPECT_EQ(clocks[0], kSentinel);
    // An empty block needs no arrays at all.
    EXPECT_EQ(run.GetWave(nullptr, 0, nullptr), 1);
}

TEST(WaveformLayer, InitArgumentsOutsideTheContractReturnZeroAndHandOutNothing)
{
    std::vector<char> params = Text(kAllParameters);
    void* handle = reinterpret_cast<void*>(1);
    char* msg = nullptr;
    // Timing and parameters are good in these calls, so a refusal can come only from the one null
    // argument.
    EXPECT_EQ(
        QuorvelixAmi::WaveformInit(kWaveTestModel, 6.25e-12, 1e-10, params.data(), nullptr, &msg),
        0);
    EXPECT_EQ(msg, QuorvelixAmi::Detail::kNoHandleText);
    EXPECT_EQ(QuorvelixAmi::WaveformInit(kWaveTestModel, 6.25e-12, 1e-10, params.data(), &handle,
                                         nullptr),
              0);
    EXPECT_EQ(handle, nullptr);
    // Set again because the previous call cleared it; the check after the next call needs a
    // non-null start.
    handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(QuorvelixAmi::WaveformInit(kWaveTestModel, 6.25e-12, 1e-10, nullptr, &handle, &msg),
              0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(msg, QuorvelixAmi::Detail::kNoParametersText);
}

TEST(WaveformLayer, NoExceptionLeavesAnEntryPoint)
{
    {
        WaveRun run("(Wave_Test_Model (FAIL 5))"); // Setup throws: no instance handed out
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.handle, nullptr);
        EXPECT_EQ(run.msg, QuorvelixAmi::Detail::kOutOfMemoryText);
    }
    {
        WaveRun run("(Wave_Test_Model (FAIL 8))"); // Setup throws, not for memory
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.handle, nullptr);
        // An exception other than std::bad_alloc gets its own fixed text, so msg tells the host
        // whether memory was the cause.
        EXPECT_EQ(run.msg, QuorvelixAmi::Detail::kSetUpStoppedText);
    }
    {
        WaveRun run("(Wave_Test_Model (FAIL 6))"); // Run throws
        ASSERT_EQ(run.status, 1);
        double wave[2] = {1.0, 2.0};
        double clocks[3] = {};
        EXPECT_EQ(run.GetWave(wave, 2, clocks), 0);
        // An exception in Run ends the block but not the instance: it still belongs to the host,
        // and Finalize succeeds on closing.
        EXPECT_EQ(run.Close(), 1);
    }
    {
        WaveRun run(
            "(Wave_Test_Model (FAIL 7))"); // Finalize throws: the instance is freed all the same
        ASSERT_EQ(run.status, 1);
        // The result is 0 although the instance is gone, so a caller must not close again after a
        // failure. Close clears the handle whatever the result, which keeps the destructor from
        // doing so.
        EXPECT_EQ(run.Close(), 0);
    }
}

TEST(WaveformLayer, CloseReturnsTheFinalizeStatus)
{
    // FAIL 4 makes Finalize return false, so this is the plain failure beside the throwing one
    // tested above; both come out as 0.
    WaveRun failing("(Wave_Test_Model (FAIL 4))");
    ASSERT_EQ(failing.status, 1);
    EXPECT_EQ(failing.Close(), 0);
    WaveRun fine(kAllParameters);
    EXPECT_EQ(fine.Close(), 1);
    EXPECT_EQ(QuorvelixAmi::WaveformClose(kWaveTestModel, nullptr), 1);
}

} // namespace
