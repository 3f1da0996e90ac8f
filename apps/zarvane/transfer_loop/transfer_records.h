// What the host hands the module for one transfer: the transfer record
// (the download and upload directories, the outgoing names, the host's
// status byte, the service table), the port record, and the service table
// bound to the real line and to what the person sees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lines/line.h"
#include "pictures/gif_viewer.h"
#include "platform/far_pointer.h"
#include "transfer_loop/host.h"
#include "transfer_loop/line_services.h"
#include "views/transfer_view.h"

namespace zarvane {

// The transfer record has room for an upload directory of limited length,
// and one cut short would name other files: false, said on stderr, for one
// longer.
bool UploadDirectoryFits(const std::string& directory);

class TransferRecords {
public:
    // The module's messages go to `view`, which may be replaced or reset
    // while the records live.
    TransferRecords(const TransferOptions& options, Line& line, std::unique_ptr<TransferView>& view);
    ~TransferRecords();
    TransferRecords(const TransferRecords&) = delete;
    TransferRecords& operator=(const TransferRecords&) = delete;

    uint8_t* transfer() { return transfer_.data(); }
    uint8_t* port() { return port_.data(); }
    // The byte the module sets when it ends clean (zv::kHostStatusClean).
    const uint8_t& hostStatus() const { return hostStatus_; }
    ServiceTable& services() { return *services_; }
    GifViewer& viewer() { return viewer_; }

private:
    std::vector<uint8_t> transfer_;
    std::vector<uint8_t> port_;
    uint8_t hostStatus_ = 0;
    std::string download_;
    std::vector<uint8_t> names_;
    GifViewer viewer_;
    std::unique_ptr<ServiceTable> services_;
    // Far pointers the transfer record holds, released first.
    std::vector<plat::FarPointer> blocks_;
};

}  // namespace zarvane
