// The floating-point environment every entry point computes in: the models'
// own inside the scope, whatever the host set, and the host's own after it,
// down to the flags. (The host-contract tests hold the models' outputs in
// each environment.)
#include "FloatEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using QuorvelixAmi::FloatEnvironmentScope;
using QuorvelixAmi::LoadMxcsr;
using QuorvelixAmi::LoadX87Control;
using QuorvelixAmi::LoadX87ControlAndExceptions;
using QuorvelixAmi::ReadMxcsr;
using QuorvelixAmi::ReadX87Control;
using QuorvelixAmi::ReadX87Status;

void ClearX87Flags()
{
    __asm__ volatile("fnclex");
}

// An x87 square root of -1: the invalid-operation flag, or a trap where the
// control word unmasks it.
void X87InvalidOperation()
{
    __asm__ volatile("fld1\n\tfchs\n\tfsqrt\n\tfstp %%st(0)" : : : "memory");
}

// An SSE division that is not exact: the precision flag.
void SseInexactDivision()
{
    volatile double one = 1.0;
    volatile double three = 3.0;
    volatile double third = one / three;
    (void)third;
}

struct HostSetting {
    const char* name;
    std::uint16_t x87;
    std::uint16_t x87Flags;
    std::uint32_t mxcsr;
};
const HostSetting kHostSettings[] = {
    {"the models' own", 0x037f, 0, 0x1f80},
    {"x87 at 53 bits", 0x027f, 0, 0x1f80},
    {"rounding upward, both units", 0x0b7f, 0, 0x5f80},
    {"rounding toward zero, with flush-to-zero and denormals-are-zero", 0x0f7f, 0, 0xffc0},
    {"MXCSR flags raised", 0x037f, 0, 0x1fa1},
    {"x87 precision and zero-divide flags raised", 0x037f, 0x0024, 0x1f80},
    {"x87 invalid-operation flag raised", 0x027f, 0x0001, 0x1f80},
    {"x87 invalid operation unmasked", 0x037e, 0, 0x1f80},
    {"SSE overflow and invalid operation unmasked", 0x037f, 0, 0x1b00},
};

// Each setting: the models' environment inside, the flags the models raise
// included; and after, the host's control word, MXCSR and x87 exception
// flags, as they were: a host that cleared the flags before the call finds
// none, one that had some finds only its own. A flag the scope left in the
// x87 status word where the host unmasked it would trap at the host's next
// x87 instruction.
TEST(FloatEnvironment, TheModelsComputeInTheirOwnAndTheHostGetsItsOwnBack)
{
    for (const HostSetting& host : kHostSettings) {
        SCOPED_TRACE(host.name);
        const std::uint32_t savedMxcsr = ReadMxcsr();
        const std::uint16_t savedX87 = ReadX87Control();
        LoadX87ControlAndExceptions(host.x87, host.x87Flags);
        LoadMxcsr(host.mxcsr);
        const std::uint16_t hostStatus = ReadX87Status();
        ASSERT_EQ(hostStatus & 0xff, host.x87Flags);
        std::uint16_t x87Inside = 0;
        std::uint32_t mxcsrInside = 0;
        {
            FloatEnvironmentScope scope;
            x87Inside = ReadX87Control();
            mxcsrInside = ReadMxcsr();
            X87InvalidOperation();
            SseInexactDivision();
        }
        const std::uint16_t x87After = ReadX87Control();
        const std::uint32_t mxcsrAfter = ReadMxcsr();
        const std::uint16_t statusAfter = ReadX87Status();
        ClearX87Flags();
        LoadX87Control(savedX87);
        LoadMxcsr(savedMxcsr);

        EXPECT_EQ(x87Inside, 0x037f);
        EXPECT_EQ(mxcsrInside & ~0x3fu, 0x1f80u) << "the host's flags may stay inside";
        EXPECT_EQ(x87After, host.x87);
        EXPECT_EQ(mxcsrAfter, host.mxcsr);
        EXPECT_EQ(statusAfter & 0xff, hostStatus & 0xff);
    }
}

} // namespace
