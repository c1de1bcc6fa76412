// File browser and pickers. Every fixture lives in a fresh temporary directory that the test
// removes afterwards; nothing outside it is created or changed.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "veltrin/ui/file_browser.hpp"
#include "veltrin/ui/scene.hpp"

#include "test_support.hpp"

namespace {

using namespace veltrin::ui;
using namespace veltrin::ui::test_support;
namespace fs = std::filesystem;

// Exercises the modal file browser and the file and directory pickers against real directories
// built under a fresh temporary directory per test. Tests build a browser, then poll it with
// wait_idle until its background listing has been applied, and only then check entries, list rows,
// path field, status and message. Navigation, accept and list opening are driven through the
// browser's own methods or its child widgets, and chosen paths are collected through the callback.
// The pickers are checked both alone and inside a scene driver, where opening one pushes a browser
// overlay. The count suffix follows the entry count in the status text after a successful listing.
const std::string kCountSuffix = " 项 · 只读浏览，不创建或删除文件";

// A fresh, uniquely named directory under the system temporary directory.
class TempDir {
  public:
    // mkdtemp replaces the trailing XXXXXX in the buffer in place and creates the directory, so
    // the buffer then holds the real unique path; throwing on failure stops a test from running
    // without its fixture.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "veltrin-browser-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    // Owner permissions are added back first so a directory a test locked can still be removed;
    // errors go into ec, so the destructor never throws even if removal fails.
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    // Copies are forbidden because each copy would remove the same directory when destroyed.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    // The temporary stream is destroyed at the end of the statement, so the content is flushed and
    // closed before the path is returned; the default content keeps files non-empty.
    fs::path file(const std::string& name, const std::string& content = "x") const {
        const fs::path p = path_ / name;
        std::ofstream(p) << content;
        return p;
    }
    fs::path dir(const std::string& name) const {
        const fs::path p = path_ / name;
        fs::create_directories(p);
        return p;
    }
    // Creates empty files named f0 to f{count-1} in a new subdirectory; count 3 gives f0, f1 and
    // f2.
    fs::path many_files(const std::string& name, int count) const {
        const fs::path d = dir(name);
        for (int i = 0; i < count; ++i)
            std::ofstream(d / ("f" + std::to_string(i)));
        return d;
    }

