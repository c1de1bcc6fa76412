// File browser and file pickers, in order: text helpers, the listing worker, FileBrowser,
// FilePicker, DirectoryPicker.
//
// Threads: the UI thread runs every member of FileBrowser. Each listing run gets its own
// detached worker thread holding copies of the directory and the directory-only flag and a
// shared pointer to the promise; the worker never touches the browser, so a browser may be
// destroyed while its worker is still reading. The UI thread polls the future with a zero
// timeout from tick(), so no frame ever waits for the file system.
//
// A listing run ends in one of three ways when tick() picks it up:
//
//   result path        result message            effect
//   != requested       any                       dropped; `requested` is listed next
//   == requested       "目录无法读取：..."        message shown; current listing kept
//   == requested       anything else             applied: current, entries, list, status
#include "veltrin/ui/file_browser.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "veltrin/ui/scene.hpp"

#if defined(_WIN32)
extern "C" __declspec(dllimport) unsigned long __stdcall GetLogicalDrives(void);
#endif

namespace veltrin::ui {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnreadablePrefix = "目录无法读取：";
constexpr const char* kNoAccess = "目录不存在或无访问权限";
constexpr const char* kPartial = "部分条目无法读取";
constexpr const char* kTruncated = "目录超过 4096 项，仅展示前 4096 项";
constexpr const char* kReading = "读取目录…";
constexpr const char* kCountSuffix = " 项 · 只读浏览，不创建或删除文件";
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool continuation(unsigned char c) {
    return (c & 0xC0u) == 0x80u;
}

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when there is none
// (no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t sequence_length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80u) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80u;
    unsigned char hi = 0xBFu;
    if (c >= 0xC2u && c <= 0xDFu) {
        n = 2;
    } else if (c >= 0xE0u && c <= 0xEFu) {
        n = 3;
        if (c == 0xE0u) lo = 0xA0u;
        if (c == 0xEDu) hi = 0x9Fu;
    } else if (c >= 0xF0u && c <= 0xF4u) {
        n = 4;
        if (c == 0xF0u) lo = 0x90u;
        if (c == 0xF4u) hi = 0x8Fu;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (!continuation(byte(i + k))) return 0;
    }
    return n;
}

fs::path path_from_utf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// ASCII letters lowered, every other byte kept: the sort key of an entry's name.
std::string sort_key(const fs::path& p) {
    std::string key = detail::path_utf8(p.filename());
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// Directories first, then names byte by byte (char_traits<char> compares bytes as unsigned,
// and a prefix sorts first).
void sort_entries(std::vector<FileBrowser::Entry>& entries) {
    struct Keyed {
        bool directory;
        std::string key;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        keyed.push_back({entries[i].directory, sort_key(entries[i].path), i});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.directory != b.directory) return a.directory;
        return a.key < b.key;
    });
    std::vector<FileBrowser::Entry> sorted;
    sorted.reserve(entries.size());
    for (const Keyed& k : keyed)
        sorted.push_back(std::move(entries[k.index]));
    entries = std::move(sorted);
}

}  // namespace

// [SECTION] Text helpers

std::string detail::displayable_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t n = sequence_length(bytes, i);
        if (n == 0) break;
        i += n;
    }
    if (i == bytes.size()) return std::string(bytes);  // already well-formed

    std::string out;
    out.reserve(bytes.size() + 8);
    out.append(bytes.substr(0, i));
    while (i < bytes.size()) {
        const std::size_t n = sequence_length(bytes, i);
        if (n == 0) {
            out.append(kReplacement);
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string detail::path_utf8(const fs::path& p) {
    const std::u8string bytes = p.u8string();
    return std::string(bytes.begin(), bytes.end());
}

// [SECTION] Listing worker

FileBrowser::Result FileBrowser::list_directory(const fs::path& directory, bool only) {
    Result r;
    r.path = directory;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) {
        r.message = kUnreadablePrefix + ec.message();
        return r;
    }
    const fs::directory_iterator end;
    int visited = 0;
    // Every visited entry counts toward the limit, skipped ones included, so that one run
    // does a bounded amount of work whatever the directory holds.
    while (it != end && visited < kEntryLimit) {
        std::error_code type_error;
        const bool is_directory = it->is_directory(type_error);  // follows symbolic links
        // Entries whose type cannot be read (dangling links, link loops, entries removed
        // meanwhile) are left out.
        if (!type_error && (is_directory || !only)) r.entries.push_back({it->path(), is_directory});
        std::error_code step_error;
        it.increment(step_error);
        if (step_error) {
            r.message = kPartial;
            break;
        }
        ++visited;
    }
    if (visited == kEntryLimit && it != end) r.message = kTruncated;
    if (!r.entries.empty()) sort_entries(r.entries);
    return r;
}

// [SECTION] FileBrowser

std::vector<std::string> FileBrowser::drive_roots() {
#if defined(_WIN32)
    std::vector<std::string> roots;
    const unsigned long mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((mask >> i) & 1u) roots.push_back(std::string(1, static_cast<char>('A' + i)) + ":\\");
    }
    return roots;
#else
    return {"/"};
#endif
}

