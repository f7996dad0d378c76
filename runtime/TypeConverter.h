// Conversion of a double signal to an int signal: the multiplexer control wires.
#ifndef QUORVELIX_TYPECONVERTER_H
#define QUORVELIX_TYPECONVERTER_H

#include <cmath>
#include <limits>

#include "CircularBuffer.h"
#include "DFModel.h"

namespace QuorvelixModelBuilder {

// Nearest integer, halves away from zero, clamped to the int range; NaN gives
// the lowest int. The range is settled on the double before any conversion,
// so no out-of-range floating-to-integer conversion can happen. The rounding
// is done here rather than by the C library's round(), which some Windows
// runtimes implement as floor(x + 0.5) and so round 0.49999999999999994 up.
template <typename T>
int RoundToClosestInteger(T input)
{
    const double x = static_cast<double>(input);
    if (std::isnan(x) || x <= -2147483648.5) {
        return std::numeric_limits<int>::min();
    }
    if (x >= 2147483647.5) {
        return std::numeric_limits<int>::max();
    }
    // |x| < 2^31 + 0.5: truncation is in range, and the fraction is exact.
    long long rounded = static_cast<long long>(x);
    const double fraction = x - static_cast<double>(rounded);
    if (fraction >= 0.5) {
        ++rounded;
    } else if (fraction <= -0.5) {
        --rounded;
    }
    return static_cast<int>(rounded);
}

// Whole part of x (rounded toward zero, as a plain conversion would),
// clamped to the int range; NaN gives the lowest int. For block sizes that
// models derive from doubles: a value no int holds becomes a bound that the
// block's own checks then reject, never an undefined conversion.
inline int TruncateToInt(double x)
{
    if (std::isnan(x) || x <= -2147483649.0) {
        return std::numeric_limits<int>::min();
    }
    if (x >= 2147483648.0) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(x);
}

// Conversion policy of the type converters: rounds to the closest integer.
class TypeConverterRound {
public:
    template <typename TIn, typename TOut>
    static void Assign(const TIn& input, TOut& output)
    {
        Round<TOut>(static_cast<double>(input), output);
    }

    template <typename TOut>
    static void Round(double dInput, TOut& output)
    {
        output = RoundToClosestInteger<double>(dInput);
    }
};

template <typename DFMODEL_CLASS = DFModel>
class TypeConverterBase : public DFMODEL_CLASS {
};

template <typename T_INPUT, typename T_OUTPUT, typename T_CONVERT, typename DFMODEL_CLASS = DFModel>
class TypeConverter : public TypeConverterBase<DFMODEL_CLASS> {
public:
    T_INPUT input;
    T_OUTPUT output;
};

// Converts item 0 of the input into item 0 of the output on every firing.
template <typename T_INPUT, typename T_OUTPUT, typename T_CONVERT, typename DFMODEL_CLASS = DFModel>
class ScalarToScalar : public TypeConverter<T_INPUT, T_OUTPUT, T_CONVERT, DFMODEL_CLASS> {
public:
    bool Run() override
    {
        T_CONVERT::Assign(this->input[0], this->output[0]);
        return true;
    }
};

} // namespace QuorvelixModelBuilder

#endif
