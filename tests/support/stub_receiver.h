// A file receiver written in the test, independent of the module's own: it
// reads what a sending module put on the line, frame by frame, rebuilds the
// files from the DATA packets and answers with READY, ACK, NAK, SEEK, SKIP
// and END as a test scripts it. What it rebuilds is the proof that the
// sender's byte stream carries exactly the file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/fake_host.h"
#include "support/frames.h"
#include "transfer/substitution.h"

namespace zv::test {

struct ReceivedFile {
    std::string name;           // from the HEADER
    uint32_t size = 0;
    uint16_t blocks = 0;
    uint16_t blockSize = 0;
    uint8_t fileNumber = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    Bytes data;                 // rebuilt from the DATA packets
    std::set<uint16_t> blocksSeen;
    bool closed = false;
    int closes = 0;             // CLOSEs of it, the first and any repeated
};

class StubReceiver {
public:
    explicit StubReceiver(FakeHost& sender) : sender_(sender) {}

    // Takes what the sender's line delivered (bytes drained from its COM
    // buffer) and answers.
    void Take(const Bytes& bytes);

    // Scripting.
    bool ackEveryBlock = true;               // else only what the test sends
    uint8_t readyFlags = kOptPastHello;      // OptionFlags of our reply
    uint8_t readyCapabilities = 0;           // extension bits our reply announces; 0 none
    std::map<uint16_t, int> nakOnce;         // block -> times to NAK it instead of acking
    std::function<void(StubReceiver&, uint8_t code, uint16_t block)> onData;   // after each DATA
    std::function<void(StubReceiver&, const ReceivedFile&)> onHeader;          // after each HEADER
    std::function<void(StubReceiver&, const ReceivedFile&)> onClose;           // after each CLOSE of a file

    void SendAck(uint16_t block) { SendRef('A', block); }
    void SendNak(uint16_t block) { SendRef('N', block); }
    void SendSeek(uint16_t block) { SendRef('S', block); }
    void Send(uint8_t code, const Bytes& payload = {});
    // `code` with the last HEADER's file number and `block`.
    void SendRef(uint8_t code, uint16_t block);

    std::vector<ReceivedFile> files;         // in HEADER order
    // The names frames' payloads, when our READY announced them; else each
    // is a violation.
    std::vector<Bytes> namesFrames;
    // What a receiver that keeps to the protocol's letter finds out of order:
    // a file announced twice or under a number that does not follow the last,
    // a HEADER while a file is open, DATA outside its file or past its last
    // block, a file closed incomplete, a frame of a kind it never asked for.
    // Empty when every file came as HEADER, its DATA, CLOSE.
    std::vector<std::string> violations;
    int filesComplete = 0;                   // files closed with every block
    std::vector<uint8_t> dataCodes;          // 'D', 'E', 'F' as they came
    std::vector<uint16_t> dataBlocks;        // block numbers as they came
    int badFrames = 0;
    bool endSeen = false;
    uint16_t highestAck = 0;

private:
    void Handle(const DecodedFrame& frame);
    void HandleData(const DecodedFrame& frame);
    void TakeHeader(const Bytes& p);
    void Violation(const std::string& what);

    FakeHost& sender_;
    Bytes pending_;                          // bytes not yet closed by an ESC
    SubstitutionTable table_{};
    uint16_t lastBlock_ = 0;
};

}  // namespace zv::test
