// The immediate-mode Ui against Dear ImGui 1.86 (the peer), and Scene::frame, building the same
// frame on the CPU: N mixed controls in a grid (button, check box, switch, slider, text field,
// radio, in turn), one combo and one list of 1,000 rows, the pointer sweeping over them, text
// included.
//
//   ours     Renderer::begin + Ui::begin + the controls + Ui::end, with the Renderer attached
//            on a headless EGL context so every label becomes glyph commands from a warm cache
//   peer     ImGui::NewFrame + the same controls + ImGui::Render + GetDrawData; its font atlas
//            is built once before timing, nothing is drawn on a GPU
//   scene    Renderer::begin + Scene::frame over a tree of the equivalent widgets
//
// BM_RecordBytes shows what the record format alone costs at the large frame's size.
//
// BM_Compare runs the three alternately in one loop, so the loaded machine's noise falls on
// all of them alike, and reports the median CPU microseconds per frame of each (this thread's
// CPU time, so waiting for a core on a shared machine is left out) and the ratio ours / peer.
// BM_Ours, BM_Peer and BM_Scene time one side alone (for profilers: each frame is one call of a
// noinline function, ui_frame, peer_frame or scene_frame, that callgrind's
// --toggle-collect can select).
//
// The peer uses its built-in 13 px font, ours the theme's 14 px font; both draw the same
// strings. ImGui has no switch, so the peer draws a check box there; its list is the idiomatic
// BeginListBox with one Selectable per row and no clipper, as ours walks every row too.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gl_harness.hpp"
#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/immediate.hpp"
#include "veltrin/ui/lists.hpp"
#include "veltrin/ui/range.hpp"
#include "veltrin/ui/renderer.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/text_field.hpp"

namespace {

namespace ui = veltrin::ui;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr float kListWidth = 280;
constexpr int kListRows = 1000;
constexpr float kListRowHeight = 24;
constexpr int kComboItems = 12;

// 10 columns for 100 controls, 25 for 1,000: rows stay at least 25 logical pixels high.
int columns_for(int n) {
    return n <= 100 ? 10 : 25;
}

// The values every side edits, and the grid they are drawn in.
struct Panel {
    int n = 0;
    int columns = 10;
    std::vector<std::string> ids;
    std::vector<std::string> labels;
    std::vector<std::string> peer_ids;  // "##" + id: an ImGui ID without a visible label
    std::vector<std::string> texts;
    std::vector<std::vector<char>> peer_texts;
    std::vector<bool> flags;
    std::vector<float> values;
    std::vector<std::string> combo_items;
    std::vector<std::string> list_items;
    int radio = 0;
    int combo = 0;
    int list = 0;

    explicit Panel(int count) : n(count), columns(columns_for(count)) {
        for (int i = 0; i < n; ++i) {
            ids.push_back("panel/control/" + std::to_string(i));
            labels.push_back("Control " + std::to_string(i));
            peer_ids.push_back("##" + ids.back());
            texts.push_back("editable text " + std::to_string(i));
            peer_texts.emplace_back(64, '\0');
            std::copy(texts.back().begin(), texts.back().end(), peer_texts.back().begin());
        }
        flags.assign(static_cast<std::size_t>(n), false);
        values.assign(static_cast<std::size_t>(n), 0.5f);
        for (int i = 0; i < kComboItems; ++i)
            combo_items.push_back("Option " + std::to_string(i));
        for (int i = 0; i < kListRows; ++i)
            list_items.push_back("List row " + std::to_string(i));
    }