  private:
    fs::path path_;
};

// Ticks the browser every 2 ms until its listing has been applied (or a generous guard
// against hanging runs out).
bool wait_idle(FileBrowser& browser) {
    // A throwaway scene is enough here, since tick only needs one to be passed in.
    Scene scene;
    // 10000 rounds of 2 ms bound the wait at roughly 20 seconds of sleeping before giving up.
    for (int i = 0; i < 10000; ++i) {
        browser.tick(scene);
        // Idle means no request is loading and the pending future has already been consumed, so
        // its result is applied.
        if (!browser.loading && !browser.pending.valid()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// EXPECT rather than ASSERT is used because ASSERT macros only work in functions returning void; a
// timeout is still recorded and the browser is returned anyway.
std::shared_ptr<FileBrowser> listed(bool directories_only, const fs::path& start,
                                    std::function<void(fs::path)> on_select = {}) {
    auto browser = std::make_shared<FileBrowser>(directories_only, start, std::move(on_select));
    EXPECT_TRUE(wait_idle(*browser));
    return browser;
}

// Returns bare file names in entry order, so the expected sort order can be written as plain
// strings.
std::vector<std::string> names(const std::vector<FileBrowser::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.path.filename().string());
    return out;
}

// ---------------------------------------------------------------------------------------
// A directory holding the subdirectory "child" and the file "sample.txt".

class BrowserFixture : public ::testing::Test {
  protected:
    // Declared before the paths and built before SetUp, so the fixture files are created inside it
    // and removed with it after the test.
    TempDir root;
    fs::path child;
    fs::path sample;

    void SetUp() override {
        child = root.dir("child");
        sample = root.file("sample.txt", "fixture");
    }
};

// Covers the first listing, a failed navigation, entering an empty subdirectory and accepting in
// directory mode, then checks that nothing on disk changed.
TEST_F(BrowserFixture, ListsSortsNavigatesAndChooses) {
    auto browser = listed(false, root.path());
    EXPECT_FALSE(browser->loading);
    ASSERT_EQ(browser->entries.size(), 2u);
    EXPECT_EQ(browser->entries[0].path, child);  // directories first
    EXPECT_TRUE(browser->entries[0].directory);
    EXPECT_EQ(browser->entries[1].path, sample);
    EXPECT_FALSE(browser->entries[1].directory);
    EXPECT_EQ(browser->current, root.path());
    EXPECT_EQ(browser->list->items,
              (std::vector<std::string>{"[目录]  child", "[文件]  sample.txt"}));
    // After a listing no row is selected.
    EXPECT_EQ(browser->list->selected, -1);
    EXPECT_EQ(browser->path_field->text, root.path().string());
    EXPECT_EQ(browser->status->text, "2" + kCountSuffix);
    EXPECT_TRUE(browser->message.empty());

    // Navigation starts loading at once; the outcome only arrives through ticking.
    browser->navigate(root / "missing");
    EXPECT_TRUE(browser->loading);
    ASSERT_TRUE(wait_idle(*browser));
    // rfind with position 0 is true only when the message starts with the prefix.
    EXPECT_EQ(browser->message.rfind("目录无法读取：", 0), 0u) << browser->message;
    // Something follows the prefix, so the failure detail is part of the message.
    EXPECT_GT(browser->message.size(), std::string("目录无法读取：").size());
    EXPECT_EQ(browser->status->text, browser->message);
    EXPECT_EQ(browser->current, root.path());  // the shown listing survives
    EXPECT_EQ(browser->entries.size(), 2u);
    EXPECT_EQ(browser->list->items.size(), 2u);
    // The attempted path is remembered even though its listing failed.
    EXPECT_EQ(browser->requested, root / "missing");

    browser->navigate(child);
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->current, child);
    EXPECT_TRUE(browser->entries.empty());
    EXPECT_TRUE(browser->list->items.empty());
    EXPECT_EQ(browser->status->text, "0" + kCountSuffix);

    std::vector<fs::path> chosen;
    // A directory-only browser leaves sample.txt out, so child is its single entry.
    auto only = listed(true, root.path(), [&](fs::path p) { chosen.push_back(p); });
    ASSERT_EQ(only->entries.size(), 1u);
    EXPECT_EQ(only->entries[0].path, child);
    only->accept();  // nothing selected: the listed directory itself
    only->select(0);
    only->accept();
    EXPECT_EQ(chosen, (std::vector<fs::path>{root.path(), child}));

    // The file's content and the root's two entries are rechecked to show the browser only read
    // the fixture.
    std::ifstream in(sample);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "fixture");
    EXPECT_TRUE(fs::is_directory(child));
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 2);
}

// The browser is never opened in a scene here; its first listing is already in flight from the
// constructor.
TEST_F(BrowserFixture, ConstructionDefaults) {
    FileBrowser files(false, root.path());
    EXPECT_EQ(files.text, "选择文件");
    EXPECT_EQ(files.choose->text, "选择文件");
    EXPECT_TRUE(files.choose->primary);
    EXPECT_EQ(files.up->text, "上一级");
    EXPECT_EQ(files.cancel->text, "取消");
    EXPECT_EQ(files.status->size, 12);
    EXPECT_EQ(files.status->text, "读取目录…");
    EXPECT_EQ(files.id, "file-browser");
    EXPECT_TRUE(files.modal);
    EXPECT_TRUE(files.loading);  // listing starts on construction
    EXPECT_EQ(files.kind(), ControlKind::Modal);
    EXPECT_STREQ(files.class_name(), "FileBrowser");
    EXPECT_EQ(files.drives->items, (std::vector<std::string>{"/"}));
    EXPECT_EQ(files.drives->value(), "/");
    // Exactly seven children, in the order path field, up, list, choose, cancel, status, drives.
    ASSERT_EQ(files.children.size(), 7u);
    const std::vector<Widget*> order = {
        files.path_field.get(), files.up.get(),     files.list.get(),  files.choose.get(),
        files.cancel.get(),     files.status.get(), files.drives.get()};
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(files.children[i].get(), order[i]);
    EXPECT_EQ(FileBrowser(true, root.path()).text, "选择目录");
    // Waiting lets the worker finish before the fixture directory is removed.
    EXPECT_TRUE(wait_idle(files));
}

