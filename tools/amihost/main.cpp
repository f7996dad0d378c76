// amihost: a small IBIS-AMI host that loads a model library by path and
// drives it the way a channel simulator does. A model without AMI_GetWave
// gets an impulse response through AMI_Init and hands it back processed; a
// model with AMI_GetWave gets a waveform in blocks. AMI_Close always ends the
// instance that AMI_Init handed out. The status of every call and the model's
// message are reported; the output samples go to a file or standard output.
#include "AmiLibrary.h"
#include "SampleFiles.h"
#include "Stimulus.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace AmiHost;

const char* const kUsage =
    "usage: amihost LIBRARY [options]\n"
    "  --params TEXT           AMI parameter string (default: empty)\n"
    "  --bit-time SECONDS      bit time (default 1e-10)\n"
    "  --sample-interval SEC   sample interval (default 6.25e-12)\n"
    "  --impulse FILE          impulse response: one row per line, column 0 the\n"
    "                          channel, further columns the aggressors\n"
    "  --row-size N            rows of the host's own impulse response (default 64)\n"
    "  --aggressors N          aggressor columns of it (default 0)\n"
    "  --wave FILE             waveform samples for AMI_GetWave\n"
    "  --prbs ORDER            PRBS 7, 9, 15, 23 or 31 of the host's own waveform (default 7)\n"
    "  --bits N                bits of the host's own waveform (default 127)\n"
    "  --block N               samples per AMI_GetWave call (default 1024)\n"
    "  --out FILE              output samples (default: standard output)\n"
    "  --banner                call the version banner first (Linux builds)\n"
    "  --help                  this text\n"
    "Exit status: 0 when every call returned 1, 1 when a call returned 0,\n"
    "2 for a usage, file or loading problem.\n";

// The host's own stimuli use the bit time rounded to whole samples, kept in a
// sane range even when the timing handed to the model is deliberately bad.
const int kMaxStimulusSamplesPerBit = 4096;

struct Options {
    bool help = false;
    std::string library;
    std::string params;
    double bitTime = 1e-10;
    double sampleInterval = 6.25e-12;
    std::string impulseFile;
    long rowSize = 64;
    long aggressors = 0;
    std::string waveFile;
    long prbsOrder = 7;
    long bits = 127;
    long block = 1024;
    std::string outFile;
    bool banner = false;
};

bool ParseLong(const std::string& text, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0;
}

// One "--name value" option; false with a reason for a bad value.
bool ApplyOption(const std::string& name, const std::string& value, Options& o, std::string& error)
{
    bool ok = true;
    if (name == "--params")
        o.params = value;
    else if (name == "--bit-time")
        ok = ParseSample(value, o.bitTime);
    else if (name == "--sample-interval")
        ok = ParseSample(value, o.sampleInterval);
    else if (name == "--impulse")
        o.impulseFile = value;
    else if (name == "--row-size")
        ok = ParseLong(value, o.rowSize);
    else if (name == "--aggressors")
        ok = ParseLong(value, o.aggressors);
    else if (name == "--wave")
        o.waveFile = value;
    else if (name == "--prbs")
        ok = ParseLong(value, o.prbsOrder) && IsPrbsOrder(static_cast<int>(o.prbsOrder));
    else if (name == "--bits")
        ok = ParseLong(value, o.bits) && o.bits >= 0;
    else if (name == "--block")
        ok = ParseLong(value, o.block) && o.block > 0;
    else if (name == "--out")
        o.outFile = value;
    else {
        error = "unknown option " + name;
        return false;
    }
    if (!ok) {
        error = "bad value for " + name + ": " + value;
    }
    return ok;
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            o.help = true;
            return true;
        }
        if (arg == "--banner") {
            o.banner = true;
        } else if (arg.rfind("--", 0) == 0) {
            if (i + 1 >= argc) {
                error = "missing value for " + arg;
                return false;
            }
            if (!ApplyOption(arg, argv[++i], o, error)) {
                return false;
            }
        } else if (o.library.empty()) {
            o.library = arg;
        } else {
            error = "unexpected argument " + arg;
            return false;
        }
    }
    if (o.library.empty()) {
        error = "no model library given";
        return false;
    }
    return true;
}