    ui::Rect cell(int i) const {
        const int rows = (n + columns - 1) / columns;
        const float cell_h = (kHeight - 60.0f) / static_cast<float>(rows);
        const float cell_w = (kWidth - 300.0f) / static_cast<float>(columns);
        return {static_cast<float>(i % columns) * cell_w + 4,
                static_cast<float>(i / columns) * cell_h + 4, cell_w - 6, cell_h - 3};
    }
    static ui::Rect combo_rect() { return {kWidth - 290, 10, kListWidth, 30}; }
    static ui::Rect list_rect() { return {kWidth - 290, 60, kListWidth, kHeight - 80}; }
};

ui::Vec2 pointer_at(int frame) {
    // Diagonal sweep over the whole frame, one step per frame, as in bench_immediate.
    const int step = frame % 997;
    return {static_cast<float>(step) * kWidth / 997,
            static_cast<float>(step * 7 % 997) * kHeight / 997};
}

// ---------------------------------------------------------------------------------------
// Ours

void draw_ours(ui::Ui& u, Panel& p) {
    for (int i = 0; i < p.n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const ui::Rect r = p.cell(i);
        switch (i % 6) {
            case 0:
                u.button(p.ids[k], r, p.labels[k]);
                break;
            case 1: {
                bool on = p.flags[k];
                u.checkbox(p.ids[k], r, p.labels[k], on);
                p.flags[k] = on;
                break;
            }
            case 2: {
                bool on = p.flags[k];
                u.toggle(p.ids[k], r, p.labels[k], on);
                p.flags[k] = on;
                break;
            }
            case 3:
                u.slider(p.ids[k], r, p.values[k], 0, 1);
                break;
            case 4:
                u.text_field(p.ids[k], r, p.texts[k], p.labels[k]);
                break;
            default:
                u.radio(p.ids[k], r, p.labels[k], i, p.radio);
                break;
        }
    }
    u.combo("panel/combo", Panel::combo_rect(), p.combo_items, p.combo);
    u.list("panel/list", Panel::list_rect(), p.list_items, p.list, kListRowHeight);
}

// ---------------------------------------------------------------------------------------
// Peer

void draw_peer(Panel& p) {
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({static_cast<float>(kWidth), static_cast<float>(kHeight)});
    ImGui::Begin("panel", nullptr, flags);
    for (int i = 0; i < p.n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const ui::Rect r = p.cell(i);
        ImGui::SetCursorScreenPos({r.x, r.y});
        switch (i % 6) {
            case 0:
                ImGui::Button(p.labels[k].c_str(), {r.w, r.h});
                break;
            case 1:
            case 2: {
                bool on = p.flags[k];
                ImGui::Checkbox(p.labels[k].c_str(), &on);
                p.flags[k] = on;
                break;
            }
            case 3:
                ImGui::SetNextItemWidth(r.w);
                ImGui::SliderFloat(p.peer_ids[k].c_str(), &p.values[k], 0, 1);
                break;
            case 4:
                ImGui::SetNextItemWidth(r.w);
                ImGui::InputTextWithHint(p.peer_ids[k].c_str(), p.labels[k].c_str(),
                                         p.peer_texts[k].data(), p.peer_texts[k].size());
                break;
            default:
                if (ImGui::RadioButton(p.labels[k].c_str(), p.radio == i)) p.radio = i;
                break;
        }
    }
    const ui::Rect c = Panel::combo_rect();
    ImGui::SetCursorScreenPos({c.x, c.y});
    ImGui::SetNextItemWidth(c.w);
    if (ImGui::BeginCombo("##combo", p.combo_items[static_cast<std::size_t>(p.combo)].c_str())) {
        for (int i = 0; i < kComboItems; ++i) {
            if (ImGui::Selectable(p.combo_items[static_cast<std::size_t>(i)].c_str(), p.combo == i))
                p.combo = i;
        }
        ImGui::EndCombo();
    }
    const ui::Rect l = Panel::list_rect();
    ImGui::SetCursorScreenPos({l.x, l.y});
    if (ImGui::BeginListBox("##list", {l.w, l.h})) {
        for (int i = 0; i < kListRows; ++i) {
            if (ImGui::Selectable(p.list_items[static_cast<std::size_t>(i)].c_str(), p.list == i, 0,
                                  {0, kListRowHeight}))
                p.list = i;
        }
        ImGui::EndListBox();
    }
    ImGui::End();
}

// ---------------------------------------------------------------------------------------
// Scene: the same controls as widgets

void build_scene(ui::Scene& scene, const Panel& p) {
    const auto root = scene.root();
    for (int i = 0; i < p.n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        std::shared_ptr<ui::Widget> w;
        switch (i % 6) {
            case 0:
                w = root->emplace<ui::Button>(p.labels[k]);
                break;
            case 1:
                w = root->emplace<ui::CheckBox>(p.labels[k]);
                break;
            case 2:
                w = root->emplace<ui::Switch>(p.labels[k]);
                break;
            case 3:
                w = root->emplace<ui::Slider>(0.5);
                break;
            case 4: {
                auto field = root->emplace<ui::TextField>(p.texts[k]);
                field->placeholder = p.labels[k];
                w = field;
                break;
            }
            default:
                w = root->emplace<ui::RadioButton>(p.labels[k]);
                break;
        }
        w->frame = p.cell(i);
    }
    root->emplace<ui::ComboSelect>(p.combo_items)->frame = Panel::combo_rect();
    auto list = root->emplace<ui::ListBox>(p.list_items);
    list->item_height = kListRowHeight;
    list->frame = Panel::list_rect();
}

// ---------------------------------------------------------------------------------------
// One context, renderer, Ui, scene and ImGui context per size, reused by every benchmark.

struct Bench {
    Panel panel;
    ui::Canvas canvas;
    ui::Ui immediate;
    ui::Scene scene;
    ui::Theme theme;
    ImGuiContext* peer = nullptr;
    int frame = 0;

