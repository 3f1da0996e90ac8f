// The end of a batch and the sign-off.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

struct BatchEndRecord {
    int16_t BatchEndState = 0;   // step of BatchEndStep
    int16_t SignOffState = 0;    // step of SignOffStep
};

// Non-zero while work is left, 0 when done.
int BatchEndStep(Module& m);
int SignOffStep(Module& m);

}  // namespace zv
