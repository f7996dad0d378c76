// A generated model's parameter table (Model::kParameters, which the model
// generator writes from the netlist and AMI_Init reads) as the tests, the
// settling sweep and the benchmarks use it: parameter strings, settings
// applied to the model class, and every setting of the parameters together,
// numbered so that a test can run them in shards. A parameter added to a
// netlist thus reaches all of them with no other edit.
#ifndef QUORVELIX_PARAMETERTABLE_H
#define QUORVELIX_PARAMETERTABLE_H

#include "ModelParameter.h"
#include "c_numeric.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace QvTest {

// One value per parameter, in table order.
using Setting = std::vector<double>;

// Parameters given values other than their defaults, by name.
using Changes = std::vector<std::pair<std::string, double>>;

// How many values a parameter accepts: least, least + 1, ..., most.
template <class Model>
constexpr std::size_t ValueCount(const QuorvelixAmi::ModelParameter<Model>& p)
{
    return static_cast<std::size_t>(p.most - p.least) + 1;
}

// How many settings the parameters take together.
template <class Model>
constexpr std::size_t SettingCount()
{
    std::size_t count = 1;
    for (const QuorvelixAmi::ModelParameter<Model>& p : Model::kParameters) {
        count *= ValueCount(p);
    }
    return count;
}

// Setting number index (below SettingCount()), the last parameter's value
// changing fastest.
template <class Model>
Setting SettingAt(std::size_t index)
{
    Setting s(std::size(Model::kParameters));
    for (std::size_t k = s.size(); k-- > 0;) {
        const std::size_t count = ValueCount(Model::kParameters[k]);
        s[k] = Model::kParameters[k].least + static_cast<double>(index % count);
        index /= count;
    }
    return s;
}

// Every setting, in the order of their numbers.
template <class Model>
std::vector<Setting> EverySetting()
{
    std::vector<Setting> settings;
    for (std::size_t i = 0; i < SettingCount<Model>(); ++i) {
        settings.push_back(SettingAt<Model>(i));
    }
    return settings;
}

template <class Model>
void Apply(Model& m, const Setting& s)
{
    for (std::size_t k = 0; k < s.size(); ++k) {
        m.*Model::kParameters[k].member = s[k];
    }
}

// The position of a parameter in the table; throws when there is none of
// that name.
template <class Model>
std::size_t IndexOf(const std::string& name)
{
    for (std::size_t k = 0; k < std::size(Model::kParameters); ++k) {
        if (name == Model::kParameters[k].name) {
            return k;
        }
    }
    throw std::invalid_argument("no parameter " + name);
}

// Every parameter at its default, with the changes.
template <class Model>
Setting Defaults(const Changes& changes = {})
{
    Setting s;
    for (const QuorvelixAmi::ModelParameter<Model>& p : Model::kParameters) {
        s.push_back(p.defaultValue);
    }
    for (const auto& [name, value] : changes) {
        s[IndexOf<Model>(name)] = value;
    }
    return s;
}

// "EQ 8 VOD 3 ...": a setting for people to read.
template <class Model>
std::string Describe(const Setting& s)
{
    std::string text;
    for (std::size_t k = 0; k < s.size(); ++k) {
        text +=
            std::string(k == 0 ? "" : " ") + Model::kParameters[k].name + " " + NumberTextC(s[k]);
    }
    return text;
}

// Parameters and their values as a parameter string writes them, in the
// string's order. The value is text, so that a test can also write what is
// no number or outside a range.
using ParameterValues = std::vector<std::pair<std::string, std::string>>;

// The one writer of a parameter string: "(<root> (EQ 8) (VOD 3) ...)", each
// parameter in the order given. AMI_Init finds a parameter by its name, so
// the order changes nothing it reads; each caller keeps its own (the
// harness the order of the names, in which the reference files' header lines
// were written; the others table order, in which AMI_Init reads them).
inline std::string ParameterText(const std::string& root, const ParameterValues& values)
{
    std::string text = "(" + root;
    for (const auto& [name, value] : values) {
        text += " (" + name + " " + value + ")";
    }
    return text + ")";
}

// The parameter string that gives every parameter its value in the setting,
// in table order.
template <class Model>
std::string ParameterText(const std::string& root, const Setting& s)
{
    ParameterValues values;
    for (std::size_t k = 0; k < s.size(); ++k) {
        values.emplace_back(Model::kParameters[k].name, NumberTextC(s[k]));
    }
    return ParameterText(root, values);
}

} // namespace QvTest

#endif