// Lays out the browser at its default frame and checks each child's rectangle; the up button ends
// at 614 + 90 = 704 and the list spans 16 to 704.
TEST_F(BrowserFixture, LayoutPlacesChildren) {
    FileBrowser browser(false, root.path());
    Scene scene;
    browser.layout(scene);
    const std::vector<std::pair<Widget*, Rect>> expected = {
        {browser.path_field.get(), {16, 58, 588, 36}}, {browser.up.get(), {614, 58, 90, 36}},
        {browser.drives.get(), {16, 104, 120, 32}},    {browser.status.get(), {148, 104, 556, 32}},
        {browser.list.get(), {16, 146, 688, 290}},     {browser.cancel.get(), {482, 454, 96, 32}},
        {browser.choose.get(), {588, 454, 116, 32}},
    };
    for (const auto& [widget, r] : expected) {
        EXPECT_EQ(widget->frame.x, r.x);
        EXPECT_EQ(widget->frame.y, r.y);
        EXPECT_EQ(widget->frame.w, r.w);
        EXPECT_EQ(widget->frame.h, r.h);
    }
    // With a frame too small for the fixed margins, computed sizes clamp at zero rather than going
    // negative.
    browser.frame.w = 50;
    browser.frame.h = 100;
    browser.layout(scene);
    EXPECT_EQ(browser.path_field->frame.w, 0);
    EXPECT_EQ(browser.list->frame.h, 0);
    EXPECT_TRUE(wait_idle(browser));
}

TEST_F(BrowserFixture, NothingShownYetAndNoPathToMakeAbsolute) {
    // A browser whose first listing failed shows no directory: going up or reloading names
    // the empty path, which cannot be made absolute, so no listing starts.
    auto browser = listed(false, root / "missing");
    // The failed first listing leaves no current directory.
    EXPECT_TRUE(browser->current.empty());
    EXPECT_EQ(browser->message.rfind("目录无法读取：", 0), 0u) << browser->message;
    // Both the up button and an empty navigate name the empty path, so each must report the same
    // message without starting a load.
    for (const auto& retry : std::vector<std::function<void()>>{
             [&] { browser->up->activate(); }, [&] { browser->navigate(fs::path()); }}) {
        retry();
        EXPECT_EQ(browser->message, "目录不存在或无访问权限");
        EXPECT_EQ(browser->status->text, "目录不存在或无访问权限");
        // No listing started, so the requested path is still the one that failed.
        EXPECT_EQ(browser->requested, root / "missing");
        EXPECT_FALSE(browser->loading);
        EXPECT_FALSE(browser->pending.valid());
    }
    browser->navigate(root.path());  // any real path still works
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->current, root.path());
}

// A start path naming a file lists its parent directory, which holds child and sample.txt.
TEST_F(BrowserFixture, StartPathNamingAFileListsItsDirectory) {
    auto browser = listed(false, sample);
    EXPECT_EQ(browser->current, root.path());
    EXPECT_EQ(browser->entries.size(), 2u);
}

TEST_F(BrowserFixture, AcceptInFileMode) {
    std::vector<fs::path> chosen;
    auto browser = listed(false, root.path(), [&](fs::path p) { chosen.push_back(p); });
    Scene scene;
    // Opening pushes the browser as the scene's only overlay.
    browser->open(scene);

    browser->accept();  // nothing selected: a directory is not a valid file
    EXPECT_EQ(browser->message, "请选择有效的文件");
    EXPECT_EQ(browser->status->text, "请选择有效的文件");
    // An invalid choice leaves the dialog open.
    EXPECT_EQ(scene.overlays.size(), 1u);

    browser->select(0);  // "child": accepting enters it, reports nothing
    browser->accept();
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->current, child);
    // Entering a directory is not a choice, so the callback was not called.
    EXPECT_TRUE(chosen.empty());

    browser->navigate(root.path());
    ASSERT_TRUE(wait_idle(*browser));
    browser->select(1);
    browser->accept();
    EXPECT_EQ(chosen, std::vector<fs::path>{sample});
    EXPECT_TRUE(scene.overlays.empty());  // closed before the callback ran
    // Closing also clears the browser's scene pointer.
    EXPECT_EQ(browser->scene, nullptr);
}

TEST_F(BrowserFixture, AcceptInDirectoryModeChecksTheTarget) {
    std::vector<fs::path> chosen;
    auto browser = listed(true, root.path(), [&](fs::path p) { chosen.push_back(p); });
    // fs::remove works on child because it is empty; the entry still names it, so accept must
    // check the disk again.
    fs::remove(child);  // the selected directory vanished after listing
    browser->select(0);
    browser->accept();
    EXPECT_EQ(browser->message, "请选择有效的目录");
    EXPECT_TRUE(chosen.empty());
}

// While the first listing is still loading, accept neither calls back nor validates, shown by the
// message staying untouched.
TEST_F(BrowserFixture, AcceptWhileLoadingDoesNothing) {
    int calls = 0;
    FileBrowser browser(true, root.path(), [&](fs::path) { ++calls; });
    ASSERT_TRUE(browser.loading);
    browser.message = "before";
    browser.accept();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(browser.message, "before");
    // Waiting lets the worker finish before the fixture directory is removed.
    EXPECT_TRUE(wait_idle(browser));
}

