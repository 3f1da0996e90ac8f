#include "dialog_cells.h"

#include <algorithm>
#include <map>
#include <vector>

#include "cell_text.h"
#include "control_paint.h"
#include "platform/controls.h"

namespace plat {

namespace {

// One axis of the dialog: its distinct edges in dialog units, and rules of
// the form "cell of `to` >= cell of `from` + gap" between them. Every rule
// points from a smaller edge to a larger one, so one pass in each
// direction solves them all.
class Axis {
public:
    // `unit`: dialog units in a cell; `extent`: the template's size in
    // dialog units on this axis.
    Axis(int unit, int extent) : unit_(unit), extent_(std::max(1, extent)) {}

    void Edge(int units) { edges_.push_back(units); }
    // Only between edges already given.
    void AtLeast(int from, int to, int gap) { rules_.push_back({from, to, gap}); }

    // The cell of every edge within `limit` cells where the rules allow:
    // near its own cell when the template fits the cells, else near its
    // place in proportion (the controls spread over the cells as over the
    // template, keeping a cell of margin where the template has half a
    // cell or more); as low as the rules allow when `packed`, which drops
    // the margins too. Beyond `limit` only where the rules need more room.
    std::map<int, int> Solve(int limit, bool packed) {
        std::sort(edges_.begin(), edges_.end());
        edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
        const size_t n = edges_.size();
        if (n == 0) return {};
        std::vector<std::vector<std::pair<size_t, int>>> after(n);  // rules leaving each edge
        std::vector<std::vector<std::pair<size_t, int>>> before(n); // rules reaching each edge
        for (size_t i = 0; i + 1 < n; ++i) {
            after[i].push_back({i + 1, 0});
            before[i + 1].push_back({i, 0});
        }
        for (const Rule& r : rules_) {
            const size_t from = IndexOf(r.from);
            const size_t to = IndexOf(r.to);
            if (from >= to) continue;
            after[from].push_back({to, r.gap});
            before[to].push_back({from, r.gap});
        }
        // A template that fits keeps its cells (4 and 8 units each); one
        // larger than the cells it gets is spread over them in proportion.
        const bool fits = (edges_.back() + unit_ - 1) / unit_ <= limit;
        const int lead = !packed && !fits && edges_.front() >= unit_ / 2 ? 1 : 0;
        const int margin = fits ? limit * unit_ - edges_.back() : extent_ - edges_.back();
        const int tail = !packed && margin >= unit_ / 2 ? 1 : 0;
        // The highest each edge may lie so that the rest still fits.
        std::vector<int> highest(n, limit - tail);
        for (size_t i = n; i-- > 0;) {
            for (auto [to, gap] : after[i]) highest[i] = std::min(highest[i], highest[to] - gap);
        }
        const int spread = std::max(1, edges_.back() - edges_.front());
        const int room = std::max(0, limit - lead - tail);
        auto place = [&](int units) {
            if (packed) return 0;
            if (fits) return std::max(0, units / unit_);
            return lead + (2 * (units - edges_.front()) * room + spread) / (2 * spread);
        };
        std::vector<int> cell(n, 0);
        std::map<int, int> cells;
        int wanted = 0;
        for (size_t i = 0; i < n; ++i) {
            int lowest = 0;
            for (auto [from, gap] : before[i]) lowest = std::max(lowest, cell[from] + gap);
            // Edges less than half a cell apart are meant to line up.
            if (i == 0 || edges_[i] - edges_[i - 1] >= unit_ / 2) {
                wanted = place(edges_[i]);
            }
            cell[i] = std::max(lowest, std::min(wanted, highest[i]));
            cells[edges_[i]] = cell[i];
        }
        return cells;
    }

