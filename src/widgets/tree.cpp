// Tree view.
//
//   [SECTION] Helpers    hierarchy walks with the cycle and depth guard, row captions
//   [SECTION] TreeNode   the node as a stand-alone row widget
//   [SECTION] TreeView   rows, selection, scrolling, pointer and keys
//
// Rows are rebuilt from the node flags on every paint and event, so expanding or collapsing
// a node (by any means) shows at once. Row metrics: 34 high, the list inset by 6 on every
// side, 20 of indent per level.
#include "veltrin/ui/tree.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "veltrin/ui/scene.hpp"

#include "detail.hpp"

namespace veltrin::ui {

// [SECTION] Helpers

namespace {

constexpr float kTextSize = 14;
constexpr int kTextWeight = 400;
constexpr float kSelectionRadius = 7;
constexpr float kClipRadius = 8;
constexpr float kNodeToggleZone = 30;  // a stand-alone node toggles left of this
constexpr float kViewToggleZone = 36;  // a view row toggles left of this plus the indent
constexpr float kWheelStep = 68;       // two rows per notch

[[noreturn]] void cycle_or_depth() {
    throw std::invalid_argument("Tree cycle/depth");
}

}  // namespace

// Every walk takes a fresh number and stamps each node it reaches with it, so a node met a
// second time (a repeat, or a cycle) is recognised in constant time and without allocating.
// Walks never nest: nothing runs between the stamping and the end of a walk but the walk.
struct detail::TreeWalk {
    std::uint64_t number;

    TreeWalk() {
        static std::atomic<std::uint64_t> last{0};
        number = last.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // Admits one node: refuses null, a node met before and a depth above the limit.
    void admit(const TreeNode* node, int depth) const {
        if (node == nullptr || depth > kMaxTreeDepth || node->walk_ == number) cycle_or_depth();
        node->walk_ = number;
    }

    // A whole hierarchy, collapsed branches included, refusing `forbidden` as well.
    void check(const TreeNode* node, int depth, const TreeNode* forbidden) const {
        if (node == forbidden) cycle_or_depth();
        admit(node, depth);
        for (const auto& child : node->nodes)
            check(child.get(), depth + 1, forbidden);
    }

    // Calls visit(holder, depth) for each visible row below and including `node`, in row
    // order; `holder` is the shared pointer in `roots` or in the parent's `nodes`.
    template <class Visit>
    void rows(const std::shared_ptr<TreeNode>& node, int depth, Visit& visit) const {
        admit(node.get(), depth);
        visit(node, depth);
        if (!node->expanded) return;
        for (const auto& child : node->nodes)
            rows(child, depth + 1, visit);
    }

    // Every visible row of a view's roots, each root at depth 0.
    template <class Visit>
    void rows(const std::vector<std::shared_ptr<TreeNode>>& roots, Visit&& visit) const {
        for (const auto& node : roots)
            rows(node, 0, visit);
    }
};

namespace {

// Marker then text: "−  " open with children, "+  " closed with children, three spaces for
// a leaf, so captions line up.
void caption(const TreeNode& node, std::string& out) {
    if (node.nodes.empty())
        out.assign("   ");
    else
        out.assign(node.expanded ? "\xE2\x88\x92  " : "+  ");
    out += node.text;
}

double max_scroll(std::size_t rows, float height) {
    return double(TreeView::kRowHeight) * double(rows) - double(height) +
           2.0 * double(TreeView::kInset);
}

}  // namespace

// [SECTION] TreeNode

TreeNode::TreeNode(std::string text_) : Widget(std::move(text_)) {
    focusable = true;
    frame.h = 34;
}

TreeNode::~TreeNode() = default;

void TreeNode::node(std::shared_ptr<TreeNode> child) {
    if (!child || child.get() == this) throw std::invalid_argument("Tree cycle");
    detail::TreeWalk{}.check(child.get(), 0, this);
    nodes.push_back(std::move(child));
}

void TreeNode::event(Event& event) {
    // on_change may drop the node's last owner before activate() runs.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    if (event.kind == Event::Kind::release) {
        if (!bounds.contains(event.position)) return;
        if (event.position.x < bounds.x + kNodeToggleZone && !nodes.empty()) expanded = !expanded;
        selected = true;
        changed();
        activate();
        event.handled = true;
    } else if (event.kind == Event::Kind::key) {
        switch (event.key) {
            case keys::right:
                expanded = true;
                break;
            case keys::left:
                expanded = false;
                break;
            case keys::enter:
                expanded = !expanded;
                break;
            default:
                return;
        }
        selected = true;
        changed();
        event.handled = true;
    }
}

void TreeNode::paint(PaintContext& context) {
    const Theme& theme = context.theme;
    if (selected) context.canvas.fill(bounds, theme.accent, kSelectionRadius);
    std::string line;
    caption(*this, line);
    context.canvas.text(line, {bounds.x + 8, bounds.y + (bounds.h - kTextSize) / 2}, kTextSize,
                        selected ? theme.text_on_accent : theme.text, kTextWeight);
}

// [SECTION] TreeView

TreeView::TreeView() {
    focusable = true;
    frame = {0, 0, 260, 220};
}

TreeView::~TreeView() = default;

void TreeView::root(std::shared_ptr<TreeNode> node) {
    if (!node) throw std::invalid_argument("Null tree root");
    roots.push_back(std::move(node));
    try {
        visible_rows();  // the row walk and its checks, without building the rows
    } catch (...) {
        roots.pop_back();  // a refused root leaves the view as it was
        throw;
    }
}

std::vector<TreeView::Row> TreeView::rows() const {
    std::vector<Row> out;
    detail::TreeWalk{}.rows(roots, [&](const std::shared_ptr<TreeNode>& node, int depth) {
        out.push_back({node, depth});
    });
    return out;
}

int TreeView::visible_rows() const {
    int count = 0;
    detail::TreeWalk{}.rows(roots, [&](const std::shared_ptr<TreeNode>&, int) { ++count; });
    return count;
}

void TreeView::build_rows() {
    visible_.clear();
    detail::TreeWalk{}.rows(roots, [&](const std::shared_ptr<TreeNode>& node, int depth) {
        visible_.push_back({&node, depth});
    });
}

void TreeView::select(std::shared_ptr<TreeNode> node) {
    if (node) {
        // The whole walk runs even after a match: a malformed hierarchy always throws.
        bool shown = false;
        detail::TreeWalk{}.rows(roots, [&](const std::shared_ptr<TreeNode>& row, int) {
            shown = shown || row == node;
        });
        if (!shown) throw std::invalid_argument("Node not visible in tree");
    }
    set_selection(std::move(node));
}

void TreeView::set_selection(std::shared_ptr<TreeNode> node) {
    if (selection) selection->selected = false;
    selection = std::move(node);
    if (selection) selection->selected = true;
    changed();
}

void TreeView::event(Event& event) {
    // A selection callback may drop the view's last owner before the scroll is updated.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    build_rows();
    const std::size_t n = visible_.size();
    switch (event.kind) {
        case Event::Kind::press: {
            const double index =
                std::trunc((double(event.position.y) - bounds.y - kInset + scroll) / kRowHeight);
            if (index >= 0 && index < double(n)) {
                const RowRef row = visible_[static_cast<std::size_t>(index)];
                std::shared_ptr<TreeNode> node = *row.node;
                if (event.position.x < bounds.x + kViewToggleZone + kIndent * float(row.depth) &&
                    !node->nodes.empty())
                    node->expanded = !node->expanded;
                // Through select(), so that expanding onto a malformed hierarchy throws here.
                select(std::move(node));
            }
            event.handled = true;
            return;
        }
        case Event::Kind::wheel:
            scroll =
                detail::clamp_scroll(scroll - event.wheel * kWheelStep, max_scroll(n, frame.h));
            event.handled = true;
            return;
        case Event::Kind::key:
            break;
        default:
            return;
    }
    if (n == 0) return;

    std::size_t current = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (visible_[i].node->get() == selection.get()) {
            current = i;
            break;
        }
    }
    std::size_t target = current;
    switch (event.key) {
        case keys::left:
        case keys::right:
            (*visible_[current].node)->expanded = event.key == keys::right;
            changed();
            event.handled = true;
            return;
        case keys::up:
            target = current > 0 ? current - 1 : 0;
            break;
        case keys::down:
            target = std::min(current + 1, n - 1);
            break;
        case keys::home:
            target = 0;
            break;
        case keys::end:
            target = n - 1;
            break;
        default:
            return;
    }
    // The target is a row just built, so the visibility walk of select() is not needed.
    set_selection(*visible_[target].node);
    const double top = double(kRowHeight) * double(target);
    const double bottom = top + kRowHeight;
    if (scroll > top) scroll = static_cast<float>(top);
    if (bottom > double(scroll) + frame.h - 2 * kInset)
        scroll = static_cast<float>(bottom - frame.h + 2 * kInset);
    event.handled = true;
}

