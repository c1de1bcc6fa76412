/*
 * Checks the control registry, a single table of 68 descriptors. Each descriptor pairs a 1-based
 * index, equal to its ControlKind value, with a name, a category and a factory. Rows are also
 * reachable through describe and make_control. The tests walk every row, count the rows in each
 * category, and feed out-of-range kinds to confirm that both lookups throw invalid_argument.
 */
#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "veltrin/ui.hpp"

namespace {

using namespace veltrin::ui;

TEST(Registry, RowsMatchTheirClasses) {
    const auto& registry = control_registry();
    ASSERT_EQ(registry.size(), 68u);
    EXPECT_EQ(&registry, &control_registry());  // built once
    for (std::size_t i = 0; i < registry.size(); ++i) {
        const ControlDescriptor& row = registry[i];
        // Row i (counted from 0) must carry index i + 1 and a kind whose integer value equals that
        // index, so row 0 holds kind 1.
        EXPECT_EQ(row.index, static_cast<int>(i + 1));
        EXPECT_EQ(static_cast<int>(row.kind), row.index);
        auto widget = row.factory();
        ASSERT_NE(widget, nullptr) << row.name;
        EXPECT_EQ(widget->kind(), row.kind) << row.name;
        EXPECT_STREQ(widget->class_name(), row.name);
        EXPECT_EQ(widget->parent, nullptr);
        EXPECT_EQ(&describe(row.kind), &row);
        EXPECT_EQ(make_control(row.kind)->kind(), row.kind);
    }
    EXPECT_STREQ(describe(ControlKind::Button).name, "Button");
    EXPECT_STREQ(describe(ControlKind::CommandPalette).name, "CommandPalette");
}

TEST(Registry, NineCategories) {
    std::map<std::string, int> sizes;
    for (const ControlDescriptor& row : control_registry())
        ++sizes[row.category];
    const std::map<std::string, int> expected = {
        {"基础", 9}, {"输入", 7}, {"数值", 5},       {"选择", 7}, {"数据", 9},
        {"布局", 9}, {"导航", 6}, {"菜单与弹层", 8}, {"反馈", 8},
    };
    EXPECT_EQ(sizes, expected);
    EXPECT_STREQ(describe(ControlKind::DragBar).category, "布局");
    EXPECT_STREQ(describe(ControlKind::TableCell).category, "数据");
}

TEST(Registry, UnknownKindsAreRefused) {
    // 0 and 69 sit just outside the valid range 1..68, while -1 and 1000 probe further away.
    for (int k : {0, -1, 69, 1000}) {
        try {
            describe(static_cast<ControlKind>(k));
            ADD_FAILURE() << k;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Unknown control kind");
        }
        EXPECT_THROW(make_control(static_cast<ControlKind>(k)), std::invalid_argument);
    }
}

}  // namespace
