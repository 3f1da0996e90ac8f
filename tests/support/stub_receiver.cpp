/*
 * Plays the receiving side of a transfer against a sending module. Take collects line bytes,
 * decodes the finished frames and passes them to Handle, whose answers go into the sender's
 * toModule queue. A HEADER opens a file, DATA fills it and CLOSE settles whether it is complete;
 * these steps work on the last entry of files. Frames out of order are noted in violations and do
 * not stop the run, so a test checks that list at the end.
 */
#include "support/stub_receiver.h"

#include <algorithm>
#include <string>

#include "host/host_records.h"
#include "protocol/extension.h"

namespace zv::test {

void StubReceiver::Take(const Bytes& bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    // Decode up to the last ESC; keep the rest for later.
    auto lastEsc = std::find(pending_.rbegin(), pending_.rend(), kEsc);
    if (lastEsc == pending_.rend()) return;
    // Counts up to and including that ESC: in five bytes with the ESC at index 3, four are decoded
    // and one waits.
    size_t complete = static_cast<size_t>(pending_.rend() - lastEsc);
    Bytes ready(pending_.begin(), pending_.begin() + static_cast<long>(complete));
    // Removed before handling, so a callback that leads back to Take does not meet the same bytes
    // again.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(complete));
    for (const DecodedFrame& frame : DecodeFrames(ready)) Handle(frame);
}

void StubReceiver::Send(uint8_t code, const Bytes& payload) {
    Bytes frame = Frame(code, payload);
    sender_.toModule.insert(sender_.toModule.end(), frame.begin(), frame.end());
}

void StubReceiver::SendRef(uint8_t code, uint16_t block) {
    uint8_t file = files.empty() ? 0 : files.back().fileNumber;
    Send(code, {file, static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8)});
    if (code == 'A') highestAck = std::max(highestAck, block);
}

void StubReceiver::Handle(const DecodedFrame& frame) {
    if (!frame.crcOk) {
        ++badFrames;
        return;
    }
    const Bytes& p = frame.payload;
    switch (frame.code) {
        case 'Q':
        case 'R':
            // A READY that already carries kOptPastHello gets no answer, which ends the exchange;
            // one that is too short is ignored. The reply takes over the sender's window and block
            // size.
            if (p.size() >= kReadySize && !(p[kReadyOptionFlags] & kOptPastHello)) {
                ReadyFields reply;
                reply.optionFlags = readyFlags;
                reply.window = ReadWord(p.data(), kReadyWindow);
                reply.blockSize = ReadWord(p.data(), kReadyBlockSize);
                Bytes payload = ReadyPayload(reply);
                PutExtensionWord(payload, readyCapabilities);
                Send('Q', payload);
            }
            break;
        case 'O':
            TakeHeader(p);
            break;
        case 'D':
        case 'E':
        case 'F':
            HandleData(frame);
            break;
        case 'C':
            // A sender that resizes its blocks sends the CLOSE that cut a
            // file again until it is answered.
            if (!files.empty() && files.back().closed && (readyCapabilities & capability::kResizedBlocks)) {
                // A repeat raises this count but not filesComplete, which the first CLOSE has
                // settled.
                ++files.back().closes;
                if (onClose) onClose(*this, files.back());
                break;
            }
            if (files.empty() || files.back().closed) {
                Violation("CLOSE with no file open");
                break;
            }
            files.back().closed = true;
            files.back().closes = 1;
            // blocksSeen is a set, so a resent block counts once: blocks 1, 2, 2 of a file of
            // three leave it incomplete. A file of no blocks is complete at once.
            if (files.back().blocksSeen.size() == files.back().blocks) ++filesComplete;
            else Violation(files.back().name + " closed with " + std::to_string(files.back().blocksSeen.size()) +
                           " of its " + std::to_string(files.back().blocks) + " blocks");
            if (onClose) onClose(*this, files.back());
            break;
        case 'L':
            if (readyCapabilities & capability::kNames) namesFrames.push_back(p);
            else Violation("a names frame no one asked for");
            break;
        case 'Z':
            endSeen = true;
            Send('Z');
            break;
        default:
            Violation(std::string("a frame '") + static_cast<char>(frame.code) + "' no one asked for");
            break;
    }
}

