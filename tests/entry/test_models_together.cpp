// The three model libraries loaded into one process with RTLD_GLOBAL, as a
// simulator that puts every vendor's model into one global namespace loads
// them: each gives the samples and the message that it gives alone, in a
// host process of its own (amihost), and none of the names the libraries are
// built from reaches the process's global scope.
#include "ProcessSupport.h"
#include "SampleFiles.h"
#include "Stimulus.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using InitFunction = long (*)(double*, long, long, double, double, char*, char**, void**, char**);
using GetWaveFunction = long (*)(double*, long, double*, char**, void*);
using CloseFunction = long (*)(void*);

// Alone passes this to the host as --block and Together steps by it, so both runs cut a wave at
// the same places; 2032 samples would go as 1000, 1000 and 32.
const long kBlock = 1000;

// Indexed by Library, so the order here must match the enumerators below.
const char* const kLibraries[] = {FRL_MODEL_PATH, TMDS_MODEL_PATH, THRU_MODEL_PATH};
enum Library { kFrl, kTmds, kThru };

struct Case {
    const char* name;
    Library library;
    std::string params;
    double sampleInterval;
    bool impulse; // the pass-through model: an impulse matrix of three columns
};

// What a host sees of one instance.
struct Outcome {
    // Stays -1 when no return value was seen, which keeps a run that never got that far apart from
    // a return of 0 or 1.
    long init = -1;
    std::string message = "(none)";
    std::vector<double> samples; // a wave, or the impulse matrix row by row
    long close = -1;
};

const double kBitTime = 1e-10;
const long kRows = 64;
const long kAggressors = 2;

// The test's closing checks pick entries 0 and 3 by index, so a case added or moved before them
// must change those checks as well.
const Case kCases[] = {
    {"frl, four parameters missing", kFrl, "(Redriver_FRL_Signal_Path (EQ 12) (VOD 5))", 6.25e-12,
     false},
    {"frl, all parameters, 32 samples per bit", kFrl,
     "(Redriver_FRL_Signal_Path (EQ 3) (GLOBAL_LINR_EN 0) (TX_AC_EN 1) (TXFFE 2) (VOD 6) "
     "(SLEW_8G10G12G 6))",
     3.125e-12, false},
    {"tmds, five parameters missing", kTmds, "(Redriver_TMDS_Signal_Path (EQ 3))", 6.25e-12, false},
    {"tmds, 8 samples per bit: AMI_Init fails", kTmds, "(Redriver_TMDS_Signal_Path)", 1.25e-11,
     false},
    {"thru", kThru, "", 6.25e-12, true},
};

int SamplesPerBit(const Case& c)
{
    // Adding 0.5 before the cast rounds to the nearest whole number: 1e-10 / 6.25e-12 is 16, but a
    // quotient a hair below 16 would be cut to 15 without it.
    return static_cast<int>(0.5 + kBitTime / c.sampleInterval);
}

std::vector<double> Input(const Case& c)
{
    if (c.impulse) {
        return AmiHost::MakeImpulseMatrix(kRows, kAggressors + 1, SamplesPerBit(c));
    }
    return AmiHost::MakePrbsWave(7, 127, SamplesPerBit(c));
}

// The column-major matrix row by row, as the host's sample files hold it.
std::vector<double> ByRows(const std::vector<double>& matrix)
{
    std::vector<double> rows;
    for (long r = 0; r < kRows; ++r) {
        for (long c = 0; c <= kAggressors; ++c) {
            // Columns lie one after another, kRows values each: row 1 of column 2 is element 2 *
            // 64 + 1 = 129.
            rows.push_back(matrix[static_cast<size_t>(c * kRows + r)]);
        }
    }
    return rows;
}

// Runs the case in a separate amihost process and rebuilds the outcome from its printed lines and
// output file. Samples pass through text both ways, so the bit-for-bit comparison holds only if
// the written numbers read back as the same doubles.
Outcome Alone(const Case& c)
{
    const std::vector<double> input = Input(c);
    QvTest::ScratchFile in("together_in");
    QvTest::ScratchFile out("together_out");
    AmiHost::SampleRows rows;
    if (c.impulse) {
        const std::vector<double> flat = ByRows(input);
        // Each step takes one row of three values: i = 3 copies elements 3 to 5, the second row.
        for (size_t i = 0; i < flat.size(); i += kAggressors + 1) {
            rows.emplace_back(flat.begin() + static_cast<long>(i),
                              flat.begin() + static_cast<long>(i) + kAggressors + 1);
        }
    } else {
        for (double x : input) {
            rows.push_back({x});
        }
    }
    std::FILE* file = std::fopen(in.Path().c_str(), "w");
    EXPECT_NE(file, nullptr);
    // EXPECT_NE only records the failure, and gtest's ASSERT macros need a void function, so the
    // early return is written out.
    if (file == nullptr) {
        return {};
    }
    AmiHost::WriteSampleRows(file, rows);
    // Closing flushes the buffered rows to disk before the host opens the file.
    std::fclose(file);
    const QvTest::ProgramResult run = QvTest::RunProgram(
        {QV_AMIHOST, kLibraries[c.library], "--params", c.params, "--bit-time",
         AmiHost::FormatSample(kBitTime), "--sample-interval",
         AmiHost::FormatSample(c.sampleInterval), c.impulse ? "--impulse" : "--wave", in.Path(),
         "--block", std::to_string(kBlock), "--out", out.Path()});
    Outcome o;
    for (const std::string& line : QvTest::Lines(run.out)) {
        const std::string message = "AMI_Init message: ";
        if (line.rfind(message, 0) == 0) {
            o.message = line.substr(message.size());
        }
        // A line that does not match leaves the field as it was, so each line can be tried against
        // both patterns.
        std::sscanf(line.c_str(), "AMI_Init returned %ld", &o.init);
        std::sscanf(line.c_str(), "AMI_Close returned %ld", &o.close);
    }
    AmiHost::SampleRows samples;
    std::string error;
    EXPECT_TRUE(AmiHost::ReadSampleRows(out.Path(), samples, error)) << error;
    for (const std::vector<double>& row : samples) {
        o.samples.insert(o.samples.end(), row.begin(), row.end());
    }
    return o;
}

