/*
 * Lays out the transfer and port records as raw bytes for one transfer and ties them to buffers
 * that the same object owns. Paths and names go in either as handles from plat::RegisterBlock or,
 * for the upload directory, as bytes inside the record. The service table is bound to both
 * records, the line and the view before its own handle is written in. The destructor gives the
 * registered handles back.
 */
#include "transfer_loop/transfer_records.h"

#include <cstdio>
#include <cstring>

#include "zarvane/rate_codes.h"
#include "zarvane/records.h"

namespace zarvane {

namespace {

namespace tr = zv::transfer_record;
namespace pr = zv::port_record;

// The outgoing names one after another, each ended by a NUL, and a NUL
// after the last.
std::vector<uint8_t> UploadNames(const std::vector<std::string>& names) {
    std::vector<uint8_t> joined;
    for (const std::string& name : names) {
        joined.insert(joined.end(), name.begin(), name.end());
        joined.push_back(0);
    }
    // {"a", "bc"} becomes a, NUL, b, c, NUL, NUL; no names at all leave a single NUL.
    joined.push_back(0);
    return joined;
}

// The module's messages, and the viewer's reports, to whichever view is
// open when they come.
std::function<void(const std::string&)> MessagesTo(std::unique_ptr<TransferView>& view) {
    // Holds the caller's pointer by reference, not the view, so a view swapped in later gets the
    // text. The pointer must outlive this function and be set whenever it is called.
    return [&view](const std::string& text) { view->Message(text); };
}

GifViewerOptions ViewerOptions(const TransferOptions& options, std::unique_ptr<TransferView>& view) {
    GifViewerOptions viewerOptions;
    viewerOptions.command = options.viewerCommand;
    viewerOptions.report = MessagesTo(view);
    return viewerOptions;
}

}  // namespace

bool UploadDirectoryFits(const std::string& directory) {
    // Strictly less: one byte of the room is kept for the closing NUL.
    if (directory.size() < tr::kUploadPathRoom) return true;
    std::fprintf(stderr, "zarvane: upload directory longer than %zu bytes: %s\n", tr::kUploadPathRoom - 1,
                 directory.c_str());
    return false;
}

TransferRecords::TransferRecords(const TransferOptions& options, Line& line, std::unique_ptr<TransferView>& view)
    : transfer_(tr::kSize, 0),
      port_(pr::kSize, 0),
      download_(options.downloadDir),
      names_(UploadNames(options.names)),
      viewer_(ViewerOptions(options, view)) {
    // A rate the device reports wins over the option; 0 means it reports none.
    uint32_t rate = line.deviceRate() != 0 ? line.deviceRate() : options.bitsPerSecond;
    ServiceBinding binding;
    binding.line = &line;
    binding.transferRecord = transfer_.data();
    binding.portRecord = port_.data();
    binding.rateWord = zv::RateWord(rate);
    binding.bitsPerSecond = rate;
    binding.measureRate = options.rateUnsaid && line.deviceRate() == 0;
    binding.message = MessagesTo(view);
    binding.idle = [&view] { view->WhileWaiting(); };
    binding.wakeFd = [&view] { return view->InputFd(); };
    if (options.viewGif) {
        transfer_[tr::kViewGif] = 1;
        binding.viewer = &viewer_;
        binding.viewerDirectory = options.downloadDir;
        view->ShowPictures(viewer_);
    }
    services_ = std::make_unique<ServiceTable>(std::move(binding));

    // The handles refer to the members' own storage, so these buffers must not be resized or
    // reassigned while registered.
    auto block = [this](void* data, size_t size) {
        blocks_.push_back(plat::RegisterBlock(data, size));
        return blocks_.back();
    };
    zv::WriteLong(transfer_.data(), tr::kDownloadPath, block(download_.data(), download_.size() + 1));
    zv::WriteLong(transfer_.data(), tr::kHostStatus, block(&hostStatus_, 1));
    zv::WriteLong(transfer_.data(), tr::kUploadNames, block(names_.data(), names_.size()));
    zv::WriteLong(transfer_.data(), tr::kServices, services_->table());
    // The record began as zeros and the last byte is never written, so the path stays terminated.
    // A longer one would be cut here, hence UploadDirectoryFits.
    std::strncpy(reinterpret_cast<char*>(transfer_.data() + tr::kUploadPath), options.uploadDir.c_str(),
                 tr::kUploadPathRoom - 1);
    zv::WriteWord(port_.data(), pr::kPortId, 1);
}

TransferRecords::~TransferRecords() {
    // Runs before any member is destroyed, so the buffers still exist as their handles go.
    for (plat::FarPointer handle : blocks_) plat::ReleaseFar(handle);
}

}  // namespace zarvane