int StimulusSamplesPerBit(const Options& o)
{
    const double ratio = o.bitTime / o.sampleInterval;
    if (!(ratio >= 1.0)) {
        return 1;
    }
    return ratio >= kMaxStimulusSamplesPerBit ? kMaxStimulusSamplesPerBit
                                              : static_cast<int>(std::lround(ratio));
}

// The impulse matrix handed to AMI_Init, column after column.
struct ImpulseInput {
    std::vector<double> matrix;
    long rows = 0;
    long aggressors = 0;
};

// Columns of an impulse matrix: the channel's and one per aggressor, none for
// a negative count; in size_t, so that the largest count cannot overflow.
size_t ColumnCount(long aggressors)
{
    return aggressors < 0 ? 0 : static_cast<size_t>(aggressors) + 1;
}

bool LoadImpulse(const Options& o, ImpulseInput& in, std::string& error)
{
    if (o.impulseFile.empty()) {
        in.rows = o.rowSize;
        in.aggressors = o.aggressors;
        in.matrix =
            MakeImpulseMatrix(o.rowSize, ColumnCount(o.aggressors), StimulusSamplesPerBit(o));
        return true;
    }
    SampleRows rows;
    if (!ReadSampleRows(o.impulseFile, rows, error)) {
        return false;
    }
    const size_t columns = rows.empty() ? 1 : rows[0].size();
    in.rows = static_cast<long>(rows.size());
    in.aggressors = static_cast<long>(columns) - 1;
    in.matrix.assign(rows.size() * columns, 0.0);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != columns) {
            error = o.impulseFile + ": every row needs " + std::to_string(columns) + " columns";
            return false;
        }
        for (size_t c = 0; c < columns; ++c) {
            in.matrix[c * rows.size() + r] = rows[r][c];
        }
    }
    return true;
}

