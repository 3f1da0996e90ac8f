// The progress figures of the status window: the per-direction bars with
// their time left, and the batch line with throughput and the batch bar.

#include <cstdint>

#include "host/module.h"
#include "link/tick_clock.h"
#include "platform/charset.h"
#include "platform/window.h"
#include "transfer/receiver.h"
#include "ui/output.h"
#include "ui/status_window.h"
#include "zarvane/controls.h"

namespace zv {

namespace {

// Messages of the progress bar control.
constexpr unsigned kBarSetRange = 0x0400;
constexpr unsigned kBarSetPosition = 0x0402;
// A bar keeps range and position at or below this.
constexpr int32_t kBarMaxRange = 200;

// The figures change with every block, thousands of times a second on a
// fast line; they are drawn again only after this many ticks (about a
// tenth of a second, what an eye follows anyway). A first and a last
// state are always drawn, so the window never stays behind at the end.
constexpr int32_t kRepaintTicks = 2;

// The line beside a bar that says how long it has still to fill.
int16_t TimeLeftControl(int16_t bar) {
    switch (bar) {
        case status_control::kIncomingBar: return status_control::kIncomingTimeLeft;
        case status_control::kOutgoingBar: return status_control::kOutgoingTimeLeft;
        default: return status_control::kBatchTimeLeft;
    }
}

}  // namespace

bool TimeToPaint(PaintTime& last, bool firstOrLast) {
    int32_t now = TicksNow();
    if (!firstOrLast && last.painted && TicksBetween(last.tick, now) < kRepaintTicks) return false;
    last = PaintTime{true, now};
    return true;
}

void SetProgressBar(Module& m, int16_t bar, int32_t done, int32_t total, uint16_t seconds, const char* suffix) {
    if (!HasStatusWindow(m)) return;
    std::string timeText = CutTo(Format(" %s%s", DurationText(seconds), suffix), 79);
    if (total <= 0 || seconds == 0) {
        // Nothing left to wait for, or no rate known: an empty bar.
        total = 1;
        done = 0;
        timeText.clear();
    }
    while (total > kBarMaxRange) {
        total >>= 1;
        done >>= 1;
    }
    plat::HWND control = plat::GetDlgItem(m.status.window, bar);
    plat::SendMessage(control, kBarSetRange, static_cast<uint16_t>(total), 0);
    plat::SendMessage(control, kBarSetPosition, static_cast<uint16_t>(done), 0);
    SetStatusControlText(m, TimeLeftControl(bar), plat::OemToAnsi(timeText));
}

void ShowFileProgress(Module& m, int32_t done, int32_t total, uint16_t rate) {
    if (rate == 0) rate = static_cast<uint16_t>(static_cast<int32_t>(m.options().LinkRate) / 11);
    if (rate == 0) return;
    bool transmit = m.output.OutputContext == output_context::kTransmit;
    // A file in parts (segments, or blocks resized on the way) shows as
    // the one file it is: the part's figures from where it starts, of the
    // whole, where the bar's figures can hold them.
    uint64_t offset = 0;
    uint64_t whole = 0;
    if (transmit) {
        offset = m.transmit.segmentOffset;
        whole = m.transmit.totalSize;
    } else if (m.receive.rxNames && IncomingFileOpen(m)) {
        offset = m.receive.rxNames->segmentOffset;
        whole = m.receive.rxNames->size;
    }
    if (whole > static_cast<uint64_t>(total) && whole <= static_cast<uint64_t>(INT32_MAX) && offset + total <= whole) {
        done += static_cast<int32_t>(offset);
        total = static_cast<int32_t>(whole);
    }
    PaintTime& painted = transmit ? m.status.txFilePainted : m.status.rxFilePainted;
    if (!TimeToPaint(painted, done <= 0 || done >= total)) return;
    int16_t bar = transmit ? status_control::kOutgoingBar : status_control::kIncomingBar;
    SetProgressBar(m, bar, done, total, static_cast<uint16_t>((total - done) / rate), "");
    ShowBatchProgress(m);
}

void ShowBatchProgress(Module& m) {
    BatchCounters& c = m.counters;
    if (c.TxStartTick == 0 && c.RxStartTick == 0) return;
    if (c.BatchStartTick == 0) {
        if (c.RxStartTick == 0) c.BatchStartTick = c.TxStartTick;
        else if (c.TxStartTick == 0) c.BatchStartTick = c.RxStartTick;
        else c.BatchStartTick = c.RxStartTick < c.TxStartTick ? c.RxStartTick : c.TxStartTick;
    }
    int32_t outTotal = static_cast<int32_t>(m.outgoing.OutgoingBytes) - c.TxSkippedBytes;
    int32_t inTotal = static_cast<int32_t>(m.handshake.RemoteByteCount) - c.RxSkippedBytes;
    int32_t outDone = c.TxDoneBytes + c.TxFilePosition - c.TxSkippedBytes;
    int32_t inDone = c.RxDoneBytes + c.RxFilePosition - c.RxSkippedBytes;
    if (!TimeToPaint(m.status.batchPainted, outDone + inDone <= 0 || outDone + inDone >= outTotal + inTotal)) return;
    uint16_t cps = RateCps(c.BatchStartTick, outDone + inDone);
    auto seconds = static_cast<uint16_t>(TicksSince(c.BatchStartTick) * 10 / 182);
    SetStatusText(m, status_control::kBatchLine, "Total %ld bytes (of %ld) in %s, thruput %u cps.", outDone + inDone, outTotal + inTotal,
                  DurationText(seconds), cps);
    auto txLeft = static_cast<uint16_t>(c.TxCps != 0 ? (outTotal - outDone) / c.TxCps : 0);
    auto rxLeft = static_cast<uint16_t>(c.RxCps != 0 ? (inTotal - inDone) / c.RxCps : 0);
    // The bar is the batch line's own total, both directions together, so
    // its percentage and the line above it agree; the batch ends when the
    // slower direction does, so that one's time left is the batch's.
    SetProgressBar(m, status_control::kBatchBar, outDone + inDone, outTotal + inTotal, rxLeft > txLeft ? rxLeft : txLeft, " remaining");
}

}  // namespace zv
