/*
 * Compares a drawn terminal frame with a stored text grid and checks the layout of a dialog's
 * controls. For the comparison, the frame becomes one UTF-8 string per row without trailing
 * blanks, and the rows are either written out as the new golden file or matched against the
 * existing one. The layout check works on the windows themselves: it converts their rectangles to
 * the dialog's client coordinates, then tests bounds, text width and overlap.
 */
#include "golden_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/controls.h"
#include "platform/utf8.h"

namespace zarvane {

namespace {

// An underlined cell is its character followed by U+0332 COMBINING LOW
// LINE, so a terminal or an editor shows the golden file's mnemonic
// letters underlined, as the terminal shows them.
std::vector<std::string> Rows(const TerminalFrame& frame) {
    std::vector<std::string> rows;
    for (int y = 0; y < frame.height; ++y) {
        std::u32string text;
        for (int x = 0; x < frame.width; ++x) {
            const plat::Cell cell = frame.At(x, y);
            text += cell.ch;
            if (cell.underline) text += U'\u0332';
        }
        std::string row = plat::EncodeUtf8(text);
        // On a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole
        // row is erased and compares as an empty line.
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

void ExpectGolden(const std::string& name, const TerminalFrame& frame) {
    const std::filesystem::path file = std::filesystem::path(ZV_GOLDEN_DIR) / (name + ".txt");
    const std::vector<std::string> actual = Rows(frame);
    // Only a value beginning with '1' selects writing. This path returns before any comparison, so
    // such a run says nothing about whether the frame was right.
    if (const char* update = std::getenv("ZV_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream out(file);
        for (const std::string& row : actual) out << row << '\n';
        return;
    }
    std::ifstream in(file);
    ASSERT_TRUE(in) << "no golden grid " << file << " (ZV_UPDATE_GOLDEN=1 writes it)";
    std::vector<std::string> expected;
    for (std::string row; std::getline(in, row);) expected.push_back(row);
    std::ostringstream diff;
    for (size_t y = 0; y < std::max(expected.size(), actual.size()); ++y) {
        const std::string want = y < expected.size() ? expected[y] : "<none>";
        const std::string got = y < actual.size() ? actual[y] : "<none>";
        if (want != got) diff << "row " << y << "\n  golden: [" << want << "]\n  drawn:  [" << got << "]\n";
    }
    EXPECT_TRUE(diff.str().empty()) << name << " differs from " << file << ":\n" << diff.str();
}

namespace {

bool IsGroupBox(plat::HWND control) {
    // The button type is a number held in the masked bits, not a flag of its own, so it has to be
    // compared as a whole.
    return plat::GetClassName(control) == "Button" &&
           (plat::GetWindowStyle(control) & plat::BS_TYPEMASK) == plat::BS_GROUPBOX;
}

bool Overlap(const plat::RECT& a, const plat::RECT& b) {
    // Right and bottom edges are exclusive: controls spanning columns 0 to 10 and 10 to 20 touch
    // without overlapping.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Within(const plat::RECT& inner, const plat::RECT& outer) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

std::string Label(plat::HWND control) {
    std::string shown;
    const std::string text = plat::GetWindowText(control);
    const bool literal = plat::GetClassName(control) == "Static" && (plat::GetWindowStyle(control) & plat::SS_NOPREFIX);
    for (size_t i = 0; i < text.size(); ++i) {
        // A single '&' marks a mnemonic and takes no column, while a doubled one shows as one:
        // "&Save" gives "Save" and "A && B" gives "A & B". Static controls with SS_NOPREFIX show
        // their text unchanged.
        if (!literal && text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
        if (!literal && text[i] == '&') ++i;
        shown += text[i];
    }
    return shown;
}

// Columns the control's own text needs; 0 where the text may be longer
// than the control by design (lines filled while a transfer runs).
int Needed(plat::HWND control) {
    // Decoded first, so that characters are counted rather than UTF-8 bytes.
    const auto length = static_cast<int>(plat::DecodeUtf8(Label(control)).size());
    if (length == 0) return 0;
    // A two-character caption needs 6 columns on a button and 7 on a group box. Classes other than
    // Button and Static yield 0, which puts no demand on their width.
    if (plat::GetClassName(control) == "Button") return length + (IsGroupBox(control) ? 5 : 4);
    return plat::GetClassName(control) == "Static" ? length : 0;
}

}  // namespace

void CheckDialog(plat::HWND dialog, const std::vector<int>& dynamicIds) {
    const plat::RECT client = plat::GetClientRect(dialog);
    const std::vector<plat::HWND> children = plat::GetChildren(dialog);
    auto rectOf = [dialog](plat::HWND c) {
        const plat::RECT d = plat::GetWindowRect(dialog);
        const plat::RECT r = plat::GetWindowRect(c);
        // Half the difference between outer and client width is one side's frame, taken as equally
        // thick at the top. With an outer width of 60 and a client width of 58 it is 1, so a
        // control one column right of the dialog's edge lands at client column 0.
        const int frame = (d.right - d.left - plat::GetClientRect(dialog).right) / 2;
        return plat::RECT{r.left - d.left - frame, r.top - d.top - frame, r.right - d.left - frame,
                          r.bottom - d.top - frame};
    };
    for (plat::HWND c : children) {
        const plat::RECT r = rectOf(c);
        const std::string name = "control " + std::to_string(plat::GetDlgCtrlID(c)) + " \"" + Label(c) + "\"";
        EXPECT_TRUE(Within(r, client)) << name << " leaves the dialog";
        const bool dynamic = std::ranges::find(dynamicIds, plat::GetDlgCtrlID(c)) != dynamicIds.end();
        if (!dynamic) {
            EXPECT_GE(r.right - r.left, Needed(c)) << name << " is cut";
        }
        for (plat::HWND other : children) {
            if (other == c) continue;
            const plat::RECT o = rectOf(other);
            // If c is a group box and the other is not, nothing is tested in this round; the outer
            // loop meets the same pair again with the roles swapped.
            if (!IsGroupBox(other)) {
                if (!IsGroupBox(c)) {
                    EXPECT_FALSE(Overlap(r, o)) << name << " overlaps " << plat::GetDlgCtrlID(other);
                }
                continue;
            }
            // Inside a box means off its border; a box may not cut through.
            const plat::RECT inner{o.left + 1, o.top + 1, o.right - 1, o.bottom - 1};
            // A control wholly outside the box is no concern of it. One that meets a box spanning
            // columns 0 to 20 must fit within 1 to 19.
            if (IsGroupBox(c) || !Overlap(r, o)) continue;
            EXPECT_TRUE(Within(r, inner)) << name << " lies on the border of group box " << Label(other);
        }
    }
}

}  // namespace zarvane
