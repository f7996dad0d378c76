// The IBIS-AMI entry layer shared by every model library: it creates an
// instance, hands it the host's timing and parameter string, moves samples
// between the host's arrays and the model's ports, collects the instance
// message and frees the instance. Two variants:
//
//  - impulse response (the pass-through model): AMI_Init runs every column of
//    the impulse matrix through a full Setup/Initialize/Run.../Finalize cycle
//    in place; the library has no AMI_GetWave.
//  - waveform (the FRL and TMDS models): AMI_Init reads the model's parameters
//    and sets the model up; AMI_GetWave runs it over the host's blocks, one
//    continuous waveform; AMI_Close finalises it.
//
// Usage: a model's <Model>_AMI.cpp holds only its description and one macro.
// The parameters are read in the order of the table (ModelParameter.h), each
// as a double under "<class name>.<name>"; a generated model's class holds
// its table.
//
//     #include "AmiEntryLayer.h"
//     #include "Redriver_FRL_Signal_Path.h"
//
//     namespace {
//     using Model = Redriver_FRL_Signal_Path;
//     const QuorvelixAmi::ModelInfo<Model> kModel = {
//         "Redriver_FRL_Signal_Path", &Model::rx_in, &Model::rx_out,
//         Model::kParameters, std::size(Model::kParameters), Model::kMinSamplesPerBit};
//     } // namespace
//
//     QV_AMI_WAVEFORM_ENTRY_POINTS(Model, kModel)
//
// An impulse-response model passes nullptr, 0 for the table and uses
// QV_AMI_IMPULSE_ENTRY_POINTS. The last field is the fewest samples per bit
// the model's Setup accepts (0 when any count does). The model class needs
// public ports of type CircularBuffer<double>, public doubles Bit_Time and
// Samples_Per_Bit (and one per parameter), the four lifecycle operations and
// a default constructor.
//
// Beyond the generated pattern the layer guards the host process: no
// exception leaves an entry point (the call returns 0 and a half-built
// instance is released); the text handed out through msg stays valid and
// unchanged until AMI_Close, whatever is appended to the instance later;
// AMI_GetWave on an instance whose AMI_Init failed returns 0 without running
// the model; null pointers and negative sizes outside the IBIS-AMI contract
// return 0 without writing outside the host's arrays; and timing that gives
// no usable samples-per-bit count, or fewer samples per bit than the model
// can be set up with, makes AMI_Init return 0 with a text that says so, the
// handle still handed out. A waveform model given a ratio bit_time /
// sample_interval that is not a whole number runs at the rounded count, and
// AMI_Init says so in the message and still succeeds (the pass-through
// model's unit gain has no time base to be off, so the impulse-response
// variant says nothing of it). A failing AMI_Init always leaves a
// text where the host gave a msg slot: when there is no instance to hold it
// (arguments outside the contract, memory run out), a fixed text of the
// library. When Setup or Initialize fails, the message also carries what the
// blocks posted meanwhile, after the operation's text, since hosts often
// hide the standard error stream that the blocks write to.
//
// Every exported function computes in one floating-point environment,
// whatever the host's thread has set, and gives the host its own back when
// it returns (FloatEnvironment.h): the outputs are the same bits on every
// thread of every host.
//
// A waveform instance stops at the first sample that is not a finite number:
// an input sample that is not, or an output sample that is not (a finite
// input that overflowed inside the model). AMI_GetWave writes the outputs
// before it, leaves that sample and the rest of the block as the host passed
// them (as a failing Run leaves them) and returns 0; the instance has failed
// for good: every later AMI_GetWave returns 0 at once and writes nothing, and
// AMI_Close returns 0. Standard error says so once, naming the sample by its
// place in the instance's waveform, counted from 0, and its value as the host
// passed it (a NaN with its sign). Without that, one such
// sample would make every later output NaN while every call said success.
#ifndef QUORVELIX_AMIENTRYLAYER_H
#define QUORVELIX_AMIENTRYLAYER_H

