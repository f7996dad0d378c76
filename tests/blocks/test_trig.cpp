/*
 * Feeds single samples to the trigonometric blocks and checks the output value, the result of Run
 * and the text on standard error. A map gives each block name a factory and a C library reference,
 * and RunOnce takes a block from it through Setup, Initialize, Run and Finalize and returns an
 * Outcome for the tests to judge. Passing inputs are compared with the reference, failing ones
 * with literal texts and fallback values. A new block is built for each sample, so no state passes
 * from one table row to the next. The last test recomputes the limits on which the tables are
 * built.
 */
#include "Trig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "Wiring.h"

namespace QuorvelixModelBuilder {
namespace {

using QvTest::StderrOf;
using Wire = QvTest::Wire<double>;
using namespace TrigConstants;

const double kInf = std::numeric_limits<double>::infinity();
// The doubles nearest pi and pi/2, from the library rather than our table.
const double kLibPi = std::acos(-1.0);
// Also part of the Acot reference, pi/2 - atan(x), which runs from 0 to pi: acot(-1) is 3*pi/4
// there, not -pi/4.
const double kLibHalfPi = std::asin(1.0);

// Each block with its C library reference: what a passing input must give.
struct BlockKind {
    // A factory, not an instance, so that each sample can start from an unused block.
    std::function<std::unique_ptr<CTrig>()> make;
    // Meaningful inside the domain only; for inputs outside it the expected value comes from the
    // fallback column of the error table.
    std::function<double(double)> reference;
};

// Gives the factories of all block types one signature, so they fit BlockKind::make. The caller
// owns the block.
template <typename B>
std::unique_ptr<CTrig> Make()
{
    return std::make_unique<B>();
}

// Built on the first call and kept for the whole run. The keys are the names used in the tables
// below; RunOnce looks them up with at(), so a misspelt name throws std::out_of_range instead of
// adding an empty entry.
const std::map<std::string, BlockKind>& Kinds()
{
    static const std::map<std::string, BlockKind> kinds = {
        {"Sin", {Make<TrigSin>, [](double x) { return std::sin(x); }}},
        {"Cos", {Make<TrigCos>, [](double x) { return std::cos(x); }}},
        {"Tan", {Make<TrigTan>, [](double x) { return std::tan(x); }}},
        {"Cot", {Make<TrigCot>, [](double x) { return 1.0 / std::tan(x); }}},
        {"Asin", {Make<TrigAsin>, [](double x) { return std::asin(x); }}},
        {"Acos", {Make<TrigAcos>, [](double x) { return std::acos(x); }}},
        {"Atan", {Make<TrigAtan>, [](double x) { return std::atan(x); }}},
        {"Acot", {Make<TrigAcot>, [](double x) { return kLibHalfPi - std::atan(x); }}},
        {"Sinh", {Make<TrigSinh>, [](double x) { return std::sinh(x); }}},
        {"Cosh", {Make<TrigCosh>, [](double x) { return std::cosh(x); }}},
        {"Tanh", {Make<TrigTanh>, [](double x) { return std::tanh(x); }}},
        {"Coth", {Make<TrigCoth>, [](double x) { return std::cosh(x) / std::sinh(x); }}},
        {"Asinh", {Make<TrigAsinh>, [](double x) { return std::asinh(x); }}},
        {"Acosh", {Make<TrigAcosh>, [](double x) { return std::acosh(x); }}},
        {"Atanh", {Make<TrigAtanh>, [](double x) { return std::atanh(x); }}},
        {"Acoth", {Make<TrigAcoth>, [](double x) { return std::atanh(1.0 / x); }}},
    };
    return kinds;
}

// One sample through a freshly wired block.
struct Outcome {
    // What the output wire holds after Finalize, for failed samples too.
    double value;
    // The result of Run alone; the other lifecycle calls are checked inside RunOnce.
    bool ok;
    std::string text;
};

// The wires are bound before Setup, and the lifecycle calls follow in their fixed order. The
// checks are EXPECT because ASSERT needs a function returning void; after a failure the run goes
// on and still returns an Outcome.
Outcome RunOnce(const std::string& kind, double x)
{
    std::unique_ptr<CTrig> block = Kinds().at(kind).make();
    Wire in, out;
    in.Bind(block->m_dInput);
    out.Bind(block->m_dOutput);
    EXPECT_TRUE(block->Setup());
    EXPECT_TRUE(block->Initialize());
    in.value = x;
    Outcome o{0.0, false, ""};
    // Only Run is inside the capture, so text written by Setup, Initialize or Finalize does not
    // count as the sample's text.
    o.text = StderrOf([&] { o.ok = block->Run(); });
    // Finalize has to succeed even after a sample that failed.
    EXPECT_TRUE(block->Finalize());
    o.value = out.value;
    return o;
}

// Inputs inside each domain, up to and including its edges, against the C
// library. The tolerance is relative; tan and cot also carry the error of
// reducing by the double nearest pi, and the logarithmic forms of the
// inverse hyperbolic functions lose digits where their sum cancels.
TEST(Trig, PassingInputsMatchTheCLibrary)
{
    // The limits are inputs themselves, which proves that they belong to the domain. B and the
    // next double above it test both sides of the point where the formula changes.
    const double L = kMaxPeriodicArgument, B = kSqrtInverseEpsilon, X = kMaxHyperbolicArgument;
    const struct {
        const char* kind;
        std::vector<double> inputs;
        // Relative to the expected value; 0.0 asks for exact equality.
        double tolerance;
    } grids[] = {
        {"Sin", {0.0, -0.0, 1e-300, 0.5, -2.0, 100.0, 1e6, L, -L}, 0.0},
        {"Cos", {0.0, 1e-300, 0.5, -2.0, 100.0, 1e6, L, -L}, 0.0},
        {"Tan", {0.0, 0.5, 1.5, -1.2, 3.0, -3.0, 100.0, 1.5707963267948966 + 1e-9}, 1e-12},
        {"Cot", {0.5, 1.5, -1.2, 3.0, -3.0, 100.0, 1e-3, 3.1415}, 1e-12},
        {"Asin", {-1.0, 1.0, 0.5, -0.3, 0.0, std::nextafter(1.0, 0.0)}, 0.0},
        {"Acos", {-1.0, 1.0, 0.5, -0.3, 0.0, std::nextafter(-1.0, 0.0)}, 0.0},
        {"Atan", {-1e300, -1.0, 0.0, 2.0, kInf, -kInf}, 0.0},
        {"Acot", {-1e300, -1.0, 0.0, 2.0, kInf, -kInf}, 0.0},
        {"Sinh", {0.0, 1.0, -5.0, 700.0, X, -X, 1e-300}, 0.0},
        {"Cosh", {0.0, 1.0, -5.0, 700.0, X, -X}, 0.0},
        {"Tanh", {0.0, 1.0, -20.0, kInf, -kInf, 1e-300}, 0.0},
        {"Coth", {1.0, -1.0, 0.5, 20.0, -300.0, DBL_MIN, -DBL_MIN}, 1e-15},
        {"Asinh",
         {0.0, 1e-3, 1.0, -1.0, 10.0, -100.0, 1e5, B, std::nextafter(B, kInf), 1e8, 1e300},
         1e-10},
        {"Acosh", {1.0, 1.5, 10.0, 1e5, B, std::nextafter(B, kInf), 1e300}, 1e-12},
        {"Atanh", {0.0, 0.5, -0.5, 0.9, kOneMinusEpsilon, -kOneMinusEpsilon}, 1e-12},
        {"Acoth", {kOnePlusEpsilon, -kOnePlusEpsilon, 2.0, -3.0, 100.0}, 1e-12},
    };
    for (const auto& grid : grids) {
        for (double x : grid.inputs) {
            SCOPED_TRACE(testing::Message() << grid.kind << "(" << x << ")");
            const Outcome o = RunOnce(grid.kind, x);
            EXPECT_TRUE(o.ok);
            EXPECT_EQ(o.text, "");
            const double expected = Kinds().at(grid.kind).reference(x);
            // The difference of two infinities is NaN, which is within no tolerance, so an
            // infinite expectation is compared directly.
            if (grid.tolerance == 0.0 || std::isinf(expected)) {
                EXPECT_EQ(o.value, expected);
            } else {
                // For tan(100), about -0.587, the allowance is 5.9e-13. The added 1e-300 keeps it
                // above zero when the expected value is 0.
                EXPECT_NEAR(o.value, expected, grid.tolerance * std::fabs(expected) + 1e-300);
            }
        }
    }
}

// Inputs outside each domain: the text, byte for byte, the fallback value
// and a failed sample. The rows at the edges show which side each limit is on.
TEST(Trig, DomainErrorsPostTextAndWriteFallback)
{
    // Written out rather than taken from kPi and kHalfPi, so a wrong constant cannot change input
    // and expectation together.
    const double halfPi = 1.5707963267948966, pi = 3.141592653589793;
    const struct {
        const char* kind;
        double x;
        // Without the line end, which is added at the comparison. The space that closes some texts
        // is part of them.
        const char* text;
        // The sign tells the side of the pole. Tan gives DBL_MAX one double below pi/2 and
        // -DBL_MAX at it; -pi/2 counts as pi/2, one period on. Coth and Acoth treat -0.0 as
        // positive, but -1e-310 and -0.5 as negative.
        double fallback;
    } rows[] = {
        {"Sin", kInf, "Sin magnitude |inf| exceed 3.753e+14 radians.", 0.0},
        {"Sin", std::nextafter(kMaxPeriodicArgument, kInf),
         "Sin magnitude |3.753e+14| exceed 3.753e+14 radians.", 0.0},
        {"Cos", kInf, "Cos magnitude |inf| exceed 3.753e+14 radians.", 1.0},
        {"Cos", -kInf, "Cos magnitude |-inf| exceed 3.753e+14 radians.", 1.0},
        {"Tan", 1e15, "Tan magnitude |1e+15| exceed 3.753e+14 radians.", 0.0},
        {"Tan", halfPi, "Tan argument |1.5708| radians maps to MathConstants::PI/2.", -DBL_MAX},
        {"Tan", std::nextafter(halfPi, 0.0),
         "Tan argument |1.5708| radians maps to MathConstants::PI/2.", DBL_MAX},
        {"Tan", -halfPi, "Tan argument |-1.5708| radians maps to MathConstants::PI/2.", -DBL_MAX},
        {"Cot", -1e15, "Cot magnitude |-1e+15| exceed 3.753e+14 radians.", DBL_MAX},
        {"Cot", 0.0, "Cot argument 0 radians maps to 0.", DBL_MAX},
        {"Cot", pi, "Cot argument 3.14159 radians maps to 0.", DBL_MAX},
        {"Cot", -pi, "Cot argument -3.14159 radians maps to 0.", DBL_MAX},
        {"Cot", std::nextafter(pi, 0.0), "Cot argument 3.14159 radians maps to MathConstants::PI.",
         -DBL_MAX},
        {"Asin", 2.0, "Asin magnitude |2| exceed 1.0 .", halfPi},
        {"Asin", -2.0, "Asin magnitude |-2| exceed 1.0 .", -halfPi},
        {"Asin", std::nextafter(1.0, 2.0), "Asin magnitude |1| exceed 1.0 .", halfPi},
        {"Acos", 2.0, "Acos magnitude |2| exceed 1.0 .", 0.0},
        {"Acos", -2.0, "Acos magnitude |-2| exceed 1.0 .", pi},
        {"Sinh", 800.0, "Sinh input magnitude |800| exceed 710.476 .", DBL_MAX},
        {"Sinh", -800.0, "Sinh input magnitude |-800| exceed 710.476 .", -DBL_MAX},
        {"Sinh", std::nextafter(kMaxHyperbolicArgument, kInf),
         "Sinh input magnitude |710.476| exceed 710.476 .", DBL_MAX},
        {"Cosh", -800.0, "Cosh input magnitude |-800| exceed 710.476 .", DBL_MAX},
        {"Coth", 0.0, "1/ |tanh(0)| is below 2.22507e-308 .", 4.49423283715579e+307},
        {"Coth", -0.0, "1/ |tanh(-0)| is below 2.22507e-308 .", 4.49423283715579e+307},
        {"Coth", -1e-310, "1/ |tanh(-1e-310)| is below 2.22507e-308 .", -4.49423283715579e+307},
        {"Asinh", -1e8, "Asinh input -1e+08 is less than -6.71089e+07. ", -708.3964185322641},
        {"Asinh", -kInf, "Asinh input -inf is less than -6.71089e+07. ", -708.3964185322641},
        {"Acosh", 0.5, "Acosh input 0.5 is less than 1. ", 0.0},
        {"Acosh", std::nextafter(1.0, 0.0), "Acosh input 1 is less than 1. ", 0.0},
        {"Atanh", 1.0, "Atanh input magnitude |1| is greater than or equal to 1. ", DBL_MAX},
        {"Atanh", -1.0, "Atanh input magnitude |-1| is greater than or equal to 1. ",
         -708.3964185322641},
        {"Atanh", std::nextafter(1.0, 0.0),
         "Atanh input magnitude |1| is greater than or equal to 1. ", DBL_MAX},
        {"Acoth", 1.0, "Acoth input magnitude |1| is less than or equal to 1. ", DBL_MAX},
        {"Acoth", -0.5, "Acoth input magnitude |-0.5| is less than or equal to 1. ",
         -708.3964185322641},
        {"Acoth", -0.0, "Acoth input magnitude |-0| is less than or equal to 1. ", DBL_MAX},
    };
    for (const auto& row : rows) {
        // The message texts show six digits, so the double just below 1 reads as 1 there; the
        // trace prints enough digits to tell such neighbours apart.
        SCOPED_TRACE(testing::Message() << row.kind << "(" << row.x << ")");
        const Outcome o = RunOnce(row.kind, row.x);
        EXPECT_FALSE(o.ok);
        // Comparing the whole capture also proves that the text is posted once and nothing else is
        // written.
        EXPECT_EQ(o.text, std::string(row.text) + "\n");
        EXPECT_EQ(o.value, row.fallback);
    }
}

TEST(Trig, SpecialBranchesAtTheEdges)
{
    // Near pi/2 cot is taken as pi/2 - r, not through tan's pole.
    const double nearHalfPi = 1.5707963267948966 + 1e-9;
    // With d = 1e-9 the term left out, d^3/3, is about 3e-28, too small to change a double of that
    // size, so the short form can be compared exactly.
    EXPECT_EQ(RunOnce("Cot", nearHalfPi).value, 1.5707963267948966 - nearHalfPi);
    // -2^26 still takes the first formula; 1 is the start of acosh's domain.
    const Outcome atMinusB = RunOnce("Asinh", -kSqrtInverseEpsilon);
    EXPECT_TRUE(atMinusB.ok);
    // The true value is -27 * ln 2, about -18.7. The bound is loose because the sum inside the
    // logarithm cancels almost completely here.
    EXPECT_LT(atMinusB.value, -17.0);
    EXPECT_EQ(RunOnce("Acosh", 1.0).value, 0.0);
    // Above 2^26 the square root of x*x + 1 equals x in double precision, so asinh(x) becomes
    // ln(2x) = ln x + ln 2, here about 19.11.
    EXPECT_EQ(RunOnce("Asinh", 1e8).value, std::log(1e8) + 0.6931471805599453);
}

// Comparisons with NaN are false, so a check of the form x > limit lets it through to the output.
// Rewriting such a check as !(x <= limit) would reject NaN and break this test.
TEST(Trig, NotANumberPassesEveryTest)
{
    for (const auto& kind : Kinds()) {
        const Outcome o = RunOnce(kind.first, std::nan(""));
        EXPECT_TRUE(o.ok) << kind.first;
        EXPECT_TRUE(std::isnan(o.value)) << kind.first;
        EXPECT_EQ(o.text, "") << kind.first;
    }
}

// The limits recomputed from their definitions.
TEST(Trig, ConstantsFollowTheirDefinitions)
{
    // The comparisons are exact, so each constant needs enough digits to round to the very same
    // double.
    const double twoPi = 2.0 * kLibPi;
    const double two52 = std::ldexp(1.0, 52);
    // A whole number of turns: 2^52 / (2*pi) is about 7.168e14, a twelfth of it 5.973e13, and
    // times 2*pi that gives the 3.753e+14 of the messages.
    EXPECT_EQ(kMaxPeriodicArgument, twoPi * std::floor(std::floor(two52 / twoPi) / 12.0));
    EXPECT_EQ(kPoleDistance, kLibPi * DBL_EPSILON);
    EXPECT_EQ(kSqrtTwoEpsilon, std::sqrt(2.0 * DBL_EPSILON));
    // For large x, cosh(x) is about e^x / 2, so x may pass ln(DBL_MAX), 709.78, by ln 2 before
    // overflowing: 710.476.
    EXPECT_EQ(kMaxHyperbolicArgument, std::log(DBL_MAX) + std::log(2.0));
    EXPECT_EQ(kSqrtInverseEpsilon, std::sqrt(1.0 / DBL_EPSILON));
    EXPECT_EQ(kLogDblMin, std::log(DBL_MIN));
    EXPECT_EQ(kDblMax, DBL_MAX);
    EXPECT_EQ(kDblMin, DBL_MIN);
    EXPECT_EQ(kInverseDblMin, 1.0 / DBL_MIN);
    EXPECT_EQ(kPi, kLibPi);
    EXPECT_EQ(kHalfPi, kLibHalfPi);
    EXPECT_EQ(kLn2, std::log(2.0));
    // Two doubles below 1, as the spacing there is half of DBL_EPSILON. Atanh accepts this value
    // but rejects the one between it and 1.
    EXPECT_EQ(kOneMinusEpsilon, 1.0 - DBL_EPSILON);
    EXPECT_EQ(kOnePlusEpsilon, 1.0 + DBL_EPSILON);
}

} // namespace
} // namespace QuorvelixModelBuilder
