// The receiver: takes the remote's files.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

struct ReceiveRecord {
    bool FileOpen = false;       // an incoming file is open (announced, not yet closed)
    uint16_t CurrentBlock = 0;   // block number the receiver is at
};

void OnFileHeader(Module& m);
// `code` is 'D', 'E' or 'F'.
void OnDataBlock(Module& m, uint8_t code);
void OnVerify(Module& m);
// Finishes the incoming file, if one is open, complete or not.
void CloseReceiveFile(Module& m);

}  // namespace zv
