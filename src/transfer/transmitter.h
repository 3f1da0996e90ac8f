// The file transmitter: sends one outgoing file, a bounded step per driver
// slice.
//
// Within a file it runs a sliding window over numbered blocks: a new block
// goes out whenever the window and the host's transmit queue allow; the
// acknowledgements that the handlers recorded since the last step move the
// window, resend a block or jump; an acknowledgement time-out, measured from
// the moment the transmit queue stops draining, resends and at the fifth in
// a row gives up. With crash recovery it first waits for the receiver to say
// whether it holds part of the file.
//
// SendingStep only coordinates; each mechanism has its file: what an ACK,
// NAK or SEEK does (sender_answers), how many blocks may be in flight and
// where the window is decided (window_limits, window_fit, back_off), the
// time-out and the probe of a quiet line (quiet_line), and the DATA packet
// (data_packet).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "files/buffered_file.h"
#include "files/outgoing_list.h"
#include "link/deadline.h"
#include "transfer/back_off.h"
#include "transfer/block_resize.h"
#include "transfer/data_packet.h"
#include "transfer/substitution.h"
#include "transfer/window_fit.h"

namespace zv {

struct Module;

// Values of TxState.
inline constexpr int16_t kTxOpen = 0;        // no file open; the next call starts the file it is given
inline constexpr int16_t kTxReopen = 1;      // abandoned for a restart; the next call starts it again
inline constexpr int16_t kTxSending = 2;
inline constexpr int16_t kTxFinishing = 3;   // the file is over; the next call finishes it
inline constexpr int16_t kTxNextSegment = 4; // a segment is over and the file goes on; the next call starts the next
inline constexpr int16_t kTxCutting = 5;     // closed for a change of block size: waiting for the receiver's SEEK

inline constexpr size_t kFileHeaderSize = 46;
// Offsets in the HEADER payload.
inline constexpr size_t kHeaderName = 0;         // 13 bytes, NUL-padded
inline constexpr size_t kHeaderSize = 13;        // long
inline constexpr size_t kHeaderBlocks = 17;      // word
inline constexpr size_t kHeaderBlockSize = 19;   // word
inline constexpr size_t kHeaderTime = 21;        // word, DOS time
inline constexpr size_t kHeaderDate = 23;        // word, DOS date
inline constexpr size_t kHeaderFileNumber = 25;  // byte

struct TransmitRecord {
    int16_t TxState = kTxOpen;
    uint16_t OutgoingFileCounter = 0;    // files whose opening was attempted in this transfer
    uint8_t TxFileNumber = 0;            // low 8 bits of the counter for the current file
    std::array<uint8_t, kFileHeaderSize> FileHeader{};
    BufferedFile TxFile;
    // Working copies of the header's figures.
    uint32_t fileSize = 0;
    uint16_t blockCount = 0;
    uint16_t HeaderBlockSize = 0;
    // A file of more than 65535 blocks goes in segments, each a HEADER of
    // its own; fileSize and blockCount are then the segment's.
    uint64_t segmentOffset = 0;          // byte offset in the file of this HEADER's block 1
    uint64_t totalSize = 0;              // the whole file's size
    bool skippedByRemote = false;        // the file ended with the receiver's SKIP
    // An empty file has no block to acknowledge. Where the remote answers
    // its HEADER (ACK for block 0, or SKIP), the file waits for that answer
    // as a block waits for its ACK; elsewhere it is over once announced.
    bool emptyAnswerAwaited = false;     // the current file is empty and the remote answers it
    bool emptyAnswered = false;          // its ACK for block 0 came (set by the handler)

    uint16_t LastSent = 0;               // last block sent in this pass
    uint16_t LastAcked = 0;              // last acknowledgement acted on
    uint16_t PendingAck = 0;             // highest ACK recorded since the last step; 0 none
    uint16_t PendingNak = 0;             // lowest NAK recorded; 0 none
    uint16_t PendingSeek = 0;            // lowest SEEK recorded; 0 none
    // Other blocks NAKs asked for since the last step: with many blocks in
    // flight several come at once, and each is a block the receiver needs.
    std::array<uint16_t, 8> otherNaks{};
    uint8_t otherNakCount = 0;
    int16_t InFlight = 0;                // blocks sent and not yet acknowledged
    uint32_t AckTimeout = 0;             // ms: BlockTimeBudget + 20 s
    Deadline AckDeadline;
    uint16_t QueueLimit = 0;             // a new block goes out only below this queue fill
    uint16_t LastQueueCount = 0;         // queue fill at the previous idle step
    uint32_t ownBytesEnd = 0;            // the link's BytesQueued after our last HEADER, DATA or VERIFY
    bool ownBytesWaited = false;         // some of those were still queued at the previous idle step
    int16_t TimeoutCount = 0;            // acknowledgement time-outs in a row
    bool AwaitingRecovery = false;       // crash recovery: no block before the receiver's answer
    bool VerifyActive = false;           // VERIFY packets are being sent
    uint16_t NextVerifyBlock = 1;        // first block of the next VERIFY; 0 once the last went
    uint16_t TxResendCount = 0;          // resends and time-outs of this file
    uint16_t cleanBlocks = 0;            // blocks acknowledged since the last NAK, SEEK or time-out
    uint32_t ackedBlocks = 0;            // blocks newly acknowledged in this transfer
    uint32_t ackedAtError = 0;           // ackedBlocks at the last NAK acted on
    uint8_t errorsInARow = 0;            // NAKs acted on with nothing acknowledged between them
    uint16_t highestSent = 0;            // the highest block sent of this file
    bool closeSent = false;              // the file's CLOSE went before its end was known (a change of block size)
    uint32_t dataSent = 0;               // DATA packets sent in this transfer
    // The value of dataSent when each block last went, by block number
    // modulo its size: tells an error about a block sent before the last
    // pause from one about a block sent since.
    std::array<uint32_t, WindowFit::kStamps> lastSentAs{};
    WindowFit fit;                       // the window fitted to the line's round trip
    BlockResize resize;                  // the block size fitted to the line's noise
    int32_t lastAnswerMs = 0;            // the last ACK, NAK or SEEK (or a send with none in flight)
    uint8_t probes = 0;                  // times a quiet line's oldest block went again since then
    PauseBudget pauses;
    char TxResult = 'h';                 // 'h' sent, 'e' aborted or skipped, 'l' carrier lost
    uint32_t TxResumeOffset = 0;         // bytes the receiver already had

    std::array<uint8_t, kDataAtBytes + 4096> dataPacket{};   // the DATA packet buffer
    uint16_t NextInSequence = 0;         // the block after the last DATA sent

    // For the driver, which follows empty files: nothing answers one, so
    // until an answer for a later file comes, a RESTART may be for its
    // HEADER (see the driver).
    bool emptyFileSent = false;          // the file just finished was empty and reported sent
    bool answerTaken = false;            // an answer for the current file came (set by the handlers)
    bool restartBeforeAnswer = false;    // the last RESTART came before any such answer
    bool countAsSent = true;             // a file sent counts in FilesSent (not when sent again)
};

// Non-zero while `file` is still being sent; 0 when the driver is to move on
// to the next file.
int TransmitStep(Module& m, const OutgoingEntry& file);
// Numbers, opens and announces a file: 0 when its HEADER went out, 1 when it
// cannot be sent.
int OpenTransmitFile(Module& m, const OutgoingEntry& file);

}  // namespace zv
