// Table and property grid.
//
//   [SECTION] TableCell
//   [SECTION] Table
//   [SECTION] PropertyGrid
#include "veltrin/ui/table.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/dialogs.hpp"
#include "veltrin/ui/display.hpp"
#include "veltrin/ui/inputs.hpp"
#include "veltrin/ui/scene.hpp"

#include "detail.hpp"

namespace veltrin::ui {

namespace {

// A truncated pointer coordinate as an index, or -1 when it is negative, huge or NaN.
int index_of(float truncated) {
    if (!(truncated >= 0 && truncated < 1e9f)) return -1;
    return static_cast<int>(truncated);
}

// Whole-string, finite std::stod; false for anything else.
bool parse_number(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used != text.size() || !std::isfinite(value)) return false;
        out = value;
        return true;
    } catch (const std::logic_error&) {  // invalid_argument and out_of_range
        return false;
    }
}

std::string lowered(const std::string& text) {
    std::string out = text;
    // ASCII only, whatever locale the host program set: bytes of multi-byte UTF-8 sequences
    // must compare as they are.
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] TableCell
// ---------------------------------------------------------------------------------------------

TableCell::TableCell(std::string text) : TextField(std::move(text)) {}

TableCell::~TableCell() = default;

// ---------------------------------------------------------------------------------------------
// [SECTION] Table
// ---------------------------------------------------------------------------------------------

Table::Table() : Widget(std::string{}) {
    focusable = true;
    frame = {0, 0, 420, 220};
}

Table::~Table() = default;

bool Table::has_cell(int row, int column) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return false;
    return column >= 0 && static_cast<std::size_t>(column) < rows[row].size();
}

float Table::max_scroll(float height) const {
    return std::max(0.0f, kRowHeight * static_cast<float>(rows.size()) - height + 44);
}

void Table::row(std::vector<std::string> cells) {
    std::vector<std::shared_ptr<TableCell>> made;
    made.reserve(cells.size());
    for (std::string& text : cells)
        made.push_back(std::make_shared<TableCell>(std::move(text)));
    rows.push_back(std::move(made));
}

void Table::select(int index) {
    const int next = rows.empty() ? -1 : std::clamp(index, 0, static_cast<int>(rows.size()) - 1);
    if (next == selected) return;
    selected = next;
    changed();
}

void Table::sort(int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= columns.size()) {
        throw std::out_of_range("Table column");
    }
    ascending = column == sort_column ? !ascending : true;
    sort_column = column;

    // Keys are computed once per row; the sort then only compares them.
    struct Keyed {
        double number = 0;
        std::string text;
        std::vector<std::shared_ptr<TableCell>> cells;
    };
    const auto index = static_cast<std::size_t>(column);
    bool numeric = true;
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (auto& cells : rows) {
        Keyed entry;
        if (index < cells.size()) {
            const std::string& text = cells[index]->text;
            if (numeric && !parse_number(text, entry.number)) numeric = false;
            entry.text = lowered(text);
        } else {
            numeric = false;  // a missing cell counts as an empty text
        }
        entry.cells = std::move(cells);
        keyed.push_back(std::move(entry));
    }
    const bool up = ascending;
    if (numeric) {
        std::stable_sort(keyed.begin(), keyed.end(), [up](const Keyed& a, const Keyed& b) {
            return up ? a.number < b.number : b.number < a.number;
        });
    } else {
        // std::string compares bytes as unsigned char.
        std::stable_sort(keyed.begin(), keyed.end(), [up](const Keyed& a, const Keyed& b) {
            return up ? a.text < b.text : b.text < a.text;
        });
    }
    for (std::size_t r = 0; r < keyed.size(); ++r)
        rows[r] = std::move(keyed[r].cells);
    selected = -1;
    changed();
}

void Table::edit(int row, int column, std::string value) {
    if (!has_cell(row, column)) throw std::out_of_range("Table cell");
    // Our own reference: on_edit (or on_change) may replace every row, and with it the last
    // other owner of this cell.
    const std::shared_ptr<TableCell> cell = rows[row][column];
    cell->value(std::move(value));
    const std::string text = cell->text;
    changed();
    if (on_edit) on_edit(row, column, text);
}