    explicit Bench(int n) : panel(n) {
        build_scene(scene, panel);
        IMGUI_CHECKVERSION();
        peer = ImGui::CreateContext();
        ImGui::SetCurrentContext(peer);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
        io.DeltaTime = 1.0f / 60;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // the atlas, built once
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(std::intptr_t{1}));
    }
    ~Bench() { ImGui::DestroyContext(peer); }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;
};

struct Session {
    veltrin::test::GlContext context{kWidth, kHeight};
    ui::Renderer renderer;
    std::unique_ptr<Bench> small = std::make_unique<Bench>(100);
    std::unique_ptr<Bench> large = std::make_unique<Bench>(1000);
};

Session& session() {
    static Session s;
    return s;
}

Bench& bench_for(int n) {
    return n <= 100 ? *session().small : *session().large;
}

[[gnu::noinline]] std::size_t build_ui_frame(Bench& b, ui::Vec2 pointer) {
    ui::Input input;
    input.pointer = pointer;
    session().renderer.begin(b.canvas, kWidth, kHeight, kWidth, kHeight, b.theme);
    b.immediate.begin(b.canvas, input);
    draw_ours(b.immediate, b.panel);
    b.immediate.end();
    return b.canvas.commands.size();
}

[[gnu::noinline]] std::size_t build_peer_frame(Bench& b, ui::Vec2 pointer) {
    ImGui::SetCurrentContext(b.peer);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {pointer.x, pointer.y};
    ImGui::NewFrame();
    draw_peer(b.panel);
    ImGui::Render();
    const ImDrawData* data = ImGui::GetDrawData();
    return static_cast<std::size_t>(data->TotalVtxCount);
}

[[gnu::noinline]] std::size_t build_scene_frame(Bench& b, ui::Vec2 pointer, double time) {
    ui::Input input;
    input.pointer = pointer;
    session().renderer.begin(b.canvas, kWidth, kHeight, kWidth, kHeight, b.scene.theme);
    b.scene.frame(b.canvas, input, time);
    return b.canvas.commands.size();
}

// The timed frames: apart from the warm-up, so that a profiler selecting these sees no cold
// frame.
[[gnu::noinline]] std::size_t ui_frame(Bench& b, ui::Vec2 pointer) {
    return build_ui_frame(b, pointer);
}
[[gnu::noinline]] std::size_t peer_frame(Bench& b, ui::Vec2 pointer) {
    return build_peer_frame(b, pointer);
}
[[gnu::noinline]] std::size_t scene_frame(Bench& b, ui::Vec2 pointer, double time) {
    return build_scene_frame(b, pointer, time);
}

void warm_up(Bench& b) {
    // Rasterises every glyph, grows every buffer and settles the peer's window.
    for (int i = 0; i < 8; ++i) {
        build_ui_frame(b, pointer_at(b.frame));
        build_peer_frame(b, pointer_at(b.frame));
        build_scene_frame(b, pointer_at(b.frame), b.frame / 60.0);
        ++b.frame;
    }
}

