// Hands an incoming GIF picture to the host's image viewer while it arrives,
// in order, byte by byte.

#include "files/outgoing_list.h"
#include "host/host_services.h"
#include "host/module.h"
#include "platform/charset.h"
#include "ui/status_window.h"

namespace zv {

void GifPreviewFeed(Module& m, const std::string& path, int32_t offset, uint16_t count, const uint8_t* data) {
    HostView& host = m.driver.host;
    if (host.ViewerActive() == 0 && host.ViewGif() && offset == 0) {
        std::string upper = path;
        plat::AnsiUpper(upper);
        if (upper.find(".GIF") != std::string::npos) {
            std::string name = upper.substr(DirectoryPart(upper).size());
            host.SetViewerFileName(name);
            host::ViewerStart(host);
        }
        m.status.GifFedBytes = 0;
    }
    // Only data that continues exactly where the viewer stopped.
    if (host.ViewerActive() == 0 || offset != m.status.GifFedBytes) return;
    m.status.GifFedBytes += count;
    for (uint16_t i = 0; i < count; ++i) {
        if (host::ViewerByte(host, data[i]) == 0 || host.ViewerActive() == 0) break;
    }
}

}  // namespace zv
