// File browser and file pickers.
//
//   FileBrowser       modal dialog listing one directory, read only; the listing runs on a
//                     detached worker thread and is applied by tick() inside a frame
//   FilePicker        button showing the chosen file's name; opens a FileBrowser
//   DirectoryPicker   FilePicker in directory-only mode
//
// The browser never creates, renames or deletes anything. File names are raw bytes on some
// platforms: entries keep the exact path, while every text shown in a widget is made valid
// UTF-8 first (each invalid byte shown as U+FFFD), so an odd name can neither break the list
// nor change the path that is navigated to or reported.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/dialogs.hpp"
#include "veltrin/ui/display.hpp"
#include "veltrin/ui/lists.hpp"
#include "veltrin/ui/text_field.hpp"

namespace veltrin::ui {

class FileBrowser : public Modal {
  public:
    static constexpr int kEntryLimit = 4096;      // entries visited per listing run
    static constexpr double kListingPoll = 0.05;  // how often an idle loop looks for a result

    struct Entry {
        std::filesystem::path path;  // the listed directory joined with the entry's name
        bool directory = false;      // symbolic links followed
    };

    struct Result {
        std::vector<Entry> entries;  // sorted: directories first, then by lowered name
        std::string message;         // empty, or a notice or error text
        std::filesystem::path path;  // the directory that was listed
    };

    bool directories_only = false;
    bool loading = false;
    std::filesystem::path current;    // the directory whose listing is shown
    std::filesystem::path requested;  // the directory most recently asked for
    std::vector<Entry> entries;
    std::future<Result> pending;  // the listing run in flight, if any
    std::string message;          // last notice or error text (valid UTF-8)
    std::function<void(std::filesystem::path)> on_select;
    std::shared_ptr<TextField> path_field;
    std::shared_ptr<ListBox> list;
    std::shared_ptr<Button> up;      // "上一级"
    std::shared_ptr<Button> choose;  // the title; primary
    std::shared_ptr<Button> cancel;  // "取消"
    std::shared_ptr<Label> status;
    std::shared_ptr<ComboSelect> drives;

    // Starts listing `start` at once (the current directory when empty, the parent
    // directory when it names a regular file), even if the browser is never shown.
    FileBrowser(bool directories_only, std::filesystem::path start,
                std::function<void(std::filesystem::path)> on_select = {});
    ~FileBrowser() override;

    const char* class_name() const override { return "FileBrowser"; }
    void layout(Scene& scene) override;
    // Applies a finished listing; never waits for one.
    void tick(Scene& scene) override;
    // While a listing runs: kListingPoll seconds from `now`, when tick() looks again.
    double next_change(double now) const override;

    // Asks for directory `p` (the shown directory again when empty). Returns at once.
    void navigate(std::filesystem::path p);
    // Starts a listing run of `requested` on a new detached thread.
    void start_load();
    // Confirms the selected entry, or the current directory when nothing is selected.
    void accept();
    void select(int index);

    // The fixed, ordered list of root paths offered by `drives`, in UTF-8.
    static std::vector<std::string> drive_roots();
    // Runs one listing of `directory` on the calling thread (what the worker does).
    static Result list_directory(const std::filesystem::path& directory, bool directories_only);

  private:
    void apply(Result&& result);
    void open_entry(int index);
    void show_message(std::string text);
};

class FilePicker : public Button {
  public:
    std::function<void(const std::filesystem::path&)> on_pick;
    bool directories_only = false;
    std::filesystem::path chosen;

    FilePicker();
    ~FilePicker() override;

    ControlKind kind() const override { return ControlKind::FilePicker; }
    const char* class_name() const override { return "FilePicker"; }
    // A release inside or Space / Enter opens a FileBrowser in the picker's scene.
    void event(Event& event) override;

    // Stores the path, shows its file name (or the whole path), reports it.
    void path(std::filesystem::path p);
};

class DirectoryPicker : public FilePicker {
  public:
    DirectoryPicker();
    ~DirectoryPicker() override;

    ControlKind kind() const override { return ControlKind::DirectoryPicker; }
    const char* class_name() const override { return "DirectoryPicker"; }
};

namespace detail {
// `bytes` unchanged when it is valid UTF-8; otherwise every byte that is not part of a
// well-formed sequence is replaced by U+FFFD.
std::string displayable_utf8(std::string_view bytes);
// The path's bytes in UTF-8 (raw bytes where the platform keeps names as bytes).
std::string path_utf8(const std::filesystem::path& p);
}  // namespace detail

}  // namespace veltrin::ui
