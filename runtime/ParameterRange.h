// The text a model hands out when a parameter's value selects no input of a
// multiplexer that the parameter controls.
#ifndef QUORVELIX_PARAMETERRANGE_H
#define QUORVELIX_PARAMETERRANGE_H

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace QuorvelixModelBuilder {

// The shortest text that reads back as the same double ("16", "15.5",
// "-0.5", "1e+20"), and "nan", "inf" or "-inf" for the values that are not
// finite. Made by the C++ library's conversion rather than printf, whose
// texts differ between C libraries (exponent digits, the words for nan).
inline std::string ShortestText(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0.0 ? "-inf" : "inf";
    }
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    if (r.ec != std::errc()) {
        return "nan";
    }
    return std::string(text, r.ptr);
}

// Appends "<name> = <value> is outside its range <range>." as a line of its
// own.
inline void AppendRangeText(std::string& message, const char* name, double value, const char* range)
{
    if (!message.empty() && message.back() != '\n') {
        message += '\n';
    }
    message += name;
    message += " = ";
    message += ShortestText(value);
    message += " is outside its range ";
    message += range;
    message += ".\n";
}

} // namespace QuorvelixModelBuilder

#endif