void StubReceiver::Violation(const std::string& what) { violations.push_back(what); }

void StubReceiver::TakeHeader(const Bytes& p) {
    ReceivedFile file;
    std::string name(reinterpret_cast<const char*>(p.data()), 13);
    file.name = name.substr(0, name.find('\0'));
    file.size = ReadLong(p.data(), 13);
    file.blocks = ReadWord(p.data(), 17);
    file.blockSize = ReadWord(p.data(), 19);
    file.dosTime = ReadWord(p.data(), 21);
    file.dosDate = ReadWord(p.data(), 23);
    file.fileNumber = p[25];
    file.data.assign(file.size, 0);
    if (!files.empty()) {
        const ReceivedFile& last = files.back();
        if (!last.closed) Violation("HEADER of " + file.name + " while " + last.name + " is open");
        // The cast makes the numbering wrap, so 0 follows 255. The first HEADER may carry any
        // number.
        if (file.fileNumber != static_cast<uint8_t>(last.fileNumber + 1)) {
            Violation("HEADER of " + file.name + " numbered " + std::to_string(file.fileNumber) + " after " +
                      std::to_string(last.fileNumber));
        }
    }
    for (const ReceivedFile& earlier : files) {
        if (earlier.name == file.name) Violation(file.name + " announced twice");
    }
    files.push_back(std::move(file));
    lastBlock_ = 0;
    highestAck = 0;
    if (onHeader) onHeader(*this, files.back());
}

void StubReceiver::HandleData(const DecodedFrame& frame) {
    if (files.empty() || files.back().closed) {
        Violation("DATA with no file open");
        return;
    }
    ReceivedFile& file = files.back();
    Bytes p = frame.payload;
    // E and F name no block and follow the last one: after a D for block 7 they are 8 and 9, and
    // straight after a HEADER the count starts at 1.
    uint16_t block = static_cast<uint16_t>(lastBlock_ + 1);
    size_t at = 0;
    if (frame.code == 'D') {
        block = ReadWord(p.data(), 1);
        if (p[0] != file.fileNumber) Violation("DATA of file " + std::to_string(p[0]) + " in " + file.name);
        at = 3;
    }
    if (block == 0 || block > file.blocks) {
        Violation("DATA for block " + std::to_string(block) + " of " + file.name + ", a file of " +
                  std::to_string(file.blocks) + " blocks");
    }
    // D and E bring a five-byte table ahead of the data; F reuses the one before it.
    if (frame.code != 'F') {
        std::copy_n(p.begin() + static_cast<long>(at), 5, table_.begin());
        at += 5;
    }
    std::span<uint8_t> data(p.data() + at, p.size() - at);
    ApplySubstitution(data, table_);
    dataCodes.push_back(frame.code);
    dataBlocks.push_back(block);
    size_t offset = static_cast<size_t>(block - 1) * file.blockSize;
    // Data that would run past the file's end is dropped whole and its block not counted: with
    // 1500 bytes in blocks of 1024, block 2 may bring at most 476. Block 0 is ruled out first
    // because its offset wraps.
    if (block >= 1 && offset + data.size() <= file.data.size()) {
        std::copy(data.begin(), data.end(), file.data.begin() + static_cast<long>(offset));
        file.blocksSeen.insert(block);
    }
    lastBlock_ = block;
    // nakOnce goes before ackEveryBlock: a count of 2 refuses the first two arrivals, and the
    // third is acked if ackEveryBlock is set. Data that fitted is already stored by then, refused
    // or not.
    if (auto nak = nakOnce.find(block); nak != nakOnce.end() && nak->second > 0) {
        --nak->second;
        SendNak(block);
    } else if (ackEveryBlock) {
        SendAck(block);
    }
    if (onData) onData(*this, frame.code, block);
}

}  // namespace zv::test
