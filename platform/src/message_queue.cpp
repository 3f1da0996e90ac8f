/*
 * Carries messages to window procedures, directly or through a shared queue, and supplies the
 * default handling. A sent message runs the window's procedure before the call returns; a posted
 * one waits until it is taken off the queue and dispatched. The window is checked on posting and
 * again on delivery, so a message for a window destroyed in between is dropped.
 */
#include <algorithm>
#include <deque>
#include <string>

#include "platform/message.h"
#include "platform/window.h"
#include "window_record.h"

namespace plat {

namespace {

std::deque<MSG>& Queue() {
    static std::deque<MSG> queue;
    return queue;
}

}  // namespace

long SendMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (!IsWindow(window)) return 0;
    return static_cast<long>(window->proc(window, message, wParam, lParam));
}

bool PostMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    // A null window is allowed, but PumpMessages takes such a message off the queue without
    // dispatching or counting it.
    if (window && !IsWindow(window)) return false;
    Queue().push_back({window, message, wParam, lParam});
    return true;
}

// With a filter, older messages for other windows keep their place. If nothing matches, the output
// is left as it was.
bool PeekMessage(MSG& message, HWND filter, bool remove) {
    auto& queue = Queue();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (filter && it->window != filter) continue;
        message = *it;
        // Erasing invalidates the iterator, so the message is copied first and the loop is left
        // right after.
        if (remove) queue.erase(it);
        return true;
    }
    return false;
}

long DispatchMessage(const MSG& message) {
    return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

int PumpMessages() {
    int dispatched = 0;
    MSG message;
    // Each message is off the queue before it is dispatched, so a handler can post, purge or pump
    // itself. What handlers post is handled in this same call, which ends only when the queue is
    // empty.
    while (PeekMessage(message, nullptr, true)) {
        if (!message.window) continue;
        DispatchMessage(message);
        ++dispatched;
    }
    return dispatched;
}

int QueuedMessageCount() { return static_cast<int>(Queue().size()); }

// Handles can be reused, so messages left for a dead window could otherwise reach a new one.
void PurgeMessages(HWND window) {
    std::erase_if(Queue(), [window](const MSG& message) { return message.window == window; });
}

// Calls the given procedure directly; going through SendMessage would enter the window's current
// procedure again, without end if that is the caller.
intptr_t CallWindowProc(WNDPROC previous, HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (!previous || !IsWindow(window)) return 0;
    return previous(window, message, wParam, lParam);
}

intptr_t DefWindowProc(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (!IsWindow(window)) return 0;
    switch (message) {
        case WM_SETTEXT:
            window->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            // With redraw off the text still changes, but the window is not marked for painting.
            if (window->redraw) window->invalid = true;
            return 1;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (!buffer || wParam == 0) return 0;
            // wParam counts the terminator: with 4, "Hello" is cut to "Hel" and 3 is returned. The
            // check for 0 above keeps the subtraction from wrapping.
            const size_t count = std::min(window->text.size(), static_cast<size_t>(wParam) - 1);
            window->text.copy(buffer, count);
            buffer[count] = '\0';
            return static_cast<intptr_t>(count);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<intptr_t>(window->text.size());
        case WM_SETREDRAW:
            window->redraw = wParam != 0;
            return 0;
        case WM_SETFONT:
            window->font = reinterpret_cast<HFONT>(wParam);
            if (lParam) InvalidateRect(window, true);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<intptr_t>(window->font);
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // Even with nothing to draw, this fills the background, if there is one, and clears
            // the invalid flag.
            BeginPaint(window, paint);
            EndPaint(window, paint);
            return 0;
        }
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        default:
            return 0;
    }
}

}  // namespace plat
