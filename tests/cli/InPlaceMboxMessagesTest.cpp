// An mbox through the commands that rewrite messages: each message on its own between its "From "
// lines, the mailbox's framing kept, new "From " lines quoted and Content-Length corrected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures.h"
#include "VornRun.h"
#include "analysis/Damage.h"

namespace vorn::test {
namespace {

// Mailboxes are put together from these two "From " lines and short messages, passed through the
// vorn command, and compared byte for byte with an expected mailbox built the same way. A table
// covers quoting, separators, Content-Length and line ends, with each case run on a pipe, on a
// named file and in place. The other tests check that repair reaches its verdict message by
// message and that one message that can't be encoded stops the whole output. Error texts are
// searched for "message 1" and "message 2" to see which message was meant.
const std::string kFromA = "From a@example.org Thu Dec 24 10:00:00 2026\n";
const std::string kFromB = "From b@example.org Thu Dec 24 10:05:00 2026\n";

TEST(InPlaceMboxMessages, EachMessageIsRewrittenOnItsOwnAndTheFramingKept) {
    // Windows-1251 under a koi8-r label.
    const std::string kSpokeWin =
        *EncodeText(TCharsetId::Windows1251, U"Мы долго спорили, стоит ли ехать на дачу в субботу");
    struct TCase {
        const char* What;
        std::vector<std::string> Args;
        std::string Mbox;
        std::string Expected;
    };
    // Also run on each message alone while the table is built, with those outputs joined between
    // the From lines as the expected mailbox. The case therefore demands that a message in a
    // mailbox gets just what it would get by itself, whatever the added headers look like.
    const std::vector<std::string> kCorrect = {"correct-headers", "--no-analyze", "--header",
                                               "X-Checked: yes"};
    // In the Content-Length case the first body takes 46 + 13 = 59 bytes. Decoding "=46rom" to
    // "From" saves two bytes and the quoting ">" adds one, giving 45; the second line shrinks from
    // 13 to 5, so the new length is 50. The empty line before the next From line isn't counted. In
    // the case before it, "From here on=" ends in a soft line break that swallows the following
    // line end, so the next From line comes without an empty line before it.
    const TCase kCases[] = {
        {"a decoded line that would begin a message is quoted; a quoted one stays",
         {"decode-qp"},
         kFromA + "Subject: one\n\n=46rom x@example.org Thu Dec 24 09:00:00 2026\n>From kept\n\n" +
             kFromB + "Subject: two\n\nplain\n\n",
         kFromA + "Subject: one\n\n>From x@example.org Thu Dec 24 09:00:00 2026\n>From kept\n\n" +
             kFromB + "Subject: two\n\nplain\n\n"},
        {"a line that only begins with From is no separator and is not quoted, decoded or not",
         {"decode-qp"},
         kFromA + "Subject: one\n\n=46rom the start\nFrom here on=\n\n" + kFromB + "\nplain\n",
         kFromA + "Subject: one\n\nFrom the start\nFrom here on\n" + kFromB + "\nplain\n"},
        {"Content-Length follows the body, counting the quoting",
         {"decode-qp"},
         kFromA + "Subject: one\nContent-Length: 59\n\n=46rom x@example.org Thu Dec 24 09:00:00 " +
             "2026\n=D0=9F=D1=80\n\n" + kFromB + "Content-Length: 6\n\nplain\n",
         kFromA + "Subject: one\nContent-Length: 50\n\n>From x@example.org Thu Dec 24 09:00:00 " +
             "2026\n\xD0\x9F\xD1\x80\n\n" + kFromB + "Content-Length: 6\n\nplain\n"},
        {"a single message with its From line, as a filter gets it: only the damaged text changes",
         {"repair"},
         "From a@b  Sun Jan  3 06:00:00 2027\nSubject: hi\n"
         "Content-Type: text/plain; charset=koi8-r\n\n" +
             kSpokeWin + "\nFrom the start it was clear.\n",
         "From a@b  Sun Jan  3 06:00:00 2027\nSubject: hi\n"
         "Content-Type: text/plain; charset=windows-1251\nContent-Transfer-Encoding: 8bit\n\n" +
             kSpokeWin + "\nFrom the start it was clear.\n"},
        // Split there, the forwarded half would be judged alone and gain a label of its own.
        {"a message that begins with no From line is one, a forwarded From line in it included",
         {"repair"},
         "Subject: fwd\nContent-Type: text/plain; charset=koi8-r\n\n" + kSpokeWin + "\n\n" +
             kFromB + "Subject: inner\n\n" + kSpokeWin + "\n",
         "Subject: fwd\nContent-Type: text/plain; charset=windows-1251\n"
         "Content-Transfer-Encoding: 8bit\n\n" +
             kSpokeWin + "\n\n" + kFromB + "Subject: inner\n\n" + kSpokeWin + "\n"},
        {"a From line begins a message after an empty line or not, as mail readers take it",
         {"convert", "--to", "windows-1251"},
         kFromA + "Subject: one\n\n" + kPrivetKoi + "\n" + kFromB + "\n" + kPrivetKoi + "\n",
         kFromA + "Subject: one\n\n" + kPrivetWin + "\n" + kFromB + "\n" + kPrivetWin + "\n"},
        {"each message gets its own headers, the From lines none", kCorrect,
         kFromA + "Subject: one\n\nbody\n\n" + kFromB + "Subject: two\n\nbody\n",
         kFromA + RunVorn(kCorrect, "Subject: one\n\nbody\n").Out + "\n" + kFromB +
             RunVorn(kCorrect, "Subject: two\n\nbody\n").Out},
        {"CR LF mail keeps its line ends and its empty lines between messages",
         {"convert", "--to", "windows-1251"},
         "From a@example.org Thu Dec 24 10:00:00 2026\r\nSubject: one\r\n\r\n" + kPrivetKoi +
             "\r\n\r\n" + "From b@example.org Thu Dec 24 10:05:00 2026\r\n\r\n" + kPrivetKoi +
             "\r\n",
         "From a@example.org Thu Dec 24 10:00:00 2026\r\nSubject: one\r\n\r\n" + kPrivetWin +
             "\r\n\r\n" + "From b@example.org Thu Dec 24 10:05:00 2026\r\n\r\n" + kPrivetWin +
             "\r\n"},
    };
    for (const TCase& c : kCases) {
        // On a pipe, on a file, and in place.
        const TVornRun piped = RunVorn(c.Args, c.Mbox);
        EXPECT_EQ(piped.Status, 0) << c.What << ": " << piped.Err;
        EXPECT_EQ(piped.Out, c.Expected) << c.What;
        TScratchDir dir;
        const std::string path = dir.Write("mbox", c.Mbox);
        std::vector<std::string> args = c.Args;
        args.push_back(path);
        // Without -i the result goes to standard output and the file should stay as written, which
        // is why the same file can serve for the in-place run below.
        const TVornRun named = RunVorn(args);
        EXPECT_EQ(named.Out, c.Expected) << c.What;
        // Inserted before the last argument, so that the option stands ahead of the path.
        args.insert(args.end() - 1, "-i");
        const TVornRun inPlace = RunVorn(args);
        EXPECT_EQ(inPlace.Status, 0) << c.What << ": " << inPlace.Err;
        EXPECT_EQ(ReadFile(path), c.Expected) << c.What;
    }
}

TEST(InPlaceMboxMessages, RepairJudgesEveryMessageOnItsOwn) {
    const std::u32string text = U"Вечером к нам зашёл сосед и рассказал, что на реке уже "
                                U"тронулся лёд.\nМы долго спорили, стоит ли ехать на дачу.\n";
    // The sound bytes serve twice: as the body of the second message and as what the first must
    // become again.
    const std::string utf8 = *EncodeText(TCharsetId::UTF8, text);
    // The first message is koi8-r shown as Windows-1251 and saved as UTF-8; the second is sound
    // UTF-8, which one verdict over the whole file would have "repaired" too.
    TDamageChain chain;
    chain.Original = TCharsetId::KOI8R;
    // Count has to grow with each reading stored, since it tells how many entries of Readings are
    // in use. The step means that the koi8-r bytes are read as Windows-1251 and the resulting
    // letters written as UTF-8.
    chain.Readings[chain.Count++] = {TCharsetId::Windows1251, TCharsetId::UTF8};
    const std::string damaged = ApplyDamage(chain, text).value();
    const std::string second = kFromB + "Subject: sound\n\n" + utf8;
    TScratchDir dir;
    // Neither message has a Content-Type, so the bytes alone must show which of the two is
    // damaged.
    const std::string path =
        dir.Write("mbox", kFromA + "Subject: damaged\n\n" + damaged + "\n" + second);
    const TVornRun run = RunVorn({"repair", "-i", path});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Each unlabelled message is labelled with what its bytes are.
    const std::string labels = "Content-Type: text/plain; charset=utf-8\n"
                               "Content-Transfer-Encoding: 8bit\n";
    // The labels go after the existing headers and before the empty line that ends them. The sound
    // message is labelled as well, though its body stays byte for byte the same.
    EXPECT_TRUE(ReadFile(path) == kFromA + "Subject: damaged\n" + labels + "\n" + utf8 + "\n" +
                                      kFromB + "Subject: sound\n" + labels + "\n" + utf8)
        << ReadFile(path);
    // What was done is told of the message it was done to.
    EXPECT_NE(run.Err.find(": message 1: undid"), std::string::npos) << run.Err;
    // Being labelled doesn't count as a repair, so nothing may be reported as undone for the
    // second message.
    EXPECT_EQ(run.Err.find(": message 2: undid"), std::string::npos) << run.Err;

    // A message without a sure answer passes unchanged, and the status says so, while the
    // others are repaired.
    const std::string unsure = kFromB + "Subject: unsure\n\n\xC0\xC1\xC2\xC3 \xE0\xE1\n";
    // Written over the first mailbox under the same name, so the run starts from damaged content
    // again.
    const std::string again =
        dir.Write("mbox", kFromA + "Subject: damaged\n\n" + damaged + "\n" + unsure);
    const TVornRun partly = RunVorn({"repair", "-i", again});
    // Status 3 sets this result apart both from full success, 0, and from failure, 1: the file was
    // rewritten, but one message in it was left undecided.
    EXPECT_EQ(partly.Status, 3) << partly.Err;
    // The undecided message gets no label either, because a charset would claim an answer that was
    // not found.
    EXPECT_TRUE(ReadFile(again) ==
                kFromA + "Subject: damaged\n" + labels + "\n" + utf8 + "\n" + unsure)
        << ReadFile(again);
}

TEST(InPlaceMboxMessages, AMessageThatCannotBeWrittenIsNamedAndNothingIsWritten) {
    // The second message holds a letter koi8-r lacks.
    const std::string mbox = kFromA + "Subject: one\nContent-Type: text/plain; charset=utf-8\n\n" +
                             kPrivetUtf8 + "\n\n" + kFromB +
                             "Subject: two\nContent-Type: text/plain; charset=utf-8\n\n" +
                             kPrivetUtf8 + " \xF0\x9F\x98\x80\n";
    TScratchDir dir;
    const std::string path = dir.Write("mbox", mbox);
    // The mailbox from standard input, from a named file to standard output, and in place. The
    // number of arguments, 3, 4 or 5, tells in a failure which run it was.
    const std::vector<std::vector<std::string>> kRuns = {{"repair", "--to", "koi8-r"},
                                                         {"repair", "--to", "koi8-r", path},
                                                         {"repair", "--to", "koi8-r", "-i", path}};
    for (const std::vector<std::string>& args : kRuns) {
        // The mailbox is passed as standard input to all three runs, though only the first, which
        // names no file, depends on it.
        const TVornRun run = RunVorn(args, mbox);
        EXPECT_EQ(run.Status, 1) << args.size();
        // The first message could have been converted, yet not even that one is printed: no output
        // may begin before every message is known to be writable.
        EXPECT_EQ(run.Out, "") << args.size();
        // The place is counted within the message's body, not within the mailbox: the text with
        // the unwritable character is the first line of the second body but the eleventh line of
        // the file.
        EXPECT_NE(run.Err.find(": message 2: 1 text/plain, line 1"), std::string::npos) << run.Err;
        // Holds for the in-place run too, where the failure has to come before the file is
        // touched.
        EXPECT_EQ(ReadFile(path), mbox);
    }
}

} // namespace
} // namespace vorn::test
