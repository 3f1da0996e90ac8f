#include "transfer_loop/line_services.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "transfer_loop/input_pacing.h"
#include "zarvane/driver_states.h"
#include "zarvane/records.h"
#include "zarvane/status_texts.h"

namespace zarvane {

namespace {

using zv::WriteWord;
namespace pr = zv::port_record;
namespace tr = zv::transfer_record;

struct Active {
    ServiceBinding binding;
    int idleCalls = 0;    // service calls in a row with nothing new, in this slice
    int quietWaits = 0;   // waits in a row that nothing ended early
    bool sliceMoved = false;   // the module took or gave bytes in this slice
    bool signingOff = false;   // the module has reached its sign-off
    bool remoteSignedOff = false;   // cancel bytes came while the module signed off
    bool cancelWhileEnding = false;   // cancel bytes came while it waited for the remote's END
    int slicesAfterEnd = 0;    // slices since the module took the last byte of an ended line
    bool done = false;
    std::string lastMessage;
    std::string countsMessage;
    // Gathering of received bytes on a line of known or measured speed,
    // and what it has been told of so far.
    InputPacer pacer{0};
    uint64_t inputSeen = 0;
    std::chrono::steady_clock::time_point inputSeenAt{};
};
Active g_active;

Line& TheLine() { return *g_active.binding.line; }

constexpr size_t kWriteBatch = 8192;

// A line that ended is reported lost only once the module has taken every
// byte that came before the end and had this many slices to act on them:
// a remote that closes right after its sign-off has said all it had to,
// and its last words (the END, the cancel bytes) must count.
constexpr int kSlicesAfterEnd = 3;

// Whether the module is told the carrier is gone. Once it is signing off
// it has received everything the transfer needs (or has failed already),
// so a remote that hangs up now is no lost line.
bool CarrierGone() {
    const Line& line = TheLine();
    if (!line.lost() || g_active.signingOff) return false;
    return line.received() == 0 && g_active.slicesAfterEnd >= kSlicesAfterEnd;
}

// The state the module's driver left in the transfer record.
zv::DriverState ModuleState() { return static_cast<zv::DriverState>(g_active.binding.transferRecord[tr::kDriverState]); }

void NoteDriverState() {
    if (ModuleState() == zv::DriverState::SignOff) g_active.signingOff = true;
    if (TheLine().lost() && TheLine().received() == 0) ++g_active.slicesAfterEnd;
}

// Tells the pacer what came in since it was last told.
void NoteInput(bool gathered) {
    auto now = std::chrono::steady_clock::now();
    uint64_t total = TheLine().receivedTotal();
    auto over = std::chrono::duration_cast<std::chrono::microseconds>(now - g_active.inputSeenAt);
    g_active.pacer.Arrived(static_cast<size_t>(total - g_active.inputSeen), over, gathered);
    g_active.inputSeen = total;
    g_active.inputSeenAt = now;
}

// How many of the longest quiet waits one wait for a full line may last.
constexpr int kBlockedWaits = 4;

void WaitQuietly() {
    int wakeFd = g_active.binding.wakeFd ? g_active.binding.wakeFd() : -1;
    // While bytes stream in at the line's speed, they gather for a while
    // and the module takes them in one go (see InputPacer).
    if (auto gather = g_active.pacer.Gather(); gather.count() > 0) {
        TheLine().Gather(static_cast<int>(gather.count()), wakeFd);
        TheLine().Pump();
        NoteInput(true);
        g_active.quietWaits = 0;
        return;
    }
    // Otherwise each wait on a quiet line is twice the last, from 50 us up
    // to 20 ms (on a paced line: from the first gathering up to the
    // longest): a silent line wakes the process 20 to 50 times a second, a
    // busy one is back at work within microseconds of the module's own
    // timers, and any byte in or out ends a wait at once.
    int64_t first = g_active.pacer.QuietStart().count();
    int64_t longest = g_active.pacer.QuietLongest().count();
    int64_t wait = std::min<int64_t>(longest, first << std::min(g_active.quietWaits, 9));
    // The first wait after bytes moved only looks at the line: the module
    // often has its next step ready at once (the end of a file, of the
    // batch), and on a paced line even the shortest sleep is milliseconds.
    if (g_active.quietWaits == 0 && g_active.pacer.paced()) wait = 0;
    // Output that waits for the line to take it wakes the host when the
    // line does, and received bytes end the wait as usual: short waits
    // would only run the module to find the line still full. The module's
    // own timers (an acknowledgement's seconds) lose nothing by it.
    if (TheLine().outputBlocked()) wait = longest * kBlockedWaits;
    TheLine().WaitMicroseconds(static_cast<int>(wait), wakeFd);
    ++g_active.quietWaits;
    if (TheLine().Pump()) g_active.quietWaits = 0;
    // Also where nothing is paced: a line of unsaid speed is measured from
    // these waits.
    NoteInput(false);
}

void Moved() {
    g_active.sliceMoved = true;
    g_active.idleCalls = 0;
    g_active.quietWaits = 0;
}

// Asked again and again with nothing new within one slice (a pause, a
// drain, a full queue), the host waits a little for the line instead of
// letting the module spin a core. A slice asks for the status a few times
// on its way to the next block: counting those across slices put a timed
// wait between every two blocks on a fast line, and the slice's end waits
// anyway when nothing moved.
constexpr int kIdleCallsBeforeWait = 16;

void Idle() {
    if (++g_active.idleCalls < kIdleCallsBeforeWait) return;
    g_active.idleCalls = 0;
    WaitQuietly();
    if (g_active.binding.idle) g_active.binding.idle();
}

int FlushQueue(int16_t, int16_t) {
    TheLine().FlushQueue();
    return 0;
}

// Raw CAN bytes never occur inside a frame. While the module drains the
// line in its own sign-off they are the remote's sign-off: the remote has
// reached its end as well. While it waits for the remote's END they may be
// that END's sign-off following it in one read, or a cancel, after which
// the remote still winds down: only the transfer's result tells.
void NoteSignOffBytes(const uint8_t* bytes, int16_t count) {
    constexpr uint8_t kCan = 0x18;
    if (std::find(bytes, bytes + count, kCan) == bytes + count) return;
    if (ModuleState() == zv::DriverState::SignOff) g_active.remoteSignedOff = true;
    if (ModuleState() == zv::DriverState::BatchEnd) g_active.cancelWhileEnding = true;
}

int16_t ReadBytes(int16_t, uint8_t* buffer, int16_t count) {
    if (TheLine().received() < static_cast<size_t>(std::max<int16_t>(count, 0))) TheLine().PumpIn();
    auto n = static_cast<int16_t>(TheLine().Take(buffer, static_cast<size_t>(std::max<int16_t>(count, 0))));
    if (n == 0) {
        Idle();
    } else {
        Moved();
        NoteSignOffBytes(buffer, n);
    }
    return n;
}

int16_t WriteBytes(int16_t, const uint8_t* buffer, int16_t count) {
    auto n = static_cast<int16_t>(TheLine().Queue(buffer, static_cast<size_t>(std::max<int16_t>(count, 0))));
    g_active.pacer.Sent(static_cast<size_t>(n));
    // The module writes in pieces of at most 95 bytes: they go to the line
    // in large writes, when enough has gathered or the slice ends.
    if (TheLine().queued() >= kWriteBatch) TheLine().Pump();
    if (n < count) Idle();
    else Moved();
    return n;
}

uint16_t GetStatus(int16_t) {
    Line& line = TheLine();
    line.PumpIn();
    uint8_t* port = g_active.binding.portRecord;
    port[pr::kComFlags] = line.HeldByCts() ? zv::kHeldByCts : 0;
    WriteWord(port, pr::kInQueue, static_cast<uint16_t>(std::min<size_t>(line.received(), 0xFFFF)));
    WriteWord(port, pr::kOutQueue, static_cast<uint16_t>(std::min<size_t>(line.unsent(), 0xFFFF)));
    Idle();
    return CarrierGone() ? zv::kCarrierTimeout : 0;
}

int GetPortState(int16_t, uint8_t* dcb) {
    std::memset(dcb, 0, zv::kPortStateSize);
    WriteWord(dcb, 1, g_active.binding.rateWord);
    return 0;
}

int EscapeFunction(int16_t, int16_t code) {
    if (code == zv::kEscapeSetXon) TheLine().ReleaseXoff();
    if (code == zv::kEscapeRaiseRts) TheLine().RaiseRts();
    return 0;
}

void TransferDone() { g_active.done = true; }

// The module's advice for a host whose buffer the user configures: here it
// is the --com-buffer option.
std::string WithBufferHint(const char* text) {
    std::string shown = text;
    if (shown.starts_with("Warning: COM buffer too small!")) {
        shown += " (zarvane --com-buffer BYTES; now " + std::to_string(TheLine().comBuffer) + ")";
    }
    return shown;
}

void ShowMessage(const char* text) {
    g_active.lastMessage = text;
    // The module's final line ("Zarvane finished! ...") is kept for its
    // figures, not shown: the program says the result once, in its own
    // line, with the status it really ends with.
    const bool finishing = ModuleState() == zv::DriverState::Finished;
    const bool countsLine = finishing && zv::ParseCountsLine(g_active.lastMessage).has_value();
    if (countsLine) g_active.countsMessage = text;
    bool finalLine = finishing && (countsLine || zv::ParseFinishedLine(g_active.lastMessage).has_value());
    if (!finalLine && g_active.binding.message) g_active.binding.message(WithBufferHint(text));
}

void SetViewerActive(bool active) { WriteWord(g_active.binding.portRecord, pr::kViewerActive, active ? 1 : 0); }

void ViewerStart() {
    GifViewer* viewer = g_active.binding.viewer;
    if (!viewer) return;
    const uint8_t* record = g_active.binding.transferRecord;
    const char* field = reinterpret_cast<const char*>(record + tr::kViewerFileName);
    viewer->Start(std::string(field, strnlen(field, tr::kViewerFileNameRoom)), g_active.binding.viewerDirectory);
    SetViewerActive(viewer->active());
}

int ViewerByte(uint8_t byte) {
    GifViewer* viewer = g_active.binding.viewer;
    bool taken = viewer && viewer->Byte(byte);
    SetViewerActive(viewer && viewer->active());
    return taken ? 1 : 0;
}

}  // namespace

ServiceTable::ServiceTable(ServiceBinding binding) : slots_(zv::kServiceSlotCount * 4, 0) {
    g_active = Active{};
    g_active.binding = std::move(binding);
    g_active.pacer = g_active.binding.measureRate ? InputPacer::Measuring() : InputPacer(g_active.binding.bitsPerSecond);
    g_active.inputSeen = g_active.binding.line->receivedTotal();
    g_active.inputSeenAt = std::chrono::steady_clock::now();
    auto service = [&](zv::ServiceSlot slot, auto* function) {
        handles_.push_back(plat::RegisterFunction(reinterpret_cast<plat::FarFunction>(function)));
        zv::WriteLong(slots_.data(), static_cast<size_t>(slot) * 4, handles_.back());
    };
    service(zv::ServiceSlot::FlushQueue, &FlushQueue);
    service(zv::ServiceSlot::ReadBytes, &ReadBytes);
    service(zv::ServiceSlot::WriteBytes, &WriteBytes);
    service(zv::ServiceSlot::GetStatus, &GetStatus);
    service(zv::ServiceSlot::GetPortState, &GetPortState);
    service(zv::ServiceSlot::EscapeFunction, &EscapeFunction);
    service(zv::ServiceSlot::TransferDone, &TransferDone);
    service(zv::ServiceSlot::ViewerByte, &ViewerByte);
    service(zv::ServiceSlot::ViewerStart, &ViewerStart);
    service(zv::ServiceSlot::ShowMessage, &ShowMessage);
    table_ = plat::RegisterBlock(slots_.data(), slots_.size());
}

ServiceTable::~ServiceTable() {
    for (plat::FarPointer handle : handles_) plat::ReleaseFar(handle);
    plat::ReleaseFar(table_);
    g_active = Active{};
}

bool ServiceTable::done() const { return g_active.done; }

bool ServiceTable::remoteSignedOff(bool cleanEnd) const {
    return g_active.remoteSignedOff || (cleanEnd && g_active.cancelWhileEnding);
}

void ServiceTable::AfterSlice() {
    if (!g_active.done) NoteDriverState();
    // Bytes the module took or gave during the slice count as movement
    // too: a slice that sent a block should be followed by the next slice
    // at once, not by a wait.
    bool moved = TheLine().Pump() || g_active.sliceMoved;
    if (moved) Moved();
    else WaitQuietly();
    g_active.sliceMoved = false;
    g_active.idleCalls = 0;
}
const std::string& ServiceTable::lastMessage() const { return g_active.lastMessage; }

const std::string& ServiceTable::countsMessage() const { return g_active.countsMessage; }

}  // namespace zarvane
