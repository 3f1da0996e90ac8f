// The host's service table on a real line. The services are plain C
// functions the module calls by slot, so they reach the transfer they serve
// through one active binding; one transfer runs at a time in a process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pictures/gif_viewer.h"
#include "lines/line.h"
#include "platform/far_pointer.h"

namespace zarvane {

struct ServiceBinding {
    Line* line = nullptr;
    uint8_t* transferRecord = nullptr;
    uint8_t* portRecord = nullptr;
    uint16_t rateWord = 0;
    uint32_t bitsPerSecond = 0;   // the line's speed; 0 when unknown
    // Nobody said the speed (bitsPerSecond is only what the module is
    // told): the input gathering follows the speed the bytes come at.
    bool measureRate = false;
    // Called while the module waits inside a slice with nothing moving, so
    // a terminal face stays alive; may be empty.
    std::function<void()> idle;
    // A descriptor that ends the host's waits early (the keyboard), or -1.
    std::function<int()> wakeFd;
    // Each message of the module, once, but for its final line, which
    // lastMessage() keeps, and the counts line before it (countsMessage()):
    // the result is said once, by the program, and a module without
    // GET_DLL_RESULT says its figures only there.
    std::function<void(const std::string&)> message;
    // The picture viewer, when the user asked for one; pictures are kept
    // in `viewerDirectory`.
    GifViewer* viewer = nullptr;
    std::string viewerDirectory;
};

class ServiceTable {
public:
    // Binds the services to `binding` until destroyed.
    explicit ServiceTable(ServiceBinding binding);
    ~ServiceTable();
    ServiceTable(const ServiceTable&) = delete;
    ServiceTable& operator=(const ServiceTable&) = delete;

    // The table the transfer record points at.
    plat::FarPointer table() const { return table_; }
    bool done() const;
    // Whether the remote's sign-off (its cancel bytes) reached the module
    // during this side's own sign-off, or, where the transfer ended clean
    // (`cleanEnd`), right after the remote's END: the remote is then done too.
    bool remoteSignedOff(bool cleanEnd) const;
    // Between slices: moves the line, and when nothing moved waits for it
    // a little, longer while it stays quiet.
    void AfterSlice();
    const std::string& lastMessage() const;
    // "Directories: t:D r:D; entries announced: N, taken: N", empty when
    // the module did not say it.
    const std::string& countsMessage() const;

private:
    std::vector<uint8_t> slots_;
    std::vector<plat::FarPointer> handles_;
    plat::FarPointer table_ = 0;
};

}  // namespace zarvane
