#include "platform/dialog_keys.h"

#include <algorithm>
#include <vector>

#include "platform/controls.h"
#include "cell_text.h"
#include "platform/dialog.h"
#include "window_record.h"

namespace plat {

namespace {

bool Usable(HWND control) { return IsWindowVisible(control) && IsWindowEnabled(control); }

intptr_t DialogCode(HWND control) { return control ? SendMessage(control, WM_GETDLGCODE, 0, 0) : 0; }

bool IsButton(HWND control) { return IsWindow(control) && control->className == "Button"; }

uint32_t ButtonType(HWND control) { return control->style & BS_TYPEMASK; }

bool IsPushButton(HWND control) {
    return IsButton(control) && (ButtonType(control) == BS_PUSHBUTTON || ButtonType(control) == BS_DEFPUSHBUTTON);
}

bool IsCheckOrRadio(HWND control) {
    if (!IsButton(control)) return false;
    const uint32_t type = ButtonType(control);
    return type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX;
}

bool IsRadio(HWND control) {
    return IsButton(control) && (ButtonType(control) == BS_RADIOBUTTON || ButtonType(control) == BS_AUTORADIOBUTTON);
}

// Labels and group boxes only name other controls.
bool TakesFocus(HWND control) { return Usable(control) && !(DialogCode(control) & DLGC_STATIC); }

bool IsTabStop(HWND control) { return Usable(control) && (control->style & WS_TABSTOP); }

// The controls of `control`'s group: from the nearest WS_GROUP control at or
// before it up to the next WS_GROUP control.
std::vector<HWND> GroupOf(HWND dialog, HWND control) {
    const std::vector<HWND>& children = dialog->children;
    auto self = std::ranges::find(children, control);
    if (self == children.end()) return {};
    auto first = self;
    while (first != children.begin() && !((*first)->style & WS_GROUP)) --first;
    auto last = self + 1;
    while (last != children.end() && !((*last)->style & WS_GROUP)) ++last;
    return {first, last};
}

// The next element of `items` after `from` that `wanted` accepts, around the
// end; null when there is none.
template <typename Wanted>
HWND NextAround(const std::vector<HWND>& items, HWND from, bool previous, Wanted wanted) {
    const auto count = static_cast<int>(items.size());
    if (count == 0) return nullptr;
    const auto at = static_cast<int>(std::ranges::find(items, from) - items.begin());
    const int step = previous ? count - 1 : 1;
    int start = at;
    if (at == count) start = previous ? 0 : count - 1;  // from nowhere: the first (last) item is next
    for (int i = 1; i <= count; ++i) {
        HWND candidate = items[static_cast<size_t>((start + i * step) % count)];
        if (candidate != from && wanted(candidate)) return candidate;
    }
    return nullptr;
}

// Entering a group of radio buttons lands on the one that is checked.
HWND CheckedRadioOfGroup(HWND dialog, HWND control) {
    if (!IsRadio(control) || SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) return control;
    for (HWND member : GroupOf(dialog, control)) {
        if (IsRadio(member) && TakesFocus(member) && SendMessage(member, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            return member;
        }
    }
    return control;
}

void MoveTab(HWND dialog, bool previous) {
    HWND focus = GetFocus();
    HWND from = focus;
    // From a radio button, the group's own tab stop would lead back into
    // the group; go on past it.
    for (size_t i = 0; i < dialog->children.size(); ++i) {
        HWND next = GetNextDlgTabItem(dialog, from, previous);
        if (!next) return;
        HWND target = CheckedRadioOfGroup(dialog, next);
        if (target != focus) {
            SetFocus(target);
            return;
        }
        from = next;
    }
}

void MoveInGroup(HWND dialog, bool previous) {
    HWND focus = GetFocus();
    HWND next = focus && focus != dialog ? GetNextDlgGroupItem(dialog, focus, previous) : focus;
    if (!next || next == focus) {
        MoveTab(dialog, previous);
        return;
    }
    SetFocus(next);
    if (IsButton(next) && ButtonType(next) == BS_AUTORADIOBUTTON) ClickButton(next);
}

HWND DefaultButton(HWND dialog) {
    for (HWND child : dialog->children) {
        if (IsButton(child) && ButtonType(child) == BS_DEFPUSHBUTTON) return child;
    }
    return GetDlgItem(dialog, IDOK);
}

void PressDefault(HWND dialog) {
    if (HWND button = DefaultButton(dialog)) {
        if (Usable(button)) ClickButton(button);
        return;
    }
    SendMessage(dialog, WM_COMMAND, MakeCommandWParam(IDOK, BN_CLICKED), 0);
}

char32_t Folded(char32_t ch) { return ch >= U'A' && ch <= U'Z' ? ch + (U'a' - U'A') : ch; }

// The character a single '&' in the text marks; 0 for none.
char32_t MarkedMnemonic(HWND control) {
    if (control->className == "Static" && (control->style & SS_NOPREFIX)) return 0;
    const std::u32string text = DecodeUtf8(control->text);
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != U'&') continue;
        if (text[i + 1] != U'&') return Folded(text[i + 1]);
        ++i;
    }
    return 0;
}

char32_t MnemonicOf(HWND control) {
    const char32_t marked = MarkedMnemonic(control);
    return marked ? marked : control->mnemonic;
}

bool IsLetterOrDigit(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9'); }

// The letters of the shown label that could name it, first letters of
// words first.
std::vector<char32_t> Candidates(HWND control) {
    const bool literal = control->className == "Static" && (control->style & SS_NOPREFIX);
    const std::u32string text = DecodeUtf8(literal ? control->text : StripMnemonic(control->text));
    std::vector<char32_t> initials;
    std::vector<char32_t> others;
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = Folded(text[i]);
        if (!IsLetterOrDigit(c)) continue;
        const bool initial = i == 0 || !IsLetterOrDigit(Folded(text[i - 1]));
        auto& list = initial ? initials : others;
        if (std::ranges::find(list, c) == list.end()) list.push_back(c);
    }
    for (char32_t c : others) {
        if (std::ranges::find(initials, c) == initials.end()) initials.push_back(c);
    }
    return initials;
}

// Buttons and group boxes, and the labels of controls that take the focus.
bool WantsMnemonic(HWND dialog, HWND control) {
    if (control->className == "Button") return true;
    if (!(DialogCode(control) & DLGC_STATIC) || IsButton(control)) return false;
    const std::vector<HWND>& children = dialog->children;
    auto next = std::ranges::find(children, control) + 1;
    return next != children.end() && !(DialogCode(*next) & DLGC_STATIC);
}

// `given`: letters the dialog gave count too, not only those the texts mark.
bool PressMnemonic(HWND dialog, char32_t ch, bool given) {
    const char32_t wanted = Folded(ch);
    auto marked = [&](HWND c) { return Usable(c) && (given ? MnemonicOf(c) : MarkedMnemonic(c)) == wanted; };
    // The next one after the focus; the focus itself when it is the only one.
    HWND focus = GetFocus();
    HWND match = NextAround(dialog->children, focus, false, marked);
    if (!match && IsWindow(focus) && focus->parent == dialog && marked(focus)) match = focus;
    if (!match) return false;
    if (IsPushButton(match)) {
        ClickButton(match);
    } else if (IsCheckOrRadio(match)) {
        SetFocus(match);
        ClickButton(match);
    } else if (DialogCode(match) & DLGC_STATIC) {
        // A label names the control that follows it.
        const std::vector<HWND>& children = dialog->children;
        auto after = std::ranges::find(children, match);
        auto named = std::find_if(after, children.end(), [](HWND c) { return IsTabStop(c); });
        if (named != children.end()) SetFocus(*named);
    } else {
        SetFocus(match);
    }
    return true;
}

}  // namespace

