// A copy of a widget's children for one pass over them, in a buffer recycled from a small
// per-thread pool, so passes that must iterate over a copy (a callback or layout may change
// the tree meanwhile) do not allocate once the pool is warm.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "veltrin/ui/widget.hpp"

namespace veltrin::ui::detail {

class ChildrenSnapshot {
  public:
    using List = std::vector<std::shared_ptr<Widget>>;

    explicit ChildrenSnapshot(const List& children) : list_(take()) {
        list_.assign(children.begin(), children.end());
    }
    ~ChildrenSnapshot() {
        list_.clear();  // releases the references now, keeps the capacity
        pool().push_back(std::move(list_));
    }
    ChildrenSnapshot(const ChildrenSnapshot&) = delete;
    ChildrenSnapshot& operator=(const ChildrenSnapshot&) = delete;

    List::const_iterator begin() const { return list_.begin(); }
    List::const_iterator end() const { return list_.end(); }

  private:
    List list_;

    // One buffer per nesting level in use; the pool never holds more than the deepest pass.
    static std::vector<List>& pool() {
        thread_local std::vector<List> buffers;
        return buffers;
    }
    static List take() {
        auto& buffers = pool();
        if (buffers.empty()) return {};
        List list = std::move(buffers.back());
        buffers.pop_back();
        return list;
    }
};

}  // namespace veltrin::ui::detail