template <typename Function>
Function Find(void* library, const char* name)
{
    Function function = nullptr;
    void* address = dlsym(library, name);
    // Copies the address bytewise because standard C++ does not guarantee a cast from an object
    // pointer to a function pointer. A name the library lacks gives null, which the caller must
    // check.
    std::memcpy(&function, &address, sizeof function);
    return function;
}

// Makes the same calls in this process, through symbols looked up on the library's own handle,
// since all three libraries export the same AMI names.
Outcome Together(void* library, const Case& c)
{
    std::vector<double> data = Input(c);
    const auto init = Find<InitFunction>(library, "AMI_Init");
    const auto getWave = Find<GetWaveFunction>(library, "AMI_GetWave");
    const auto close = Find<CloseFunction>(library, "AMI_Close");
    EXPECT_NE(init, nullptr);
    EXPECT_NE(close, nullptr);
    if (init == nullptr || close == nullptr) {
        return {};
    }
    // AMI_Init takes a non-const char*, so it gets a writable copy and the shared case table stays
    // untouched.
    std::string params = c.params;
    void* handle = nullptr;
    char* msg = nullptr;
    Outcome o;
    // The matrix is passed for the model to overwrite in place; a wave case passes no impulse and
    // sends its data through AMI_GetWave afterwards.
    o.init =
        init(c.impulse ? data.data() : nullptr, c.impulse ? kRows : 0, c.impulse ? kAggressors : 0,
             c.sampleInterval, kBitTime, params.data(), nullptr, &handle, &msg);
    o.message = msg != nullptr ? msg : "(none)";
    if (c.impulse) {
        o.samples = ByRows(data);
    } else if (o.init == 1 && getWave != nullptr) {
        std::vector<double> clockTimes(kBlock + 1);
        for (size_t start = 0; start < data.size(); start += kBlock) {
            const long size = static_cast<long>(std::min(data.size() - start, size_t(kBlock)));
            getWave(data.data() + start, size, clockTimes.data(), nullptr, handle);
        }
        o.samples = data;
    }
    o.close = close(handle);
    return o;
}

TEST(ModelsTogether, LoadedGloballyIntoOneProcessEachGivesWhatItGivesAlone)
{
    std::vector<Outcome> alone;
    for (const Case& c : kCases) {
        alone.push_back(Alone(c));
    }
    std::vector<void*> libraries;
    for (const char* path : kLibraries) {
        // All three are loaded before any case runs and stay loaded, so a name exported by one
        // could capture another's references.
        void* library = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(library, nullptr) << dlerror();
        libraries.push_back(library);
    }
    // Names of the subsystems every library carries: none is global now.
    for (const char* name :
         {"CMN_StrMake", "ERRLOG_Totals", "gbEtcFlag", "GetParsedTree",
          "_ZN21QuorvelixModelBuilder14DFErrorHandler9PostErrorEPNS_7DFModelEPKc",
          "_ZTIN21QuorvelixModelBuilder7DFModelE"}) {
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), nullptr) << name;
    }
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const Outcome together = Together(libraries[c.library], c);
        EXPECT_EQ(together.init, alone[i].init);
        EXPECT_EQ(together.message, alone[i].message);
        EXPECT_EQ(together.close, alone[i].close);
        // Must stop the test on a mismatch: std::equal below takes no end for the second range and
        // would read past a shorter one.
        ASSERT_EQ(together.samples.size(), alone[i].samples.size());
        // Bit for bit; memcmp would be handed null for the empty outputs of
        // a failed AMI_Init.
        EXPECT_TRUE(
            std::equal(together.samples.begin(), together.samples.end(), alone[i].samples.begin(),
                       [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }));
    }
    // Two runs that fail alike would compare equal, so these pin one case that must succeed with
    // output and one whose AMI_Init must return 0.
    EXPECT_EQ(alone[0].init, 1);
    EXPECT_FALSE(alone[0].samples.empty());
    EXPECT_EQ(alone[3].init, 0);
}

} // namespace
