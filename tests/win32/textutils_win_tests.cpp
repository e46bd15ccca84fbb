// The wait cursor and the code-page step of UTF-8 decoding against the real Win32 API.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <windows.h>

#include "codec/UTF8.h"
#include "platform/CursorUtils.h"

namespace vorn {
namespace {

class WaitCursorWin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(WaitCursorDepth(), 0);
        previous_ = SetCursor(ibeam_);
    }
    void TearDown() override { SetCursor(previous_); }

    HCURSOR ibeam_ = LoadCursor(nullptr, IDC_IBEAM);
    HCURSOR wait_ = LoadCursor(nullptr, IDC_WAIT);

private:
    HCURSOR previous_ = nullptr;
};

TEST_F(WaitCursorWin, HourglassUntilTheMatchingEnd) {
    ASSERT_EQ(GetCursor(), ibeam_);
    BeginWaitCursor();
    EXPECT_EQ(GetCursor(), wait_);
    BeginWaitCursor();
    EndWaitCursor();
    EXPECT_EQ(GetCursor(), wait_) << "the inner end must not restore the cursor";
    EndWaitCursor();
    EXPECT_EQ(GetCursor(), ibeam_);
    EXPECT_EQ(WaitCursorDepth(), 0);
}

TEST_F(WaitCursorWin, GuardRestoresTheCursorAfterAnException) {
    try {
        TWaitCursor wait;
        EXPECT_EQ(GetCursor(), wait_);
        throw std::runtime_error("operation failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(GetCursor(), ibeam_);
}

TEST(DecodeUTF8Win, AsciiComesBackUnchanged) {
    const std::string ascii("Subject: hello\r\n\tworld ~!\0end", 29);
    EXPECT_EQ(DecodeUTF8(ascii), ascii);
}

TEST(DecodeUTF8Win, MalformedBytesBecomeQuestionMarks) {
    EXPECT_EQ(DecodeUTF8("a\x80z\xC0\x80\xFE"), "a?z???");
}

// The code page a run is meant to have (the run under a Russian locale sets 1251), so that a
// locale Wine did not take shows as a failure rather than as skipped checks; 0 when unset.
UINT RequiredAnsiCodePage() {
    char value[16] = {};
    const DWORD length = GetEnvironmentVariableA("VORN_REQUIRE_ACP", value, sizeof value);
    if (length == 0 || length >= sizeof value)
        return 0;
    return static_cast<UINT>(std::strtoul(value, nullptr, 10));
}

TEST(CodePageWin, RunHasTheRequiredAnsiCodePage) {
    const UINT required = RequiredAnsiCodePage();
    if (required == 0)
        GTEST_SKIP() << "no code page required for this run";
    EXPECT_EQ(GetACP(), required);
}

// Windows-1251 on every system: this binary runs with code page 1252 (an English Windows) and
// again with 1251.
TEST(DecodeUTF8Win, CyrillicWhateverTheSystemCodePage) {
    SCOPED_TRACE("ANSI code page " + std::to_string(GetACP()));
    // Привет
    EXPECT_EQ(DecodeUTF8("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"),
              "\xCF\xF0\xE8\xE2\xE5\xF2");
    // The euro sign.
    EXPECT_EQ(DecodeUTF8("\xE2\x82\xAC"), "\x88");
    // Ё and ё, outside the letters' contiguous block.
    EXPECT_EQ(DecodeUTF8("\xD0\x81\xD1\x91"), "\xA8\xB8");
}

} // namespace
} // namespace vorn
