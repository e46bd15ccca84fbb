// The vectorised loops entered with the stack at every offset from a 32-byte boundary: 32-bit
// Windows code only keeps the stack 4-byte aligned, and a host built by another compiler calls in
// like that. A loop that spilled vectors with aligned moves would fault here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "codec/Encodings.h"
#include "codec/FastPath.h"

extern "C" void VornCallWithStackOffset(void (*call)(void*), void* argument, unsigned offset);

// Realigns to 32 bytes, lowers the stack by offset, then calls call(argument) in cdecl.
asm(R"(
    .text
    .globl _VornCallWithStackOffset
_VornCallWithStackOffset:
    pushl %ebp
    movl %esp, %ebp
    andl $-32, %esp
    subl 16(%ebp), %esp
    pushl 12(%ebp)
    call *8(%ebp)
    movl %ebp, %esp
    popl %ebp
    ret
)");

namespace vorn {
namespace {

struct TRecodeCall {
    std::string In;
    std::string Out;
};

void Recode(void* argument) {
    auto* call = static_cast<TRecodeCall*>(argument);
    call->Out.assign(call->In.size(), '\0');
    RecodeBuffer(call->In.data(), call->Out.data(), call->In.size(), Win2KOITable);
}

TEST(FastPathStack, EveryPathAtEveryStackOffset) {
    BuildCodeTables();
    TRecodeCall call;
    for (int i = 0; i < 1000; ++i)
        call.In += static_cast<char>(i * 7);
    for (const TFastPath path : AvailableFastPaths()) {
        TForcedFastPath force(path);
        for (unsigned offset = 0; offset < 32; offset += 4) {
            VornCallWithStackOffset(Recode, &call, offset);
            ASSERT_EQ(call.Out.size(), call.In.size());
            for (std::size_t b = 0; b < call.In.size(); ++b)
                ASSERT_EQ(static_cast<std::uint8_t>(call.Out[b]),
                          Win2KOITable[static_cast<std::uint8_t>(call.In[b])])
                    << FastPathName(path) << " at stack offset " << offset << ", byte " << b;
        }
    }
}

} // namespace
} // namespace vorn
