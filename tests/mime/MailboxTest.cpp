// The marks of mail stores (an mbox's From lines, a Maildir name's sizes) and, on POSIX systems,
// an mbox's dotlock kept fresh while it is held.
#include "platform/Mailbox.h"
#include "platform/FileStream.h"

#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace vorn {
namespace {

TEST(Mailbox, AFromLineIsASeparatorOnlyWithItsSenderAndDate) {
    struct TCase {
        const char* Line;
        bool Separator;
    };
    const TCase kCases[] = {
        {"From a@example.org Thu Dec 24 10:00:00 2026", true},
        {"From a@example.org Thu Dec 24 10:00:00 2026\n", true},   // as read, with its end
        {"From a@example.org Thu Dec 24 10:00:00 2026\r\n", true}, // or a CR LF one
        {"From MAILER-DAEMON Fri Jul  8 12:08:34 2011", true},
        {"From - Mon Jan  1 00:00:00 2000", true},                 // as some mail clients write
        {"From a@example.org  Thu Dec 24 10:00 2026 +0100", true}, // no seconds, a zone
        {"From the start, we knew", false},
        {"From a@example.org", false},
        {"From a@example.org\r\n", false},
        {"From  Thu Dec 24 10:00:00 2026", true}, // an empty sender: the date still tells
        {"From ", false},
        {"from a@example.org Thu Dec 24 10:00:00 2026", false},
        {">From a@example.org Thu Dec 24 10:00:00 2026", false},
        {"From: a@example.org", false},
    };
    for (const TCase& c : kCases)
        EXPECT_EQ(platform::IsMboxSeparator(c.Line), c.Separator) << c.Line;
}

TEST(Mailbox, AMaildirNameGetsItsNewSizesAndKeepsTheRest) {
    struct TCase {
        const char* Name;
        const char* Expected; // nullptr: the name carries no size
    };
    const TCase kCases[] = {
        {"1700000000.M1P2.host,S=10,W=12:2,S", "1700000000.M1P2.host,S=100,W=104:2,S"},
        {"1700000000.M1P2.host,S=10:2,", "1700000000.M1P2.host,S=100:2,"},
        {"1700000000.M1P2.host,S=10", "1700000000.M1P2.host,S=100"}, // in new/: no flags yet
        {"1700000000.M1P2.host,W=12,S=10:2,RS", "1700000000.M1P2.host,W=104,S=100:2,RS"},
        {"1700000000.M1P2.host:2,S", nullptr},
        {"1700000000.M1P2.host,W=12:2,S", nullptr}, // W= without S= is not set alone
        {"1700000000.M1P2.host,S=ten:2,S", nullptr},
        {"1700000000.M1P2.host:2,S=10", nullptr}, // in the flags, no size
        {"S=10,W=12", nullptr},                   // the unique part is never a size
    };
    for (const TCase& c : kCases) {
        const std::optional<std::string> renamed = platform::MaildirNameWithSizes(c.Name, 100, 104);
        if (c.Expected)
            EXPECT_EQ(renamed.value_or("(none)"), c.Expected) << c.Name;
        else
            EXPECT_FALSE(renamed.has_value()) << c.Name << " -> " << *renamed;
    }
}

#ifndef _WIN32
TEST(Mailbox, ADotlockHeldIsKeptFreshAndGoesWithTheFile) {
    // A folder of this run's own: a lock is looked at by name.
    std::string own = (std::filesystem::temp_directory_path() / "vorn-dotlock-XXXXXX").string();
    ASSERT_NE(mkdtemp(own.data()), nullptr);
    struct TRemove {
        std::string Path;
        ~TRemove() { std::filesystem::remove_all(Path); }
    } remove{own};
    const std::string path = own + "/mbox";
    test::WriteBytes(path, "From a@example.org Thu Dec 24 10:00:00 2026\n\nbody\n");
    const std::string lock = path + ".lock";
    {
        platform::TInPlaceFile file(path);
        EXPECT_TRUE(file.IsMailbox());
        struct stat st {};
        ASSERT_EQ(stat(lock.c_str(), &st), 0);
        // Set back by 10 minutes, it would look stale to others; the holder touches it again.
        const std::time_t past = std::time(nullptr) - 600;
        const timespec times[2] = {{past, 0}, {past, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, lock.c_str(), times, 0), 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            ASSERT_EQ(stat(lock.c_str(), &st), 0);
            if (st.st_mtime > past + 60)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_GT(st.st_mtime, std::time(nullptr) - 60) << "the lock was not touched";
    }
    struct stat st {};
    EXPECT_NE(stat(lock.c_str(), &st), 0) << "the lock stayed";
    EXPECT_EQ(test::FileNames(own), std::set<std::string>{"mbox"});
}
#endif

} // namespace
} // namespace vorn