void AssignMnemonics(HWND dialog) {
    if (!IsWindow(dialog)) return;
    std::vector<char32_t> taken;
    std::vector<HWND> waiting;
    for (HWND child : dialog->children) {
        child->mnemonic = 0;
        if (const char32_t marked = MarkedMnemonic(child)) {
            taken.push_back(marked);
        } else if (WantsMnemonic(dialog, child)) {
            waiting.push_back(child);
        }
    }
    // The control with the fewest letters left chooses first, so a short
    // label is not left without one by a long label that had others.
    auto free = [&taken](HWND c) {
        std::vector<char32_t> left;
        for (char32_t letter : Candidates(c)) {
            if (std::ranges::find(taken, letter) == taken.end()) left.push_back(letter);
        }
        return left;
    };
    while (!waiting.empty()) {
        auto scarcest = std::ranges::min_element(waiting, {}, [&](HWND c) { return free(c).size(); });
        const std::vector<char32_t> left = free(*scarcest);
        if (!left.empty()) {
            (*scarcest)->mnemonic = left.front();
            taken.push_back(left.front());
        }
        waiting.erase(scarcest);
    }
}

char32_t GetMnemonic(HWND control) { return IsWindow(control) ? MnemonicOf(control) : 0; }

int GetMnemonicIndex(HWND control) {
    if (!IsWindow(control)) return -1;
    const bool literal = control->className == "Static" && (control->style & SS_NOPREFIX);
    if (!literal) {
        const std::u32string text = DecodeUtf8(control->text);
        int shown = 0;
        for (size_t i = 0; i < text.size(); ++i, ++shown) {
            if (text[i] != U'&') continue;
            if (i + 1 < text.size() && text[i + 1] != U'&') return shown;
            ++i;  // "&&" shows one '&'
        }
    }
    const char32_t letter = control->mnemonic;
    if (!letter) return -1;
    const std::u32string text = DecodeUtf8(literal ? control->text : StripMnemonic(control->text));
    int first = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (Folded(text[i]) != letter) continue;
        if (i == 0 || !IsLetterOrDigit(Folded(text[i - 1]))) return static_cast<int>(i);
        if (first < 0) first = static_cast<int>(i);
    }
    return first;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous) {
    if (!IsWindow(dialog)) return nullptr;
    return NextAround(dialog->children, control, previous, IsTabStop);
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, bool previous) {
    if (!IsWindow(dialog)) return nullptr;
    HWND next = NextAround(GroupOf(dialog, control), control, previous, TakesFocus);
    return next ? next : control;
}

