// The text a model hands out when a parameter's value selects no input of a
// multiplexer that the parameter controls.
#ifndef QUORVELIX_PARAMETERRANGE_H
#define QUORVELIX_PARAMETERRANGE_H

#include <charconv>
#include <cmath>
#include <string>

namespace QuorvelixModelBuilder {

// "nan", "inf" or "-inf" for a value that is not finite, else null: the
// same words on every platform (C libraries differ in theirs).
inline const char* NonFiniteText(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0.0 ? "-inf" : "inf";
    }
    return nullptr;
}

// The shortest text that reads back as the same double ("16", "15.5",
// "-0.5", "1e+20"), and NonFiniteText's words for the others. Made by the C++
// library's conversion rather than printf, whose texts differ between C
// libraries (exponent digits). 32 characters hold any double's shortest form.
inline std::string ShortestText(double value)
{
    if (const char* word = NonFiniteText(value)) {
        return word;
    }
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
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
