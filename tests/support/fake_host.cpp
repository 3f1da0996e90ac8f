/*
 * Plays the terminal host behind the module's service calls. Building a FakeHost claims a slot,
 * fills a service table with functions tied to that slot and stores a far pointer to the table in
 * the transfer record. Reads drain toModule and writes append to fromModule, and the onService
 * hook runs before either touches the line. Calls that move nothing add up until onWait runs; any
 * byte moved restarts that count.
 */
#include "support/fake_host.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

namespace zv::test {

namespace {

constexpr int kMaxHosts = 4;
std::array<FakeHost*, kMaxHosts> gHosts{};

}  // namespace

// Each host slot gets its own set of C functions, so a service call knows
// its host without any notion of "the current one": two hosts in one test
// stay apart even when one's service runs inside the other's call.
struct ServiceCalls {
    template <int I>
    static FakeHost& Host() {
        // Services must not be called once their host is destroyed, because its destructor sets
        // this slot back to null.
        return *gHosts[I];
    }

    template <int I>
    static int FlushQueue(int16_t, int16_t) {
        FakeHost& h = Host<I>();
        h.Notify(ServiceSlot::FlushQueue);
        // The mark is an offset into everything taken so far, so it stays usable after the flush:
        // fromModule keeps its bytes and only txQueue is emptied.
        h.flushMarks.push_back(h.fromModule.size());
        h.txQueue.clear();
        return 0;
    }

    template <int I>
    static int16_t ReadBytes(int16_t, uint8_t* buffer, int16_t count) {
        FakeHost& h = Host<I>();
        h.Notify(ServiceSlot::ReadBytes);
        int16_t n = 0;
        while (n < count && !h.toModule.empty()) {
            buffer[n++] = h.toModule.front();
            h.toModule.pop_front();
        }
        if (n == 0) h.Idle();
        else h.ResetIdle();
        return n;
    }

    template <int I>
    static int16_t WriteBytes(int16_t, const uint8_t* buffer, int16_t count) {
        FakeHost& h = Host<I>();
        h.Notify(ServiceSlot::WriteBytes);
        // The inner min keeps the subtraction from wrapping when a test shrinks comBuffer below
        // what is queued. With 16384 bytes of buffer and 16000 waiting, room is 384, so a
        // 1024-byte write takes 384.
        size_t room = h.queueWrites ? h.comBuffer - std::min(h.comBuffer, h.txQueue.size()) : SIZE_MAX;
        size_t limit = h.writeLimit < 0 ? room : std::min<size_t>(room, static_cast<size_t>(h.writeLimit));
        auto taken = static_cast<int16_t>(std::min<size_t>(static_cast<size_t>(count), limit));
        h.fromModule.insert(h.fromModule.end(), buffer, buffer + taken);
        if (h.queueWrites) h.txQueue.insert(h.txQueue.end(), buffer, buffer + taken);
        if (taken == 0) h.Idle();
        else h.ResetIdle();
        // A wholly refused write still returns 0 here, so the sign marks only writes that were cut
        // short: 384 of 1024 bytes comes back as -384.
        if (taken < count && h.negativeWrites) return static_cast<int16_t>(-taken);
        return taken;
    }

    template <int I>
    static uint16_t GetStatus(int16_t) {
        FakeHost& h = Host<I>();
        ++h.statusCalls;
        h.Notify(ServiceSlot::GetStatus);
        uint8_t* port = h.port_.data();
        port[port_record::kComFlags] = h.comFlags;
        // Clamped rather than cut to 16 bits: 70000 waiting bytes report 65535, where a bare cast
        // would give 4464.
        WriteWord(port, port_record::kInQueue, static_cast<uint16_t>(std::min<size_t>(h.toModule.size(), 0xFFFF)));
        WriteWord(port, port_record::kOutQueue,
                  static_cast<uint16_t>(std::min<size_t>(h.outQueue + h.txQueue.size(), 0xFFFF)));
        // Counting comes after the record is filled, so what onWait moves shows in the queue
        // counts from the next poll, while a carrierTimeout it sets is already returned by this
        // one.
        h.Idle();
        return h.carrierTimeout ? kCarrierTimeout : 0;
    }

    template <int I>
    static int GetPortState(int16_t, uint8_t* dcb) {
        Host<I>().Notify(ServiceSlot::GetPortState);
        std::fill(dcb, dcb + kPortStateSize, 0);
        WriteWord(dcb, 1, Host<I>().rateWord);
        return 0;
    }

    template <int I>
    static int EscapeFunction(int16_t, int16_t code) {
        Host<I>().Notify(ServiceSlot::EscapeFunction);
        Host<I>().escapeCodes.push_back(code);
        return 0;
    }

    template <int I>
    static void TransferDone() {
        Host<I>().Notify(ServiceSlot::TransferDone);
        ++Host<I>().transferDoneCalls;
    }

    template <int I>
    static void ViewerStart() {
        FakeHost& h = Host<I>();
        ++h.viewerStarts;
        WriteWord(h.port_.data(), port_record::kViewerActive, 1);
    }

    template <int I>
    static int ViewerByte(uint8_t byte) {
        FakeHost& h = Host<I>();
        if (h.viewerBytes.size() >= h.viewerTakes) return 0;
        h.viewerBytes.push_back(byte);
        return 1;
    }