#include "AmiExports.h"
#include "AmiParamParser.h"
#include "CircularBuffer.h"
#include "DFModel.h"
#include "DFSetupScope.h"
#include "FloatEnvironment.h"
#include "ModelParameter.h"
#include "ParameterRange.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The entry points' bodies, each called from its exported function inside a
// FloatEnvironmentScope: kept out of line, so that none of their arithmetic
// can be moved across the instructions that set the environment.
#define QV_AMI_OUT_OF_LINE __attribute__((noinline))

namespace QuorvelixAmi {

using Port = QuorvelixModelBuilder::CircularBuffer<double>;

// What the layer needs to know of one model class.
template <class Model>
struct ModelInfo {
    const char* className; // root of the parameter paths, and used in the texts
    Port Model::*input;
    Port Model::*output;
    const ModelParameter<Model>* parameters;
    std::size_t parameterCount;
    // The fewest samples per bit the model's Setup accepts (0: any count).
    // AMI_Init refuses fewer before Setup, saying what the model needs and
    // what the timing gave, rather than through whichever block fails first.
    int minSamplesPerBit;
};

// AMIContainer of an impulse-response model.
template <class Model>
struct ImpulseContainer {
    Model cQuorvelixModel;
    std::string sMessage;
    // The copy of sMessage that msg points at.
    std::string sHandedOutMessage;
};

// Samples that AMI_GetWave checks and runs at a time. The block path runs
// the model over the host's array in place, so the host's values of one chunk
// are kept aside to give back those from a failing sample on; a fixed chunk
// keeps that room in the instance, whatever the size of the host's blocks.
constexpr long kWaveChunk = 1024;

// AMIContainer of a waveform model.
template <class Model>
struct WaveformContainer {
    Model cQuorvelixModel;
    std::string sMessage;
    int iSamplesPerBit = 0;
    // The copy of sMessage that msg points at.
    std::string sHandedOutMessage;
    // True once AMI_Init succeeded, until a sample that is not finite stops
    // the instance; AMI_GetWave runs the model only then, so an instance that
    // failed stays quiet: no block texts, no clock times.
    bool bReady = false;
    // Set when a sample that is not finite stopped the instance: AMI_Close
    // then says that the model failed to finish.
    bool bStopped = false;
    // Samples of the earlier AMI_GetWave blocks: where a block's samples
    // stand in the instance's waveform.
    std::int64_t lSamplesBefore = 0;
    // The ports' storage, one double each, owned here for the instance's life.
    std::unique_ptr<double[]> pInputStorage;
    std::unique_ptr<double[]> pOutputStorage;
    // The host's values of the chunk being run.
    double aHostValues[kWaveChunk];
};

namespace Detail {

// Largest samples-per-bit count: the count is an int.
constexpr double kSamplesPerBitLimit = 2147483648.0;

// Relative distance from a whole number within which a ratio bit_time /
// sample_interval counts as whole: the rounding of the host's arithmetic,
// not a time base of its own.
constexpr double kWholeRatioTolerance = 1e-9;

// The integer part of 0.5 + bit time / sample interval; false when the
// timing is not finite and positive or the count does not fit an int.
inline bool ComputeSamplesPerBit(double bitTime, double sampleInterval, int& samplesPerBit)
{
    if (!(std::isfinite(bitTime) && bitTime > 0.0 && std::isfinite(sampleInterval) &&
          sampleInterval > 0.0)) {
        return false;
    }
    const double rounded = 0.5 + bitTime / sampleInterval;
    if (!(rounded < kSamplesPerBitLimit)) {
        return false;
    }
    samplesPerBit = static_cast<int>(rounded);
    return true;
}

inline std::string TimingText(const char* className, double bitTime, double sampleInterval)
{
    return std::string("The IBIS-AMI model, ") + className +
           ", cannot run with bit_time = " + NumberTextC(bitTime, 6) +
           " and sample_interval = " + NumberTextC(sampleInterval, 6) +
           ": both must be finite and positive, with at most 2147483647 samples per bit. ";
}

inline std::string SamplesPerBitText(const char* className, int needed, int given)
{
    return std::string("The IBIS-AMI model, ") + className + ", needs at least " +
           NumberTextC(needed) + " samples per bit; bit_time / sample_interval gives " +
           NumberTextC(given) + ". ";
}

// Twelve digits show a ratio apart from the count it rounds to whenever it
// is further from it than kWholeRatioTolerance.
inline std::string RoundedRatioText(const char* className, int samplesPerBit, double ratio)
{
    return std::string("The IBIS-AMI model, ") + className + ", runs at " +
           NumberTextC(samplesPerBit) + " samples per bit; bit_time / sample_interval gives " +
           NumberTextC(ratio, 12) + ". ";
}

inline std::string ParameterText(const char* className, const char* parameter)
{
    return std::string("The IBIS-AMI model, ") + className +
           ", is unable to initialize the parameter " + parameter +
           " from the AMI_Init arguments.  The model will use the default setting. ";
}

inline std::string LifecycleText(const char* className, const char* operation)
{
    return std::string("Error occurred in ") + className + "::" + operation + "(). ";
}

// Applies the timing to the model; false (with the text appended) when the
// timing gives no usable count or fewer samples per bit than the model needs.
template <class Model, class Container>
bool ApplyTiming(const ModelInfo<Model>& info, Container& c, double bitTime, double sampleInterval,
                 int& samplesPerBit)
{
    if (!ComputeSamplesPerBit(bitTime, sampleInterval, samplesPerBit)) {
        c.sMessage += TimingText(info.className, bitTime, sampleInterval);
        return false;
    }
    if (samplesPerBit < info.minSamplesPerBit) {
        c.sMessage += SamplesPerBitText(info.className, info.minSamplesPerBit, samplesPerBit);
        return false;
    }
    c.cQuorvelixModel.Bit_Time = bitTime;
    c.cQuorvelixModel.Samples_Per_Bit = static_cast<double>(samplesPerBit);
    return true;
}

// A model with a time base of its own runs at the rounded count, so its
// sample interval is the bit time over that count rather than the host's:
// say so when the ratio the host gave is not a whole number.
template <class Model, class Container>
void NoteRoundedRatio(const ModelInfo<Model>& info, Container& c, double bitTime,
                      double sampleInterval, int samplesPerBit)
{
    const double ratio = bitTime / sampleInterval;
    if (std::fabs(ratio - samplesPerBit) > kWholeRatioTolerance * ratio) {
        c.sMessage += RoundedRatioText(info.className, samplesPerBit, ratio);
    }
}

// Reads every parameter into the model; one that is missing or not a number
// keeps its default, with a warning. Hands back the text of each value read,
// as the parameter string writes it, for a refusal to name.
template <class Model, class Container>
QuorvelixModelBuilder::GivenValues ReadParameters(const ModelInfo<Model>& info, Container& c,
                                                  QuorvelixModelBuilder::AMI::ParamParser& parser)
{
    QuorvelixModelBuilder::GivenValues given;
    for (std::size_t i = 0; i < info.parameterCount; ++i) {
        const ModelParameter<Model>& p = info.parameters[i];
        const std::string path = std::string(info.className) + "." + p.name;
        if (!parser.GetValue(c.cQuorvelixModel.*p.member, path.c_str())) {
            c.sMessage += ParameterText(info.className, p.name);
            continue;
        }
        // The leaf whose first value was just read.
        const LEAF_STRUCT* leaf = parser.GetLeaf(path.c_str());
        if (leaf != nullptr && leaf->nItems > 0 && leaf->pItems[0].szValue != nullptr) {
            given.Add(p.name, leaf->pItems[0].szValue);
        }
    }
    return given;
}

// Binds one double of storage to a port.
inline void BindPort(Port& port, double* storage)
{
    port.SetBuffer(storage, 1, 1, 0);
}
inline void UnbindPort(Port& port)
{
    port.SetBuffer(nullptr, 0, 1, 0);
}

// The texts of an AMI_Init that fails before there is an instance to hold
// its message. They live as long as the library, in writable storage, so a
// host that cuts a message up in place cannot fault on them.
inline char kNoHandleText[] =
    "AMI_Init failed: AMI_memory_handle is null, so no instance can be handed out. ";
inline char kNoParametersText[] = "AMI_Init failed: AMI_parameters_in is null; pass the AMI "
                                  "parameter string (an empty one gives every parameter its "
                                  "default). ";
inline char kNegativeRowsText[] = "AMI_Init failed: row_size is negative. ";
inline char kNegativeAggressorsText[] = "AMI_Init failed: aggressors is negative. ";
inline char kNoImpulseText[] = "AMI_Init failed: impulse_matrix is null while row_size is "
                               "positive. ";
inline char kOutOfMemoryText[] =
    "AMI_Init failed: memory ran out while the model was set up; no instance was kept. ";
inline char kSetUpStoppedText[] = "AMI_Init failed: the model's set-up stopped on an unexpected "
                                  "error; no instance was kept. ";

// A failed AMI_Init without an instance: the text where the host gave a msg
// slot, and the handle slot cleared where there is one, so that closing it is
// harmless.
inline long Refuse(void** handle, char** msg, char* text)
{
    if (handle != nullptr) {
        *handle = nullptr;
    }
    if (msg != nullptr) {
        *msg = text;
    }
    return 0;
}

// Arguments outside the IBIS-AMI contract that leave AMI_Init nothing to do:
// the text that says which, or null when they are usable. (A null msg slot
// leaves nothing to do either, and nowhere to say so.)
inline char* UnusableArguments(void** handle, const char* parameters)
{
    if (handle == nullptr) {
        return kNoHandleText;
    }
    if (parameters == nullptr) {
        return kNoParametersText;
    }
    return nullptr;
}

// The same for the impulse matrix: a negative count of rows or aggressor
// columns, or no matrix where there are samples to process.
inline char* UnusableMatrix(const double* matrix, long rows, long aggressors)
{
    if (rows < 0) {
        return kNegativeRowsText;
    }
    if (aggressors < 0) {
        return kNegativeAggressorsText;
    }
    if (rows > 0 && matrix == nullptr) {
        return kNoImpulseText;
    }
    return nullptr;
}

// Appends what the blocks posted in the scope, each text followed by a blank
// as the layer's own texts are.
template <class Container>
void AppendBlockTexts(Container& c, const QuorvelixModelBuilder::DFSetupScope& scope)
{
    for (const std::string& text : scope.ErrorTexts()) {
        if (!text.empty()) {
            c.sMessage += text;
            c.sMessage += ' ';
        }
    }
}

// Runs a lifecycle operation; on failure appends its text and returns false.
template <class Model, class Container>
bool Step(const ModelInfo<Model>& info, Container& c, bool (Model::*operation)(), const char* name)
{
    if ((c.cQuorvelixModel.*operation)()) {
        return true;
    }
    c.sMessage += LifecycleText(info.className, name);
    return false;
}

// Hands the instance out, and msg a frozen copy of its message when there is
// one: later texts go to sMessage only, so what the host holds never moves or
// changes. Should the copy throw, the instance is still owned here.
template <class Container>
void HandOut(std::unique_ptr<Container> c, void** handle, char** msg)
{
    c->sHandedOutMessage = c->sMessage;
    if (!c->sHandedOutMessage.empty()) {
        *msg = c->sHandedOutMessage.data();
    }
    *handle = c.release();
}

// One column of the impulse matrix through a full lifecycle, in place. A
// failing Run stops the column; the rest keeps its input values.
template <class Model>
bool RunColumn(const ModelInfo<Model>& info, ImpulseContainer<Model>& c, double* column, long rows)
{
    Model& m = c.cQuorvelixModel;
    bool ok =
        Step(info, c, &Model::Setup, "Setup") && Step(info, c, &Model::Initialize, "Initialize");
    for (long i = 0; ok && i < rows; ++i) {
        (m.*info.input)[0] = column[i];
        ok = Step(info, c, &Model::Run, "Run");
        if (ok) {
            column[i] = (m.*info.output)[0];
        }
    }
    return Step(info, c, &Model::Finalize, "Finalize") && ok;
}

// Every column, the channel's and each aggressor's, until one fails; the
// aggressor count is not negative (UnusableMatrix). Without rows every column
// is the same lifecycle with no sample, which ends as the first one ends: the
// first stands for them all, so that the host does not wait on a walk over
// up to 2^31 empty columns.
template <class Model>
bool RunColumns(const ModelInfo<Model>& info, ImpulseContainer<Model>& c, double* matrix, long rows,
                long aggressors)
{
    Model& m = c.cQuorvelixModel;
    double inputStorage = 0.0;
    double outputStorage = 0.0;
    BindPort(m.*info.input, &inputStorage);
    BindPort(m.*info.output, &outputStorage);
    bool ok = true;
    const unsigned long lastColumn = rows == 0 ? 0 : static_cast<unsigned long>(aggressors);
    // Counted unsigned so that the largest `long` aggressor count cannot overflow.
    for (unsigned long j = 0; j <= lastColumn && ok; ++j) {
        ok = RunColumn(info, c, matrix + static_cast<std::ptrdiff_t>(j) * rows, rows);
    }
    UnbindPort(m.*info.input);
    UnbindPort(m.*info.output);
    return ok;
}

// Models that can name a parameter whose value selects no input of a
// multiplexer (CheckParameterRanges), and that can run a whole block at once
// when no sample can fail (CanRunSamples, RunSamples).
template <class Model, class = void>
struct HasRangeCheck : std::false_type {
};
template <class Model>
struct HasRangeCheck<Model, std::void_t<decltype(std::declval<const Model&>().CheckParameterRanges(
                                std::declval<std::string&>(),
                                std::declval<const QuorvelixModelBuilder::GivenValues&>()))>>
    : std::true_type {
};
template <class Model, class = void>
struct HasBlockRun : std::false_type {
};
template <class Model>
struct HasBlockRun<
    Model, std::void_t<decltype(std::declval<Model&>().RunSamples(std::declval<double*>(), 0L))>>
    : std::true_type {
};

// False, with one line per such parameter appended, when the settings cannot
// run: every Run would fail at its first sample. Each line names the value
// as the parameter string gave it.
template <class Model, class Container>
bool CheckParameterRanges(Container& c, const QuorvelixModelBuilder::GivenValues& given)
{
    if constexpr (HasRangeCheck<Model>::value) {
        return c.cQuorvelixModel.CheckParameterRanges(c.sMessage, given);
    } else {
        return true;
    }
}

// Every column in a set-up scope: on failure the message gets the blocks'
// texts after the lifecycle texts.
template <class Model>
bool RunColumnsReporting(const ModelInfo<Model>& info, ImpulseContainer<Model>& c, double* matrix,
                         long rows, long aggressors)
{
    QuorvelixModelBuilder::DFSetupScope scope;
    const bool ok = RunColumns(info, c, matrix, rows, aggressors);
    if (!ok) {
        AppendBlockTexts(c, scope);
    }
    return ok;
}

// Setup, then Initialize when Setup succeeded, in a set-up scope: identical
// filter designs are made once, a repeated warning is written once, and on
// failure the message gets the blocks' texts after the lifecycle text.
template <class Model, class Container>
bool SetUpModel(const ModelInfo<Model>& info, Container& c)
{
    QuorvelixModelBuilder::DFSetupScope scope;
    const bool ok =
        Step(info, c, &Model::Setup, "Setup") && Step(info, c, &Model::Initialize, "Initialize");
    if (!ok) {
        AppendBlockTexts(c, scope);
    }
    return ok;
}

} // namespace Detail

template <class Model>
QV_AMI_OUT_OF_LINE long ImpulseInit(const ModelInfo<Model>& info, double* impulse_matrix,
                                    long row_size, long aggressors, double sample_interval,
                                    double bit_time, char* AMI_parameters_in,
                                    void** AMI_memory_handle, char** msg) noexcept
{
    char* refusal = Detail::UnusableArguments(AMI_memory_handle, AMI_parameters_in);
    if (refusal == nullptr) {
        refusal = Detail::UnusableMatrix(impulse_matrix, row_size, aggressors);
    }
    if (refusal != nullptr || msg == nullptr) {
        return Detail::Refuse(AMI_memory_handle, msg, refusal);
    }
    *AMI_memory_handle = nullptr;
    try {
        auto c = std::make_unique<ImpulseContainer<Model>>();
        // The pass-through model reads no parameter; the string is parsed all the same.
        QuorvelixModelBuilder::AMI::ParamParser parser(AMI_parameters_in);
        int samplesPerBit = 0;
        bool ok = Detail::ApplyTiming(info, *c, bit_time, sample_interval, samplesPerBit);
        ok = ok && Detail::RunColumnsReporting(info, *c, impulse_matrix, row_size, aggressors);
        Detail::HandOut(std::move(c), AMI_memory_handle, msg);
        return ok ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return Detail::Refuse(AMI_memory_handle, msg, Detail::kOutOfMemoryText);
    } catch (...) {
        return Detail::Refuse(AMI_memory_handle, msg, Detail::kSetUpStoppedText);
    }
}

template <class Model>
QV_AMI_OUT_OF_LINE long ImpulseClose(void* AMI_memory) noexcept
{
    // Every column was finalised in AMI_Init; nothing is left but the instance.
    delete static_cast<ImpulseContainer<Model>*>(AMI_memory);
    return 1;
}

template <class Model>
QV_AMI_OUT_OF_LINE long WaveformInit(const ModelInfo<Model>& info, double sample_interval,
                                     double bit_time, char* AMI_parameters_in,
                                     void** AMI_memory_handle, char** msg) noexcept
{
    char* refusal = Detail::UnusableArguments(AMI_memory_handle, AMI_parameters_in);
    if (refusal != nullptr || msg == nullptr) {
        return Detail::Refuse(AMI_memory_handle, msg, refusal);
    }
    *AMI_memory_handle = nullptr;
    try {
        auto c = std::make_unique<WaveformContainer<Model>>();
        QuorvelixModelBuilder::AMI::ParamParser parser(AMI_parameters_in);
        bool ok = Detail::ApplyTiming(info, *c, bit_time, sample_interval, c->iSamplesPerBit);
        if (ok) {
            Detail::NoteRoundedRatio(info, *c, bit_time, sample_interval, c->iSamplesPerBit);
        }
        const QuorvelixModelBuilder::GivenValues given = Detail::ReadParameters(info, *c, parser);
        if (ok) {
            Model& m = c->cQuorvelixModel;
            c->pInputStorage = std::make_unique<double[]>(1);
            c->pOutputStorage = std::make_unique<double[]>(1);
            Detail::BindPort(m.*info.input, c->pInputStorage.get());
            Detail::BindPort(m.*info.output, c->pOutputStorage.get());
            ok = Detail::SetUpModel(info, *c);
        }
        // Settings that select no input fail here, before the instance is
        // ready: AMI_GetWave would fail at every first sample, and each of
        // its multiplexers would say so on standard error every call.
        ok = ok && Detail::CheckParameterRanges<Model>(*c, given);
        c->bReady = ok;
        Detail::HandOut(std::move(c), AMI_memory_handle, msg);
        return ok ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return Detail::Refuse(AMI_memory_handle, msg, Detail::kOutOfMemoryText);
    } catch (...) {
        return Detail::Refuse(AMI_memory_handle, msg, Detail::kSetUpStoppedText);
    }
}

namespace Detail {

// The models report no clock times: only the end marker -1.0, written when
// the block holds a sample. The usual bound of one entry per bit plus 101 is
// never below one entry, so the marker always fits.
inline void WriteClockTimes(long wave_size, double* clock_times)
{
    if (wave_size > 0) {
        clock_times[0] = -1.0;
    }
}

// How many samples from the first are finite numbers. x * 0 is 0 for a
// finite x and NaN for any other, and a NaN stays in a sum: eight sums side
// by side, which the compiler turns into vector operations, tell at a tenth
// of a nanosecond per sample whether there is such a sample at all; only then
// is it searched for.
inline long LeadingFinite(const double* x, long n)
{
    double lanes[8] = {};
    long i = 0;
    for (; i + 8 <= n; i += 8) {
        for (long k = 0; k < 8; ++k) {
            lanes[k] += x[i + k] * 0.0;
        }
    }
    double all = 0.0;
    for (double lane : lanes) {
        all += lane;
    }
    long first = all == 0.0 ? i : 0;
    while (first < n && std::isfinite(x[first])) {
        ++first;
    }
    return first;
}

// The host's value of a sample as it passed it: a NaN with its sign bit
// set is "-nan", which the models' own number texts do not tell apart (the
// sign of a NaN the arithmetic made says nothing).
inline std::string HostSampleText(double input)
{
    return std::isnan(input) && std::signbit(input) ? "-nan" : NumberTextC(input);
}

// What standard error says of a stopped instance: the sample's place in the
// instance's waveform and the host's value of it.
inline std::string StoppedText(const char* className, std::int64_t sample, double input)
{
    std::string text = std::string("The IBIS-AMI model, ") + className + ", stopped at sample " +
                       NumberTextC(sample) + " of its waveform (counted from 0): ";
    if (std::isfinite(input)) {
        text += "its output for the input " + NumberTextC(input) +
                " is not a finite number (an input up to there overflowed inside the model).";
    } else {
        text += "the input " + HostSampleText(input) + " is not a finite number.";
    }
    return text + " AMI_GetWave returns 0 from there on, and AMI_Close 0.";
}

// Stops the instance for good at the sample, saying so on standard error
// through the one writer of the libraries' lines (WriteErrorLine), so that a
// line of an instance on another thread cannot cut into it.
template <class Model>
void Stop(const ModelInfo<Model>& info, WaveformContainer<Model>& c, std::int64_t sample,
          double input)
{
    c.bReady = false;
    c.bStopped = true;
    QuorvelixModelBuilder::WriteErrorLine(StoppedText(info.className, sample, input).c_str());
}

// The first n samples through the model in place: the block path when the
// model can take it, else Run per sample, which stops at the first that fails
// (its text appended), leaving it and the rest as they were. Returns how many
// samples ran.
template <class Model>
long RunModel(const ModelInfo<Model>& info, WaveformContainer<Model>& c, double* x, long n)
{
    Model& m = c.cQuorvelixModel;
    if constexpr (HasBlockRun<Model>::value) {
        if (m.CanRunSamples()) {
            m.RunSamples(x, n);
            return n;
        }
    }
    for (long i = 0; i < n; ++i) {
        (m.*info.input)[0] = x[i];
        if (!Step(info, c, &Model::Run, "Run")) {
            return i;
        }
        x[i] = (m.*info.output)[0];
    }
    return n;
}

// One chunk of a block in place (at most kWaveChunk samples, the first at
// offset in the block): the samples before the first input that is not
// finite go through the model; should an output among them not be finite,
// that sample and the rest get the host's values back and the instance stops
// there, else an input that is not finite stops it. False when the block
// ends here: a failing Run or a stopped instance.
template <class Model>
bool RunChunk(const ModelInfo<Model>& info, WaveformContainer<Model>& c, double* x, long n,
              long offset)
{
    const long finite = LeadingFinite(x, n);
    std::copy(x, x + finite, c.aHostValues);
    const long ran = RunModel(info, c, x, finite);
    const long good = LeadingFinite(x, ran);
    const std::int64_t first = c.lSamplesBefore + offset;
    if (good < ran) {
        Stop(info, c, first + good, c.aHostValues[good]);
        std::copy(c.aHostValues + good, c.aHostValues + ran, x + good);
        return false;
    }
    if (ran < finite) {
        return false;
    }
    if (finite < n) {
        Stop(info, c, first + finite, x[finite]);
        return false;
    }
    return true;
}

} // namespace Detail

template <class Model>
QV_AMI_OUT_OF_LINE long WaveformGetWave(const ModelInfo<Model>& info, double* wave, long wave_size,
                                        double* clock_times, void* AMI_memory) noexcept
{
    if (AMI_memory == nullptr || wave_size < 0 ||
        (wave_size > 0 && (wave == nullptr || clock_times == nullptr))) {
        return 0;
    }
    auto& c = *static_cast<WaveformContainer<Model>*>(AMI_memory);
    if (!c.bReady) {
        return 0;
    }
    try {
        bool ok = true;
        for (long start = 0; ok && start < wave_size; start += kWaveChunk) {
            const long n = std::min(kWaveChunk, wave_size - start);
            ok = Detail::RunChunk(info, c, wave + start, n, start);
        }
        c.lSamplesBefore += wave_size;
        Detail::WriteClockTimes(wave_size, clock_times);
        return ok ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

template <class Model>
QV_AMI_OUT_OF_LINE long WaveformClose(const ModelInfo<Model>& info, void* AMI_memory) noexcept
{
    if (AMI_memory == nullptr) {
        return 1;
    }
    auto* c = static_cast<WaveformContainer<Model>*>(AMI_memory);
    bool ok = false;
    try {
        // The text reaches nobody: the instance is freed next. A stopped
        // instance is finalised all the same, to release what it holds, and
        // did not finish.
        ok = Detail::Step(info, *c, &Model::Finalize, "Finalize") && !c->bStopped;
    } catch (...) {
        ok = false;
    }
    delete c;
    return ok ? 1 : 0;
}

} // namespace QuorvelixAmi

// The exported functions of a model library, defined at global scope of the
// model's <Model>_AMI.cpp; `info` is its ModelInfo<Model>.
#define QV_AMI_IMPULSE_ENTRY_POINTS(Model, info)                                                   \
    using AMIContainer = QuorvelixAmi::ImpulseContainer<Model>;                                    \
    extern "C" long AMI_Init(double* impulse_matrix, long row_size, long aggressors,               \
                             double sample_interval, double bit_time, char* AMI_parameters_in,     \
                             char** /*AMI_parameters_out*/, void** AMI_memory_handle, char** msg)  \
    {                                                                                              \
        QuorvelixAmi::FloatEnvironmentScope environment;                                           \
        return QuorvelixAmi::ImpulseInit(info, impulse_matrix, row_size, aggressors,               \
                                         sample_interval, bit_time, AMI_parameters_in,             \
                                         AMI_memory_handle, msg);                                  \
    }                                                                                              \
    extern "C" long AMI_Close(void* AMI_memory)                                                    \
    {                                                                                              \
        QuorvelixAmi::FloatEnvironmentScope environment;                                           \
        return QuorvelixAmi::ImpulseClose<Model>(AMI_memory);                                      \
    }

#define QV_AMI_WAVEFORM_ENTRY_POINTS(Model, info)                                                  \
    using AMIContainer = QuorvelixAmi::WaveformContainer<Model>;                                   \
    extern "C" long AMI_Init(double* /*impulse_matrix*/, long /*row_size*/, long /*aggressors*/,   \
                             double sample_interval, double bit_time, char* AMI_parameters_in,     \
                             char** /*AMI_parameters_out*/, void** AMI_memory_handle, char** msg)  \
    {                                                                                              \
        QuorvelixAmi::FloatEnvironmentScope environment;                                           \
        return QuorvelixAmi::WaveformInit(info, sample_interval, bit_time, AMI_parameters_in,      \
                                          AMI_memory_handle, msg);                                 \
    }                                                                                              \
    extern "C" long AMI_GetWave(double* wave, long wave_size, double* clock_times,                 \
                                char** /*AMI_parameters_out*/, void* AMI_memory)                   \
    {                                                                                              \
        QuorvelixAmi::FloatEnvironmentScope environment;                                           \
        return QuorvelixAmi::WaveformGetWave(info, wave, wave_size, clock_times, AMI_memory);      \
    }                                                                                              \
    extern "C" long AMI_Close(void* AMI_memory)                                                    \
    {                                                                                              \
        QuorvelixAmi::FloatEnvironmentScope environment;                                           \
        return QuorvelixAmi::WaveformClose(info, AMI_memory);                                      \
    }

#endif