TEST_F(BrowserFixture, OpenEntryEntersDirectoriesAndAcceptsFiles) {
    std::vector<fs::path> chosen;
    auto files = listed(false, root.path(), [&](fs::path p) { chosen.push_back(p); });
    files->select(1);
    files->list->on_open(1);  // a file in file mode is accepted
    EXPECT_EQ(chosen, std::vector<fs::path>{sample});
    // Indexes past the end or negative are ignored and start no load.
    files->list->on_open(7);  // outside the entries: nothing
    files->list->on_open(-1);
    EXPECT_FALSE(files->loading);
    files->list->on_open(0);
    ASSERT_TRUE(wait_idle(*files));
    EXPECT_EQ(files->current, child);

    auto dirs = listed(true, root.path(), [&](fs::path p) { chosen.push_back(p); });
    dirs->list->on_open(0);  // entering, not choosing, in directory mode too
    ASSERT_TRUE(wait_idle(*dirs));
    EXPECT_EQ(dirs->current, child);
    // Only the file chosen earlier is in the list; entering a directory added nothing.
    EXPECT_EQ(chosen.size(), 1u);
}

// A trailing separator, dot and dot-dot components are all reduced to the plain directory path.
TEST_F(BrowserFixture, UpButtonAndTrailingSeparators) {
    auto browser = listed(false, child.string() + "/");
    EXPECT_EQ(browser->current, child);  // "child/" is the directory "child"
    browser->up->activate();
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->current, root.path());
    // "child/../child/." comes out as child.
    browser->navigate(root.path().string() + "/child/../child/.");
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->current, child);
}

TEST_F(BrowserFixture, PathFieldSubmitNavigates) {
    auto browser = listed(false, root.path());
    // value() sets the field text and submit() navigates to it.
    browser->path_field->value(child.string());
    browser->path_field->submit();
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->current, child);
    EXPECT_EQ(browser->path_field->text, child.string());

    browser->navigate(fs::path());  // empty: reload the shown directory
    EXPECT_TRUE(browser->loading);
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->current, child);
}

// Three requests are issued before any result is applied; only the last one may show up.
TEST_F(BrowserFixture, LatestRequestWinsAndStaleResultsAreDropped) {
    const fs::path other = root.dir("other");
    root.file("other/one.txt");
    FileBrowser browser(false, root.path());  // listing of the root in flight
    browser.navigate(child);
    browser.navigate(other);
    EXPECT_TRUE(browser.loading);
    EXPECT_EQ(browser.requested, other);
    ASSERT_TRUE(wait_idle(browser));
    EXPECT_EQ(browser.current, other);
    // Neither the root's nor child's listing was applied, even if either finished first.
    EXPECT_EQ(names(browser.entries), std::vector<std::string>{"one.txt"});
    EXPECT_EQ(browser.list->items, std::vector<std::string>{"[文件]  one.txt"});
}

// Closing does not cancel the listing; ticking outside the scene still applies it.
TEST_F(BrowserFixture, ClosedBrowserStillAppliesItsListing) {
    Scene scene;
    auto browser = std::make_shared<FileBrowser>(false, root.path());
    browser->open(scene);
    browser->close();
    EXPECT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->entries.size(), 2u);
}