// Rows of the processed impulse matrix for the output file.
SampleRows ImpulseRows(const ImpulseInput& in)
{
    SampleRows rows;
    const size_t columns = ColumnCount(in.aggressors);
    if (in.rows <= 0 || columns == 0) {
        return rows;
    }
    const size_t nRows = static_cast<size_t>(in.rows);
    for (size_t r = 0; r < nRows; ++r) {
        std::vector<double> row;
        for (size_t c = 0; c < columns; ++c) {
            row.push_back(in.matrix[c * nRows + r]);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool LoadWave(const Options& o, std::vector<double>& wave, std::string& error)
{
    if (o.waveFile.empty()) {
        wave = MakePrbsWave(static_cast<int>(o.prbsOrder), o.bits, StimulusSamplesPerBit(o));
        return true;
    }
    SampleRows rows;
    if (!ReadSampleRows(o.waveFile, rows, error)) {
        return false;
    }
    wave.clear();
    for (const std::vector<double>& row : rows) {
        wave.insert(wave.end(), row.begin(), row.end());
    }
    return true;
}

// Reports go to standard output unless the samples do.
struct Outputs {
    std::FILE* report = stdout;
    std::FILE* samples = stdout;
};

void ReportParametersOut(std::FILE* report, const char* call, char*& parametersOut)
{
    if (parametersOut != nullptr) {
        std::fprintf(report, "%s AMI_parameters_out: %s\n", call, parametersOut);
        parametersOut = nullptr;
    }
}

// Streams the wave through AMI_GetWave in blocks; true when every call
// returned 1.
bool StreamWave(const AmiLibrary& lib, void* handle, std::vector<double>& wave, long block,
                std::FILE* report)
{
    long calls = 0;
    long failed = 0;
    long firstFailed = -1;
    // No call gets more than the whole wave, however large the block.
    const size_t blockSize = std::min(static_cast<size_t>(block), wave.size());
    std::vector<double> clockTimes(blockSize + 1, 0.0);
    for (size_t start = 0; start < wave.size(); start += blockSize, ++calls) {
        const long size = static_cast<long>(std::min(wave.size() - start, blockSize));
        char* parametersOut = nullptr;
        if (lib.GetWave()(wave.data() + start, size, clockTimes.data(), &parametersOut, handle) !=
            1) {
            ++failed;
            firstFailed = firstFailed < 0 ? calls : firstFailed;
        }
        ReportParametersOut(report, "AMI_GetWave", parametersOut);
    }
    if (failed == 0) {
        std::fprintf(report, "AMI_GetWave returned 1 for all %ld blocks (%zu samples)\n", calls,
                     wave.size());
    } else {
        std::fprintf(report, "AMI_GetWave returned 0 for %ld of %ld blocks (first: block %ld)\n",
                     failed, calls, firstFailed);
    }
    return failed == 0;
}

// One instance from AMI_Init to AMI_Close; returns the exit status.
int RunModel(const AmiLibrary& lib, const Options& o, const Outputs& out)
{
    ImpulseInput impulse;
    std::vector<double> wave;
    std::string error;
    if (!LoadImpulse(o, impulse, error) ||
        (lib.GetWave() != nullptr && !LoadWave(o, wave, error))) {
        std::fprintf(stderr, "amihost: %s\n", error.c_str());
        return 2;
    }
    std::vector<char> params(o.params.begin(), o.params.end());
    params.push_back('\0');
    void* handle = nullptr;
    char* message = nullptr;
    char* parametersOut = nullptr;
    const long init = lib.Init()(impulse.matrix.empty() ? nullptr : impulse.matrix.data(),
                                 impulse.rows, impulse.aggressors, o.sampleInterval, o.bitTime,
                                 params.data(), &parametersOut, &handle, &message);
    std::fprintf(out.report, "AMI_Init returned %ld\n", init);
    std::fprintf(out.report, "AMI_Init message: %s\n", message != nullptr ? message : "(none)");
    ReportParametersOut(out.report, "AMI_Init", parametersOut);
    bool ok = init == 1;
    if (lib.GetWave() == nullptr) {
        WriteSampleRows(out.samples, ImpulseRows(impulse));
    } else if (ok) {
        std::fflush(out.report);
        ok = StreamWave(lib, handle, wave, o.block, out.report);
        WriteSamples(out.samples, wave);
    } else {
        std::fprintf(out.report, "AMI_GetWave not called: AMI_Init failed\n");
    }
    const long close = lib.Close()(handle);
    std::fprintf(out.report, "AMI_Close returned %ld\n", close);
    return ok && close == 1 ? 0 : 1;
}

int Main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "amihost: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    AmiLibrary lib(options.library);
    if (!lib.IsLoaded()) {
        std::fprintf(stderr, "amihost: %s\n", lib.Error().c_str());
        return 2;
    }
    Outputs out;
    if (!options.outFile.empty()) {
        out.samples = std::fopen(options.outFile.c_str(), "w");
        if (out.samples == nullptr) {
            std::fprintf(stderr, "amihost: cannot write %s\n", options.outFile.c_str());
            return 2;
        }
    } else {
        out.report = stderr;
    }
    if (options.banner) {
        std::fflush(out.report);
        if (lib.Banner() != nullptr) {
            lib.Banner()();
        } else {
            std::fprintf(out.report, "no version banner in %s\n", options.library.c_str());
        }
    }
    const int status = RunModel(lib, options, out);
    if (out.samples != stdout && std::fclose(out.samples) != 0) {
        std::fprintf(stderr, "amihost: cannot write %s\n", options.outFile.c_str());
        return 2;
    }
    return status;
}

} // namespace

// Sizes from the command line or a file may ask for more memory than there
// is: that ends the run with a message, not with an abort.
int main(int argc, char** argv)
{
    try {
        return Main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "amihost: out of memory\n");
    } catch (const std::length_error& e) {
        std::fprintf(stderr, "amihost: %s\n", e.what());
    }
    return 2;
}
