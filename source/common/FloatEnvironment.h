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
// and the exception flags of both units as they stood before the call, so
// what the model raised does not show: a host that clears the flags, calls
// and tests them (feclearexcept, fetestexcept; MinGW's read the x87 status
// word as well as MXCSR) finds only its own. MinGW's math functions raise
// the x87 inexact flag in nearly every call, so on Windows that is the
// usual case. When the host has unmasked an x87 exception, the whole x87
// environment is saved and reloaded: with only the control word given back,
// a flag the model raised would trap at the host's next x87 instruction.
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
// The x87 status word's exception bits: the six flags, stack fault and the
// error summary (the rest is condition codes and the stack top, which no
// call leaves to its caller).
constexpr std::uint16_t kX87ExceptionBits = 0x00ff;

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

inline std::uint16_t ReadX87Status()
{
    std::uint16_t status;
    __asm__ volatile("fnstsw %0" : "=m"(status));
    return status;
}

// What fnstenv stores in 64-bit mode: 28 bytes, the control word in the
// low half of the first word, the status word in that of the second.
struct X87Environment {
    std::uint32_t words[7];
};

// Loads the control word and the status word's exception bits at once
// (fldenv), the rest of the environment as it stands. The only way to set
// a flag that is clear, and no unmasked flag traps in between.
inline void LoadX87ControlAndExceptions(std::uint16_t control, std::uint16_t status)
{
    X87Environment environment;
    __asm__ volatile("fnstenv %0" : "=m"(environment) : : "memory");
    environment.words[0] = (environment.words[0] & 0xffff0000u) | control;
    environment.words[1] =
        (environment.words[1] & ~std::uint32_t{kX87ExceptionBits}) | (status & kX87ExceptionBits);
    __asm__ volatile("fldenv %0" : : "m"(environment) : "memory");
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
// registers are loaded only where they differ; where the model raised an
// x87 flag the host had not, fnclex clears it, and only a host that left
// flags of its own set needs the slower fldenv), as against hundreds of
// nanoseconds for even one sample through a model. The code that computes
// must not be inlined into the scope's function: the compiler may move
// arithmetic on registers across the instructions that set the environment,
// but not into or out of a call.
class FloatEnvironmentScope {
public:
    FloatEnvironmentScope() noexcept
        : m_x87Control(ReadX87Control()), m_x87Status(ReadX87Status()), m_mxcsr(ReadMxcsr())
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
        } else {
            RestoreX87();
        }
        // Always: the model raises flags (inexact, at least) whatever it runs.
        LoadMxcsr(m_mxcsr);
    }
    FloatEnvironmentScope(const FloatEnvironmentScope&) = delete;
    FloatEnvironmentScope& operator=(const FloatEnvironmentScope&) = delete;

private:
    // The host's control word, and its exception bits where the model
    // raised flags it had not.
    void RestoreX87() const noexcept
    {
        const std::uint16_t raised = ReadX87Status() & kX87ExceptionBits;
        const std::uint16_t host = m_x87Status & kX87ExceptionBits;
        if (raised != host) {
            if (host != 0) {
                LoadX87ControlAndExceptions(m_x87Control, m_x87Status);
                return;
            }
            __asm__ volatile("fnclex" : : : "memory");
        }
        if (m_x87Control != kModelX87Control) {
            LoadX87Control(m_x87Control);
        }
    }

    std::uint16_t m_x87Control;
    std::uint16_t m_x87Status;
    std::uint32_t m_mxcsr;
    bool m_bX87EnvironmentSaved = false;
    X87Environment m_x87Environment;
};

} // namespace QuorvelixAmi

#endif