TEST_F(BrowserFixture, WorksInsideSceneFrames) {
    SceneDriver d;
    // step 0 is set before frames are driven, as in the other scene-driver tests.
    d.step = 0;
    d.frame();  // gives the scene its viewport, so the dialog is centred
    auto browser = std::make_shared<FileBrowser>(false, root.path());
    browser->open(d.scene);
    // Each frame ticks the overlay; up to 5000 rounds of 2 ms wait for the listing.
    for (int i = 0; i < 5000 && browser->loading; ++i) {
        d.frame();  // the scene ticks the overlay
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(browser->loading);
    EXPECT_EQ(browser->entries.size(), 2u);
    // A 720-wide dialog in the 800-wide viewport is centred at x = 40.
    EXPECT_EQ(browser->frame.x, (800 - 720) / 2);

    // Enter on the list opens the selected directory.
    browser->select(0);
    // Focusing the list sends the Enter key to it, which opens the selected row.
    d.scene.focus(browser->list);
    d.key(keys::enter);
    for (int i = 0; i < 5000 && browser->loading; ++i) {
        d.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(browser->current, child);

    // Cancel closes the dialog and removes its overlay.
    browser->cancel->activate();
    EXPECT_TRUE(d.scene.overlays.empty());
}

// ---------------------------------------------------------------------------------------
// Ordering and limits

TEST(FileBrowserListing, DirectoriesFirstThenAsciiLoweredNames) {
    // Mixed-case names test that sorting lowers only ASCII letters.
    TempDir root;
    for (const char* d : {"zeta", "Beta", "alpha"})
        root.dir(d);
    for (const char* f : {"b.txt", "A.txt", "ab", "a", "_x", "Z", "\xC3\xA9t\xC3\xA9", "[1]"})
        root.file(f);
    // list_directory runs synchronously and returns path, entries and message together.
    const auto result = FileBrowser::list_directory(root.path(), false);
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(result.path, root.path());
    // '[' (0x5B) and '_' (0x5F) sort after the digits but before lowered letters; bytes of
    // 0x80 and above are compared as they are, after every ASCII name.
    EXPECT_EQ(names(result.entries),
              (std::vector<std::string>{"alpha", "Beta", "zeta", "[1]", "_x", "a", "A.txt", "ab",
                                        "b.txt", "Z", "\xC3\xA9t\xC3\xA9"}));
    // Directory-only mode keeps just the three directories in the same order.
    const auto only = FileBrowser::list_directory(root.path(), true);
    EXPECT_EQ(names(only.entries), (std::vector<std::string>{"alpha", "Beta", "zeta"}));
}

TEST(FileBrowserListing, EntryLimitAndItsNotice) {
    struct Case {
        int files;
        std::size_t listed;
        const char* message;
    };
    // The boundary at 4096: exactly 4096 files list fully with no notice, one more is cut to 4096
    // with a notice.
    const std::vector<Case> cases = {
        {4096, 4096, ""},
        {4097, 4096, "目录超过 4096 项，仅展示前 4096 项"},
    };
    TempDir root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        // Each case gets its own subdirectory, so the counts do not mix.
        const fs::path d = root.many_files("n" + std::to_string(c.files), c.files);
        const auto result = FileBrowser::list_directory(d, false);
        EXPECT_EQ(result.entries.size(), c.listed);
        EXPECT_EQ(result.message, c.message);

        auto browser = listed(false, d);
        EXPECT_EQ(browser->entries.size(), c.listed);
        EXPECT_EQ(browser->list->items.size(), c.listed);
        // When truncated, the status shows the notice instead of the count and suffix.
        EXPECT_EQ(browser->status->text,
                  *c.message ? std::string(c.message) : std::to_string(c.listed) + kCountSuffix);
    }
    // In directory-only mode skipped files count toward the limit as well.
    const fs::path mixed = root.many_files("mixed", 4097);
    fs::create_directory(mixed / "sub");
    // The subdirectory may or may not fall within the first 4096 entries scanned, hence at most
    // one entry.
    const auto only = FileBrowser::list_directory(mixed, true);
    EXPECT_EQ(only.message, "目录超过 4096 项，仅展示前 4096 项");
    EXPECT_LE(only.entries.size(), 1u);
}

// ---------------------------------------------------------------------------------------
// A hostile file system

TEST(FileBrowserHostile, LinksAreFollowedAndBrokenOnesLeftOut) {
    TempDir root;
    root.dir("sub");
    root.file("sub/inner.txt");
    root.file("real.txt");
    // A dangling link, a two-link loop, a link to a subdirectory and a link to the root itself.
    fs::create_symlink(root / "nowhere", root / "dangling");
    fs::create_symlink(root / "loop_b", root / "loop_a");
    fs::create_symlink(root / "loop_a", root / "loop_b");
    fs::create_directory_symlink(root / "sub", root / "dirlink");
    fs::create_directory_symlink(root.path(), root / "self");

    auto browser = listed(false, root.path());
    EXPECT_TRUE(browser->message.empty()) << browser->message;
    // Broken links and loops are left out; both directory links count as directories and sort
    // first.
    EXPECT_EQ(names(browser->entries),
              (std::vector<std::string>{"dirlink", "self", "sub", "real.txt"}));
    EXPECT_TRUE(browser->entries[0].directory);

    browser->navigate(root / "dirlink");
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(names(browser->entries), std::vector<std::string>{"inner.txt"});

    // Following a link to its own directory again and again only lengthens the path.
    browser->navigate(root / "self" / "self" / "self");
    ASSERT_TRUE(wait_idle(*browser));
    // Any depth of self links reaches the root with its four entries.
    EXPECT_EQ(browser->entries.size(), 4u);

    // A dangling link and a loop as targets are unreadable directories.
    for (const char* target : {"dangling", "loop_a"}) {
        browser->navigate(root / target);
        ASSERT_TRUE(wait_idle(*browser));
        EXPECT_EQ(browser->message.rfind("目录无法读取：", 0), 0u) << target;
        // Each failure keeps the root's four-entry listing on show.
        EXPECT_EQ(browser->entries.size(), 4u);
    }
}

TEST(FileBrowserHostile, RegularFileAsDirectoryIsAnError) {
    TempDir root;
    const fs::path file = root.file("plain.txt");
    root.file("other.txt");
    auto browser = listed(false, root.path());
    // Unlike a start path, navigating to a file is a failure, not a listing of its parent.
    browser->navigate(file);
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->message.rfind("目录无法读取：", 0), 0u);
    EXPECT_EQ(browser->current, root.path());
    EXPECT_EQ(browser->requested, file);
    EXPECT_EQ(browser->entries.size(), 2u);
    // The file is still a regular file afterwards.
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(FileBrowserHostile, ShownDirectoryRemovedKeepsTheListing) {
    TempDir root;
    const fs::path gone = root.dir("gone");
    root.file("gone/a.txt");
    auto browser = listed(false, gone);
    // The shown directory disappears after its listing was applied.
    fs::remove_all(gone);
    browser->navigate(fs::path());  // reload
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->message.rfind("目录无法读取：", 0), 0u);
    // The reload fails but keeps the stale directory and entries on show.
    EXPECT_EQ(browser->current, gone);
    EXPECT_EQ(names(browser->entries), std::vector<std::string>{"a.txt"});
    browser->up->activate();  // and the way out still works
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->current, root.path());
    // The root is now empty because "gone" was removed.
    EXPECT_TRUE(browser->entries.empty());
}

