// A screen reader's first look at the running gallery, from a process of its own: finds the
// gallery's window, asks UI Automation for its tree (the gallery's provider answers across
// processes) and walks it breadth first, printing each node's name and control type. It
// passes when the root is the gallery's window and the controls of its first page are there
// by name and type.
//
//   uia_gallery_client.exe      (run under Wine while the gallery runs; exit status 0 = pass)
#include "uia_client.hpp"
// uia_client.hpp first: it brings <windows.h> in the order the OLE headers need.

#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace uia = veltrin::ui::uia;
using veltrin::test::Client;
using veltrin::test::HUIANODE;

constexpr wchar_t kWindowClass[] = L"VeltrinUI.Cpp.0.1";
constexpr wchar_t kTitle[] = L"veltrin::ui gallery";
constexpr int kMaxNodes = 400;  // the first page has about 60; menus and tables are not open

struct Expected {
    std::wstring name;
    int type;
};

std::string utf8(const std::wstring& s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n,
                            nullptr, nullptr);
    return out;
}

}  // namespace

int main() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 2;
    Client client;
    if (!client.load()) {
        std::printf("FAIL: UIAutomationCore.dll lacks the client functions\n");
        return 1;
    }
    HWND window = nullptr;
    for (int i = 0; i < 200 && !window; ++i) {
        window = FindWindowW(kWindowClass, kTitle);
        if (!window) Sleep(100);
    }
    if (!window) {
        std::printf("FAIL: no gallery window\n");
        return 1;
    }
    HUIANODE root = nullptr;
    if (FAILED(client.node_from_handle(window, &root)) || !root) {
        std::printf("FAIL: no node for the gallery's window\n");
        return 1;
    }

    // Breadth first, so the first page's controls come before deep rows.
    std::vector<std::pair<std::wstring, int>> seen;
    std::deque<std::pair<HUIANODE, int>> queue{{root, 0}};
    while (!queue.empty() && static_cast<int>(seen.size()) < kMaxNodes) {
        auto [node, depth] = queue.front();
        queue.pop_front();
        const std::wstring name = client.name(node);
        const int type = client.control_type(node);
        seen.emplace_back(name, type);
        std::printf("%*s%s (%d)\n", depth * 2, "", utf8(name).c_str(), type);
        for (HUIANODE child = client.step(node, NavigateDirection_FirstChild); child;) {
            queue.emplace_back(child, depth + 1);
            child = client.step(child, NavigateDirection_NextSibling);
        }
        client.release(node);
    }
    for (auto& [node, depth] : queue)
        client.release(node);

    const Expected expected[] = {
        {L"veltrin::ui gallery", uia::kWindow},
        {L"保存 Save", uia::kButton},
        {L"Blur background", uia::kCheckBox},
        {L"本地 Local", uia::kRadioButton},
        {L"Wi-Fi", uia::kButton},  // a switch: a button with the Toggle pattern
        {L"基础 Basics", uia::kListItem},
    };
    int missing = 0;
    for (const Expected& e : expected) {
        bool found = false;
        for (const auto& [name, type] : seen)
            found = found || (name == e.name && type == e.type);
        if (!found) {
            std::printf("FAIL: no node \"%s\" of control type %d\n", utf8(e.name).c_str(), e.type);
            ++missing;
        }
    }
    if (seen.front().first != kTitle) {
        std::printf("FAIL: the root is \"%s\"\n", utf8(seen.front().first).c_str());
        ++missing;
    }
    std::printf("uia client: %zu nodes walked, %s\n", seen.size(),
                missing == 0 ? "every expected control found" : "controls missing");
    return missing == 0 ? 0 : 1;
}
