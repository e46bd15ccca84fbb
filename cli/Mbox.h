// An mbox taken message by message: each message between its "From " lines goes through the
// operation on its own, as a message of its own, and the mailbox around it stays as it was.
#pragma once

#include "cli/FileLoop.h"

namespace vorn::cli {

// The operation for every input; an input that begins with an mbox "From " line is split into
// its messages, and each is handed to operation alone (TInput::Message counts them from 1),
// without its "From " line and without the empty line that ends it before the next one. What the
// operation writes for a message takes that message's place:
// - a line of it that a mail reader would take for the start of a message ("From ", a sender and
//   a date, as the mbox was split) is written as ">From ", so that no new message begins there;
//   every other line, "From the start, ..." or one already quoted, stays as it is;
// - a "Content-Length:" header is corrected by the change of the body's length;
// - a message the operation keeps (any outcome but Written) keeps its bytes.
// The outcome is Written when any message was written (WrittenNoVerdict when another had no
// verdict), else NoVerdict when any had none. What
// the operation tells of a message is told as "message N: ...". Not in place, the result goes to
// the sink only once every message is done.
// As a report (TPerMessage::Report) only what the operation writes for each message goes to the
// sink, one after the other, and an mbox of one message is handed on as one message (number 0).
TOperation MessageByMessage(TOperation operation, TPerMessage way = TPerMessage::Rewrite);

} // namespace vorn::cli