TEST(FileBrowserHostile, DirectoryRemovedWhileBeingListed) {
    TempDir root;
    // Three rounds give the race more chances to hit mid-listing.
    for (int round = 0; round < 3; ++round) {
        const fs::path d = root.many_files("busy" + std::to_string(round), 3000);
        auto browser = std::make_shared<FileBrowser>(false, d);
        fs::remove_all(d);  // races the worker: any outcome but a crash is fine
        ASSERT_TRUE(wait_idle(*browser));
        EXPECT_LE(browser->entries.size(), 3000u);
        // Whatever survived is a file row for one of the generated fN names.
        for (const auto& item : browser->list->items)
            EXPECT_EQ(item.rfind("[文件]  f", 0), 0u);
    }
}

TEST(FileBrowserHostile, UnreadableDirectoryReportsAndKeepsListing) {
    // The superuser ignores permission bits, so the lock would not fail the listing.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir root;
    const fs::path locked = root.dir("locked");
    // With no permissions the directory cannot be read; the TempDir destructor restores them
    // anyway.
    fs::permissions(locked, fs::perms::none);
    auto browser = listed(false, root.path());
    browser->navigate(locked);
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->message.rfind("目录无法读取：", 0), 0u);
    EXPECT_EQ(browser->current, root.path());
    // Permissions are restored so the test leaves a removable directory.
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(FileBrowserHostile, NamesThatAreNotUtf8) {
    TempDir root;
    const std::string bad_file = "bad\xFF.txt";
    const std::string bad_dir = "dir\xC3";  // a truncated two-byte sequence
    root.file(bad_file, "data");
    root.dir(bad_dir);
    root.file(bad_dir + "/inside.txt");
    root.file("ok中.txt");

    std::vector<fs::path> chosen;
    auto browser = listed(false, root.path(), [&](fs::path p) { chosen.push_back(p); });
    // The odd directory, the bad file and the valid name, directory first.
    ASSERT_EQ(browser->entries.size(), 3u);
    // Rows replace the invalid bytes with the replacement sequence while the entries keep the real
    // bytes.
    EXPECT_EQ(browser->list->items,
              (std::vector<std::string>{"[目录]  dir\xEF\xBF\xBD", "[文件]  bad\xEF\xBF\xBD.txt",
                                        "[文件]  ok中.txt"}));
    // The entries keep the real bytes: choosing the file reports a path that exists.
    EXPECT_EQ(browser->entries[1].path, root / bad_file);
    browser->select(1);
    browser->accept();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], root / bad_file);
    EXPECT_TRUE(fs::exists(chosen[0]));

    // Entering the odd directory lists it; the field shows a displayable path.
    browser->list->on_open(0);
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->current, root / bad_dir);
    EXPECT_EQ(names(browser->entries), std::vector<std::string>{"inside.txt"});
    // The field shows the same replacement as the rows.
    EXPECT_EQ(browser->path_field->text, (root.path() / "dir").string() + "\xEF\xBF\xBD");
    // Submitting the untouched field reloads the real directory, not the displayed name.
    browser->path_field->submit();
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_TRUE(browser->message.empty()) << browser->message;
    EXPECT_EQ(browser->current, root / bad_dir);

    // The opened browser paints only well-formed UTF-8.
    Scene scene;
    Canvas canvas;
    // Records each painted text so the painted strings can be checked.
    TextRecorder capture(byte_width);
    browser->navigate(root.path());
    ASSERT_TRUE(wait_idle(*browser));
    browser->open(scene);
    canvas.begin(800, 600, scene.theme);
    capture.attach(canvas);
    scene.frame(canvas, Input{}, 1.0);
    // capture is declared after canvas and so destroyed first; clearing the renderer keeps canvas
    // from pointing at it.
    canvas.renderer = nullptr;
    bool saw_bad = false;
    for (const auto& t : capture.painted_texts()) {
        EXPECT_TRUE(detail::valid_utf8(t)) << t;
        saw_bad = saw_bad || t.find("bad\xEF\xBF\xBD") != std::string::npos;
    }
    // The bad file name was actually painted, in its displayable form.
    EXPECT_TRUE(saw_bad);
}