void Table::edit_dialog(int row, int column) {
    if (!editable || scene == nullptr || !has_cell(row, column)) return;
    Scene& owner = *scene;
    const std::shared_ptr<TableCell> cell = rows[row][column];

    auto dialog = std::make_shared<Modal>("编辑单元格");
    dialog->frame.w = 380;
    dialog->frame.h = 170;
    auto field = dialog->emplace<TextField>(cell->text);
    field->frame = {16, 62, 348, 36};
    auto save = dialog->emplace<Button>("保存");
    save->frame = {264, 114, 100, 36};

    // The commit holds the cell strongly and everything else weakly: the dialog owns this
    // callback (through its children), and the table may be gone by the time it runs.
    const std::weak_ptr<Widget> weak_table = weak_from_this();
    const std::weak_ptr<Modal> weak_dialog = dialog;
    const std::weak_ptr<TextField> weak_field = field;
    const auto commit = [weak_table, weak_dialog, weak_field, cell] {
        // Keeps the dialog's tree, and with it this callback, alive until the commit ends.
        const std::shared_ptr<Modal> dialog = weak_dialog.lock();
        const std::shared_ptr<TextField> field = weak_field.lock();
        if (!field) return;
        if (const auto widget = weak_table.lock()) {
            auto& table = static_cast<Table&>(*widget);
            // Row and column numbers from the opening may now address another cell: find
            // the very same cell object.
            for (std::size_t r = 0; r < table.rows.size(); ++r) {
                const auto& cells = table.rows[r];
                const auto found = std::find(cells.begin(), cells.end(), cell);
                if (found != cells.end()) {
                    table.edit(static_cast<int>(r), static_cast<int>(found - cells.begin()),
                               field->text);
                    break;
                }
            }
        }
        if (dialog) dialog->close();
    };
    save->on_activate = [commit](Widget&) { commit(); };
    field->on_submit = [commit](const std::string&) { commit(); };

    dialog->open(owner);
    owner.focus(field);
    field->select(0, field->text.size());
}

void Table::event(Event& event) {
    const float x = bounds.x;
    const float y = bounds.y;
    const float cw = bounds.w / static_cast<float>(std::max<std::size_t>(1, columns.size()));
    switch (event.kind) {
        case Event::Kind::press: {
            const int column = index_of(std::trunc((event.position.x - x) / std::max(1.0f, cw)));
            if (event.position.y < y + kHeaderHeight) {
                if (column >= 0 && static_cast<std::size_t>(column) < columns.size()) {
                    sort(column);
                }
            } else {
                const int row =
                    index_of(std::trunc((event.position.y - y - kBodyTop + scroll) / kRowHeight));
                if (row >= 0 && static_cast<std::size_t>(row) < rows.size()) {
                    select(row);
                    if (event.clicks >= 2) edit_dialog(row, column);
                }
            }
            event.handled = true;
            return;
        }
        case Event::Kind::key: {
            if (event.key == keys::enter) {
                edit_dialog(selected, 0);
            } else if (event.key == keys::up || event.key == keys::down) {
                const long long moved =
                    static_cast<long long>(selected) + (event.key == keys::up ? -1 : 1);
                select(static_cast<int>(std::clamp<long long>(moved, -1, rows.size())));
                // Keep the selected row in view (nothing to reveal without rows).
                if (selected >= 0) {
                    const float top = kRowHeight * static_cast<float>(selected);
                    const float bottom = top + kRowHeight;
                    if (scroll > top) scroll = top;
                    if (bottom > scroll + frame.h - 44) scroll = bottom - frame.h + 44;
                }
            } else {
                return;
            }
            event.handled = true;
            return;
        }
        case Event::Kind::wheel: {
            const float next = scroll - event.wheel * 68;
            scroll = detail::clamp_scroll(next, max_scroll(frame.h));
            event.handled = true;
            return;
        }
        default:
            return;
    }
}

void Table::paint(PaintContext& context) {
    Canvas& canvas = context.canvas;
    const Theme& theme = context.theme;
    const float x = bounds.x;
    const float y = bounds.y;
    const float w = bounds.w;
    const float h = bounds.h;
    const float cw = w / static_cast<float>(std::max<std::size_t>(1, columns.size()));
    // Widths below are kept non-negative so that a table narrower than its margins still
    // paints (a negative rectangle is refused by the canvas).
    canvas.glass(bounds, theme, theme.panel_radius);

    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Vec2 at{x + static_cast<float>(k) * cw + 12, y + 12};
        if (static_cast<std::int32_t>(k) == sort_column) {
            canvas.text(columns[k] + (ascending ? " ↑" : " ↓"), at, 13, theme.text_disabled, 600);
        } else {
            canvas.text(columns[k], at, 13, theme.text_disabled, 600);
        }
    }
    canvas.fill({x + 8, y + kHeaderHeight - 1, std::max(0.0f, w - 16), 1}, theme.separator, 0);

    scroll = detail::clamp_scroll(scroll, max_scroll(h));
    canvas.push_clip({x + 4, y + kBodyTop, std::max(0.0f, w - 8), std::max(0.0f, h - 44)}, 6);
    const int count = static_cast<int>(rows.size());
    const int first = std::max(0, static_cast<int>(std::trunc(scroll / kRowHeight)));
    const int last = static_cast<int>(
        std::min<double>(count, std::trunc(static_cast<double>(h) / kRowHeight) + first + 1));
    for (int r = first; r < last; ++r) {
        const float ry = y + kBodyTop + kRowHeight * static_cast<float>(r) - scroll;
        const bool chosen = r == selected;
        if (chosen) canvas.fill({x + 6, ry, std::max(0.0f, w - 12), kRowHeight}, theme.accent, 7);
        const auto& cells = rows[static_cast<std::size_t>(r)];
        const std::size_t shown = std::min(cells.size(), columns.size());
        for (std::size_t k = 0; k < shown; ++k) {
            const float cx = x + static_cast<float>(k) * cw;
            const Rect saved = canvas.current_clip;
            canvas.clip(saved.intersect({cx + 10, ry, std::max(0.0f, cw - 20), kRowHeight}));
            canvas.text(cells[k]->text, {cx + 12, ry + 10}, 13,
                        chosen ? theme.text_on_accent : theme.text, 400);
            canvas.clip(saved);
        }
    }
    canvas.pop_clip();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] PropertyGrid
