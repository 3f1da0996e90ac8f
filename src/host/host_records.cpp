/*
 * Reads and writes the host's two records in place through raw pointers, caching nothing, so a
 * copied view still sees the same bytes but must not outlive the records. Plain fields sit at
 * fixed offsets. The status byte, download path, upload names and service table lie behind far
 * pointers held in the transfer record, which are resolved again on each call. Strings are
 * returned as copies.
 */
#include "host/host_records.h"

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

// A string inside a bounded area: up to the first NUL or the end of the area.
std::string BoundedString(const uint8_t* data, size_t room) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, room));
    // Without a NUL in the area the whole of it is the string, so a completely filled field is
    // still read in full.
    return std::string(reinterpret_cast<const char*>(data), end ? static_cast<size_t>(end - data) : room);
}

}  // namespace

uint8_t HostView::DriverState() const { return transfer_ ? transfer_[transfer_record::kDriverState] : 0; }

void HostView::SetDriverState(uint8_t state) {
    if (transfer_) transfer_[transfer_record::kDriverState] = state;
}

uint8_t HostView::XferBusy() const { return transfer_ ? transfer_[transfer_record::kXferBusy] : 0; }

void HostView::SetXferBusy(uint8_t value) {
    if (transfer_) transfer_[transfer_record::kXferBusy] = value;
}

uint16_t HostView::AbortRequest() const {
    return transfer_ ? ReadWord(transfer_, transfer_record::kAbortRequest) : 0;
}

void HostView::SetAbortRequest(uint16_t value) {
    if (transfer_) WriteWord(transfer_, transfer_record::kAbortRequest, value);
}

bool HostView::ViewGif() const { return transfer_ && transfer_[transfer_record::kViewGif] != 0; }

void HostView::SetHostStatus(uint8_t value) {
    if (!transfer_) return;
    if (uint8_t* status = plat::ResolveFar(ReadLong(transfer_, transfer_record::kHostStatus), 0, 1)) *status = value;
}

// No value means there is no block, and StartTransfer then keeps its configured receive directory;
// a block that begins with NUL gives an empty string, which replaces it.
std::optional<std::string> HostView::DownloadPath() const {
    if (!transfer_) return std::nullopt;
    auto block = plat::ResolveBlock(ReadLong(transfer_, transfer_record::kDownloadPath));
    if (block.empty()) return std::nullopt;
    return BoundedString(block.data(), block.size());
}

std::string HostView::UploadPath() const {
    if (!transfer_) return {};
    return BoundedString(transfer_ + transfer_record::kUploadPath, transfer_record::kUploadPathRoom);
}

std::vector<std::string> HostView::UploadNames() const {
    std::vector<std::string> names;
    if (!transfer_) return names;
    auto block = plat::ResolveBlock(ReadLong(transfer_, transfer_record::kUploadNames));
    size_t at = 0;
    while (at < block.size()) {
        std::string name = BoundedString(block.data() + at, block.size() - at);
        if (name.empty()) break;
        // Steps over the name and its NUL: for "A", "BC" and an empty name, `at` goes 0, 2, 5 and
        // the loop breaks there. A last name without a NUL puts `at` one past the block, which
        // ends the loop. The size must be read before the move below.
        at += name.size() + 1;
        names.push_back(std::move(name));
    }
    return names;
}

void HostView::SetViewerFileName(const std::string& name) {
    if (!transfer_) return;
    // One byte is held back for the NUL, so a longer name is cut short.
    size_t length = std::min(name.size(), transfer_record::kViewerFileNameRoom - 1);
    std::memcpy(transfer_ + transfer_record::kViewerFileName, name.data(), length);
    transfer_[transfer_record::kViewerFileName + length] = 0;
}

int16_t HostView::PortId() const {
    return port_ ? static_cast<int16_t>(ReadWord(port_, port_record::kPortId)) : 0;
}

uint8_t HostView::ComFlags() const { return port_ ? port_[port_record::kComFlags] : 0; }

uint16_t HostView::InQueue() const { return port_ ? ReadWord(port_, port_record::kInQueue) : 0; }

uint16_t HostView::OutQueue() const { return port_ ? ReadWord(port_, port_record::kOutQueue) : 0; }

uint16_t HostView::ViewerActive() const { return port_ ? ReadWord(port_, port_record::kViewerActive) : 0; }

plat::FarFunction HostView::Service(ServiceSlot slot) const {
    if (!transfer_) return nullptr;
    // Table entries are 4 bytes wide, so slot 3 is read at byte 12; the entry is itself a far
    // pointer and needs a second resolve.
    const uint8_t* slotBytes =
        plat::ResolveFar(ReadLong(transfer_, transfer_record::kServices), static_cast<size_t>(slot) * 4, 4);
    if (!slotBytes) return nullptr;
    return plat::ResolveFunction(ReadLong(slotBytes, 0));
}

}  // namespace zv
