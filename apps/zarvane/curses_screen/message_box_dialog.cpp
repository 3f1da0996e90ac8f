#include "message_box_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/utf8.h"

namespace zarvane {

namespace {

constexpr int kWrapColumns = 60;  // longer lines are broken at blanks
constexpr int kCellWidth = 4;     // dialog units across a cell
constexpr int kCellHeight = 8;    // dialog units down a cell

struct Button {
    int id;
    const char* label;
};

std::vector<Button> ButtonsOf(unsigned style) {
    switch (style & plat::MB_TYPEMASK) {
        case plat::MB_OKCANCEL: return {{plat::IDOK, "OK"}, {plat::IDCANCEL, "Cancel"}};
        case plat::MB_ABORTRETRYIGNORE:
            return {{plat::IDABORT, "&Abort"}, {plat::IDRETRY, "&Retry"}, {plat::IDIGNORE, "&Ignore"}};
        case plat::MB_YESNOCANCEL: return {{plat::IDYES, "&Yes"}, {plat::IDNO, "&No"}, {plat::IDCANCEL, "Cancel"}};
        case plat::MB_YESNO: return {{plat::IDYES, "&Yes"}, {plat::IDNO, "&No"}};
        case plat::MB_RETRYCANCEL: return {{plat::IDRETRY, "&Retry"}, {plat::IDCANCEL, "Cancel"}};
        default: return {{plat::IDOK, "OK"}};
    }
}

int Width(const std::string& text) { return static_cast<int>(plat::DecodeUtf8(text).size()); }

// "[ Label ]", without the '&' that marks the mnemonic.
int ButtonWidth(const Button& b) {
    const std::string label = b.label;
    return Width(label) - static_cast<int>(std::ranges::count(label, '&')) + 4;
}

// The text's lines, each broken at blanks to fit the box.
std::vector<std::string> WrapText(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::u32string line = plat::DecodeUtf8(std::string_view(text).substr(start, end - start));
        while (static_cast<int>(line.size()) > kWrapColumns) {
            size_t cut = line.rfind(U' ', kWrapColumns);
            if (cut == std::u32string::npos || cut == 0) cut = kWrapColumns;
            lines.push_back(plat::EncodeUtf8(line.substr(0, cut)));
            line.erase(0, line[cut] == U' ' ? cut + 1 : cut);
        }
        lines.push_back(plat::EncodeUtf8(line));
        start = end + 1;
    }
    return lines;
}

struct BoxState {
    std::vector<Button> buttons;  // the answers, left to right
    int escapeAnswer = 0;         // what Escape answers; 0: Escape does nothing
};

intptr_t BoxProc(plat::HWND dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == plat::WM_INITDIALOG) {
        plat::SetWindowUserData(dialog, reinterpret_cast<void*>(lParam));
        return 1;
    }
    if (message != plat::WM_COMMAND) return 0;
    const auto* box = static_cast<const BoxState*>(plat::GetWindowUserData(dialog));
    if (!box) return 0;
    const int id = plat::CommandId(wParam);
    const bool isButton = std::ranges::any_of(box->buttons, [id](const Button& b) { return b.id == id; });
    if (isButton) {
        plat::EndDialog(dialog, id);
    } else if (id == plat::IDCANCEL && box->escapeAnswer != 0) {
        plat::EndDialog(dialog, box->escapeAnswer);
    }
    return 1;
}

// Escape means Cancel, or OK where OK is all there is to say.
int EscapeAnswer(const std::vector<Button>& buttons) {
    for (const Button& b : buttons) {
        if (b.id == plat::IDCANCEL) return plat::IDCANCEL;
    }
    return buttons.size() == 1 ? buttons.front().id : 0;
}

}  // namespace

int ShowMessageBoxDialog(const plat::MessageBoxRequest& request) {
    BoxState box{ButtonsOf(request.style), 0};
    box.escapeAnswer = EscapeAnswer(box.buttons);
    const std::vector<std::string> lines = WrapText(request.text);

    // In cells: a blank column on each side of the text, a blank row above
    // and below it, then the row of buttons, two apart.
    int textWidth = Width(request.caption) + 4;
    for (const std::string& line : lines) textWidth = std::max(textWidth, Width(line));
    int buttonsWidth = -2;
    for (const Button& b : box.buttons) buttonsWidth += ButtonWidth(b) + 2;
    const int inner = std::max(textWidth, buttonsWidth) + 4;
    const int rows = static_cast<int>(lines.size()) + 4;

    std::vector<plat::ControlTemplate> controls;
    int x = (inner - buttonsWidth) / 2;
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        const Button& b = box.buttons[i];
        const int width = ButtonWidth(b);
        const uint32_t kind = i == 0 ? plat::BS_DEFPUSHBUTTON : plat::BS_PUSHBUTTON;
        controls.push_back({"Button", b.label, b.id, x * kCellWidth, (rows - 2) * kCellHeight, width * kCellWidth,
                            kCellHeight, kind | plat::WS_TABSTOP | (i == 0 ? plat::WS_GROUP : 0u)});
        x += width + 2;
    }
    // The text follows the buttons: a line just before a button would be
    // taken for its label, and be given (and show) a letter of its own.
    for (size_t i = 0; i < lines.size(); ++i) {
        controls.push_back({"Static", lines[i].c_str(), -1, 2 * kCellWidth, (1 + static_cast<int>(i)) * kCellHeight,
                            (inner - 4) * kCellWidth, kCellHeight, plat::SS_LEFT | plat::SS_NOPREFIX});
    }
    const plat::DialogTemplate dialog{plat::WS_POPUP | plat::WS_CAPTION | plat::DS_MODALFRAME,
                                      0,
                                      0,
                                      (inner + 2) * kCellWidth,
                                      (rows + 2) * kCellHeight,
                                      request.caption.c_str(),
                                      "",
                                      0,
                                      controls};
    const intptr_t answer =
        plat::DialogBox(nullptr, dialog, nullptr, &BoxProc, reinterpret_cast<intptr_t>(&box));
    const bool chosen = std::ranges::any_of(box.buttons, [answer](const Button& b) { return b.id == answer; });
    if (chosen) return static_cast<int>(answer);
    return box.escapeAnswer != 0 ? box.escapeAnswer : box.buttons.front().id;
}

}  // namespace zarvane
