// Figures of the whole batch that the status window shows and the
// transmitter and receiver keep up to date.
#pragma once

#include <cstdint>

namespace zv {

struct BatchCounters {
    int32_t TxDoneBytes = 0;      // sizes of outgoing files finished
    int32_t TxFilePosition = 0;   // bytes of the current outgoing file confirmed
    int32_t TxSkippedBytes = 0;   // bytes not sent because the receiver had them
    int32_t TxStartTick = 0;      // tick the current outgoing file began; 0 none yet
    uint16_t TxCps = 0;           // current transmit rate, bytes per second
    int32_t RxDoneBytes = 0;
    int32_t RxFilePosition = 0;
    int32_t RxSkippedBytes = 0;
    int32_t RxStartTick = 0;
    uint16_t RxCps = 0;
    int32_t BatchStartTick = 0;   // tick taken as the start of the batch
};

}  // namespace zv
