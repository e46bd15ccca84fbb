// The vectorised loops entered with the stack at every offset from a 32-byte boundary: 32-bit
// Windows code only keeps the stack 4-byte aligned, and a host built by another compiler calls in
// like that. A loop that spilled vectors with aligned moves would fault here.
#include <gtest/gtest.h>

#include <string>

#include "codec/Base64.h"
#include "codec/Encodings.h"
#include "codec/FastPath.h"
#include "codec/QuotedPrintable.h"
#include "codec/UTF8.h"
#include "plugin/ModuleStartup.h"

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

struct TCall {
    std::string (*Operation)(std::string_view);
    std::string In;
    std::string Out;
};

void RunCall(void* argument) {
    auto* call = static_cast<TCall*>(argument);
    call->Out = call->Operation(call->In);
}

struct TOperation {
    const char* Name;
    std::string (*Run)(std::string_view);
    std::string In;
};

std::string Base64(std::string_view text) {
    return DecodeBase64(text);
}
std::string QuotedPrintable(std::string_view text) {
    return DecodeQuotedPrintable(text);
}

TEST(FastPathStack, EveryPathAtEveryStackOffset) {
    BuildTables();
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += static_cast<char>(i * 7);
    std::string utf8;
    std::string base64;
    std::string qp;
    for (int i = 0; i < 100; ++i) {
        utf8 += "\xD0\x9F\xD1\x80\xD0\xB8 ok ";
        base64 += "z/Do4uXy";
        qp += "=CF=F0=E8 ok=\r\n";
    }
    const TOperation operations[] = {
        {"Win2KOI", Win2KOI, bytes},
        {"DecodeUTF8", DecodeUTF8, utf8},
        {"DecodeBase64", Base64, base64},
        {"DecodeQuotedPrintable", QuotedPrintable, qp},
    };
    for (const TOperation& operation : operations) {
        std::string expected;
        {
            TForcedFastPath scalar(TFastPath::Scalar);
            expected = operation.Run(operation.In);
        }
        for (const TFastPath path : AvailableFastPaths()) {
            TForcedFastPath force(path);
            for (unsigned offset = 0; offset < 32; offset += 4) {
                TCall call{operation.Run, operation.In, {}};
                VornCallWithStackOffset(RunCall, &call, offset);
                ASSERT_EQ(call.Out, expected) << operation.Name << " through " << FastPathName(path)
                                              << " at stack offset " << offset;
            }
        }
    }
}

} // namespace
} // namespace vorn
