// Arbitrary bytes into the receive path of a module that is in its
// handshake, and of one that is past it with an incoming file open.
//
// The first input byte picks the module (bit 0) and how the rest is cut
// into reads (bits 1 to 7: 0 all at once, else that many bytes a read), so
// frames split at every point are exercised too. Whatever names the input
// announces, in a HEADER or in a names frame before it, an incoming file is only ever written straight inside the
// download directory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/handshake.h"
#include "protocol/reception.h"
#include "transfer/receiver.h"
#include "ui/chat.h"
#include "support/two_engine_line.h"

namespace {

using namespace zv;
using namespace zv::test;

// Settled state of a module, without its files: what each input starts from.
struct Snapshot {
    explicit Snapshot(const Module& m)
        : driver(m.driver), link(m.link), settings(m.settings), output(m.output), handshake(m.handshake),
          extension(m.extension) {
        // Frames with the plain CRC (the only ones a fuzzer makes) are
        // taken as during the change-over, so they reach every handler, the
        // names frame's included.
        extension.codeCrcSeen = false;
    }
    void RestoreInto(Module& m) const {
        BfClose(m.receive.RxFile);
        BfClose(m.transmit.TxFile);
        // A chat window from the last input would keep growing its text.
        CloseChatWindow(m);
        m.chat = ChatRecord{};
        m.driver = driver;
        m.link = link;
        m.settings = settings;
        m.output = output;
        m.handshake = handshake;
        m.extension = extension;
        m.reception = ReceptionRecord{};
        m.batchEnd = BatchEndRecord{};
        m.transmit = TransmitRecord{};
        m.receive = ReceiveRecord{};
        m.counters = BatchCounters{};
    }
    DriverRecord driver;
    LinkRecord link;
    SettingsRecord settings;
    OutputRecord output;
    HandshakeRecord handshake;
    ExtensionRecord extension;
};

bool DirectlyInside(const std::string& path, const std::string& directory) {
    return path.size() > directory.size() + 1 && path.starts_with(directory + "/") &&
           path.find('/', directory.size() + 1) == std::string::npos;
}

// Both lines through their handshake, and the fresh engine's first hello
// out, waiting for the remote.
bool Settle(TwoEngineLine& line, Engine& fresh) {
    line.StartBoth();
    line.RunPastHandshake();
    fresh.Start();
    fresh.Slice();
    fresh.Slice();
    return true;
}

struct Fixture {
    TwoEngineLine line;
    Engine fresh;
    // Members are made in this order: the snapshots must see the settled
    // engines, not the ones before their start.
    bool settled = Settle(line, fresh);
    Snapshot transferring{line.a.module};
    Snapshot handshaking{fresh.module};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size == 0) return 0;
    bool midTransfer = data[0] & 1;
    size_t chunk = data[0] >> 1;
    Engine& engine = midTransfer ? fixture.line.a : fixture.fresh;
    (midTransfer ? fixture.transferring : fixture.handshaking).RestoreInto(engine.module);
    if (midTransfer) {
        // A file coming in, and one going out, for the handlers to act on.
        engine.OpenIncomingFile(40);
        engine.module.receive.CurrentBlock = 5;
        engine.module.transmit.TxFileNumber = 1;
        engine.module.transmit.blockCount = 40;
    }
    engine.host.toModule.clear();
    engine.host.fromModule.clear();
    engine.host.txQueue.clear();
    ++data;
    --size;
    while (size > 0) {
        size_t n = chunk == 0 || chunk > size ? size : chunk;
        engine.host.toModule.insert(engine.host.toModule.end(), data, data + n);
        ReceivePump(engine.module);
        if (!midTransfer) HandshakeStep(engine.module);
        data += n;
        size -= n;
        fixture.line.clock.Advance(10);
    }
    const std::string& written = engine.module.receive.destinationPath;
    if (!written.empty() && !DirectlyInside(written, engine.downDir())) {
        abort();
    }
    return 0;
}
