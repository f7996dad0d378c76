/*
 * Converts sample tables between text and doubles. The reader cuts comments, splits lines at white
 * space and hands the tokens to ParseSample; both writers go through FormatSample, so those two
 * must agree on how non-finite values are spelled.
 */
#include "SampleFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace AmiHost {

std::string FormatSample(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // The longest result, such as -1.7976931348623157e+308, has 24 characters and fits with its
    // terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

bool ParseSample(const std::string& token, double& value)
{
    if (token == "nan" || token == "-nan") {
        value = std::nan("");
        return true;
    }
    if (token == "inf" || token == "-inf") {
        value = token[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    const char* begin = token.c_str();
    char* end = nullptr;
    // strtod never resets errno, so a stale ERANGE could reject a token like "infinity". With it
    // cleared, 1e999 fails as overflow and 1e-320 passes.
    errno = 0;
    value = std::strtod(begin, &end);
    // Underflow to a subnormal or zero is a faithful reading; only "not a
    // number at all" or trailing text is an error.
    return end != begin && *end == '\0' && !(errno == ERANGE && std::isinf(value));
}

bool ReadSampleRows(const std::string& path, SampleRows& rows, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // A failed open leaves rows untouched; a bad token leaves the rows read before it.
    rows.clear();
    std::string line;
    for (long number = 1; std::getline(in, line); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream tokens(line);
        std::vector<double> row;
        for (std::string token; tokens >> token;) {
            double value = 0.0;
            if (!ParseSample(token, value)) {
                error = path + ":" + std::to_string(number) + ": not a number: " + token;
                return false;
            }
            row.push_back(value);
        }
        if (!row.empty()) {
            rows.push_back(std::move(row));
        }
    }
    return true;
}

void WriteSampleRows(std::FILE* out, const SampleRows& rows)
{
    for (const std::vector<double>& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            // The space precedes every value but the first, so no line ends in one.
            std::fprintf(out, i == 0 ? "%s" : " %s", FormatSample(row[i]).c_str());
        }
        std::fputc('\n', out);
    }
}

void WriteSamples(std::FILE* out, const std::vector<double>& samples)
{
    for (double value : samples) {
        std::fprintf(out, "%s\n", FormatSample(value).c_str());
    }
}

} // namespace AmiHost
