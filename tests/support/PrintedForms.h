// The printed forms of the message log's errors, for the expectations of
// tests whose message holds a path of the machine (the temporary folder,
// the checkout): the log puts a text of medium length on an indented line of
// its own, so the form a test expects depends on that path's length. The
// forms themselves are tested with texts of known lengths (test_errlog.cpp,
// and with paths in test_cmn_files.cpp).
#ifndef QUORVELIX_PRINTEDFORMS_H
#define QUORVELIX_PRINTEDFORMS_H

#include <cstdio>
#include <string>

namespace QvTest {

// The text after its head: on the same line, or on the next one after four
// blanks when its length lies within [first, 75].
inline std::string PrintedAfter(const std::string& head, const std::string& text, size_t first)
{
    const bool wrapped = text.size() >= first && text.size() <= 75;
    return head + (wrapped ? " -\n    " : " - ") + text + "\n";
}

// "ERROR - text", as an error without a line number prints.
inline std::string PrintedError(const std::string& text)
{
    return PrintedAfter("ERROR", text, 72);
}

// "ERROR (line    n) - text", as a line error prints.
inline std::string PrintedLineError(const std::string& text, unsigned long line)
{
    char head[40];
    std::snprintf(head, sizeof head, "ERROR (line %4lu)", line);
    return PrintedAfter(head, text, 60);
}

} // namespace QvTest

#endif
