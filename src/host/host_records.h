// The module's view of the host's two records (laid out in
// zarvane/records.h): every field it uses, bounds-checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/far_pointer.h"
#include "zarvane/records.h"

namespace zv {

// A view of the host's records as the module sees them. Null records read as
// zero and ignore writes, so nothing runs off a missing record.
class HostView {
public:
    HostView() = default;
    HostView(uint8_t* transferRecord, uint8_t* portRecord) : transfer_(transferRecord), port_(portRecord) {}

    uint8_t* transfer() const { return transfer_; }
    uint8_t* port() const { return port_; }

    uint8_t DriverState() const;
    void SetDriverState(uint8_t state);
    uint8_t XferBusy() const;
    void SetXferBusy(uint8_t value);
    uint16_t AbortRequest() const;
    void SetAbortRequest(uint16_t value);
    bool ViewGif() const;
    // Writes the status byte the record points to; ignored when the pointer
    // does not resolve.
    void SetHostStatus(uint8_t value);

    std::optional<std::string> DownloadPath() const;
    std::string UploadPath() const;
    // The names of the upload list, in order; stops at the empty name or at
    // the end of the block.
    std::vector<std::string> UploadNames() const;
    void SetViewerFileName(const std::string& name);

    int16_t PortId() const;
    uint8_t ComFlags() const;
    uint16_t InQueue() const;
    uint16_t OutQueue() const;
    uint16_t ViewerActive() const;

    // The service function of a slot, or nullptr when it does not resolve.
    plat::FarFunction Service(ServiceSlot slot) const;

private:
    uint8_t* transfer_ = nullptr;
    uint8_t* port_ = nullptr;
};

}  // namespace zv
