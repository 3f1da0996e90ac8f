/*
 * Runs an edit control over the window's UTF-8 text, with the selection and scroll position held
 * beside it in EditData. Typing, deleting and EM_REPLACESEL all end in ReplaceSelection, which
 * applies the byte limit, edits the text, collapses the selection and brings the caret into view.
 * Rows are not stored: ScrollToCaret and PaintEdit each rebuild them with Layout, and must pass
 * the same width and wrap rule or the caret will not sit on the painted text.
 */
#include <algorithm>

#include "builtin_classes.h"
#include "cell_text.h"
#include "control_paint.h"
#include "platform/caret.h"
#include "platform/controls.h"
#include "platform/feedback.h"
#include "platform/keyboard.h"
#include "window_record.h"

namespace plat {

namespace {

constexpr size_t kDefaultLimit = 30000;

// ReplaceSelection relies on selStart <= selEnd <= text size; code that sets the offsets must keep
// that order, or its subtraction wraps around.
struct EditData : WindowData {
    size_t selStart = 0;          // byte offset where the selection starts
    size_t selEnd = 0;            // byte offset where it ends: the caret
    size_t limit = kDefaultLimit; // most bytes typing or EM_REPLACESEL may make
    int firstRow = 0;             // the first row shown
    int firstColumn = 0;          // single-line: the first column shown
};

EditData& StateOf(HWND window) {
    // The state is made on first use, so whichever message comes first finds the defaults.
    if (!DataOf<EditData>(window)) window->data = std::make_unique<EditData>();
    return *DataOf<EditData>(window);
}

// UTF-8 bytes after a character's first have the form 10xxxxxx.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Moves an offset inside a character back to its first byte and clamps one past the end. In a text
// holding only é (two bytes), 1 becomes 0, while 2 and 9 become 2.
size_t SnapBack(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    while (offset > 0 && offset < text.size() && IsContinuation(text[offset])) --offset;
    return offset;
}

// Counts the continuation bytes that follow instead of trusting the lead byte, so malformed text
// still advances by at least one.
size_t SequenceLength(const std::string& text, size_t i) {
    size_t length = 1;
    while (i + length < text.size() && IsContinuation(text[i + length])) ++length;
    return length;
}

// One character back or forward from `offset`; a line end counts as one.
size_t StepBack(const std::string& text, size_t offset) {
    if (offset == 0) return 0;
    size_t from = SnapBack(text, offset - 1);
    // In "a\r\nb", stepping back from 3 finds the line feed at 2 and goes on to 1, so the caret
    // does not stop inside the pair.
    if (from > 0 && text[from] == '\n' && text[from - 1] == '\r') --from;
    return from;
}

size_t StepForward(const std::string& text, size_t offset) {
    if (offset >= text.size()) return text.size();
    if (text.compare(offset, 2, "\r\n") == 0) return offset + 2;
    return offset + SequenceLength(text, offset);
}

size_t LineStart(const std::string& text, size_t offset) {
    // The search begins before the offset because a line feed at the offset ends the current line.
    // At 0 the subtraction would wrap and search the whole text.
    const size_t lineFeed = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
    return lineFeed == std::string::npos ? 0 : lineFeed + 1;
}

size_t LineEnd(const std::string& text, size_t offset) {
    const size_t lineFeed = text.find('\n', offset);
    if (lineFeed == std::string::npos) return text.size();
    // Stops before the carriage return, unless the offset is already on the line feed, where that
    // would move it backwards.
    return lineFeed > offset && text[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
}

struct Row {
    size_t start = 0;        // byte offset of the row's first cell
    std::u32string cells;    // what it shows
};

// The rows the text occupies at `width` columns; `wrap` breaks long lines.
std::vector<Row> Layout(const std::string& text, int width, bool wrap) {
    // Empty text still has one row, so the caret has a place.
    std::vector<Row> rows(1);
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.push_back({i + 2, {}});
            i += 2;
            continue;
        }
        if (text[i] == '\n') {
            rows.push_back({i + 1, {}});
            ++i;
            continue;
        }
        const size_t length = SequenceLength(text, i);
        // A row breaks only when another character needs space. At width 3, "abc" stays one row,
        // while "abcd" adds a second starting at byte 3.
        if (wrap && width > 0 && static_cast<int>(rows.back().cells.size()) == width) rows.push_back({i, {}});
        rows.back().cells += DecodeUtf8(std::string_view(text).substr(i, length));
        i += length;
    }
    return rows;
}

bool IsMultiline(HWND window) { return window->style & ES_MULTILINE; }

// Moves the view so the caret's row (and, single-line, its column) shows.
void ScrollToCaret(HWND window) {
    EditData& state = StateOf(window);
    const RECT client = GetClientRect(window);
    const bool wrap = IsMultiline(window) && !(window->style & ES_AUTOHSCROLL);
    const std::vector<Row> rows = Layout(window->text, client.right, wrap);
    // Takes the last row starting at or before the caret. With rows starting at 0 and 3, a caret
    // at 3 belongs to the second row, not the end of the first.
    int caretRow = 0;
    while (caretRow + 1 < static_cast<int>(rows.size()) && rows[static_cast<size_t>(caretRow) + 1].start <= state.selEnd) ++caretRow;
    // At least one row is assumed; a height of 0 would scroll past the caret.
    const int height = std::max(1, client.bottom);
    if (caretRow < state.firstRow) state.firstRow = caretRow;
    // Scrolls just far enough: with height 5, a caret on row 7 makes row 3 the first shown.
    if (caretRow >= state.firstRow + height) state.firstRow = caretRow - height + 1;
    const Row& row = rows[static_cast<size_t>(caretRow)];
    const auto caretColumn = static_cast<int>(
        DecodeUtf8(std::string_view(window->text).substr(row.start, state.selEnd - row.start)).size());
    const int width = std::max(1, client.right);
    if (caretColumn < state.firstColumn) state.firstColumn = caretColumn;
    if (caretColumn >= state.firstColumn + width) state.firstColumn = caretColumn - width + 1;
    // A multi-line edit does not scroll sideways; its caret stays inside.
    const int caretX = IsMultiline(window) ? std::min(caretColumn, width - 1) : caretColumn - state.firstColumn;
    SetCaretPos(window, caretX, caretRow - state.firstRow);
}

void Notify(HWND window, unsigned code) {
    if (window->parent) {
        SendMessage(window->parent, WM_COMMAND, MakeCommandWParam(window->id, code), reinterpret_cast<intptr_t>(window));
    }
}

// Replaces the selection with as much of `insert` as the limit allows;
// false when the limit cut it short.
bool ReplaceSelection(HWND window, std::string insert) {
    EditData& state = StateOf(window);
    // The selected bytes are about to go, so they count as free space. With limit 10, 9 bytes of
    // text and 1 selected, room is 2; inserting "aé" (3 bytes) is then cut to "a", because
    // SnapBack will not split the é. Text already over the limit leaves room 0.
    const size_t kept = window->text.size() - (state.selEnd - state.selStart);
    const size_t room = state.limit > kept ? state.limit - kept : 0;
    bool fits = insert.size() <= room;
    if (!fits) insert.resize(SnapBack(insert, room));
    window->text.replace(state.selStart, state.selEnd - state.selStart, insert);
    // The selection must collapse behind the insertion before ScrollToCaret, which reads selEnd
    // against the new text.
    state.selStart += insert.size();
    state.selEnd = state.selStart;
    ScrollToCaret(window);
    InvalidateRect(window, true);
    return fits;
}

void Type(HWND window, char32_t code) {
    EditData& state = StateOf(window);
    if (window->style & ES_READONLY) return;
    if (code == 8) {
        if (state.selStart == state.selEnd) {
            if (state.selStart == 0) return;
            // With nothing selected, Backspace first selects the previous character, then deletes
            // it like any selection.
            state.selStart = StepBack(window->text, state.selStart);
        }
        ReplaceSelection(window, "");
    } else if (code == 13) {
        if (!IsMultiline(window) || !(window->style & ES_WANTRETURN)) return;
        if (!ReplaceSelection(window, "\r\n")) {
            Notify(window, EN_MAXTEXT);
            return;
        }
    } else if (code >= 32 && code != 127) {
        // The limit counts bytes, so a single character may need room for up to four.
        if (!ReplaceSelection(window, EncodeUtf8(std::u32string(1, code)))) {
            MessageBeep(0);
            Notify(window, EN_MAXTEXT);
            return;
        }
    } else {
        return;
    }
    Notify(window, EN_CHANGE);
}

// Left, Right, Home and End move the caret and drop the selection; Delete
// removes the selection or the character after the caret.
void KeyDown(HWND window, uintptr_t key) {
    EditData& state = StateOf(window);
    const std::string& text = window->text;
    // Movement starts from the selection's end: with ASCII text and 2 to 5 selected, Left goes to
    // 4.
    size_t caret = state.selEnd;
    switch (key) {
        case VK_LEFT: caret = StepBack(text, caret); break;
        case VK_RIGHT: caret = StepForward(text, caret); break;
        case VK_HOME: caret = LineStart(text, caret); break;
        case VK_END: caret = LineEnd(text, caret); break;
        case VK_DELETE:
            if (window->style & ES_READONLY) return;
            if (state.selStart == state.selEnd) state.selEnd = StepForward(text, state.selEnd);
            // Still empty means the caret was at the end of the text: nothing changes and no
            // EN_CHANGE is sent.
            if (state.selStart == state.selEnd) return;
            ReplaceSelection(window, "");
            Notify(window, EN_CHANGE);
            return;
        default: return;
    }
    state.selStart = state.selEnd = caret;
    ScrollToCaret(window);
    InvalidateRect(window, true);
}

void SetSelection(HWND window, intptr_t start, intptr_t end) {
    EditData& state = StateOf(window);
    const std::string& text = window->text;
    // A negative end means the end of the text, so 0 and -1 select everything. A negative start
    // collapses the selection at the end offset, and reversed offsets are swapped below.
    const size_t last = end < 0 ? text.size() : SnapBack(text, static_cast<size_t>(end));
    const size_t first = start < 0 ? last : SnapBack(text, static_cast<size_t>(start));
    state.selStart = std::min(first, last);
    state.selEnd = std::max(first, last);
    ScrollToCaret(window);
}

void PaintEdit(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, paint);
    PrepareControl(window, dc, CTLCOLOR_EDIT, false);
    const RECT client = GetClientRect(window);
    const EditData& state = StateOf(window);
    const bool multiline = IsMultiline(window);
    const std::vector<Row> rows = Layout(window->text, client.right, multiline && !(window->style & ES_AUTOHSCROLL));
    const int shown = multiline ? client.bottom : 1;
    for (int y = 0; y < shown; ++y) {
        const auto index = static_cast<size_t>(state.firstRow + y);
        if (index >= rows.size()) break;
        std::u32string cells = rows[index].cells;
        // Drops the columns scrolled off to the left, matching the firstColumn that ScrollToCaret
        // subtracts from the caret position.
        if (!multiline) cells.erase(0, std::min(cells.size(), static_cast<size_t>(state.firstColumn)));
        ExtTextOut(dc, 0, y, ETO_CLIPPED, &client, EncodeUtf8(cells));
    }
    EndPaint(window, paint);
}

}  // namespace