    template <int I>
    static void ShowMessage(const char* text) {
        Host<I>().Notify(ServiceSlot::ShowMessage);
        Host<I>().messages.emplace_back(text);
    }

    template <int I>
    static void Register(FakeHost& h, std::vector<uint8_t>& table) {
        auto put = [&](ServiceSlot slot, plat::FarFunction fn) {
            plat::FarPointer handle = plat::RegisterFunction(fn);
            h.handles_.push_back(handle);
            // Entries are four bytes wide and placed by slot number, so slot 3 starts at byte 12.
            // The handle is also kept in handles_ for the destructor to release.
            WriteLong(table.data(), static_cast<size_t>(slot) * 4, handle);
        };
        put(ServiceSlot::FlushQueue, reinterpret_cast<plat::FarFunction>(&FlushQueue<I>));
        put(ServiceSlot::ReadBytes, reinterpret_cast<plat::FarFunction>(&ReadBytes<I>));
        put(ServiceSlot::WriteBytes, reinterpret_cast<plat::FarFunction>(&WriteBytes<I>));
        put(ServiceSlot::GetStatus, reinterpret_cast<plat::FarFunction>(&GetStatus<I>));
        put(ServiceSlot::GetPortState, reinterpret_cast<plat::FarFunction>(&GetPortState<I>));
        put(ServiceSlot::EscapeFunction, reinterpret_cast<plat::FarFunction>(&EscapeFunction<I>));
        put(ServiceSlot::TransferDone, reinterpret_cast<plat::FarFunction>(&TransferDone<I>));
        put(ServiceSlot::ShowMessage, reinterpret_cast<plat::FarFunction>(&ShowMessage<I>));
        put(ServiceSlot::ViewerStart, reinterpret_cast<plat::FarFunction>(&ViewerStart<I>));
        put(ServiceSlot::ViewerByte, reinterpret_cast<plat::FarFunction>(&ViewerByte<I>));
    }
};

namespace {

template <int... I>
void RegisterSlot(int slot, FakeHost& h, std::vector<uint8_t>& table, std::integer_sequence<int, I...>) {
    ((slot == I ? ServiceCalls::Register<I>(h, table) : void()), ...);
}

}  // namespace

FakeHost::FakeHost()
    : transfer_(transfer_record::kSize, 0), port_(port_record::kSize, 0), services_(kServiceSlotCount * 4, 0) {
    for (int i = 0; i < kMaxHosts; ++i) {
        if (!gHosts[static_cast<size_t>(i)]) {
            slot_ = i;
            gHosts[static_cast<size_t>(i)] = this;
            break;
        }
    }
    if (slot_ < 0) std::abort();
    RegisterSlot(slot_, *this, services_, std::make_integer_sequence<int, kMaxHosts>{});

    plat::FarPointer table = plat::RegisterBlock(services_.data(), services_.size());
    plat::FarPointer status = plat::RegisterBlock(&hostStatus_, 1);
    handles_.push_back(table);
    handles_.push_back(status);
    WriteLong(transfer_.data(), transfer_record::kServices, table);
    WriteLong(transfer_.data(), transfer_record::kHostStatus, status);
    WriteWord(port_.data(), port_record::kPortId, static_cast<uint16_t>(slot_ + 1));
    SetDownloadPath("");
    SetUploadNames({});
}

FakeHost::~FakeHost() {
    for (plat::FarPointer handle : handles_) plat::ReleaseFar(handle);
    plat::ReleaseFar(downloadHandle_);
    plat::ReleaseFar(namesHandle_);
    gHosts[static_cast<size_t>(slot_)] = nullptr;
}

void FakeHost::SetDownloadPath(const std::string& path) {
    // The old handle goes first, because assigning the string may move its buffer. The new handle
    // must then be written to the record, and the extra byte covers the terminating zero.
    plat::ReleaseFar(downloadHandle_);
    downloadPath_ = path;
    downloadHandle_ = plat::RegisterBlock(downloadPath_.data(), downloadPath_.size() + 1);
    WriteLong(transfer_.data(), transfer_record::kDownloadPath, downloadHandle_);
}

void FakeHost::SetUploadPath(const std::string& path) {
    // A longer path is cut so that its closing zero still fits in the fixed field.
    size_t length = std::min(path.size(), transfer_record::kUploadPathRoom - 1);
    std::copy_n(path.begin(), length, transfer_.begin() + transfer_record::kUploadPath);
    transfer_[transfer_record::kUploadPath + length] = 0;
}

// Packs the names as zero-terminated strings closed by one more zero: A and BC become A, 0, B, C,
// 0, 0, six bytes in all, and no names leave a single 0.
void FakeHost::SetUploadNames(const std::vector<std::string>& names) {
    plat::ReleaseFar(namesHandle_);
    uploadNames_.clear();
    for (const std::string& name : names) {
        uploadNames_.insert(uploadNames_.end(), name.begin(), name.end());
        uploadNames_.push_back(0);
    }
    uploadNames_.push_back(0);
    namesHandle_ = plat::RegisterBlock(uploadNames_.data(), uploadNames_.size());
    WriteLong(transfer_.data(), transfer_record::kUploadNames, namesHandle_);
}

}  // namespace zv::test
