// Tree view.
//
//   TreeNode   a node owning its child nodes; also usable alone as a clickable row
//   TreeView   shows node hierarchies as a flat, scrolling list of indented rows
//
// The node hierarchy is separate from the widget tree: a node's children live in `nodes`,
// not in `children`, and a TreeView draws every row itself. Every walk over a hierarchy
// stops with std::invalid_argument "Tree cycle/depth" at a cycle, a repeated node or a
// depth above kMaxTreeDepth, so a malformed hierarchy never recurses without bound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

inline constexpr int kMaxTreeDepth = 128;

namespace detail {
struct TreeWalk;  // the guarded hierarchy walks
}  // namespace detail

class TreeNode : public Widget {
  public:
    std::vector<std::shared_ptr<TreeNode>> nodes;  // display order
    bool expanded = true;
    bool selected = false;  // kept by the owning TreeView or by the node's own events

    explicit TreeNode(std::string text = {});
    ~TreeNode() override;

    ControlKind kind() const override { return ControlKind::TreeNode; }
    const char* class_name() const override { return "TreeNode"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;

    // Appends a child node. Throws "Tree cycle" for null or this node, and "Tree
    // cycle/depth" when the child's hierarchy contains this node, repeats a node, holds a
    // null node or is deeper than kMaxTreeDepth; `nodes` is then unchanged.
    void node(std::shared_ptr<TreeNode> child);

  private:
    friend struct detail::TreeWalk;
    // Number of the last hierarchy walk that reached this node. Each walk takes a fresh
    // number, so meeting a node twice is seen without a set of visited nodes.
    mutable std::uint64_t walk_ = 0;
};

class TreeView : public Widget {
  public:
    struct Row {
        std::shared_ptr<TreeNode> node;
        std::int32_t depth = 0;  // 0 for a root
    };

    static constexpr float kRowHeight = 34;
    static constexpr float kInset = 6;
    static constexpr float kIndent = 20;

    std::vector<std::shared_ptr<TreeNode>> roots;
    std::shared_ptr<TreeNode> selection;
    float scroll = 0;  // vertical offset of the rows

    TreeView();
    ~TreeView() override;

    ControlKind kind() const override { return ControlKind::TreeView; }
    const char* class_name() const override { return "TreeView"; }
    void event(Event& event) override;
    void paint(PaintContext& context) override;

    // Appends a top-level node. Throws "Null tree root" for null, and "Tree cycle/depth"
    // when the rows including it cannot be built; the root is then not kept, so that a
    // refused root cannot make every later paint and event of the view throw.
    void root(std::shared_ptr<TreeNode> node);
    // The visible rows, depth-first; a collapsed node's descendants are skipped.
    std::vector<Row> rows() const;
    int visible_rows() const;
    // Selects a visible node (null clears the selection) and raises changed(), also when
    // the node was already selected. Throws "Node not visible in tree" for a node that is
    // not among the rows.
    void select(std::shared_ptr<TreeNode> node);

  private:
    // A visible row as paint and event use it: the shared pointer that holds the node (in
    // `roots` or in its parent's `nodes`) and the depth. Valid until the hierarchy changes.
    struct RowRef {
        const std::shared_ptr<TreeNode>* node;
        std::int32_t depth;
    };

    std::string caption_;          // reused by paint for the marker and text of a row
    std::vector<RowRef> visible_;  // rebuilt by every paint and event; its capacity is kept

    // Rebuilds visible_ with the same walk and checks as rows().
    void build_rows();
    // Stores a node already known to be among the rows.
    void set_selection(std::shared_ptr<TreeNode> node);
};

}  // namespace veltrin::ui
