// The floating-point environment the models compute in, whatever the calling
// thread has set, and the host's own given back when the entry point returns.
//
// A model's output must not depend on the thread a host runs it on. The x87
// precision and both rounding modes change results: MinGW's math functions
// (pow, sin, log, ...) are x87 code that computes at the precision the
// thread's control word sets, and a thread that CreateThread starts runs at
// 53 bits where a MinGW program's main thread runs at 64; a host may also
// have set a rounding mode or flush-to-zero (as programs built with
// fast-math do). So every entry point computes in one environment: round to
// nearest, the x87 at its full 64-bit precision, no flush-to-zero or
// denormals-are-zero, every exception masked (a finite input that overflows
// inside the model is stopped by the entry layer, not trapped).
//
// The host gets its x87 control word and MXCSR back exactly as it set them,
// MXCSR's flags included, so what the model raised does not show. When the
// host has unmasked an x87 exception, the whole x87 environment is saved and
// reloaded, its status word included: with only the control word given
// back, a flag the model raised would trap at the host's next x87
// instruction.
#ifndef QUORVELIX_FLOATENVIRONMENT_H
#define QUORVELIX_FLOATENVIRONMENT_H

#include <cstdint>

#if !(defined(__x86_64__) && defined(__GNUC__))
#error "FloatEnvironment.h sets the x86-64 floating-point registers with GCC-style inline assembly"
#endif

namespace QuorvelixAmi {

// Every exception masked, 64-bit mantissa, round to nearest: the control
// word of a Linux thread and of a MinGW program's main thread.
constexpr std::uint16_t kModelX87Control = 0x037f;
// Every exception masked, round to nearest, neither flush-to-zero nor
// denormals-are-zero, no flag raised.
constexpr std::uint32_t kModelMxcsr = 0x1f80;
// The x87 control word's exception masks, and MXCSR's flags.
constexpr std::uint16_t kX87ExceptionMasks = 0x003f;
constexpr std::uint32_t kMxcsrFlags = 0x003f;

inline std::uint16_t ReadX87Control()
{
    std::uint16_t control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return control;
}

inline void LoadX87Control(std::uint16_t control)
{
    __asm__ volatile("fldcw %0" : : "m"(control) : "memory");
}

inline std::uint32_t ReadMxcsr()
{
    std::uint32_t mxcsr;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr;
}

inline void LoadMxcsr(std::uint32_t mxcsr)
{
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

// The models' environment from construction to destruction. The cost is a
// few instructions when the host's environment is the models' own (the
// registers are loaded only where they differ), as against hundreds of
// nanoseconds for even one sample through a model. The code that computes
// must not be inlined into the scope's function: the compiler may move
// arithmetic on registers across the instructions that set the environment,
// but not into or out of a call.
class FloatEnvironmentScope {
public:
    FloatEnvironmentScope() noexcept : m_x87Control(ReadX87Control()), m_mxcsr(ReadMxcsr())
    {
        if ((m_x87Control & kX87ExceptionMasks) != kX87ExceptionMasks) {
            // fnstenv masks every x87 exception as it saves.
            __asm__ volatile("fnstenv %0" : "=m"(m_x87Environment) : : "memory");
            m_bX87EnvironmentSaved = true;
        }
        if (m_x87Control != kModelX87Control) {
            LoadX87Control(kModelX87Control);
        }
        if ((m_mxcsr & ~kMxcsrFlags) != kModelMxcsr) {
            LoadMxcsr(kModelMxcsr);
        }
    }
    ~FloatEnvironmentScope()
    {
        if (m_bX87EnvironmentSaved) {
            __asm__ volatile("fldenv %0" : : "m"(m_x87Environment) : "memory");
        } else if (m_x87Control != kModelX87Control) {
            LoadX87Control(m_x87Control);
        }
        // Always: the model raises flags (inexact, at least) whatever it runs.
        LoadMxcsr(m_mxcsr);
    }
    FloatEnvironmentScope(const FloatEnvironmentScope&) = delete;
    FloatEnvironmentScope& operator=(const FloatEnvironmentScope&) = delete;

private:
    // What fnstenv stores in 64-bit mode: 28 bytes.
    struct X87Environment {
        std::uint32_t words[7];
    };

    std::uint16_t m_x87Control;
    std::uint32_t m_mxcsr;
    bool m_bX87EnvironmentSaved = false;
    X87Environment m_x87Environment;
};

} // namespace QuorvelixAmi

#endif
