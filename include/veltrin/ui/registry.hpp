// The control registry: one row per native control class, in kind order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "veltrin/ui/control_kind.hpp"
#include "veltrin/ui/widget.hpp"

namespace veltrin::ui {

struct ControlDescriptor {
    std::int32_t index;  // position counted from 1; always equal to kind
    ControlKind kind;
    const char* name;                      // the class name, as class_name() reports it
    const char* category;                  // one of nine group names
    std::shared_ptr<Widget> (*factory)();  // makes the class's default construction
};

// The 68 descriptors in kind order, built once on first use.
const std::vector<ControlDescriptor>& control_registry();

// Throws std::invalid_argument "Unknown control kind" outside 1..68.
const ControlDescriptor& describe(ControlKind kind);
std::shared_ptr<Widget> make_control(ControlKind kind);

}  // namespace veltrin::ui
