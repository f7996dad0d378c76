// Single-input function blocks: trigonometric and hyperbolic functions and
// their inverses, each with its own domain checks and fallback values.
#ifndef QUORVELIX_TRIG_H
#define QUORVELIX_TRIG_H

#include <cmath>
#include <string>

#include "CircularBuffer.h"
#include "DFModel.h"
#include "MathConstants.h"
#include "c_numeric.h"

namespace QuorvelixModelBuilder {

// Holds the two ports; each derived block contributes only its Run. A Run
// whose input breaks the function's domain posts a text, writes the block's
// fallback value and returns false for that sample alone.
class CTrig : public DFModel {
public:
    CTrig() = default;
    bool Initialize() override;
    bool Finalize() override;

    CircularBuffer<double> m_dInput;
    CircularBuffer<double> m_dOutput;

protected:
    double Input() { return m_dInput[0]; }
    bool Emit(double value);
    bool Fail(const std::string& text, double fallback);

    // Joins the pieces with nothing between them; numbers by the %g rule
    // with six significant digits, as in the C locale whatever locale the
    // host has set.
    template <typename... Pieces>
    static std::string Compose(const Pieces&... pieces)
    {
        std::string text;
        (AppendPiece(text, pieces), ...);
        return text;
    }

private:
    static constexpr int kMessageDigits = 6;
    static void AppendPiece(std::string& text, const char* piece) { text += piece; }
    static void AppendPiece(std::string& text, double number)
    {
        text += NumberTextC(number, kMessageDigits);
    }
};

#define QUORVELIX_TRIG_BLOCK(Name)                                                                 \
    class Name : public CTrig {                                                                    \
    public:                                                                                        \
        Name() = default;                                                                          \
        ~Name() override {}                                                                        \
        bool Run() override;                                                                       \
    }

QUORVELIX_TRIG_BLOCK(TrigSin);
QUORVELIX_TRIG_BLOCK(TrigCos);
QUORVELIX_TRIG_BLOCK(TrigTan);
QUORVELIX_TRIG_BLOCK(TrigCot);
QUORVELIX_TRIG_BLOCK(TrigAsin);
QUORVELIX_TRIG_BLOCK(TrigAcos);
QUORVELIX_TRIG_BLOCK(TrigAtan);
QUORVELIX_TRIG_BLOCK(TrigAcot);
QUORVELIX_TRIG_BLOCK(TrigSinh);
QUORVELIX_TRIG_BLOCK(TrigCosh);
QUORVELIX_TRIG_BLOCK(TrigTanh);
QUORVELIX_TRIG_BLOCK(TrigCoth);
QUORVELIX_TRIG_BLOCK(TrigAsinh);
QUORVELIX_TRIG_BLOCK(TrigAcosh);
QUORVELIX_TRIG_BLOCK(TrigAtanh);
QUORVELIX_TRIG_BLOCK(TrigAcoth);

#undef QUORVELIX_TRIG_BLOCK

// What TrigTanh emits for x (it never fails), for an owner that holds the
// wire values itself.
inline double TrigTanhValue(double x)
{
    return std::tanh(x);
}

// The limits and fallbacks the blocks test against, exact doubles.
namespace TrigConstants {
// 2*pi * floor(floor(2^52 / 2*pi) / 12): largest multiple of 2*pi not above
// 2^52 / 12; beyond it sin and cos of a double say nothing useful.
constexpr double kMaxPeriodicArgument = 375299968947541.1;
constexpr double kPoleDistance = 6.975736996017264e-16; // pi * 2^-52
constexpr double kSqrtTwoEpsilon = 2.1073424255447017e-08;
constexpr double kMaxHyperbolicArgument = 710.4758600739439; // ln(DBL_MAX) + ln 2
constexpr double kSqrtInverseEpsilon = 67108864.0;           // 2^26
constexpr double kLogDblMin = -708.3964185322641;
constexpr double kDblMax = 1.7976931348623157e+308;
constexpr double kDblMin = 2.2250738585072014e-308;
constexpr double kInverseDblMin = 4.49423283715579e+307; // 2^1022
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kOneMinusEpsilon = 0.9999999999999998; // 1 - 2^-52
constexpr double kOnePlusEpsilon = 1.0000000000000002;  // 1 + 2^-52
} // namespace TrigConstants

} // namespace QuorvelixModelBuilder

#endif
