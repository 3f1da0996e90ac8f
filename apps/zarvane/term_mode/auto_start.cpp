#include "term_mode/auto_start.h"

namespace zarvane {

AutoStartMatcher::AutoStartMatcher(std::string autoStart) : autoStart_(std::move(autoStart)) {}

AutoStartMatcher::Outcome AutoStartMatcher::Feed(const uint8_t* data, size_t size) {
    Outcome out;
    if (autoStart_.empty()) {
        out.show.assign(reinterpret_cast<const char*>(data), size);
        return out;
    }
    for (size_t i = 0; i < size; ++i) {
        held_.push_back(static_cast<char>(data[i]));
        // A failed match may still hide a shorter one at its end ("\r\r..."),
        // so bytes leave from the front one at a time.
        while (!held_.empty() && autoStart_.compare(0, held_.size(), held_) != 0) {
            if (shown_ > 0) {
                --shown_;
            } else {
                out.show.push_back(held_.front());
            }
            held_.erase(0, 1);
        }
        if (held_.size() == autoStart_.size()) {
            out.started = true;
            out.forModule = autoStart_;
            out.forModule.append(reinterpret_cast<const char*>(data) + i + 1, size - i - 1);
            Reset();
            return out;
        }
    }
    return out;
}

std::string AutoStartMatcher::ShowHeld() {
    std::string unshown = held_.substr(shown_);
    shown_ = held_.size();
    return unshown;
}

void AutoStartMatcher::Reset() {
    held_.clear();
    shown_ = 0;
}

}  // namespace zarvane