FileBrowser::FileBrowser(bool only, fs::path start, std::function<void(fs::path)> select)
    : Modal(only ? "选择目录" : "选择文件"), directories_only(only), on_select(std::move(select)) {
    modal = true;
    id = "file-browser";
    frame = {0, 0, 720, 500};

    path_field = emplace<TextField>();
    up = emplace<Button>("上一级");
    list = emplace<ListBox>(std::vector<std::string>{});
    choose = emplace<Button>(text);
    choose->primary = true;
    cancel = emplace<Button>("取消");
    status = emplace<Label>(kReading);
    status->size = 12;
    drives = emplace<ComboSelect>(drive_roots());

    // The children belong to this browser, and the destructor disconnects them, so the
    // plain pointer never outlives the browser.
    path_field->on_submit = [this](const std::string& typed) {
        // The field shows names made displayable; an untouched field means the shown
        // directory itself, whose real bytes may differ from what is displayed.
        if (!current.empty() && typed == detail::displayable_utf8(detail::path_utf8(current))) {
            navigate(current);
        } else {
            navigate(path_from_utf8(typed));
        }
    };
    up->on_activate = [this](Widget&) { navigate(current.parent_path()); };
    list->on_open = [this](int index) { open_entry(index); };
    choose->on_activate = [this](Widget&) { accept(); };
    cancel->on_activate = [this](Widget&) { close(); };
    drives->on_change = [this](Widget&) { navigate(path_from_utf8(drives->value())); };

    std::error_code ec;
    if (start.empty()) {
        start = fs::current_path(ec);
        if (ec) start.clear();
    } else if (fs::is_regular_file(start, ec)) {
        // A bare file name has an empty parent: take the parent of its absolute form.
        std::error_code absolute_error;
        fs::path whole = fs::absolute(start, absolute_error);
        start = (absolute_error ? start : whole).parent_path();
    }
    navigate(std::move(start));
}

FileBrowser::~FileBrowser() {
    // A child kept alive elsewhere (the scene's focus, a caller) must not reach back into a
    // destroyed browser through its callback.
    if (path_field) path_field->on_submit = nullptr;
    if (up) up->on_activate = nullptr;
    if (list) list->on_open = nullptr;
    if (choose) choose->on_activate = nullptr;
    if (cancel) cancel->on_activate = nullptr;
    if (drives) drives->on_change = nullptr;
    // `pending` is released without waiting: a worker still reading owns its own copies and
    // the shared promise, and its result dies with the last reference to that state.
}

void FileBrowser::show_message(std::string text_) {
    message = detail::displayable_utf8(text_);
    status->text = message;
}

void FileBrowser::navigate(fs::path p) {
    if (p.empty()) p = current;
    std::error_code ec;
    const fs::path whole = fs::absolute(p, ec);
    if (ec) {
        show_message(kNoAccess);
        return;
    }
    fs::path normal = whole.lexically_normal();
    // "/a/b/" names the same directory as "/a/b"; without the trailing separator its parent
    // is "/a", so going up always leaves the directory.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    requested = std::move(normal);
    if (!pending.valid()) start_load();
}

void FileBrowser::start_load() {
    loading = true;
    message.clear();
    fs::path directory = requested;
    const bool only = directories_only;
    status->text = kReading;
    auto promise = std::make_shared<std::promise<Result>>();
    pending = promise->get_future();
    std::thread([directory = std::move(directory), only, promise]() {
        try {
            promise->set_value(list_directory(directory, only));
        } catch (...) {
            try {
                promise->set_exception(std::current_exception());
            } catch (...) {
                // The promise is already satisfied; nothing is left to report to.
            }
        }
    }).detach();
}

