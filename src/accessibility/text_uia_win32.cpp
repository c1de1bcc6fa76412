// The Text pattern of the UI Automation provider: ITextProvider for a node with text and
// ITextRangeProvider for ranges of it.
//
// A range holds its node's provider and two positions in UTF-16 units, the unit of UI
// Automation; the node keeps UTF-8 byte offsets, converted on every call (the text may have
// changed since the range was made, so positions are clamped to it first).
//
// Units: character (a surrogate pair is one), word and line by the toolkit's own rules
// (detail::text_unit_boundary, the ones AT-SPI reads by), and document. Format falls back to
// word, paragraph to line (lines end at '\n'), page to document, as UI Automation asks of a
// provider without those units.
//
// Move on a degenerate range moves it; on a wider range it moves the start by whole units
// from the start of its unit and then spans one unit, and never starts at the end.
#include <algorithm>
#include <string>
#include <vector>

#include "accessibility_uia_win32.hpp"

namespace veltrin::ui::uia_win32 {

namespace {

using Unit = uia::TextUnit;
using Endpoint = uia::TextPatternRangeEndpoint;

// Private: finds our own range behind an ITextRangeProvider a client hands back.
constexpr IID kIID_TextRange = {
    0x6b1f1d2a, 0x55e3, 0x4c2d, {0x9a, 0x41, 0x3e, 0x0c, 0x7d, 0x52, 0x18, 0xb6}};

Unit effective(Unit unit) {
    switch (unit) {
        case uia::TextUnit_Format:
            return uia::TextUnit_Word;
        case uia::TextUnit_Paragraph:
            return uia::TextUnit_Line;
        case uia::TextUnit_Page:
            return uia::TextUnit_Document;
        default:
            return unit;
    }
}

// A node's text in the two forms a range needs: UTF-16 units, the positions UI Automation
// counts in, and code points, over which the toolkit's word and line rules are defined.
struct Text {
    std::wstring units;
    std::u32string points;
    std::vector<std::uint32_t> point_at;  // code point index of each unit position

    explicit Text(std::string_view utf8)
        : units(utf16(utf8)), points(detail::code_points(utf8)), point_at(units.size() + 1) {
        std::uint32_t k = 0;
        for (std::size_t i = 0; i < units.size(); ++i) {
            point_at[i] = k;
            if (IS_HIGH_SURROGATE(units[i]) && i + 1 < units.size() &&
                IS_LOW_SURROGATE(units[i + 1]))
                point_at[++i] = k;
            ++k;
        }
        point_at[units.size()] = k;
    }
    std::int64_t size() const { return static_cast<std::int64_t>(units.size()); }
    bool inside_pair(std::int64_t i) const {
        const auto k = static_cast<std::size_t>(i);
        return i > 0 && k < units.size() && IS_HIGH_SURROGATE(units[k - 1]) &&
               IS_LOW_SURROGATE(units[k]);
    }
};

bool boundary(const Text& t, std::int64_t i, Unit unit) {
    if (i <= 0 || i >= t.size()) return true;
    if (t.inside_pair(i)) return false;
    const std::size_t point = t.point_at[static_cast<std::size_t>(i)];
    switch (unit) {
        case uia::TextUnit_Character:
            return true;
        case uia::TextUnit_Word:
            return detail::text_unit_boundary(t.points, point, detail::TextUnit::word);
        case uia::TextUnit_Line:
            return detail::text_unit_boundary(t.points, point, detail::TextUnit::line);
        default:
            return false;
    }
}

std::int64_t next_boundary(const Text& t, std::int64_t i, Unit unit) {
    const std::int64_t size = t.size();
    if (i >= size) return size;
    std::int64_t j = i + 1;
    while (j < size && !boundary(t, j, unit))
        ++j;
    return j;
}

std::int64_t previous_boundary(const Text& t, std::int64_t i, Unit unit) {
    if (i <= 0) return 0;
    std::int64_t j = i - 1;
    while (j > 0 && !boundary(t, j, unit))
        --j;
    return j;
}

std::int64_t unit_start(const Text& t, std::int64_t i, Unit unit) {
    return boundary(t, i, unit) ? i : previous_boundary(t, i, unit);
}

// Moves `position` by `count` boundaries (stopping at the ends); returns how many it moved.
// `last` is the furthest position a forward move may reach.
int step(const Text& t, std::int64_t& position, Unit unit, int count, std::int64_t last) {
    int moved = 0;
    while (moved < count) {
        const std::int64_t next = next_boundary(t, position, unit);
        if (next == position || next > last) break;
        position = next;
        ++moved;
    }
    while (moved > count) {
        if (position <= 0) break;
        position = previous_boundary(t, position, unit);
        --moved;
    }
    return moved;
}

class TextRange final : public ComObject<uia::ITextRangeProvider> {
  public:
    TextRange(Element* e, std::int64_t start, std::int64_t end)
        : element_(e), start_(start), end_(end) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out && iid == kIID_TextRange) {
            AddRef();
            *out = this;
            return S_OK;
        }
        return ComObject::QueryInterface(iid, out);
    }

