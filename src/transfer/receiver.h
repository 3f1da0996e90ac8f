// The receiver: accepts or refuses each file the remote announces, writes
// its blocks where they belong, answers so that the sender fills every gap,
// and finishes the file complete or not.
//
// It never asks for the whole rest of a file again: it tracks the first
// missing block and steers the sender with NAKs for single blocks and SEEKs
// for whole stretches.
//
// OnFileHeader (receiver.cpp) takes a HEADER through its steps; where the
// file goes and under which name is incoming_file.h (the walk there,
// incoming_spot.h and tree_entry.h), the RESTARTs restart_request.h, which
// blocks are here receive_map.h; data_reception.cpp, verify.cpp and
// file_completion.cpp take DATA, VERIFY and the end of the file.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "platform/beneath.h"
#include "protocol/names_frame.h"
#include "transfer/blocks.h"
#include "transfer/incoming_spot.h"
#include "transfer/receive_map.h"
#include "transfer/transmitter.h"

namespace zv {

struct Module;

struct ReceiveRecord {
    std::array<uint8_t, kFileHeaderSize> IncomingHeader{};   // the HEADER being decoded
    std::array<uint8_t, kFileHeaderSize> RxHeader{};         // the header of the current incoming file
    BufferedFile RxFile;                                     // open while an incoming file is current
    std::optional<IncomingSpot> rxSpot;                      // its directory, held open, and its name there
    plat::FileIdentity rxIdentity;                           // what it is, so that only it is ever removed
    bool rxWritten = false;                                  // this transfer made it or wrote to it
    std::string destinationPath;                             // where it is written, as shown and logged
    std::string rxName;                                      // its name there, as shown and reported
    std::optional<NamesFrame> rxNames;                       // the names frame it came with, if any
    std::optional<NamesFrame> pendingNames;                  // a names frame waiting for its HEADER
    bool namesFramesCome = false;                            // the remote has sent names frames
    bool namesFrameDamaged = false;                          // the last one failed its CRC
    uint8_t namesAskedAgain = 0;                             // times in a row a file whose names frame was lost was asked for again
    // The file coming in segments: its later segments go into it, each
    // taken only right after the one that ends where it starts.
    struct SegmentedFile {
        IncomingSpot spot;                // where it is written
        plat::FileIdentity identity;      // the file its first segment went into
        std::string framePath;            // the path its names frames carry
        uint64_t totalSize = 0;
        uint64_t nextOffset = 0;          // where the next segment starts: the end of those received whole
        // Closed before its end by a remote that resizes its blocks: the
        // part from cutStart on may come again from any of its blocks up
        // to nextOffset (blocks of cutBlockSize).
        bool cut = false;
        uint64_t cutStart = 0;
        uint16_t cutBlockSize = 0;
    };
    std::optional<SegmentedFile> segmented;
    // Directories this transfer made for trees, with the mode each one's
    // entry brought (applied at the end).
    struct OwnDirectory {
        std::vector<std::string> path;
        plat::FileIdentity identity;
        std::optional<uint32_t> mode;
    };
    std::vector<OwnDirectory> ownDirectories;
    ReceiveMap received;          // the blocks of the incoming file that are here
    uint16_t CurrentBlock = 0;    // the block just taken (for a damaged packet: the one believed lost)
    uint16_t PreviousBlock = 0;   // CurrentBlock before the last good packet
    uint16_t HighestBlock = 0;    // highest block taken in order or by a jump
    uint16_t FirstMissing = 0;    // first block known to be missing; 0 none
    uint16_t LastAckSent = 0;
    uint16_t LastNakSent = 0;
    uint16_t LastSeekSent = 0;
    bool VerifyMismatch = false;
    int32_t damagedUncounted = 0; // damaged blocks not yet counted as a repeated error
    uint16_t RxNakSeekCount = 0;  // NAKs and SEEKs sent for this file
    // The ACK of an in-order run of clean blocks, held back while the
    // remote takes held acknowledgements: block 0 when none is held.
    struct HeldAck {
        uint8_t file = 0;
        uint16_t block = 0;      // the highest block of the run
        uint16_t blocks = 0;     // blocks it answers
        int32_t sinceMs = 0;     // when the first of them came
    } heldAck;
    // When the last block taken in order came, to tell a line fast enough
    // for holding back an ACK to gain anything.
    std::optional<int32_t> inOrderAtMs;
    uint32_t RxResumeOffset = 0;  // bytes not transferred: kept from a copy, or skipped
    bool writeFailed = false;     // a write of this file failed; it can never be complete
    uint8_t lastHeaderNumber = 0; // file number of the last good HEADER, accepted or refused
    uint8_t emptyAnswer = 0;      // the answer to the last HEADER when it was empty and answered; 0 none
    uint8_t emptyAnswerNumber = 0;   // that HEADER's file number
    uint8_t restartAskedFor = 0;  // file whose lost HEADER a RESTART was sent for
    bool restartSent = false;     // a RESTART went out since the last HEADER taken
    bool awaitingRestart = false; // HEADERs are set aside until a RESTART for a missing one takes effect
    bool endHeld = false;         // an END came before the last announced HEADER, and a RESTART asked for it
    // The file refused with SKIP, or with RESTART for a HEADER missing
    // before it, until the next HEADER. Should that answer be lost, its
    // sender goes on sending and, at its time-out, goes back over blocks it
    // sent: each time it does, the answer goes again.
    bool refusalPending = false;
    uint8_t refusedFile = 0;      // its file number
    uint8_t refusalAnswer = 0;    // the message code of the answer
    uint16_t refusedHighest = 0;  // highest of its blocks seen since the last answer
    bool lastClosedIncomplete = false;   // the last incoming file was closed before it was complete
    uint16_t filesTaken = 0;      // files of the protocol taken whole: files, segments, directory entries
    // The remote has sent a HEADER of resized blocks: it answers for its
    // empty files from then on, and READY's count no longer counts HEADERs.
    bool remoteResizes = false;
    // The SEEK that answers a CLOSE of a remote that resizes its blocks,
    // while its file is short: the first block not here. Sent again for a
    // CLOSE repeated, until the next HEADER. For a file whole at its CLOSE
    // the block after its last, sent only for a CLOSE repeated: a sender
    // that ends a file sends one CLOSE, one that closed it for a change of
    // block size sends it again until it is answered.
    struct CutAnswer {
        uint8_t file = 0;
        uint16_t block = 0;   // 0: none
        bool whole = false;
    } cutAnswer;
    // Files this transfer closed incomplete and kept, the latest last: a
    // file started over finds its own part here. A bounded record, so a
    // remote that sends file after file cannot grow it without end.
    std::deque<std::string> keptIncomplete;
    std::array<uint8_t, kDataAtBytes + kMaxBlockSize> dataBuffer{};   // laid out as the 'D' payload

