/*
 * Passes message boxes to an installed handler, or records and answers them at once when there is
 * none. It also holds the hook through which long-running code yields. Handler and hook are copied
 * out under the lock and run after its release, so they can call back in here without deadlock.
 */
#include "platform/message_box.h"

#include <mutex>

namespace plat {

namespace {

std::mutex stateMutex;
MessageBoxHandler handler;
std::vector<MessageBoxRequest> shownBoxes;
int headlessAnswer = 0;
std::function<void()> yieldHook;
// Kept per thread, so a hook running on one thread does not stop another thread from yielding.
thread_local bool insideYield = false;

int FirstButton(unsigned style) {
    // Only the button bits count; an icon flag beside MB_YESNO still gives IDYES.
    switch (style & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        default: return IDOK;
    }
}

// The module composes its texts with DOS line ends; the request promises LF.
std::string WithUnixLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR right before an LF goes: "a\r\nb\rc" becomes "a\nb\rc".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

}  // namespace

int MessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned style) {
    MessageBoxRequest request{owner, WithUnixLineEnds(text), WithUnixLineEnds(caption), style};
    MessageBoxHandler shown;
    {
        std::lock_guard lock(stateMutex);
        if (!handler) {
            shownBoxes.push_back(request);
            // An answer of 0 means none was set. A set answer is returned as it is, even if the
            // style has no such button.
            return headlessAnswer != 0 ? headlessAnswer : FirstButton(style);
        }
        shown = handler;
    }
    // Outside the lock: an interactive box runs a message loop of its own.
    return shown(request);
}

void SetMessageBoxHandler(MessageBoxHandler newHandler) {
    std::lock_guard lock(stateMutex);
    handler = std::move(newHandler);
}

std::vector<MessageBoxRequest>& ShownMessageBoxes() {
    return shownBoxes;
}

void SetHeadlessMessageBoxAnswer(int answer) {
    std::lock_guard lock(stateMutex);
    headlessAnswer = answer;
}

void Yield() {
    // A pump that dispatches into code that yields again must not recurse
    // without bound.
    if (insideYield) return;
    std::function<void()> hook;
    {
        std::lock_guard lock(stateMutex);
        hook = yieldHook;
    }
    // Calling an empty std::function would throw.
    if (!hook) return;
    struct Guard {
        Guard() { insideYield = true; }
        // Runs even if the hook throws; otherwise this thread could never yield again.
        ~Guard() { insideYield = false; }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    } guard;
    hook();
}

void SetYieldHook(std::function<void()> hook) {
    std::lock_guard lock(stateMutex);
    yieldHook = std::move(hook);
}

}  // namespace plat
