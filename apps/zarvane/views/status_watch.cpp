#include "views/status_watch.h"

#include <map>
#include <utility>

#include "platform/message.h"

namespace zarvane {

namespace {

// A remote sending garbage makes a report of every bad frame, many within
// one slice of the module: past a screenful only their number is kept.
constexpr size_t kMostReportsKept = 50;
// Announcements and figures are few between two looks; this bounds them
// should a remote announce files as fast as the line carries headers.
constexpr size_t kMostTextsKept = 1000;

// What was set on one window's controls.
struct Texts {
    std::vector<StatusText> texts;
    size_t reports = 0;    // reports among `texts`
    size_t dropped = 0;    // reports (and texts past kMostTextsKept) not kept
};
struct Watched {
    plat::WNDPROC previous = nullptr;
    plat::HWND window = nullptr;   // the control's parent
};
struct Recorded {
    std::map<plat::HWND, Watched> controls;
    std::map<plat::HWND, Texts> windows;
};
Recorded& Record() {
    static Recorded record;
    return record;
}

void Note(plat::HWND control, plat::HWND window, std::string text) {
    Texts& r = Record().windows[window];
    int id = plat::GetDlgCtrlID(control);
    bool progress = IsProgressText(text);
    if (progress && !r.texts.empty() && r.texts.back().control == id && IsProgressText(r.texts.back().text)) {
        r.texts.back().text = std::move(text);
        return;
    }
    if (!progress && r.reports >= kMostReportsKept) {
        ++r.dropped;
        return;
    }
    if (r.texts.size() >= kMostTextsKept) {
        if (!progress) ++r.dropped;
        return;
    }
    if (!progress) ++r.reports;
    r.texts.push_back({id, std::move(text)});
}

intptr_t WatchProc(plat::HWND control, unsigned message, uintptr_t wParam, intptr_t lParam) {
    Recorded& r = Record();
    auto at = r.controls.find(control);
    if (at == r.controls.end()) return plat::DefWindowProc(control, message, wParam, lParam);
    Watched watched = at->second;
    if (message == plat::WM_SETTEXT && lParam != 0) Note(control, watched.window, reinterpret_cast<const char*>(lParam));
    if (message == plat::WM_DESTROY) r.controls.erase(at);
    return plat::CallWindowProc(watched.previous, control, message, wParam, lParam);
}

}  // namespace

bool IsProgressText(const std::string& text) {
    return text.rfind("Block ", 0) == 0 || text.rfind("Verify", 0) == 0 || text == ".";
}

void WatchStatusText(plat::HWND control) {
    Recorded& r = Record();
    if (!control || r.controls.count(control)) return;
    std::string now = plat::GetWindowText(control);
    plat::HWND window = plat::GetParent(control);
    r.controls[control] = {plat::SetWindowProc(control, &WatchProc), window};
    if (!now.empty()) Note(control, window, std::move(now));
}

std::vector<StatusText> TakeStatusTexts(plat::HWND window, size_t& dropped) {
    Recorded& r = Record();
    auto at = r.windows.find(window);
    if (at == r.windows.end()) return {};
    dropped += at->second.dropped;
    std::vector<StatusText> texts = std::move(at->second.texts);
    r.windows.erase(at);
    return texts;
}

void ForgetStatusTexts(plat::HWND window) { Record().windows.erase(window); }

}  // namespace zarvane