// This thread's CPU time in microseconds: on a machine shared with other work, time spent
// waiting for a core is not the frame's cost.
double thread_micros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_Compare(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Bench& b = bench_for(n);
    warm_up(b);
    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<double> scene;
    std::size_t commands = 0;
    std::size_t vertices = 0;
    for (auto _ : state) {
        const ui::Vec2 pointer = pointer_at(b.frame);
        const double t0 = thread_micros();
        commands = ui_frame(b, pointer);
        const double t1 = thread_micros();
        vertices = peer_frame(b, pointer);
        const double t2 = thread_micros();
        scene_frame(b, pointer, b.frame / 60.0);
        const double t3 = thread_micros();
        ours.push_back(t1 - t0);
        peer.push_back(t2 - t1);
        scene.push_back(t3 - t2);
        ++b.frame;
    }
    const double ours_us = median(ours);
    const double peer_us = median(peer);
    state.counters["controls"] = n + 2;
    state.counters["ours_us"] = ours_us;
    state.counters["peer_us"] = peer_us;
    state.counters["ratio"] = peer_us > 0 ? ours_us / peer_us : 0;
    state.counters["scene_us"] = median(scene);
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["peer_vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_Compare)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(2);

void BM_Ours(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    warm_up(b);
    for (auto _ : state)
        benchmark::DoNotOptimize(ui_frame(b, pointer_at(b.frame++)));
    state.counters["commands"] = static_cast<double>(b.canvas.commands.size());
}
BENCHMARK(BM_Ours)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Peer(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    warm_up(b);
    std::size_t vertices = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(vertices = peer_frame(b, pointer_at(b.frame++)));
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_Peer)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Scene(benchmark::State& state) {
    Bench& b = bench_for(static_cast<int>(state.range(0)));
    warm_up(b);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene_frame(b, pointer_at(b.frame), b.frame / 60.0));
        ++b.frame;
    }
    state.counters["commands"] = static_cast<double>(b.canvas.commands.size());
}
BENCHMARK(BM_Scene)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// What the record format alone costs at the 1,000-control frame's size: appending 11,284
// records into a reused buffer, as the canvas does (value-initialised, then the kind,
// rectangle, colour, clip and quality slots written), against the peer's 92 bytes per quad
// (four 20-byte vertices and six 16-bit indices). 0: our 256-byte records, 1: the peer's.
void BM_RecordBytes(benchmark::State& state) {
    constexpr std::size_t kRecords = 11284;
    struct Vertex {
        float x, y, u, v;
        std::uint32_t colour;
    };
    std::vector<ui::Command> commands;
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    commands.reserve(kRecords);
    vertices.reserve(4 * kRecords);
    indices.reserve(6 * kRecords);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            commands.clear();
            for (std::size_t i = 0; i < kRecords; ++i) {
                ui::Command& c = commands.emplace_back();
                const auto f = static_cast<float>(i);
                c[ui::slot::kind] = 2;
                c[ui::slot::x] = f;
                c[ui::slot::y] = f;
                c[ui::slot::w] = 8;
                c[ui::slot::h] = 16;
                for (std::size_t k = 0; k < 4; ++k) {
                    c[ui::slot::red + k] = 1;
                    c[ui::slot::clip_x + k] = f;
                    c[ui::slot::atlas_x + k] = f;
                }
                c[ui::slot::antialiasing] = 1;
                c[ui::slot::text_contrast] = 1;
            }
            benchmark::DoNotOptimize(commands.data());
        } else {
            vertices.clear();
            indices.clear();
            for (std::size_t i = 0; i < kRecords; ++i) {
                const auto f = static_cast<float>(i);
                const auto base = static_cast<std::uint16_t>(vertices.size());
                vertices.push_back({f, f, 0, 0, 0xFFFFFFFF});
                vertices.push_back({f + 8, f, 1, 0, 0xFFFFFFFF});
                vertices.push_back({f + 8, f + 16, 1, 1, 0xFFFFFFFF});
                vertices.push_back({f, f + 16, 0, 1, 0xFFFFFFFF});
                for (const int k : {0, 1, 2, 0, 2, 3})
                    indices.push_back(static_cast<std::uint16_t>(base + k));
            }
            benchmark::DoNotOptimize(vertices.data());
            benchmark::DoNotOptimize(indices.data());
        }
    }
    state.counters["bytes"] =
        static_cast<double>(kRecords * (state.range(0) == 0 ? sizeof(ui::Command) : 92));
    state.SetLabel(state.range(0) == 0 ? "256-byte records" : "peer's quads");
}
BENCHMARK(BM_RecordBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
