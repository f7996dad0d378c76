#include "FIR.h"

namespace QuorvelixModelBuilder {

// The three instances of the library, compiled once here.
template class FIR<double, true>;
template class FIR<double, false>;
template class FIR<std::complex<double>, false>;

} // namespace QuorvelixModelBuilder
