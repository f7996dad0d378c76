/*
 * Evaluates one trigonometric or hyperbolic function, or an inverse, per firing, reading item 0 of
 * the input port and writing item 0 of the output port. A Run whose function has a pole or a
 * limited range tests for it first and ends in Fail, which reports and writes a finite substitute;
 * otherwise the result goes out through Emit. Nothing is carried from one firing to the next, but
 * both ports must be bound to storage before the first Run.
 */
#include "Trig.h"

#include <cmath>

namespace QuorvelixModelBuilder {

using namespace TrigConstants;

namespace {

// tan and cot are periodic in pi: r = x mod pi, in [0, pi).
double s_ReduceByPi(double x)
{
    double r = std::fmod(x, kPi);
    // fmod keeps the sign of x: -1 stays -1 and becomes about 2.14 here, where tan and cot have
    // the same values.
    if (r < 0.0) {
        r += kPi;
    }
    return r;
}

} // namespace

bool CTrig::Initialize()
{
    return true;
}
bool CTrig::Finalize()
{
    return true;
}

bool CTrig::Emit(double value)
{
    m_dOutput[0] = value;
    return true;
}

// The output is written on failure too, so a reader of the wire gets the fallback and not the
// previous sample's value.
bool CTrig::Fail(const std::string& text, double fallback)
{
    DFErrorHandler::PostError(this, text.c_str());
    m_dOutput[0] = fallback;
    return false;
}

// Every test below is a strict comparison, so a NaN input passes them all and
// its NaN result is written with success.

bool TrigSin::Run()
{
    const double x = Input();
    if (std::fabs(x) > kMaxPeriodicArgument) {
        return Fail(Compose("Sin magnitude |", x, "| exceed ", kMaxPeriodicArgument, " radians."),
                    0.0);
    }
    return Emit(std::sin(x));
}

bool TrigCos::Run()
{
    const double x = Input();
    if (std::fabs(x) > kMaxPeriodicArgument) {
        return Fail(Compose("Cos magnitude |", x, "| exceed ", kMaxPeriodicArgument, " radians."),
                    1.0);
    }
    return Emit(std::cos(x));
}

bool TrigTan::Run()
{
    const double x = Input();
    if (std::fabs(x) > kMaxPeriodicArgument) {
        return Fail(Compose("Tan magnitude |", x, "| exceed ", kMaxPeriodicArgument, " radians."),
                    0.0);
    }
    const double r = s_ReduceByPi(x);
    // The side of the pole picks the sign: tan rises to plus infinity below pi/2 and returns from
    // minus infinity at the other side. An r equal to kHalfPi counts as above and gives -kDblMax.
    if (std::fabs(r - kHalfPi) < kPoleDistance) {
        return Fail(Compose("Tan argument |", x, "| radians maps to MathConstants::PI/2."),
                    r < kHalfPi ? kDblMax : -kDblMax);
    }
    return Emit(std::tan(r));
}

bool TrigCot::Run()
{
    const double x = Input();
    if (std::fabs(x) > kMaxPeriodicArgument) {
        return Fail(Compose("Cot magnitude |", x, "| exceed ", kMaxPeriodicArgument, " radians."),
                    kDblMax);
    }
    const double r = s_ReduceByPi(x);
    if (std::fabs(r) < kPoleDistance) {
        return Fail(Compose("Cot argument ", x, " radians maps to 0."), kDblMax);
    }
    // The pole at 0 shows up at both ends of the reduced range: x = -1e-16 reduces to about pi,
    // where cot is hugely negative, hence the opposite sign.
    if (std::fabs(r - kPi) < kPoleDistance) {
        return Fail(Compose("Cot argument ", x, " radians maps to MathConstants::PI."), -kDblMax);
    }
    // Near pi/2 cot(r) = pi/2 - r to within rounding, without tan's pole.
    if (std::fabs(r - kHalfPi) < kSqrtTwoEpsilon) {
        return Emit(kHalfPi - r);
    }
    return Emit(1.0 / std::tan(r));
}

bool TrigAsin::Run()
{
    const double x = Input();
    if (std::fabs(x) > 1.0) {
        // The fallback is the value at the nearer end of the domain: 1.2 gives pi/2, -1.2 gives
        // -pi/2.
        return Fail(Compose("Asin magnitude |", x, "| exceed 1.0 ."), x < 0.0 ? -kHalfPi : kHalfPi);
    }
    return Emit(std::asin(x));
}

bool TrigAcos::Run()
{
    const double x = Input();
    if (std::fabs(x) > 1.0) {
        return Fail(Compose("Acos magnitude |", x, "| exceed 1.0 ."), x < 0.0 ? kPi : 0.0);
    }
    return Emit(std::acos(x));
}

bool TrigAtan::Run()
{
    return Emit(std::atan(Input()));
}

bool TrigAcot::Run()
{
    // Subtracting from pi/2 keeps the result continuous in (0, pi) and needs no division at 0: -1
    // gives 3*pi/4, where atan(1/x) would give -pi/4.
    return Emit(kHalfPi - std::atan(Input()));
}

bool TrigSinh::Run()
{
    const double x = Input();
    if (std::fabs(x) > kMaxHyperbolicArgument) {
        return Fail(Compose("Sinh input magnitude |", x, "| exceed ", kMaxHyperbolicArgument, " ."),
                    x < 0.0 ? -kDblMax : kDblMax);
    }
    return Emit(std::sinh(x));
}

bool TrigCosh::Run()
{
    const double x = Input();
    if (std::fabs(x) > kMaxHyperbolicArgument) {
        return Fail(Compose("Cosh input magnitude |", x, "| exceed ", kMaxHyperbolicArgument, " ."),
                    kDblMax);
    }
    return Emit(std::cosh(x));
}

bool TrigTanh::Run()
{
    return Emit(TrigTanhValue(Input()));
}

bool TrigCoth::Run()
{
    const double x = Input();
    const double t = std::tanh(x);
    // tanh(x) is about x near 0, so this catches 0 itself and inputs whose reciprocal could
    // overflow.
    if (std::fabs(t) < kDblMin) {
        return Fail(Compose("1/ |tanh(", x, ")| is below ", kDblMin, " ."),
                    t < 0.0 ? -kInverseDblMin : kInverseDblMin);
    }
    return Emit(1.0 / t);
}

bool TrigAsinh::Run()
{
    const double x = Input();
    // Below -2^26 the root rounds to -x, the sum cancels to 0 and its logarithm would be minus
    // infinity.
    if (x < -kSqrtInverseEpsilon) {
        return Fail(Compose("Asinh input ", x, " is less than ", -kSqrtInverseEpsilon, ". "),
                    kLogDblMin);
    }
    // Beyond 2^26, x*x + 1 rounds to x*x and the sum to 2x: ln(2x) directly.
    if (x > kSqrtInverseEpsilon) {
        return Emit(std::log(x) + kLn2);
    }
    return Emit(std::log(x + std::sqrt(x * x + 1.0)));
}

bool TrigAcosh::Run()
{
    const double x = Input();
    if (x < 1.0) {
        return Fail(Compose("Acosh input ", x, " is less than 1. "), 0.0);
    }
    // As in asinh, this also keeps x*x from overflowing: 1e200 gives 460.52 + 0.69 = 461.21.
    if (x > kSqrtInverseEpsilon) {
        return Emit(std::log(x) + kLn2);
    }
    return Emit(std::log(x + std::sqrt(std::fabs(x * x - 1.0))));
}

bool TrigAtanh::Run()
{
    const double x = Input();
    if (std::fabs(x) > kOneMinusEpsilon) {
        return Fail(Compose("Atanh input magnitude |", x, "| is greater than or equal to 1. "),
                    x < 0.0 ? kLogDblMin : kDblMax);
    }
    return Emit(0.5 * std::log((x + 1.0) / (1.0 - x)));
}

bool TrigAcoth::Run()
{
    const double x = Input();
    // The next double above 1 is 1 + 2^-52, so this rejects exactly |x| <= 1 and x - 1 is never 0
    // below.
    if (std::fabs(x) < kOnePlusEpsilon) {
        return Fail(Compose("Acoth input magnitude |", x, "| is less than or equal to 1. "),
                    x < 0.0 ? kLogDblMin : kDblMax);
    }
    return Emit(0.5 * std::log((x + 1.0) / (x - 1.0)));
}

} // namespace QuorvelixModelBuilder