// ---------------------------------------------------------------------------------------------

PropertyGrid::PropertyGrid() : self_(std::make_shared<PropertyGrid*>(this)) {
    inset = 12;
    frame = {0, 0, 420, 240};
}

PropertyGrid::~PropertyGrid() = default;

std::shared_ptr<Widget> PropertyGrid::editor(const std::string& name) const {
    const auto found = editors.find(name);
    return found == editors.end() ? nullptr : found->second;
}

void PropertyGrid::property(std::string name, Value value) {
    // Build the editor first: a refused value (a text that is not UTF-8, a non-finite number)
    // then leaves the grid as it was.
    const std::weak_ptr<PropertyGrid*> grid = self_;
    std::shared_ptr<Widget> made;
    if (const bool* on = std::get_if<bool>(&value)) {
        auto box = std::make_shared<CheckBox>(std::string{});
        box->selected(*on);
        box->on_change = [grid, name](Widget& widget) {
            if (const auto self = grid.lock()) {
                (*self)->update(name, static_cast<ToggleButton&>(widget).selected());
            }
        };
        made = box;
    } else if (const double* number = std::get_if<double>(&value)) {
        auto field = std::make_shared<NumberField>(*number);
        // Every accepted edit reports a complete number; partial entries ("-", "1.") do not.
        field->on_change = [grid, name](Widget& widget) {
            double parsed = 0;
            if (!parse_number(widget.text, parsed)) return;
            if (const auto self = grid.lock()) (*self)->update(name, parsed);
        };
        const std::weak_ptr<NumberField> weak_field = field;
        field->on_submit = [grid, name, weak_field](const std::string&) {
            const auto self = grid.lock();
            const auto field = weak_field.lock();
            if (self && field) (*self)->update(name, field->current);
        };
        made = field;
    } else {
        auto field = std::make_shared<TextField>(std::get<std::string>(value));
        field->on_change = [grid, name](Widget& widget) {
            if (const auto self = grid.lock()) (*self)->update(name, widget.text);
        };
        made = field;
    }
    made->id = "property." + name;

    if (const auto old = editors.find(name); old != editors.end()) {
        const std::shared_ptr<Widget> previous = old->second;
        editors.erase(old);
        remove(previous);
    } else {
        order.push_back(name);
    }
    values[name] = std::move(value);
    add(made);
    editors[std::move(name)] = std::move(made);
}

void PropertyGrid::update(const std::string& name, Value value) {
    // Editors call this while they, not the grid, are the event's target: an on_change that
    // drops the grid's last owner (a page rebuilt from scratch) must not leave the rest of
    // this call running on a destroyed grid.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    // Report copies: an on_change or on_property that rebuilds the grid may replace or erase
    // the stored entry (and the name may live in a container it rebuilds).
    const std::string key = name;
    values[key] = value;
    changed();
    if (on_property) on_property(key, value);
}

void PropertyGrid::layout(Scene& scene) {
    if (!order.empty()) {
        const float inner = std::max(0.0f, frame.w - 24);
        const float label_width = 0.38f * inner;
        const float editor_x = 12 + label_width;
        const float editor_width = std::max(0.0f, inner - label_width - 12);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const float top = 12 + 46 * static_cast<float>(i);
            label_id_.assign("property.label.").append(order[i]);
            std::shared_ptr<Widget> label;
            for (const auto& child : children) {
                if (child->id == label_id_) {
                    label = child;
                    break;
                }
            }
            if (!label) {
                label = emplace<Label>(order[i]);
                label->id = label_id_;
            }
            label->frame = {12, top, label_width, 36};
            if (const auto found = editors.find(order[i]); found != editors.end()) {
                found->second->frame = {editor_x, top, editor_width, 36};
            }
        }
    }
    ScrollPane::layout(scene);
}

}  // namespace veltrin::ui
