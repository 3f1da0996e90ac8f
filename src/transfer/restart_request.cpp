#include "transfer/restart_request.h"

#include "host/module.h"
#include "protocol/framing.h"
#include "protocol/handshake.h"
#include "protocol/message_codes.h"
#include "transfer/blocks.h"
#include "transfer/empty_headers.h"
#include "transfer/receiver.h"
#include "ui/output.h"

namespace zv {

void RequestRestart(Module& m, RestartReason reason) {
    SendPacket(m, message::kRestart);
    // The remote starts its file over under the next number.
    m.receive.restartSent = true;
    UseReceiveLine(m);
    ReportMessage(m, "Restarting file (%d)\r\n", static_cast<int>(reason));
}

namespace {

// While a RESTART of ours is on its way, the HEADER just come is set aside:
// an empty file's silently, the first one with data until its DATA shows
// whether the RESTART was lost (then it goes again). True when set aside.
bool HoldUntilRestart(Module& m, bool empty) {
    ReceiveRecord& r = m.receive;
    if (!r.awaitingRestart) return false;
    if (!empty) {
        r.awaitingRestart = false;
        r.refusalPending = true;
        r.refusalAnswer = message::kRestart;
    } else if (EmptyHeadersAnswered(m)) {
        // Its sender waits for the answer to this HEADER, and the RESTART
        // is that answer: what comes next comes after it.
        r.awaitingRestart = false;
        AnswerEmptyHeader(m, message::kRestart);
    }
    return true;
}

}  // namespace

// File numbers go up by one a file, and a RESTART makes the sender take the
// next one for the file it starts over. A number skipped with no RESTART of
// ours in between means a HEADER never arrived whole: most likely an empty
// file's, which nothing answers and its sender counts sent at once. Ask for
// it: the sender goes back to the empty files nothing answered since and
// sends them, and the files after them, again (one that cannot starts the
// file at hand over, and a file it could not open costs no more than that).
//
// What it sent before the RESTART reached it comes again, so it is set
// aside, unanswered: empty files (taken now, they would be counted twice),
// then the first file with data, where the sender waits for an answer until
// the RESTART arrives. Once that file or the sender's END is here, what
// follows comes after the RESTART.
bool SetAsideForRestart(Module& m, uint8_t number, bool empty) {
    ReceiveRecord& r = m.receive;
    bool skipped = number != static_cast<uint8_t>(r.lastHeaderNumber + 1) && IsLaterFile(number, r.lastHeaderNumber);
    if (skipped && !r.restartSent) {
        RequestRestart(m, RestartReason::HeaderMissing);
        r.awaitingRestart = true;
    }
    return HoldUntilRestart(m, empty);
}

// As for a HEADER missing: the remote starts over from here (an empty
// file's, unanswered, included) under new numbers.
void RestartForNames(Module& m, bool empty) {
    RequestRestart(m, RestartReason::NamesFrameLost);
    m.receive.awaitingRestart = true;
    HoldUntilRestart(m, empty);
}

// The END carries no file number, so the HEADERs lost right before it (an
// empty file's: nothing answers it and its sender counts it sent at once)
// show only in the count the remote announced. Asked once for each gap, as
// a number skipped is: the END that follows the files sent again is taken,
// and so is this one should the remote not go back.
bool AskForMissingLastFiles(Module& m) {
    ReceiveRecord& r = m.receive;
    const uint16_t announced = m.handshake.RemoteFilesAnnounced;
    if (announced == 0 || r.restartSent || r.lastHeaderNumber == static_cast<uint8_t>(announced)) return false;
    // A remote that resizes its blocks numbers more HEADERs than it
    // announced, and waits for the answer to each of its empty files: none
    // of them can have been lost unnoticed.
    if (r.remoteResizes) return false;
    RequestRestart(m, RestartReason::HeaderMissing);
    r.endHeld = true;
    return true;
}

}  // namespace zv
