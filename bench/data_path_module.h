// A module set up for its data path alone: past the handshake as far as the
// packet writer and the DATA handler care, with one outgoing and one
// incoming file open, so that SendDataBlock and ReceivePump can be timed
// without the driver, the window or the line around them.
#pragma once

#include <cstdint>
#include <string>

#include "bench_data.h"
#include "support/engine.h"

namespace zv::bench {

struct DataPathOptions {
    uint16_t blockSize = 1024;
    bool minimalBlocks = false;      // ours and announced by the remote: 'E' and 'F' forms, minimal escapes
    bool codeSubstitution = true;    // off: the fixed table, no counting
};

class DataPathModule {
public:
    explicit DataPathModule(DataPathOptions options);

    Module& module() { return engine_.module; }
    test::FakeHost& host() { return engine_.host; }
    uint16_t blockCount() const { return blockCount_; }

    // The file to send, written to disk and opened as the transmitter would.
    void OpenOutgoing(const Bytes& data);
    // Makes the next block sent the first of the file again ('D', new table).
    void RewindOutgoing();
    // An incoming file of `size` bytes, file number 1, opened as an
    // accepted HEADER would.
    void OpenIncoming(uint32_t size);
    // Forgets every block received, so the same frames count as new again.
    void RewindIncoming();

    // Sends blocks 1 to blockCount() and returns what went on the line
    // (held by the fake host until the next call).
    const Bytes& SendAllBlocks();

private:
    DataPathOptions options_;
    test::Engine engine_;
    uint16_t blockCount_ = 0;
};

}  // namespace zv::bench