TEST(FileBrowserHostile, DisplayableUtf8) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The replacement sequence expected for each rejected byte.
    const std::string r = "\xEF\xBF\xBD";
    // Each invalid byte becomes one replacement: the two-byte overlong gives two, the three-byte
    // surrogate three, the four-byte value above the range four, and "\xE4\xB8x" two plus the x.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"中文😀", "中文😀"},
        {"\xFF", r},
        {"a\xC3", "a" + r},                   // truncated at the end
        {"\xC0\xAF", r + r},                  // overlong
        {"\xED\xA0\x80", r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xE4\xB8x", r + r + "x"},           // broken in the middle
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::displayable_utf8(c.in), c.out);
        // Every output, replaced or not, must itself be valid UTF-8.
        EXPECT_TRUE(detail::valid_utf8(detail::displayable_utf8(c.in)));
    }
}

// ---------------------------------------------------------------------------------------
// Lifetime

TEST(FileBrowserLifetime, DestroyedWhileItsWorkerIsListing) {
    TempDir root;
    // 5000 files exceed the 4096 limit, so each listing runs long and is cut.
    const fs::path d = root.many_files("big", 5000);
    // Each browser, alternating file and directory mode, is destroyed at the end of its round
    // while its worker and a second request are still running.
    for (int i = 0; i < 8; ++i) {
        auto browser = std::make_shared<FileBrowser>(i % 2 == 0, d);
        browser->navigate(root.path());  // a second request pending as well
    }
    // One more run of the same directory, waited for, lets the abandoned runs finish too.
    auto last = listed(false, d);
    // The waited listing is capped at 4096 entries.
    EXPECT_EQ(last->entries.size(), 4096u);
    // The extra sleep adds slack before the directory is removed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(FileBrowserLifetime, ChildCallbacksOutlivingTheBrowserAreInert) {
    TempDir root;
    std::shared_ptr<TextField> field;
    std::shared_ptr<Button> up;
    {
        // The browser is destroyed at the end of this block; its children stay alive through the
        // kept shared pointers.
        auto browser = listed(false, root.path());
        field = browser->path_field;
        up = browser->up;
    }
    // Submitting and going up after the browser is gone must not touch it; SUCCEED marks reaching
    // the end.
    field->submit();
    up->activate();
    SUCCEED();
}

// ---------------------------------------------------------------------------------------
// Pickers