bool HandleDialogKey(HWND dialog, const KeyStroke& stroke) {
    if (!IsWindow(dialog)) return false;
    HWND focus = GetFocus();
    if (focus == dialog) focus = nullptr;
    const intptr_t code = DialogCode(focus);
    if (stroke.alt) return stroke.ch && PressMnemonic(dialog, stroke.ch, true);
    switch (stroke.key) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) return false;
            MoveTab(dialog, stroke.shift);
            return true;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return false;
            MoveInGroup(dialog, stroke.key == VK_LEFT || stroke.key == VK_UP);
            return true;
        case VK_RETURN:
            if (code & DLGC_WANTALLKEYS) return false;
            if (IsPushButton(focus)) {
                ClickButton(focus);
            } else {
                PressDefault(dialog);
            }
            return true;
        case VK_SPACE:
            if (!IsButton(focus)) return false;
            ClickButton(focus);
            return true;
        case VK_ESCAPE:
            if (code & DLGC_WANTALLKEYS) return false;
            SendMessage(dialog, WM_COMMAND, MakeCommandWParam(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<intptr_t>(GetDlgItem(dialog, IDCANCEL)));
            return true;
        default:
            break;
    }
    // Stray typing in a window that stays open beside the work (the status
    // window) must not press a button whose letter its text does not show.
    if (stroke.key == 0 && stroke.ch > U' ' && !(code & DLGC_WANTCHARS)) {
        return PressMnemonic(dialog, stroke.ch, IsModalDialog(dialog));
    }
    return false;
}

}  // namespace plat
