// Constants of mathematics that blocks of both layers use, each the double
// nearest its value, defined once.
#ifndef QUORVELIX_MATHCONSTANTS_H
#define QUORVELIX_MATHCONSTANTS_H

namespace QuorvelixModelBuilder {

constexpr double kPi = 3.141592653589793;

} // namespace QuorvelixModelBuilder

#endif