TEST(FilePicker, DefaultsAndPathText) {
    FilePicker picker;
    EXPECT_EQ(picker.text, "选择文件…");
    // A default picker is 260 by 36.
    EXPECT_EQ(picker.frame.w, 260);
    EXPECT_EQ(picker.frame.h, 36);
    EXPECT_TRUE(picker.focusable);
    EXPECT_EQ(picker.kind(), ControlKind::FilePicker);
    EXPECT_STREQ(picker.class_name(), "FilePicker");
    DirectoryPicker directory;
    EXPECT_EQ(directory.text, "选择目录…");
    EXPECT_TRUE(directory.directories_only);
    EXPECT_EQ(directory.kind(), ControlKind::DirectoryPicker);
    EXPECT_STREQ(directory.class_name(), "DirectoryPicker");

    struct Case {
        fs::path path;
        bool directories_only;
        std::string text;
    };
    // Each case sets the picker mode, calls path() and checks the text, stored path and callbacks.
    const std::vector<Case> cases = {
        {"/tmp/report.txt", false, "report.txt"},
        {"/", false, "/"},  // a root has no file name: the whole path
        {"", false, "选择文件…"},
        {"", true, "选择目录…"},
        {"/tmp/x\xFE", false, "x\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        FilePicker p;
        p.directories_only = c.directories_only;
        int changes = 0;
        std::vector<fs::path> picked;
        // on_change must fire exactly once per path() call.
        p.on_change = [&](Widget&) { ++changes; };
        p.on_pick = [&](const fs::path& chosen) { picked.push_back(chosen); };
        p.path(c.path);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.chosen, c.path);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(picked, std::vector<fs::path>{c.path});  // reported even when empty
    }
}

TEST(FilePicker, OutsideASceneHandlesKeysAndOpensNothing) {
    auto picker = std::make_shared<FilePicker>();
    // Enter is claimed even with no scene to open a browser in.
    Event enter = key_event(keys::enter);
    picker->event(enter);
    EXPECT_TRUE(enter.handled);
    Event other = key_event(keys::left);
    picker->event(other);
    EXPECT_FALSE(other.handled);
    // (500, 500) lies outside the default 260 by 36 frame, so the release is not taken.
    Event release = pointer_event(Event::Kind::release, {500, 500});
    picker->event(release);
    EXPECT_FALSE(release.handled);  // outside the bounds
}

TEST(FilePicker, OpensBrowserAndTakesTheChosenPath) {
    TempDir root;
    const fs::path file = root.file("pick.me");
    SceneDriver d;
    d.step = 0;
    auto picker = d.scene.root()->emplace<FilePicker>();
    picker->frame = {10, 10, 260, 36};
    // The chosen directory becomes the browser's start path.
    picker->chosen = root.path();
    std::vector<fs::path> picked;
    picker->on_pick = [&](const fs::path& p) { picked.push_back(p); };
    // A frame lays out the root and its picker before events are sent.
    d.frame();

    // Space opens the browser as a modal overlay with focus on its path field.
    Event space = key_event(keys::space);
    picker->event(space);
    EXPECT_TRUE(space.handled);
    ASSERT_EQ(d.scene.overlays.size(), 1u);
    auto browser = std::dynamic_pointer_cast<FileBrowser>(d.scene.overlays[0].widget);
    ASSERT_TRUE(browser);
    EXPECT_TRUE(d.scene.overlays[0].modal);
    EXPECT_EQ(d.scene.focus(), browser->path_field);
    EXPECT_FALSE(browser->directories_only);
    ASSERT_TRUE(wait_idle(*browser));
    EXPECT_EQ(browser->current, root.path());

    // pick.me is the root's only entry, so it is row 0.
    browser->select(0);
    browser->accept();
    EXPECT_TRUE(d.scene.overlays.empty());
    // The picker takes the chosen file and shows its file name.
    EXPECT_EQ(picker->chosen, file);
    EXPECT_EQ(picker->text, "pick.me");
    EXPECT_EQ(picked, std::vector<fs::path>{file});

    // A release inside opens a directory browser for a DirectoryPicker, starting from the
    // parent of a chosen file.
    auto dirs = d.scene.root()->emplace<DirectoryPicker>();
    dirs->frame = {10, 60, 260, 36};
    // A chosen file makes the browser start at its parent directory.
    dirs->chosen = file;
    d.frame();
    // (20, 70) lies inside the frame at (10, 60) of size 260 by 36.
    Event release = pointer_event(Event::Kind::release, {20, 70});
    dirs->event(release);
    ASSERT_EQ(d.scene.overlays.size(), 1u);
    auto dir_browser = std::dynamic_pointer_cast<FileBrowser>(d.scene.overlays[0].widget);
    ASSERT_TRUE(dir_browser);
    EXPECT_TRUE(dir_browser->directories_only);
    ASSERT_TRUE(wait_idle(*dir_browser));
    EXPECT_EQ(dir_browser->current, root.path());

    // The picker is gone before the choice is made: the browser reports to nobody.
    d.scene.root()->remove(dirs);
    dirs.reset();
    dir_browser->accept();
    // The overlay still closes even with no picker left to receive the choice.
    EXPECT_TRUE(d.scene.overlays.empty());
}

}  // namespace
