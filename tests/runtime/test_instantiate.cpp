/*
 * Explicit instantiation compiles the non-template members of these class templates, including
 * ones that no test calls, so an error in an unused member stops the build. There are no test
 * cases here: compiling is the check.
 */
#include <complex>

#include <gtest/gtest.h>

#include "CircularBuffer.h"
#include "DFModel.h"
#include "Matrix.h"
#include "PrimitiveBlocks.h"
#include "TypeConverter.h"

namespace QuorvelixModelBuilder {
template class CircularBuffer<double>;
template class CircularBuffer<int>;
template class CircularBuffer<std::complex<double>>;
template class CircularBufferBusT<CircularBuffer<double>>;
template class Matrix<double>;
template class Matrix<std::complex<double>>;
template class Gain<double>;
template class Sub<double>;
template class Fork<CircularBuffer<double>>;
template class Mux<CircularBuffer<double>>;
template class ConstUnTimed<double>;
template class ScalarToScalar<CircularBuffer<double>, CircularBuffer<int>, TypeConverterRound,
                              DFModel>;
} // namespace QuorvelixModelBuilder