void TreeView::paint(PaintContext& context) {
    Canvas& canvas = context.canvas;
    const Theme& theme = context.theme;
    const Rect& b = bounds;
    canvas.glass(b, theme, theme.panel_radius);
    build_rows();
    const std::size_t n = visible_.size();
    scroll = detail::clamp_scroll(scroll, max_scroll(n, b.h));

    const float inner_w = std::max(0.0f, b.w - 2 * kInset);
    canvas.push_clip({b.x + kInset, b.y + kInset, inner_w, std::max(0.0f, b.h - 2 * kInset)},
                     kClipRadius);
    // The range is worked out in doubles: a huge height must not overflow the row index.
    const double first = std::min(std::trunc(double(scroll) / kRowHeight), double(n));
    double last = std::trunc(double(b.h) / kRowHeight) + first + 2;
    if (!(last >= first)) last = first;  // also NaN
    last = std::min(last, double(n));
    for (auto i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i) {
        const RowRef row = visible_[i];
        const TreeNode& node = **row.node;
        const float top = b.y + kInset + kRowHeight * float(i) - scroll;
        const bool on = &node == selection.get();
        if (on)
            canvas.fill({b.x + kInset, top, inner_w, kRowHeight}, theme.accent, kSelectionRadius);
        caption(node, caption_);
        canvas.text(caption_, {b.x + 14 + kIndent * float(row.depth), top + 10}, kTextSize,
                    on ? theme.text_on_accent : theme.text, kTextWeight);
    }
    canvas.pop_clip();
}

}  // namespace veltrin::ui
