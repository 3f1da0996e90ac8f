#include "protocol/handshake.h"

#include <cstring>
#include <tuple>

#include "files/outgoing_capabilities.h"
#include "host/driver.h"
#include "host/module.h"
#include "link/serial_link.h"
#include "protocol/batch_end.h"
#include "protocol/escaping.h"
#include "protocol/extension.h"
#include "protocol/framing.h"
#include "protocol/reception.h"
#include "transfer/receiver.h"
#include "ui/output.h"
#include "ui/status_window.h"
#include "zarvane/controls.h"

namespace zv {

namespace {

constexpr int32_t kRetryTicks = 91;     // about 5 s
constexpr int32_t kGiveUpTicks = 2184;  // about 120 s
constexpr uint32_t kAssumedRate = 2400; // a line of unknown speed is taken as slow

uint8_t Bit(uint8_t value) { return value & 1; }

// What a READY says about its sender's options, in an order both sides
// compare the same way.
auto ForceRank(const uint8_t* ready) {
    return std::make_tuple(ReadLong(ready, kReadyTransferNumber), ReadyWindow(ready),
                           ReadWord(ready, kReadyBlockSize), ready[kReadyOptionFlags] & 0x4F);
}

// When the remote forces: a side that does not force gives way; of two
// forcing sides, the lower rank does.
bool GivesWay(Module& m, const uint8_t* remote) {
    if (!m.options().ForceSettings) return true;
    uint8_t local[kReadySize];
    BuildReady(m, ReadyType::Reply, local);
    return ForceRank(local) < ForceRank(remote);
}

void TakeRemoteOptions(Settings& s, const uint8_t* remote) {
    uint8_t flags = remote[kReadyOptionFlags];
    s.BlockSize = ReadWord(remote, kReadyBlockSize);
    s.AckWindow = ReadyWindow(remote);
    s.DisableAck = (flags & kOptDisableAck) ? 1 : 0;
    s.XonHandshake = (flags & kOptXon) ? 1 : 0;
    s.CrashRecovery = (flags & kOptCrashRecovery) ? 1 : 0;
    s.MinimalBlocks = (flags & kOptMinimalBlocks) ? 1 : 0;
}

void TakeRemoteVersion(HandshakeRecord& h, const uint8_t* remote) {
    h.RemoteVersion.fill(0);
    size_t at = 0;
    while (at < 16 && remote[at] >= 0x21 && remote[at] <= 0x7F) ++at;
    size_t out = 0;
    for (size_t i = at + 1; i < 16 && out < h.RemoteVersion.size(); ++i) {
        h.RemoteVersion[out++] = remote[i];
        if (remote[i] == 0) break;
    }
}

// A READY with our own number is our own, come back: a line that echoes (a
// modem in command mode, a remote shell with echo on, a loop) would
// otherwise pass for a remote, and we would "receive" our own files.
bool IsOwnEcho(const Module& m, const uint8_t* ready) {
    uint32_t ours = m.handshake.TransferNumber;
    return ours != 0 && ReadLong(ready, kReadyTransferNumber) == ours;
}

void ReportEcho(Module& m) {
    HandshakeRecord& h = m.handshake;
    if (!h.lineEchoes) {
        h.lineEchoes = true;
        UseReceiveLine(m);
        ReportMessage(m, "The line echoes this side's packets back: is Zarvane running at the other end?\r\n");
    }
    RaiseExitCode(m, exit_code::kNoResponse);
}

bool RemotePastHello(const Module& m) { return (m.handshake.RemoteReady[kReadyOptionFlags] & kOptPastHello) != 0; }

}  // namespace

uint16_t ReadyWindow(const uint8_t* ready) { return ReadWord(ready, kReadyWindow) & 0x7FFF; }

void BuildReady(Module& m, ReadyType type, uint8_t* ready) {
    const Settings& s = m.options();
    std::memset(ready, 0, kReadySize);
    std::memcpy(ready + kReadyVersion, kVersionText, sizeof kVersionText);
    WriteLong(ready, kReadyTransferNumber, m.handshake.TransferNumber);
    WriteWord(ready, kReadyWindow, s.AckWindow);
    WriteWord(ready, kReadyBlockSize, s.BlockSize);
    uint8_t flags = static_cast<uint8_t>(Bit(s.ForceSettings) | Bit(s.DisableAck) << 1 | Bit(s.XonHandshake) << 2 |
                                         Bit(s.CrashRecovery) << 3 | Bit(s.MinimalBlocks) << 6);
    if (type != ReadyType::Hello) flags |= kOptPastHello;
    if (type == ReadyType::RecoveryRuns) flags |= kOptRecoveryAnswer | kOptRecoveryRuns;
    if (type == ReadyType::RecoveryNew) flags |= kOptRecoveryAnswer;
    ready[kReadyOptionFlags] = flags;
    ready[kReadyLinkFlags] = kLinkAltEncoding;
    WriteWord(ready, kReadyFileCount, m.outgoing.OutgoingCount);
    WriteLong(ready, kReadyByteCount, m.outgoing.OutgoingBytes);
    PutExtensionWord(std::span<uint8_t>(ready, kReadySize), LocalCapabilities(m));
}

namespace {

void PutReady(Module& m, ReadyType type, const uint8_t* ready) {
    if (type == ReadyType::Hello) ComWriteStr(m, kStartSequence, sizeof kStartSequence);
    SendPacket(m, m.outgoing.OutgoingCount ? message::kReadyWithFiles : message::kReadyNoFiles,
               std::span<const uint8_t>(ready, kReadySize));
    ComWriteChar(m, kCr);
    // Noted after it went out: this READY itself still goes in the form
    // that was in force before it.
    NoteReadySent(m, ready);
}

}  // namespace

void SendReady(Module& m, ReadyType type) {
    uint8_t ready[kReadySize];
    BuildReady(m, type, ready);
    PutReady(m, type, ready);
    if (type == ReadyType::RecoveryRuns || type == ReadyType::RecoveryNew) NoteRecoveryAnswerSent(m);
}

void SendEchoProbe(Module& m) {
    uint8_t ready[kReadySize];
    BuildReady(m, ReadyType::Reply, ready);
    // A question, not a demand: a remote that took our options at the
    // handshake is not made to take them again (its window may have
    // narrowed since).
    ready[kReadyOptionFlags] &= static_cast<uint8_t>(~kOptForce);
    PutReady(m, ReadyType::Reply, ready);
}

void HandleReady(Module& m) {
    Settings& s = m.options();
    HandshakeRecord& h = m.handshake;
    uint8_t area[kReadySize] = {};
    bool good = TakePayload(m, area, kReadySize) == 0;
    // A READY is 41 bytes; a shorter frame that passed its CRC is another
    // message whose code was hit (the plain CRC does not cover the code).
    if (good && m.reception.PayloadLength != kReadySize) good = false;
    if (!good) {
        // Only a decoded mode byte can tell that the modes differ.
        bool modeDecoded = m.reception.PayloadLength > kReadyLinkFlags;
        bool remoteAlt = (area[kReadyLinkFlags] & kLinkAltEncoding) != 0;
        if (!modeDecoded || remoteAlt == (s.AltEncoding != 0)) {
            UseReceiveLine(m);
            ReportMessage(m, "Bad ready packet CRC\r\n");
        } else {
            // The two sides were in different escape modes; the mode bit
            // reads right in either mode unless its own byte was escaped.
            s.AltEncoding = remoteAlt ? 1 : 0;
        }
        CountRepeatedError(m, error_code::kBadReady);
        SendReady(m, ReadyType::Hello);
        return;
    }
    if (IsOwnEcho(m, area)) {
        ReportEcho(m);
        return;
    }
    std::memcpy(h.RemoteReady.data(), area, kReadySize);
    NoteReadyReceived(m, area);
    s.AltEncoding = (area[kReadyLinkFlags] & kLinkAltEncoding) ? 1 : 0;
    uint8_t flags = area[kReadyOptionFlags];
    if (flags & kOptRecoveryAnswer) {
        h.RemoteReadyType = (flags & kOptRecoveryRuns) ? ReadyType::RecoveryRuns : ReadyType::RecoveryNew;
        m.transmit.answerTaken = true;
        return;
    }
    bool windowTaken = false;
    if ((flags & kOptForce) && GivesWay(m, area)) {
        TakeRemoteOptions(s, area);
        windowTaken = true;
    } else if (!s.ForceSettings) {
        if (flags & kOptDisableAck) s.DisableAck = 1;
        if (flags & kOptCrashRecovery) s.CrashRecovery = 1;
        if (flags & kOptXon) s.XonHandshake = 1;
        if (h.RemoteFileCount == 0) {
            s.BlockSize = ReadWord(area, kReadyBlockSize);
            s.AckWindow = ReadyWindow(area);
            windowTaken = true;
        }
    }
    SettleWindow(s);
    if (windowTaken) h.NegotiatedWindow = s.AckWindow;
    h.RemoteFileCount = ReadWord(area, kReadyFileCount);
    h.RemoteFilesAnnounced = h.RemoteFileCount;
    h.RemoteByteCount = ReadLong(area, kReadyByteCount);
    // Shown now as well as at the first file's HEADER: should that HEADER
    // be lost, the batch the remote announced is still on the screen, and
    // a host can tell that fewer files arrived than were announced.
    ShowIncomingTotals(m);
    TakeRemoteVersion(h, area);
    h.BlockTimeBudget = ComputeBlockTimeBudget(s.BlockSize, s.LinkRate);
    // A receiver that takes our HEADER while still in its own handshake
    // sends its crash-recovery answer and then, ending that handshake, a
    // reply. The reply must not wipe out an answer the transmitter has not
    // taken yet: waiting for it, the transmitter would never time out.
    bool pastHello = (flags & kOptPastHello) != 0;
    const bool answerWaits = h.RemoteReadyType == ReadyType::RecoveryRuns || h.RemoteReadyType == ReadyType::RecoveryNew;
    if (!(pastHello && answerWaits)) h.RemoteReadyType = pastHello ? ReadyType::Reply : ReadyType::Hello;
    ComApplyFlow(m);
}

int32_t ComputeBlockTimeBudget(uint16_t blockSize, uint32_t linkRate) {
    uint32_t rate = linkRate ? linkRate : kAssumedRate;
    return static_cast<int32_t>((uint32_t{blockSize} * 10000u / rate) * 4u);
}

int HandshakeStep(Module& m) {
    HandshakeRecord& h = m.handshake;
    switch (h.HandshakeState) {
        case kHandshakeStart:
            h.giveUp.Arm(kGiveUpTicks);
            h.retry.Arm(kRetryTicks);
            SendReady(m, ReadyType::Hello);
            h.HandshakeState = kHandshakeWaiting;
            break;
        case kHandshakeWaiting:
            if (ComCarrierLost(m)) {
                h.HandshakeState = kHandshakeDone;
                break;
            }
            if (h.retry.Passed()) {
                SendReady(m, ReadyType::Hello);
                ComDrain(m, 1);
                h.retry.Arm(kRetryTicks);
                UseReceiveLine(m);
                ShowProgress(m, "Waiting for handshake with remote (giving up in %ld s).\r\n",
                             h.giveUp.TicksLeft() * 10 / 182);
            }
            if (h.giveUp.Passed()) {
                UseReceiveLine(m);
                ReportMessage(m, "Remote not responding!\r\n");
                RaiseExitCode(m, exit_code::kNoResponse);
            }
            if (h.RemoteReadyType != ReadyType::None) {
                if (!RemotePastHello(m)) {
                    SendReady(m, ReadyType::Reply);
                    h.retry.Arm(kRetryTicks);
                }
                h.RemoteReadyType = ReadyType::None;
                if (RemotePastHello(m)) {
                    h.HandshakeState = kHandshakeDone;
                    break;
                }
            }
            if (m.batchEnd.SkipRequested || m.batchEnd.BatchEndReceived || m.driver.ExitCode != 0 ||
                IncomingFileOpen(m)) {
                h.HandshakeState = kHandshakeDone;
            }
            break;
        case kHandshakeDone:
        default:
            ShowOptionSummary(m);
            // What the remote cannot take leaves the list before the last
            // READY, which then announces what is sent.
            SettleOutgoingList(m, AgreedCapabilities(m));
            if (RemotePastHello(m)) SendReady(m, ReadyType::Reply);
            if (m.outgoing.OutgoingCount != 0 && h.RemoteFileCount != 0) m.driver.FileBufferSize /= 2;
            h.HandshakeState = kHandshakeStart;
            return 0;
    }
    return h.HandshakeState;
}

void ShowOptionSummary(Module& m) {
    const Settings& s = m.options();
    if (s.RatelessLine()) {
        // No modem, no modem lines: the line itself is named, and of the
        // handshakes only what the two ends agreed on.
        WriteErrorLog(m, "Window: %u  Block size: %u  Line: %s (no modem rate)  Escapes:%s%s\r\n", s.AckWindow,
                      s.BlockSize, s.LineName, s.XonHandshake ? " XON/XOFF" : "", s.AltEncoding ? " ALT" : " OLD");
    } else {
        WriteErrorLog(m, "Window: %u  Block size: %u  Handshake:%s%s%s%s%s\r\n", s.AckWindow, s.BlockSize,
                      s.XonHandshake ? " XON/XOFF" : "", s.CtsHandshake ? " CTS" : "", s.RtsHandshake ? " RTS" : "",
                      s.SlowHandshake ? " SLOW" : "", s.AltEncoding ? " ALT" : " OLD");
    }
    const auto& version = m.handshake.RemoteVersion;
    std::string versionText(reinterpret_cast<const char*>(version.data()),
                            strnlen(reinterpret_cast<const char*>(version.data()), version.size()));
    SetStatusTextLiteral(m, status_control::kRemoteVersion, versionText);
    if (s.DisableAck) SetStatusTextLiteral(m, status_control::kAckWindow, "NONE");
    else SetStatusText(m, status_control::kAckWindow, "%u", s.AckWindow);
    SetStatusText(m, status_control::kBlockSize, "%u", s.BlockSize);
    SetStatusTextLiteral(m, status_control::kResume, s.CrashRecovery ? "ON" : "OFF");
    SetStatusTextLiteral(m, status_control::kKeepPartial, s.KeepAborted ? "ON" : "OFF");
    SetStatusTextLiteral(m, status_control::kOverwrite, s.AllowOverwrite ? "ON" : "OFF");
}

}  // namespace zv
