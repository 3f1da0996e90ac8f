// The transfer log: one line per finished file, in the DSZLOG convention.
#pragma once

#include <cstdint>
#include <string>

namespace zv {

struct Module;

// `result` is the file's letter ('h', 'e', 'l' sending; 'H', 'E', 'L'
// receiving); `cps` the file's measured rate. On a line without a modem
// rate the bps field holds that rate at 10 bits a byte instead of
// `linkRate`, which there is only a nominal figure for the time-outs.
void WriteTransferLog(Module& m, char result, int32_t bytes, uint32_t linkRate, uint32_t cps, uint16_t errors,
                      uint16_t flowStops, uint16_t lastBlockLength, const std::string& path);

}  // namespace zv