    // The current incoming file's header fields.
    uint8_t RxFileNumber() const { return RxHeader[kHeaderFileNumber]; }
    uint32_t RxSize() const;
    uint16_t RxBlockCount() const;
    uint16_t RxBlockSize() const;
    // Every block of the current file is here, none missing on the way.
    bool AllBlocksHere() const { return received.Has(RxBlockCount()) && FirstMissing == 0; }
};

bool IncomingFileOpen(const Module& m);

// Handlers of HEADER, DATA ('D', 'E', 'F') and the end of a file.
void OnFileHeader(Module& m);
void OnDataBlock(Module& m, uint8_t code);
// Finishes the incoming file, if one is open, complete or not.
void CloseReceiveFile(Module& m);
// The file coming in segments whose chain stops short of its end: not
// whole, so removed (or kept with KeepAborted) and reported incomplete.
void AbandonSegmentedFile(Module& m);
// The answer to a CLOSE: none in the plain protocol; from a remote that
// resizes its blocks, a SEEK for the first block not here when the file is
// short, or past its last for a CLOSE repeated of a file whole.
// `closedNow`: this CLOSE closed the file.
void AnswerClose(Module& m, bool closedNow);
// The end of the transfer for the receiving side: the file open, a chain of
// segments cut short and the modes of the directories made.
void EndReception(Module& m);

// SKIP for the current incoming file, accounting the bytes not transferred.
void SkipIncoming(Module& m, uint16_t block);
// The answer to a HEADER refused (already reported): SKIP, or for an empty
// file only what both sides agreed on.
void RefuseIncoming(Module& m, bool empty);
// Bytes of blocks 1 to n of the incoming file.
int32_t RxBytesThrough(const Module& m, uint16_t n);

}  // namespace zv
