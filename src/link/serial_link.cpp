#include "link/serial_link.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/driver.h"
#include "host/host_services.h"
#include "host/module.h"
#include "link/tick_clock.h"
#include "protocol/escaping.h"
#include "protocol/message_codes.h"
#include "platform/message_box.h"
#include "ui/output.h"

namespace zv {

namespace {

// The clock runs at about 18.2 ticks a second, kept in whole numbers as 182 / 10: 60 seconds are
// 1092 ticks.
constexpr int32_t kStallTicks = kStallSeconds * 182 / 10;

// The host refreshes the port record's flags and queue counts on each
// status call.
uint16_t RefreshStatus(Module& m) { return host::GetStatus(m.driver.host); }

}  // namespace

void ComSetup(Module& m) {
    m.driver.ExitCode = exit_code::kClean;
    // ComPortRate later takes the line speed from this block, so set-up has to come before any
    // rate is asked for.
    host::GetPortState(m.driver.host, m.link.portState.data());
    ComApplyFlow(m);
}

void ComApplyFlow(Module& m) {
    // XON/XOFF counts as in use only when the option is on here and the remote's ready flags carry
    // kOptPastHello. In every other case the transmitter is released.
    bool xonInUse = m.options().XonHandshake && (m.handshake.RemoteReady[kReadyOptionFlags] & kOptPastHello);
    if (!xonInUse) ComReleaseXoff(m);
}

void ComReleaseXoff(Module& m) { host::EscapeFunction(m.driver.host, kEscapeSetXon); }

void ComRaiseRts(Module& m) { host::EscapeFunction(m.driver.host, kEscapeRaiseRts); }

int ComCtsReady(Module& m) {
    // With the option off the answer is yes, without a call to the host.
    if (!m.options().CtsHandshake) return 1;
    RefreshStatus(m);
    return (m.driver.host.ComFlags() & kHeldByCts) ? 0 : 1;
}

namespace {

// The received bytes waiting, as the last status call left them.
uint16_t ReadPendingAsRefreshed(Module& m) {
    uint16_t pending = m.driver.host.InQueue();
    if (m.options().Debug >= 3) WriteErrorLog(m, "ComReadPending: %d\r\n", pending);
    return pending;
}

}  // namespace

uint16_t ComReadPending(Module& m) {
    RefreshStatus(m);
    return ReadPendingAsRefreshed(m);
}

uint16_t ComWritePending(Module& m) {
    RefreshStatus(m);
    return m.driver.host.OutQueue();
}

int16_t ComReadStr(Module& m, uint8_t* buffer, int16_t count) {
    int16_t got = host::ReadBytes(m.driver.host, buffer, count);
    // A host that claims more than was asked for must not make us read past
    // the buffer.
    got = std::min(got, count);
    if (m.options().Debug >= 3) WriteErrorLog(m, "ComReadStr: count=%u\r\n", got);
    return got;
}

void ComWriteChar(Module& m, uint8_t byte) {
    if (m.options().Debug >= 3) {
        WriteErrorLog(m, "&{%02x} ", byte);
        if (byte == kEsc) WriteErrorLog(m, "\r\n\r\n");
    }
    // Goes straight to the host, past txStage: bytes still staged would follow this one, so flush
    // first where order matters.
    ComWriteStr(m, &byte, 1);
}

void ComWriteStr(Module& m, const uint8_t* data, size_t count) {
    // The clock is read only once the host takes less than all: nearly
    // every call is taken whole, a few times a block.
    std::optional<int32_t> lastProgress;
    while (count > 0) {
        auto chunk = static_cast<int16_t>(std::min<size_t>(count, 0x7FFF));
        // A negative answer still counts the bytes taken, by its absolute value.
        int taken = std::min<int>(std::abs(host::WriteBytes(m.driver.host, data, chunk)), chunk);
        m.link.BytesQueued += static_cast<uint32_t>(taken);
        if (taken == static_cast<int>(count)) return;
        data += taken;
        count -= static_cast<size_t>(taken);
        if (taken > 0 || !lastProgress) lastProgress = TicksNow();
        if (taken == chunk) continue;
        if (!m.link.BufferWarningGiven) {
            m.link.BufferWarningGiven = true;
            HostPrint(m, "Warning: COM buffer too small!  Please configure a larger buffer! %d %d", count, taken);
            int answer =
                ShowMessageResource(m, 403, plat::MB_TASKMODAL | plat::MB_ICONSTOP | plat::MB_OKCANCEL);
            if (answer == plat::IDCANCEL) {
                m.driver.CancelCount = 4;
                m.driver.host.SetAbortRequest(1);
                return;
            }
        }
        // Nothing written can reach a line that is gone.
        if (m.link.CarrierLostLatch) return;
        if (TicksSince(*lastProgress) > kStallTicks) {
            m.link.CarrierLostLatch = true;
            UseGeneralLine(m);
            ReportMessage(m, "Line stalled: the port took nothing for %d seconds!\r\n", kStallSeconds);
            RaiseExitCode(m, exit_code::kCarrierLost);
            return;
        }
        plat::Yield();
    }
}

void ComSendCancelRun(Module& m) {
    static constexpr uint8_t kSixCan[6] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
    ComWriteStr(m, kSixCan, sizeof kSixCan);
}

void ComCancel(Module& m) {
    // Discarding the queue first lets the two ESC bytes go out without waiting behind old data.
    // Bytes in txStage are not touched.
    host::FlushQueue(m.driver.host, 0);
    ComWriteChar(m, kEsc);
    ComWriteChar(m, kEsc);
}

void ComDrain(Module& m, uint16_t code) {
    // Starts at the highest value so that the first real count registers as progress. After that
    // only a new low restarts the stall clock.
    uint16_t lastPending = 0xFFFF;
    int32_t lastProgress = TicksNow();
    for (;;) {
        uint16_t pending = ComWritePending(m);
        if (pending == 0) return;
        if (ComCarrierLost(m)) return;
        if (pending < lastPending) {
            lastPending = pending;
            lastProgress = TicksNow();
        } else if (TicksSince(lastProgress) > kStallTicks) {
            // Unlike a stalled write, this leaves the latch and the exit code alone; the caller
            // cannot tell it from an emptied queue.
            WriteErrorLog(m, "ComDrain: %u bytes not sent after %d seconds\r\n", pending, kStallSeconds);
            return;
        }
        IdlePoll(m, static_cast<uint16_t>(code + 110));
    }
}

int ComCarrierLost(Module& m) {
    if (m.link.CarrierLostLatch) return 1;
    // Carrier is not judged while received bytes wait: they may be the
    // remote's last words. One status call, before each frame, serves both.
    const uint16_t status = RefreshStatus(m);
    if (ReadPendingAsRefreshed(m) != 0) return 0;
    if (status & kCarrierTimeout) m.link.CarrierLostLatch = true;
    if (!m.link.CarrierLostLatch) return 0;
    UseReceiveLine(m);
    ReportMessage(m, "Carrier Lost!\r\n");
    RaiseExitCode(m, exit_code::kCarrierLost);
    return 1;
}

void StagePut(Module& m, uint8_t byte) {
    LinkRecord& link = m.link;
    link.txStage[static_cast<size_t>(link.txCount++)] = byte;
    // Between calls txCount stays within 0 to 94, so the store above always has a free place.
    if (link.txCount >= static_cast<int16_t>(kStageSize)) {
        link.txCount = 0;
        ComWriteStr(m, link.txStage.data(), kStageSize);
    }
}

void StageRun(Module& m, const uint8_t* data, size_t count) {
    LinkRecord& link = m.link;
    auto staged = static_cast<size_t>(link.txCount);
    // The comparison is strict because a stage that is exactly full must be sent, as StagePut
    // does.
    if (staged + count < kStageSize) {
        std::memcpy(link.txStage.data() + staged, data, count);
        link.txCount = static_cast<int16_t>(staged + count);
        return;
    }
    // The stage fills at least once: what would have gone out as whole stages
    // goes in two writes at most, and the stage keeps the same rest.
    if (staged > 0) {
        // Example: with 10 bytes staged and 200 given, 85 top up the stage and 95 go out. Of the
        // 115 left, 95 are written straight from `data` and 20 are staged.
        size_t topUp = kStageSize - staged;
        std::memcpy(link.txStage.data() + staged, data, topUp);
        link.txCount = 0;
        ComWriteStr(m, link.txStage.data(), kStageSize);
        data += topUp;
        count -= topUp;
    }
    size_t rest = count % kStageSize;
    if (count > rest) ComWriteStr(m, data, count - rest);
    std::memcpy(link.txStage.data(), data + (count - rest), rest);
    link.txCount = static_cast<int16_t>(rest);
}

void StageFlush(Module& m) {
    LinkRecord& link = m.link;
    if (link.txCount <= 0) return;
    auto count = static_cast<size_t>(link.txCount);
    link.txCount = 0;
    ComWriteStr(m, link.txStage.data(), count);
}

std::span<const uint8_t> StagePeek(Module& m) {
    LinkRecord& link = m.link;
    // After a read that brought nothing, rxCount is 0 or less and rxIndex 0, so the next call asks
    // the host again.
    if (link.rxIndex >= link.rxCount) {
        link.rxCount = ComReadStr(m, link.rxStage.data(), static_cast<int16_t>(kRxStageSize));
        link.rxIndex = 0;
        if (link.rxCount < 1) return {};
    }
    return {link.rxStage.data() + link.rxIndex, static_cast<size_t>(link.rxCount - link.rxIndex)};
}

// Does no check of its own: `count` must not exceed the size of the span StagePeek returned.
void StageTake(Module& m, size_t count) { m.link.rxIndex = static_cast<int16_t>(m.link.rxIndex + count); }

std::optional<uint8_t> StageGet(Module& m) {
    std::span<const uint8_t> staged = StagePeek(m);
    if (staged.empty()) return std::nullopt;
    StageTake(m, 1);
    // The span is still good here, since StageTake moves only the index and leaves the bytes in
    // place.
    return staged[0];
}

void IdlePoll(Module& m, uint16_t code) {
    if (m.options().RtsHandshake) ComRaiseRts(m);
    if (m.options().Debug != 0) {
        UseGeneralLine(m);
        ComStatus(m, code);
    }
    // ExitCode is not cleared here, so the cancel is repeated at each poll while the code stands.
    if (m.driver.ExitCode == exit_code::kRemoteCancel) ComCancel(m);
}

void ComStatus(Module& m, uint16_t code) {
    RefreshStatus(m);
    uint8_t flags = m.driver.host.ComFlags();
    static constexpr char kLetters[] = "CDRXTEI";
    char shown[7];
    for (int bit = 0; bit < 7; ++bit) shown[bit] = (flags & (1 << bit)) ? kLetters[bit] : '.';
    uint16_t toSend = ComWritePending(m);
    uint16_t toRead = ComReadPending(m);
    std::string line = Format("ComStatus: f=%c%c%c%c%c%c%c t=%04d r=%04d+%04d i=%05d c=%d ", shown[0], shown[1],
                              shown[2], shown[3], shown[4], shown[5], shown[6], toSend, toRead,
                              m.reception.RxFill, code, m.driver.ExitCode);
    // The status line is a trace: shown only to a user who asked for one
    // (Debug), and kept in the error log at a flow-control event.
    if (m.options().Debug != 0) ShowProgressLiteral(m, line);
    if (code == 1101 || m.options().Debug >= 2) WriteErrorLog(m, "%s\r\n", line);
}

}  // namespace zv
