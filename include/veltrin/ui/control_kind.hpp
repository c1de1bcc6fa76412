// The numeric kind of every native control class. 0 is the plain Widget base.
#pragma once

#include <cstdint>

namespace veltrin::ui {

// Only Widget and Button have explicit values; each later name is one more than the one before, so
// the marker comments (10, 20 and so on up to 68) count positions. Inserting, removing or
// reordering a name shifts the value of every later kind, and so what kind() returns for those
// classes.
enum class ControlKind : std::int32_t {
    Widget = 0,
    Button = 1,
    Label,
    CheckBox,
    RadioButton,
    Switch,
    TextField,
    TextArea,
    PasswordField,
    SearchField,
    Slider,  // 10
    ProgressBar,
    ScrollBar,
    ComboSelect,
    ComboBox,
    ListBox,
    Spinner,
    Tabs,
    MenuBar,
    DropDownMenu,
    RightClickMenu,  // 20
    ToolBar,
    StatusBar,
    Callout,
    Tooltip,
    Notification,
    Dialog,
    Modal,
    MessageBox,
    Panel,
    GroupBox,  // 30
    Accordion,
    SplitPane,
    ScrollPane,
    TreeView,
    Table,
    GridView,
    PropertyGrid,
    Paginator,
    Sidebar,
    NavBar,  // 40
    Breadcrumb,
    ColorPicker,
    DatePicker,
    TimePicker,
    FilePicker,
    DirectoryPicker,
    IconButton,
    ToggleButton,
    RadioGroup,
    ButtonGroup,  // 50
    ListItem,
    TreeNode,
    TableCell,
    TabPage,
    Card,
    Avatar,
    Badge,
    Separator,
    SpinnerIndicator,
    RingProgress,  // 60
    DragBar,
    RangeSlider,
    NumberField,
    KeyBindingField,
    AutoComplete,
    PopupMenu,
    ContextMenu,
    // The highest value, 68; a name appended after it gets 69 and moves no existing kind.
    CommandPalette,  // 68
};

}  // namespace veltrin::ui