    HRESULT STDMETHODCALLTYPE Clone(uia::ITextRangeProvider** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        // Positions change on the UI thread only: they are read there too.
        return with_text([&](Bridge&, const AccessibleNode&, const Text&) {
            *out = new TextRange(element_.get(), start_, end_);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE Compare(uia::ITextRangeProvider* range, BOOL* out) override {
        if (!out) return E_INVALIDARG;
        *out = FALSE;
        ComPtr<TextRange> other = ours(range);
        if (!other) return E_INVALIDARG;
        if (other->element_->id() != element_->id()) return S_OK;
        return with_text([&](Bridge&, const AccessibleNode&, const Text& t) {
            other->clamp(t);
            *out = other->start_ == start_ && other->end_ == end_;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE CompareEndpoints(Endpoint endpoint, uia::ITextRangeProvider* target,
                                               Endpoint target_endpoint, int* out) override {
        if (!out) return E_INVALIDARG;
        *out = 0;
        ComPtr<TextRange> other = ours(target);
        if (!other || other->element_->id() != element_->id()) return E_INVALIDARG;
        return with_text([&](Bridge&, const AccessibleNode&, const Text& t) {
            other->clamp(t);
            *out = static_cast<int>(at(endpoint) - other->at(target_endpoint));
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(Unit unit) override {
        return with_text([&](Bridge&, const AccessibleNode&, const Text& t) {
            const Unit u = effective(unit);
            const std::int64_t size = t.size();
            if (u == uia::TextUnit_Document) {
                start_ = 0;
                end_ = size;
                return S_OK;
            }
            std::int64_t s = unit_start(t, start_, u);
            // At the very end the enclosing unit is the last one.
            if (s == size && size > 0) s = previous_boundary(t, size, u);
            start_ = s;
            end_ = next_boundary(t, s, u);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID, VARIANT, BOOL,
                                            uia::ITextRangeProvider** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;  // no attribute runs: nothing is found
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignore_case,
                                       uia::ITextRangeProvider** out) override {
        if (!out || !text) return E_INVALIDARG;
        *out = nullptr;
        std::wstring needle(text, SysStringLen(text));
        if (needle.empty()) return E_INVALIDARG;
        return with_text([&](Bridge&, const AccessibleNode&, const Text& t) {
            std::wstring hay = t.units.substr(static_cast<std::size_t>(start_),
                                              static_cast<std::size_t>(end_ - start_));
            if (ignore_case) {
                CharLowerBuffW(hay.data(), static_cast<DWORD>(hay.size()));
                CharLowerBuffW(needle.data(), static_cast<DWORD>(needle.size()));
            }
            const std::size_t found = backward ? hay.rfind(needle) : hay.find(needle);
            if (found == std::wstring::npos) return S_OK;
            const std::int64_t s = start_ + static_cast<std::int64_t>(found);
            *out = new TextRange(element_.get(), s, s + static_cast<std::int64_t>(needle.size()));
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute, VARIANT* out) override {
        if (!out) return E_INVALIDARG;
        VariantInit(out);
        return with_text([&](Bridge& bridge, const AccessibleNode& n, const Text&) {
            if (attribute == uia::kIsReadOnlyAttribute) {
                out->vt = VT_BOOL;
                out->boolVal = n.has(AccessibleState::editable) ? VARIANT_FALSE : VARIANT_TRUE;
                return S_OK;
            }
            IUnknown* not_supported = nullptr;
            const HRESULT hr = bridge.api->get_reserved_not_supported(&not_supported);
            if (FAILED(hr)) return hr;
            out->vt = VT_UNKNOWN;
            out->punkVal = not_supported;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return with_text([&](Bridge& bridge, const AccessibleNode& n, const Text&) {
            // Without glyph positions the node's own rectangle stands for any non-empty range.
            const bool empty = start_ == end_ || n.bounds.w <= 0 || n.bounds.h <= 0;
            *out = SafeArrayCreateVector(VT_R8, 0, empty ? 0 : 4);
            if (!*out) return E_OUTOFMEMORY;
            if (!empty) {
                const UiaRect r = bridge.screen_rect(n.bounds);
                double values[4] = {r.left, r.top, r.width, r.height};
                for (LONG i = 0; i < 4; ++i)
                    SafeArrayPutElement(*out, &i, &values[i]);
            }
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return with_text([&](Bridge&, const AccessibleNode&, const Text&) {
            element_->AddRef();
            *out = element_.get();
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (max_length < -1) return E_INVALIDARG;
        return with_text([&](Bridge&, const AccessibleNode&, const Text& t) {
            std::int64_t length = end_ - start_;
            if (max_length >= 0 && max_length < length) {
                length = max_length;
                if (length > 0 &&
                    IS_HIGH_SURROGATE(t.units[static_cast<std::size_t>(start_ + length - 1)]))
                    --length;
            }
            *out = SysAllocStringLen(t.units.data() + start_, static_cast<UINT>(length));
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }

    HRESULT STDMETHODCALLTYPE Move(Unit unit, int count, int* out) override {
        if (!out) return E_INVALIDARG;
        *out = 0;
        return with_text([&](Bridge&, const AccessibleNode&, const Text& t) {
            if (count == 0) return S_OK;
            const Unit u = effective(unit);
            const std::int64_t size = t.size();
            if (start_ == end_) {
                std::int64_t p = start_;
                *out = step(t, p, u, count, size);
                start_ = end_ = p;
                return S_OK;
            }
            std::int64_t p = unit_start(t, start_, u);
            // A range that is not empty never moves onto the end, where no unit starts.
            const std::int64_t last = size > 0 ? previous_boundary(t, size, u) : 0;
            *out = step(t, p, u, count, last);
            start_ = p;
            end_ = next_boundary(t, p, u);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(Endpoint endpoint, Unit unit, int count,
                                                 int* out) override {
        if (!out) return E_INVALIDARG;
        *out = 0;
        return with_text([&](Bridge&, const AccessibleNode&, const Text& t) {
            std::int64_t p = at(endpoint);
            *out = step(t, p, effective(unit), count, t.size());
            set(endpoint, p);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE MoveEndpointByRange(Endpoint endpoint,
                                                  uia::ITextRangeProvider* target,
                                                  Endpoint target_endpoint) override {
        ComPtr<TextRange> other = ours(target);
        if (!other || other->element_->id() != element_->id()) return E_INVALIDARG;
        return with_text([&](Bridge&, const AccessibleNode&, const Text& t) {
            other->clamp(t);
            set(endpoint, other->at(target_endpoint));
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE Select() override {
        return with_text([&](Bridge& bridge, const AccessibleNode& n, const Text&) {
            const std::uint64_t from = byte_at_unit(n.text, start_);
            const std::uint64_t to = byte_at_unit(n.text, end_);
            return bridge.source.select_text(n.id, from, to) ? S_OK : uia::kInvalidOperation;
        });
    }

    // One selection per field: a second one cannot be added.
    HRESULT STDMETHODCALLTYPE AddToSelection() override { return uia::kInvalidOperation; }
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override { return uia::kInvalidOperation; }

    HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL) override {
        return with_text([](Bridge&, const AccessibleNode&, const Text&) { return S_OK; });
    }

    HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** out) override {
        if (!out) return E_INVALIDARG;
        *out = SafeArrayCreateVector(VT_UNKNOWN, 0, 0);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

  private:
    // Runs `body(bridge, node, text)` on the UI thread with the range clamped to the text.
    template <class F>
    HRESULT with_text(F&& body) {
        return element_->with_node([&](Bridge& b, const AccessibleTree&, const AccessibleNode& n) {
            if (!n.has_text) return uia::kElementNotAvailable;
            const Text t(n.text);
            clamp(t);
            return body(b, n, t);
        });
    }

    void clamp(const Text& t) {
        const std::int64_t size = t.size();
        start_ = std::clamp<std::int64_t>(start_, 0, size);
        end_ = std::clamp<std::int64_t>(end_, start_, size);
    }

    std::int64_t at(Endpoint e) const {
        return e == uia::TextPatternRangeEndpoint_Start ? start_ : end_;
    }
    // Moving one endpoint past the other drags the other along.
    void set(Endpoint e, std::int64_t p) {
        if (e == uia::TextPatternRangeEndpoint_Start) {
            start_ = p;
            end_ = std::max(end_, p);
        } else {
            end_ = p;
            start_ = std::min(start_, p);
        }
    }

    static ComPtr<TextRange> ours(uia::ITextRangeProvider* range) {
        if (!range) return {};
        void* self = nullptr;
        if (FAILED(range->QueryInterface(kIID_TextRange, &self))) return {};
        return ComPtr<TextRange>::adopt(static_cast<TextRange*>(self));
    }

    ComPtr<Element> element_;
    std::int64_t start_;
    std::int64_t end_;
};

class TextPattern final : public ComObject<uia::ITextProvider> {
  public:
    explicit TextPattern(Element* e) : element_(e) {}

    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return element_->with_node([&](Bridge&, const AccessibleTree&, const AccessibleNode& n) {
            if (!n.has_text) return uia::kElementNotAvailable;
            const std::uint64_t from = std::min(n.selection_start, n.selection_end);
            const std::uint64_t to = std::max(n.selection_start, n.selection_end);
            // No selection: the caret, as a degenerate range.
            const std::int64_t start = units_before(n.text, from == to ? n.caret : from);
            const std::int64_t end = from == to ? start : units_before(n.text, to);
            return one_range(start, end, out);
        });
    }

    HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return element_->with_node([&](Bridge&, const AccessibleTree&, const AccessibleNode& n) {
            return one_range(0, units_before(n.text, n.text.size()), out);
        });
    }

    HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple*,
                                             uia::ITextRangeProvider** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return E_INVALIDARG;  // text nodes have no embedded children
    }

    HRESULT STDMETHODCALLTYPE RangeFromPoint(uia::UiaPoint point,
                                             uia::ITextRangeProvider** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return element_->with_node(
            [&](Bridge& bridge, const AccessibleTree&, const AccessibleNode& n) {
                // Without glyph positions: the start for a point before the node's middle,
                // else the end.
                const Vec2 p = bridge.window_point(point.x, point.y);
                const bool before = p.y < n.bounds.y || (p.y < n.bounds.y + n.bounds.h &&
                                                         p.x < n.bounds.x + n.bounds.w / 2);
                const std::int64_t at = before ? 0 : units_before(n.text, n.text.size());
                *out = new TextRange(element_.get(), at, at);
                return S_OK;
            });
    }

    HRESULT STDMETHODCALLTYPE get_DocumentRange(uia::ITextRangeProvider** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return element_->with_node([&](Bridge&, const AccessibleTree&, const AccessibleNode& n) {
            *out = new TextRange(element_.get(), 0, units_before(n.text, n.text.size()));
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE
    get_SupportedTextSelection(uia::SupportedTextSelection* out) override {
        if (!out) return E_INVALIDARG;
        *out = uia::SupportedTextSelection_Single;
        return S_OK;
    }

  private:
    HRESULT one_range(std::int64_t start, std::int64_t end, SAFEARRAY** out) {
        *out = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
        if (!*out) return E_OUTOFMEMORY;
        ComPtr<TextRange> range =
            ComPtr<TextRange>::adopt(new TextRange(element_.get(), start, end));
        LONG index = 0;
        // SafeArrayPutElement takes its own reference.
        SafeArrayPutElement(*out, &index, static_cast<IUnknown*>(range.get()));
        return S_OK;
    }

    ComPtr<Element> element_;
};

}  // namespace

IUnknown* make_text_pattern(Element* e) {
    return new TextPattern(e);
}

}  // namespace veltrin::ui::uia_win32