intptr_t EditProc(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_SETTEXT: {
            const intptr_t result = DefWindowProc(window, message, wParam, lParam);
            EditData& state = StateOf(window);
            // Old offsets could lie beyond the end of the new text.
            state.selStart = state.selEnd = 0;
            state.firstRow = state.firstColumn = 0;
            SetCaretPos(window, 0, 0);
            return result;
        }
        case WM_SETFOCUS:
            CreateCaret(window);
            ScrollToCaret(window);
            return 0;
        case WM_KILLFOCUS: DestroyCaret(window); return 0;
        case WM_KEYDOWN: KeyDown(window, wParam); return 0;
        case WM_CHAR: Type(window, static_cast<char32_t>(wParam)); return 0;
        case EM_GETSEL: {
            const EditData& state = StateOf(window);
            // Start goes in the low 16 bits and end in the high 16, so 2 to 5 gives 0x00050002.
            // Each is capped at 0xFFFF to keep it out of the other's half.
            return static_cast<intptr_t>(std::min<size_t>(state.selStart, 0xFFFF) | (std::min<size_t>(state.selEnd, 0xFFFF) << 16));
        }
        case EM_SETSEL: SetSelection(window, static_cast<intptr_t>(wParam), lParam); return 0;
        case EM_REPLACESEL:
            // A null pointer deletes the selection. ES_READONLY is not checked here; it stops only
            // keyboard edits.
            if (!ReplaceSelection(window, lParam ? reinterpret_cast<const char*>(lParam) : "")) Notify(window, EN_MAXTEXT);
            return 0;
        case EM_LIMITTEXT: StateOf(window).limit = wParam ? static_cast<size_t>(wParam) : kDefaultLimit; return 0;
        case EM_GETLINECOUNT: return static_cast<intptr_t>(SplitLines(window->text).size());
        case EM_GETFIRSTVISIBLELINE: return StateOf(window).firstRow;
        case WM_GETDLGCODE: {
            // Must match the Enter test in Type, so that a dialog leaves Enter to the control only
            // when it will insert a line break.
            const bool wantsReturn = IsMultiline(window) && (window->style & ES_WANTRETURN);
            return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS | (wantsReturn ? DLGC_WANTALLKEYS : 0);
        }
        case WM_PAINT: PaintEdit(window); return 0;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

std::vector<std::string> GetEditLines(HWND edit) {
    return IsWindow(edit) ? SplitLines(edit->text) : std::vector<std::string>{};
}

}  // namespace plat
