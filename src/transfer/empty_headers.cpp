/*
 * Remembers the last answer given to an empty HEADER with its file number, so that a repeat of
 * that HEADER gets the same answer.
 */
#include "transfer/empty_headers.h"

#include "host/module.h"
#include "protocol/extension.h"
#include "protocol/framing.h"
#include "protocol/message_codes.h"
#include "transfer/acknowledgement.h"
#include "transfer/receiver.h"

namespace zv {

namespace {

void SendAnswer(Module& m, uint8_t code, uint8_t number) {
    if (code == message::kAck) {
        const uint8_t ref[kBlockRefSize] = {number, 0, 0};
        SendPacket(m, message::kAck, ref);
    } else {
        SendPacket(m, code);
    }
}

}  // namespace

bool EmptyHeadersAnswered(const Module& m) { return ExtensionInForce(m, capability::kEmptyAnswered); }

void AnswerEmptyHeader(Module& m, uint8_t code) {
    ReceiveRecord& r = m.receive;
    if (!EmptyHeadersAnswered(m)) return;
    const uint8_t number = r.IncomingHeader[kHeaderFileNumber];
    // A RESTART matches neither branch: nothing is sent, but it is kept below.
    if (code == message::kSkip) SkipIncoming(m, 1);
    else if (code == message::kAck) SendAnswer(m, code, number);
    r.emptyAnswer = code;
    r.emptyAnswerNumber = number;
}

bool AnswerRepeatedEmptyHeader(Module& m, uint8_t number, bool empty) {
    ReceiveRecord& r = m.receive;
    const uint8_t answer = r.emptyAnswer;
    // Cleared first, so a different HEADER in between ends the memory and a number that has
    // wrapped round is not taken for a repeat.
    r.emptyAnswer = 0;
    if (!empty || answer == 0 || number != r.emptyAnswerNumber || !EmptyHeadersAnswered(m)) return false;
    r.emptyAnswer = answer;
    // A repeated SKIP bypasses SkipIncoming, whose accounting was done the first time.
    SendAnswer(m, answer, number);
    return true;
}

}  // namespace zv
