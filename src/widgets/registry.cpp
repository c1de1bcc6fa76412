// Control registry: the constant table tying each kind number to its class.
#include "veltrin/ui/registry.hpp"

#include <array>
#include <stdexcept>

#include "veltrin/ui.hpp"

namespace veltrin::ui {

namespace {

// Creates a fresh, default-constructed widget of type T. Each row stores a pointer to one of these
// as its factory.
template <class T>
std::shared_ptr<Widget> make_default() {
    return std::make_shared<T>();
}

// The row's number is used twice: once as its index and once, cast, as its ControlKind. A row's
// number and its kind therefore always match.
template <class T>
constexpr ControlDescriptor row(std::int32_t index, const char* name, const char* category) {
    return {index, static_cast<ControlKind>(index), name, category, &make_default<T>};
}

// Rows must stay in numeric order with no gaps, so that row n sits at position n - 1. describe()
// finds a row by that position and does no search, so a misnumbered row would return the wrong
// descriptor.
const ControlDescriptor kTable[] = {
    row<Button>(1, "Button", "基础"),
    row<Label>(2, "Label", "基础"),
    row<CheckBox>(3, "CheckBox", "基础"),
    row<RadioButton>(4, "RadioButton", "基础"),
    row<Switch>(5, "Switch", "基础"),
    row<TextField>(6, "TextField", "输入"),
    row<TextArea>(7, "TextArea", "输入"),
    row<PasswordField>(8, "PasswordField", "输入"),
    row<SearchField>(9, "SearchField", "输入"),
    row<Slider>(10, "Slider", "数值"),
    row<ProgressBar>(11, "ProgressBar", "数值"),
    row<ScrollBar>(12, "ScrollBar", "数值"),
    row<ComboSelect>(13, "ComboSelect", "选择"),
    row<ComboBox>(14, "ComboBox", "选择"),
    row<ListBox>(15, "ListBox", "数据"),
    row<Spinner>(16, "Spinner", "数值"),
    row<Tabs>(17, "Tabs", "布局"),
    row<MenuBar>(18, "MenuBar", "导航"),
    row<DropDownMenu>(19, "DropDownMenu", "菜单与弹层"),
    row<RightClickMenu>(20, "RightClickMenu", "菜单与弹层"),
    row<ToolBar>(21, "ToolBar", "导航"),
    row<StatusBar>(22, "StatusBar", "导航"),
    row<Callout>(23, "Callout", "反馈"),
    row<Tooltip>(24, "Tooltip", "反馈"),
    row<Notification>(25, "Notification", "反馈"),
    row<Dialog>(26, "Dialog", "菜单与弹层"),
    row<Modal>(27, "Modal", "菜单与弹层"),
    row<MessageBox>(28, "MessageBox", "菜单与弹层"),
    row<Panel>(29, "Panel", "布局"),
    row<GroupBox>(30, "GroupBox", "布局"),
    row<Accordion>(31, "Accordion", "布局"),
    row<SplitPane>(32, "SplitPane", "布局"),
    row<ScrollPane>(33, "ScrollPane", "布局"),
    row<TreeView>(34, "TreeView", "数据"),
    row<Table>(35, "Table", "数据"),
    row<GridView>(36, "GridView", "数据"),
    row<PropertyGrid>(37, "PropertyGrid", "数据"),
    row<Paginator>(38, "Paginator", "导航"),
    row<Sidebar>(39, "Sidebar", "数据"),
    row<NavBar>(40, "NavBar", "导航"),
    row<Breadcrumb>(41, "Breadcrumb", "导航"),
    row<ColorPicker>(42, "ColorPicker", "选择"),
    row<DatePicker>(43, "DatePicker", "选择"),
    row<TimePicker>(44, "TimePicker", "选择"),
    row<FilePicker>(45, "FilePicker", "选择"),
    row<DirectoryPicker>(46, "DirectoryPicker", "选择"),
    row<IconButton>(47, "IconButton", "基础"),
    row<ToggleButton>(48, "ToggleButton", "基础"),
    row<RadioGroup>(49, "RadioGroup", "基础"),
    row<ButtonGroup>(50, "ButtonGroup", "基础"),
    row<ListItem>(51, "ListItem", "数据"),
    row<TreeNode>(52, "TreeNode", "数据"),
    row<TableCell>(53, "TableCell", "数据"),
    row<TabPage>(54, "TabPage", "布局"),
    row<Card>(55, "Card", "布局"),
    row<Avatar>(56, "Avatar", "反馈"),
    row<Badge>(57, "Badge", "反馈"),
    row<Separator>(58, "Separator", "反馈"),
    row<SpinnerIndicator>(59, "SpinnerIndicator", "反馈"),
    row<RingProgress>(60, "RingProgress", "反馈"),
    row<DragBar>(61, "DragBar", "布局"),
    row<RangeSlider>(62, "RangeSlider", "数值"),
    row<NumberField>(63, "NumberField", "输入"),
    row<KeyBindingField>(64, "KeyBindingField", "输入"),
    row<AutoComplete>(65, "AutoComplete", "输入"),
    row<PopupMenu>(66, "PopupMenu", "菜单与弹层"),
    row<ContextMenu>(67, "ContextMenu", "菜单与弹层"),
    row<CommandPalette>(68, "CommandPalette", "菜单与弹层"),
};
// This checks only the row count, not the numbering. It has to match the upper bound of 68 in
// describe(), so adding a control means changing both.
static_assert(std::size(kTable) == 68);

}  // namespace

const std::vector<ControlDescriptor>& control_registry() {
    // The vector is copied from kTable on the first call only. Function-local static
    // initialisation is thread-safe, and references into the vector stay valid for the rest of the
    // program.
    static const std::vector<ControlDescriptor> registry = [] {
        return std::vector<ControlDescriptor>(std::begin(kTable), std::end(kTable));
    }();
    return registry;
}

const ControlDescriptor& describe(ControlKind kind) {
    const auto k = static_cast<std::int32_t>(kind);
    // Kinds outside 1 to 68 throw here before any indexing. For example, kind 0 or kind 69 raises
    // std::invalid_argument.
    if (k < 1 || k > 68) throw std::invalid_argument("Unknown control kind");
    // Kind 5 becomes index 4, which is the Switch row.
    return control_registry()[static_cast<std::size_t>(k - 1)];
}

std::shared_ptr<Widget> make_control(ControlKind kind) {
    // Each call builds a new, separate widget through the row's factory. An unknown kind throws in
    // describe() before anything is constructed.
    return describe(kind).factory();
}

}  // namespace veltrin::ui