    // Cells a control of `units` takes at the least: its size in cells,
    // or in proportion where the template is spread, rounded, and one
    // cell. Call after every Edge.
    int Span(int units, int limit) const {
        if (units <= 0) return 0;
        const auto [lowest, highest] = std::minmax_element(edges_.begin(), edges_.end());
        const int low = *lowest;
        const int high = *highest;
        if ((high + unit_ - 1) / unit_ <= limit) return std::max(1, units / unit_);
        const int spread = std::max(1, high - low);
        const int room = std::max(1, limit - (low >= unit_ / 2 ? 1 : 0) - (extent_ - high >= unit_ / 2 ? 1 : 0));
        return std::max(1, (2 * units * room + spread) / (2 * spread));
    }

private:
    struct Rule {
        int from;
        int to;
        int gap;
    };
    size_t IndexOf(int units) const {
        return static_cast<size_t>(std::lower_bound(edges_.begin(), edges_.end(), units) - edges_.begin());
    }
    int unit_;
    int extent_;
    std::vector<int> edges_;
    std::vector<Rule> rules_;
};

bool IsGroupBox(HWND control) {
    return control->className == "Button" && (control->style & BS_TYPEMASK) == BS_GROUPBOX;
}

// Columns the control's text needs to show whole.
int TextColumns(HWND control) {
    const bool isStatic = control->className == "Static";
    if (!isStatic && control->className != "Button") return 0;
    const std::string text = isStatic && (control->style & SS_NOPREFIX) ? control->text : StripMnemonic(control->text);
    int widest = 0;
    for (const std::string& line : SplitLines(text)) {
        widest = std::max(widest, static_cast<int>(DecodeUtf8(line).size()));
    }
    if (isStatic || widest == 0) return widest;
    switch (control->style & BS_TYPEMASK) {
        case BS_GROUPBOX: return widest + 5;  // "+- " before, " +" after
        default: return widest + 4;           // "[ " and " ]", or the mark "[x] "
    }
}

bool Inside(const RECT& inner, const RECT& outer) {
    return outer.left < inner.left && inner.right < outer.right && outer.top < inner.top && inner.bottom < outer.bottom;
}

// The smallest group box around the control, if any.
HWND BoxAround(HWND control, const std::vector<HWND>& boxes) {
    HWND found = nullptr;
    for (HWND box : boxes) {
        if (box == control || !Inside(control->units, box->units)) continue;
        if (!found || Inside(box->units, found->units)) found = box;
    }
    return found;
}


// The controls' rectangles, except that two controls (not group boxes)
// the template lets overlap a little - a check box reaching a unit into
// the next one's row - are made to meet instead, along the axis where they
// overlap less.
std::vector<RECT> Separated(const std::vector<HWND>& children) {
    std::vector<RECT> rects;
    for (HWND child : children) rects.push_back(child->units);
    for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size(); ++j) {
            if (IsGroupBox(children[i]) || IsGroupBox(children[j])) continue;
            RECT& a = rects[i];
            RECT& b = rects[j];
            const int across = std::min(a.right, b.right) - std::max(a.left, b.left);
            const int down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
            if (across <= 0 || down <= 0) continue;
            if (down * 4 <= across * 8) {
                RECT& upper = a.top <= b.top ? a : b;
                const RECT& lower = a.top <= b.top ? b : a;
                if (lower.top > upper.top) upper.bottom = lower.top;
            } else {
                RECT& left = a.left <= b.left ? a : b;
                const RECT& right = a.left <= b.left ? b : a;
                if (right.left > left.left) left.right = right.left;
            }
        }
    }
    return rects;
}

}  // namespace

void LayOutDialogCells(HWND dialog, bool compact) {
    if (!IsWindow(dialog)) return;
    dialog->compact = compact;
    // The size the template gives, in cells.
    const RECT& u = dialog->units;
    RECT outer{CellsAcross(u.left), CellsDown(u.top), CellsAcross(u.right), CellsDown(u.bottom)};
    const int frame = HasFrame(dialog) ? 2 : 0;
    const int columns = std::max(0, outer.right - outer.left - frame);
    const int rows = std::max(0, outer.bottom - outer.top - frame);

    std::vector<HWND> boxes;
    for (HWND child : dialog->children) {
        if (IsGroupBox(child)) boxes.push_back(child);
    }
    Axis across(4, u.right - u.left);
    Axis down(8, u.bottom - u.top);
    const std::vector<HWND>& children = dialog->children;
    const std::vector<RECT> rects = Separated(children);
    for (const RECT& r : rects) {
        across.Edge(r.left);
        across.Edge(r.right);
        down.Edge(r.top);
        down.Edge(r.bottom);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        HWND child = children[i];
        const RECT& r = rects[i];
        // Texts set later (a transfer's lines) fit in the control or are shortened.
        if (child->textColumns < 0) child->textColumns = TextColumns(child);
        across.AtLeast(r.left, r.right, std::max(child->textColumns, across.Span(r.right - r.left, columns)));
        down.AtLeast(r.top, r.bottom, IsGroupBox(child) ? 2 : down.Span(r.bottom - r.top, rows));
        if (HWND box = BoxAround(child, boxes)) {
            const RECT& b = box->units;
            across.AtLeast(b.left, r.left, 1);
            across.AtLeast(r.right, b.right, 1);
            down.AtLeast(b.top, r.top, 1);
            down.AtLeast(r.bottom, b.bottom, 1);
        }
    }
    const std::map<int, int> x = across.Solve(columns, false);
    const std::map<int, int> y = down.Solve(rows, compact);
    int usedColumns = 0;
    int usedRows = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const RECT& r = rects[i];
        children[i]->rect = {x.at(r.left), y.at(r.top), x.at(r.right), y.at(r.bottom)};
        usedColumns = std::max(usedColumns, children[i]->rect.right);
        usedRows = std::max(usedRows, children[i]->rect.bottom);
    }
    // Controls that need more room than the template gives get it.
    outer.right = outer.left + frame + std::max(columns, usedColumns);
    outer.bottom = outer.top + frame + (compact ? usedRows : std::max(rows, usedRows));
    dialog->rect = outer;
    InvalidateRect(dialog, true);
}

}  // namespace plat
