#include "data_path_module.h"

#include "host/host_records.h"
#include "protocol/message_codes.h"
#include "transfer/blocks.h"
#include "transfer/receiver.h"
#include "transfer/transmitter.h"

namespace zv::bench {

DataPathModule::DataPathModule(DataPathOptions options) : options_(options) {
    engine_.Start();
    Settings& s = engine_.module.options();
    s.BlockSize = options.blockSize;
    s.MinimalBlocks = options.minimalBlocks ? 1 : 0;
    s.CodeSubstitution = options.codeSubstitution ? 1 : 0;
    // The minimal escape set is used only without XON/XOFF, so this stays off whatever the options
    // ask.
    s.XonHandshake = 0;
    // The remote's READY: past its hello, with minimal blocks as asked.
    engine_.module.handshake.RemoteReady[kReadyOptionFlags] =
        static_cast<uint8_t>(kOptPastHello | (options.minimalBlocks ? kOptMinimalBlocks : 0));
}

void DataPathModule::OpenOutgoing(const Bytes& data) {
    std::string path = engine_.dir / "outgoing.bin";
    test::WriteFile(path, std::string(data.begin(), data.end()));
    Module& m = engine_.module;
    TransmitRecord& t = m.transmit;
    t.TxFileNumber = 1;
    t.fileSize = static_cast<uint32_t>(data.size());
    t.HeaderBlockSize = options_.blockSize;
    t.blockCount = static_cast<uint16_t>(BlockCountFor(t.fileSize, options_.blockSize));
    // 1 MiB makes 1024 blocks of 1024 bytes, or 256 of 4096.
    blockCount_ = t.blockCount;
    BfOpen(m, t.TxFile, path, m.driver.FileBufferSize, options_.blockSize, kOpenForSending);
    RewindOutgoing();
}

void DataPathModule::RewindOutgoing() {
    TransmitRecord& t = engine_.module.transmit;
    t.dataPacket.fill(0);
    t.NextInSequence = 0;
}

void DataPathModule::OpenIncoming(uint32_t size) {
    Module& m = engine_.module;
    ReceiveRecord& r = m.receive;
    uint16_t blocks = static_cast<uint16_t>(BlockCountFor(size, options_.blockSize));
    blockCount_ = blocks;
    r.RxHeader.fill(0);
    WriteLong(r.RxHeader.data(), kHeaderSize, size);
    WriteWord(r.RxHeader.data(), kHeaderBlocks, blocks);
    WriteWord(r.RxHeader.data(), kHeaderBlockSize, options_.blockSize);
    r.RxHeader[kHeaderFileNumber] = 1;
    r.destinationPath = engine_.dir / "incoming.bin";
    BfOpen(m, r.RxFile, r.destinationPath, m.driver.FileBufferSize, options_.blockSize,
           kOpenForReceiving | plat::OF_CREATE);
    RewindIncoming();
}

void DataPathModule::RewindIncoming() {
    Module& m = engine_.module;
    ReceiveRecord& r = m.receive;
    r.received.Clear();
    r.CurrentBlock = r.PreviousBlock = r.HighestBlock = r.FirstMissing = 0;
    r.LastAckSent = r.LastNakSent = r.LastSeekSent = 0;
    m.reception = ReceptionRecord{};
}

const Bytes& DataPathModule::SendAllBlocks() {
    test::FakeHost& h = engine_.host;
    // Clearing keeps the buffer's capacity, so later rounds need not grow it again. The caller
    // gets a reference to this very buffer and must copy it to keep the bytes past the next call.
    h.fromModule.clear();
    for (uint16_t n = 1; n <= blockCount_; ++n) SendDataBlock(engine_.module, n);
    return h.fromModule;
}

}  // namespace zv::bench
