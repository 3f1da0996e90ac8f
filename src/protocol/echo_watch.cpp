#include "protocol/echo_watch.h"

#include <algorithm>

#include "host/module.h"
#include "protocol/framing.h"
#include "protocol/handshake.h"
#include "protocol/message_codes.h"

namespace zv {

namespace {

// Shorter payloads (a keystroke of chat, the last byte of a file) are sent
// alike by two peers too often to be worth a probe.
constexpr size_t kWatchedPayload = 8;
constexpr int32_t kProbeSpacingTicks = 546;   // about 30 s

bool Watched(uint8_t code) {
    using namespace message;
    switch (code) {
        case kHeader:
        case kNamesFrame:
        case kDataFull:
        case kDataTable:
        case kDataBare:
        case kChat: return true;
        default: return false;
    }
}

// The answers of a side that only receives: short, but all it sends, so
// all an echo could hand back to it. Two peers send the same answer only
// while files go both ways, when their DATA shows the remote is there.
bool Answer(uint8_t code) {
    using namespace message;
    return code == kAck || code == kNak || code == kNakLong || code == kSeek;
}

// Frames a file's sender sends only once it is past the receiver's
// crash-recovery answer (or has given the file up).
bool ShowsAnswerTaken(uint8_t code) {
    using namespace message;
    switch (code) {
        case kVerify:
        case kDataFull:
        case kDataTable:
        case kDataBare:
        case kClose:
        case kHeader: return true;
        default: return false;
    }
}

}  // namespace

void NoteFrameSent(Module& m, uint8_t code, const uint8_t crc[3], size_t payloadLength, size_t lineLength) {
    if (!Answer(code) && (!Watched(code) || payloadLength < kWatchedPayload)) return;
    EchoWatchRecord& w = m.handshake.echoWatch;
    EchoWatchRecord::SentFrame& frame = w.sent[w.next];
    frame.code = code;
    std::copy(crc, crc + 3, frame.crc.begin());
    frame.length = static_cast<uint32_t>(lineLength);
    w.next = (w.next + 1) % kEchoWatchFrames;
}

bool WatchFrameReceived(Module& m, uint8_t code, int16_t codeAt) {
    EchoWatchRecord& w = m.handshake.echoWatch;
    ReceptionRecord& r = m.reception;
    if (ShowsAnswerTaken(code)) w.recoveryAnswerOut = false;
    if (!Watched(code) && !Answer(code)) return false;
    const auto length = static_cast<uint32_t>(r.RxFill - codeAt);
    const int16_t readAt = r.RxRead;
    r.RxRead = static_cast<int16_t>(codeAt + 1);
    std::array<uint8_t, 3> crc{};
    const bool whole = UnescapeBytes(m, crc.data(), 3).delivered == 3;
    r.RxRead = readAt;
    if (!whole) return false;
    for (const EchoWatchRecord::SentFrame& frame : w.sent) {
        if (frame.code == code && frame.length == length && frame.crc == crc) {
            w.probeWanted = true;
            return true;
        }
    }
    return false;
}

void ProbeForEcho(Module& m) {
    EchoWatchRecord& w = m.handshake.echoWatch;
    if (!w.probeWanted || w.recoveryAnswerOut || (w.probeSpacing.armed() && !w.probeSpacing.Passed())) return;
    w.probeWanted = false;
    if (m.driver.ExitCode != 0 || m.handshake.lineEchoes) return;
    w.probeSpacing.Arm(kProbeSpacingTicks);
    ++w.probesSent;
    SendEchoProbe(m);
}

void NoteRecoveryAnswerSent(Module& m) { m.handshake.echoWatch.recoveryAnswerOut = true; }

}  // namespace zv
