// Sample files of the host: plain text, one row per line, the columns of a
// row separated by white space; '#' starts a comment. Numbers are written
// with 17 significant digits so that every double reads back exactly, and
// "inf", "-inf" and "nan" stand for the non-finite values on both platforms.
#ifndef QUORVELIX_SAMPLEFILES_H
#define QUORVELIX_SAMPLEFILES_H

#include <cstdio>
#include <string>
#include <vector>

namespace AmiHost {

// Rows as read; every row holds at least one number.
using SampleRows = std::vector<std::vector<double>>;

// Reads the rows of a file; false with a reason (file name and line) when the
// file cannot be opened or holds a token that is not a number.
bool ReadSampleRows(const std::string& path, SampleRows& rows, std::string& error);

// One number as the files hold it.
std::string FormatSample(double value);
// Parses one whole token; false when it is not a number.
bool ParseSample(const std::string& token, double& value);

// Writes each row as one line.
void WriteSampleRows(std::FILE* out, const SampleRows& rows);
// Writes one sample per line.
void WriteSamples(std::FILE* out, const std::vector<double>& samples);

} // namespace AmiHost

#endif