void FileBrowser::tick(Scene&) {
    if (!pending.valid()) return;
    if (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    std::future<Result> done = std::move(pending);
    try {
        Result result = done.get();
        if (result.path != requested) {
            // Stale: runs are never cancelled, only their results dropped. Whatever was asked
            // for in between is skipped; the latest request is listed next.
            start_load();
            return;
        }
        if (result.message.starts_with(kUnreadablePrefix)) {
            show_message(std::move(result.message));
            loading = false;
            return;
        }
        apply(std::move(result));
    } catch (const std::exception& e) {
        show_message(e.what());
        loading = false;
    }
}

double FileBrowser::next_change(double now) const {
    // The worker cannot wake the frame loop, so a loop that sleeps looks again shortly.
    return pending.valid() ? now + kListingPoll : Modal::next_change(now);
}

void FileBrowser::apply(Result&& result) {
    // Everything that can refuse is done before anything changes, so a failure leaves the
    // shown listing as it was.
    std::vector<std::string> items;
    items.reserve(result.entries.size());
    for (const Entry& entry : result.entries) {
        std::string item = entry.directory ? "[目录]  " : "[文件]  ";
        item += detail::displayable_utf8(detail::path_utf8(entry.path.filename()));
        items.push_back(std::move(item));
    }
    path_field->value(detail::displayable_utf8(detail::path_utf8(result.path)));
    std::string notice = detail::displayable_utf8(result.message);

    current = std::move(result.path);
    entries = std::move(result.entries);
    message = std::move(notice);
    list->items = std::move(items);
    list->select(-1);
    list->scroll(0);
    status->text = message.empty() ? std::to_string(entries.size()) + kCountSuffix : message;
    loading = false;
}

void FileBrowser::accept() {
    if (loading) return;
    // Closing may release the last owner of the browser; stay alive until we return.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    fs::path target = current;
    const int selected = list->selected;
    if (selected >= 0 && static_cast<std::size_t>(selected) < entries.size()) {
        const Entry& entry = entries[static_cast<std::size_t>(selected)];
        if (entry.directory && !directories_only) {
            navigate(entry.path);  // accepting a directory in file mode enters it
            return;
        }
        target = entry.path;
    }
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    const bool valid = !ec && (directories_only ? fs::is_directory(st) : fs::is_regular_file(st));
    if (!valid) {
        show_message(std::string("请选择有效的") + (directories_only ? "目录" : "文件"));
        return;
    }
    const auto callback = on_select;
    close();
    if (callback) callback(target);
}

void FileBrowser::select(int index) {
    list->select(index);
}

void FileBrowser::open_entry(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    const Entry entry = entries[static_cast<std::size_t>(index)];
    if (entry.directory) {
        navigate(entry.path);
    } else if (!directories_only) {
        accept();
    }
}

void FileBrowser::layout(Scene&) {
    const float w = frame.w;
    const float h = frame.h;
    path_field->frame = {16, 58, std::max(w - 132, 0.0f), 36};
    up->frame = {w - 106, 58, 90, 36};
    drives->frame = {16, 104, 120, 32};
    status->frame = {148, 104, std::max(w - 164, 0.0f), 32};
    list->frame = {16, 146, std::max(w - 32, 0.0f), std::max(h - 210, 0.0f)};
    cancel->frame = {w - 238, h - 46, 96, 32};
    choose->frame = {w - 132, h - 46, 116, 32};
}

// [SECTION] FilePicker

FilePicker::FilePicker() : Button("选择文件…") {
    frame = {0, 0, 260, 36};
}

FilePicker::~FilePicker() = default;

void FilePicker::path(fs::path p) {
    chosen = std::move(p);
    if (chosen.empty()) {
        text = directories_only ? "选择目录…" : "选择文件…";
    } else {
        text = detail::displayable_utf8(detail::path_utf8(chosen.filename()));
    }
    // A path without a file name (a root) shows whole.
    if (text.empty()) text = detail::displayable_utf8(detail::path_utf8(chosen));
    changed();
    if (on_pick) {
        const fs::path picked = chosen;
        on_pick(picked);
    }
}

void FilePicker::event(Event& e) {
    const bool released_inside = e.kind == Event::Kind::release && bounds.contains(e.position);
    const bool key = e.kind == Event::Kind::key && (e.key == keys::space || e.key == keys::enter);
    if (!released_inside && !key) return;
    e.handled = true;
    if (scene == nullptr) return;
    const std::weak_ptr<FilePicker> self = std::static_pointer_cast<FilePicker>(shared_from_this());
    auto browser = std::make_shared<FileBrowser>(directories_only, chosen, [self](fs::path p) {
        if (auto picker = self.lock()) picker->path(std::move(p));
    });
    Scene& target = *scene;
    browser->open(target);
    target.focus(browser->children.front());
}

// [SECTION] DirectoryPicker

DirectoryPicker::DirectoryPicker() {
    directories_only = true;
    text = "选择目录…";
}

DirectoryPicker::~DirectoryPicker() = default;

}  // namespace veltrin::ui
