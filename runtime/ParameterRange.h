// The text a model hands out when a parameter's value selects no input of a
// multiplexer that the parameter controls.
#ifndef QUORVELIX_PARAMETERRANGE_H
#define QUORVELIX_PARAMETERRANGE_H

#include "c_numeric.h"

#include <string>
#include <utility>
#include <vector>

namespace QuorvelixModelBuilder {

// The values of a parameter string as it writes them ("16", "16.0", "0x10",
// "1e400", "NaN"), by parameter name: what a refusal names, so that the host
// sees the value it gave rather than the double it reads as.
class GivenValues {
public:
    void Add(const char* name, const char* text) { m_Values.emplace_back(name, text); }

    // The text given for the parameter, or null when there is none.
    const char* Find(const char* name) const
    {
        for (const auto& value : m_Values) {
            if (value.first == name) {
                return value.second.c_str();
            }
        }
        return nullptr;
    }

private:
    std::vector<std::pair<std::string, std::string>> m_Values;
};

// Appends "<name> = <value> is outside its range <range>." as a line of its
// own: the value as given when given holds its text, else the shortest text
// of the double (as in the C locale, whatever locale the host has set).
inline void AppendRangeText(std::string& message, const char* name, double value, const char* range,
                            const GivenValues& given = GivenValues())
{
    if (!message.empty() && message.back() != '\n') {
        message += '\n';
    }
    message += name;
    message += " = ";
    const char* text = given.Find(name);
    message += text != nullptr ? std::string(text) : NumberTextC(value);
    message += " is outside its range ";
    message += range;
    message += ".\n";
}

} // namespace QuorvelixModelBuilder

#endif
