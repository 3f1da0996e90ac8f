// Term mode's watch on the line for the module's auto-start string: the
// bytes a remote sender emits when it starts a batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarvane {

// Watches the bytes from the line for the auto-start string. Bytes that
// may be the start of it are held back from the screen until the next
// bytes decide; the string may arrive split over any number of reads.
class AutoStartMatcher {
public:
    // An empty string never matches.
    explicit AutoStartMatcher(std::string autoStart);

    struct Outcome {
        std::string show;        // bytes for the screen, in order
        bool started = false;    // the whole string arrived
        std::string forModule;   // started: the string and every byte after it in this read
    };
    // The next bytes from the line.
    Outcome Feed(const uint8_t* data, size_t size);
    // The held-back bytes not yet shown, for a line that has gone quiet
    // (a lone carriage return should not wait for the next byte). They go
    // on counting towards a match.
    std::string ShowHeld();
    // Some bytes are held back that the screen has not had yet.
    bool holding() const { return held_.size() > shown_; }
    // Forgets a partial match (after a transfer).
    void Reset();

private:
    std::string autoStart_;
    std::string held_;   // the longest tail of the input that begins the string
    size_t shown_ = 0;   // how many of `held_` ShowHeld has already given out
};

}  // namespace zarvane
