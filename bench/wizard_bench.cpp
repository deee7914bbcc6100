// Cost of one key (Update and View together, as the message loop runs them)
// on long lists and long previews, and of a resize with a long preview.
// The targets compare the largest size with the smallest: the cost of a key
// should not grow with the number of rows or the length of the plan.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tui/renderer.hpp"
#include "wizard/model.hpp"
#include "wizard/update.hpp"
#include "wizard/view.hpp"

namespace {

using wizard::model;

wizard::Msg downKey() {
  return tui::KeyEvent{tui::keyOf(tui::KeyKind::down), "", "down"};
}

// One key through Update and View, the model moved as the runtime moves it.
void press(model& m, const wizard::Msg& msg) {
  auto [next, cmd] = wizard::Update(std::move(m), msg);
  m = std::move(next);
  std::string frame = wizard::View(m);
  benchmark::DoNotOptimize(frame.data());
  benchmark::DoNotOptimize(cmd);
}

model flatpakStage(int count) {
  records::catalog c;
  std::map<std::string, records::setupOption> flatpaks;
  char id[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(id, sizeof id, "org.example.App%06d", i);
    flatpaks.emplace(id, records::setupOption{"Example application " + std::to_string(i), "media", ""});
  }
  c.Flatpaks = std::move(flatpaks);
  c.Services = std::map<std::string, records::setupOption>{{"audio", {"Audio", "", "user"}},
                                                            {"power", {"Power profiles", "", "system"}}};
  model m;
  m.catalog = std::move(c);
  m.selection.Name = "bench";
  m.selection.Flatpaks = std::vector<std::string>{"org.example.App000003", "org.example.App000007"};
  m.stage = wizard::stageFlatpaks;
  wizard::prepare(m);
  m = wizard::Update(std::move(m), tui::WindowSize{80, 24}).first;
  return m;
}

// A plan of about `bytes` bytes: sections of package lines, some longer than
// a line of the screen so that the wrap has work to do.
std::string planText(std::size_t bytes) {
  std::string plan;
  plan.reserve(bytes + 256);
  for (int i = 0; plan.size() < bytes; ++i) {
    if (i % 40 == 0) plan += "\n== Section " + std::to_string(i / 40) + " ==\n";
    plan += "  install package-" + std::to_string(i) + " from the main repository";
    if (i % 7 == 0) plan += " because the selection asks for it and nothing else provides the same files";
    plan += "\n";
  }
  return plan;
}

// A plan of `lines` short lines, none of which needs wrapping.
std::string manyLines(std::size_t lines) {
  std::string plan;
  plan.reserve(lines * 24);
  for (std::size_t i = 0; i < lines; ++i) plan += "  keep file-" + std::to_string(i) + "\n";
  return plan;
}

// The plan above as one line of about 50 MB: no line feed at all.
std::string oneLine() {
  std::string plan = planText(std::size_t{50} << 20);
  for (char& c : plan)
    if (c == '\n') c = ' ';
  return plan;
}

// Plans by size: bytes of the plan above, or with kTwoMillionLines the short
// lines, with kOneLine the 50 MB line.
constexpr std::int64_t kTwoMillionLines = -2;
constexpr std::int64_t kOneLine = -3;

std::string plan(std::int64_t size) {
  if (size == kOneLine) return oneLine();
  return size == kTwoMillionLines ? manyLines(2000000) : planText(static_cast<std::size_t>(size));
}

model previewStage(std::int64_t size) {
  model m;
  m.selection.Name = "bench";
  m.stage = wizard::stagePreview;
  m.preview = plan(size);
  m = wizard::Update(std::move(m), tui::WindowSize{80, 24}).first;
  benchmark::DoNotOptimize(wizard::View(m).data());  // the first frame wraps the plan
  return m;
}

void BM_FlatpakKey(benchmark::State& state) {
  model m = flatpakStage(static_cast<int>(state.range(0)));
  const wizard::Msg down = downKey();
  const int last = static_cast<int>(m.rows.size()) - 1;
  for (auto _ : state) {
    if (m.cursor == last) m.cursor = 0;
    press(m, down);
  }
  state.counters["rows"] = static_cast<double>(m.rows.size());
}
BENCHMARK(BM_FlatpakKey)->Arg(100)->Arg(10000)->Arg(100000);

tui::KeyEvent typedKey(char c) {
  if (c == ' ') return {tui::keyOf(tui::KeyKind::space), "", " "};
  return {tui::character(static_cast<unsigned char>(c)), std::string(1, c), std::string(1, c)};
}

tui::KeyEvent backspaceKey() {
  return {tui::keyOf(tui::KeyKind::backspace), "", "backspace"};
}

// The filter on stage 4: a word typed key by key and erased again with
// Backspace, one key per iteration, the list narrowing and widening with each.
// The `/` that opens the filter, and folds the labels once, comes before the
// timing.
void BM_FilterKey(benchmark::State& state) {
  model m = flatpakStage(static_cast<int>(state.range(0)));
  press(m, typedKey('/'));
  const std::string word = "application 99";
  std::vector<wizard::Msg> cycle;
  for (char c : word) cycle.emplace_back(typedKey(c));
  for (std::size_t i = 0; i < word.size(); ++i) cycle.emplace_back(backspaceKey());
  std::size_t next = 0;
  for (auto _ : state) {
    press(m, cycle[next]);
    next = (next + 1) % cycle.size();
  }
  state.counters["rows"] = static_cast<double>(m.rows.size());
}
BENCHMARK(BM_FilterKey)->Arg(100)->Arg(100000);

// The dearest filter keys, each over every row: with "application", which
// every row holds, Backspace and "n" again (range(1) = 0); with
// "application " the first letter of a new word, "9", which every row is
// searched for, and Backspace (range(1) = 1).
void BM_FilterWholeListKey(benchmark::State& state) {
  model m = flatpakStage(static_cast<int>(state.range(0)));
  const bool newWord = state.range(1) == 1;
  press(m, typedKey('/'));
  for (char c : std::string(newWord ? "application " : "application")) press(m, typedKey(c));
  const wizard::Msg keys[] = {backspaceKey(), typedKey(newWord ? '9' : 'n')};
  std::size_t next = newWord ? 1 : 0;
  for (auto _ : state) {
    press(m, keys[next]);
    next ^= 1;
  }
}
BENCHMARK(BM_FilterWholeListKey)->Args({100000, 0})->Args({100000, 1});

// The `/` that opens a new filter folds every label and id once (later keys
// reuse them until the rows are built again); it is timed with the first
// character typed after it.
void BM_FilterFirstKey(benchmark::State& state) {
  model m = flatpakStage(static_cast<int>(state.range(0)));
  const wizard::Msg open = typedKey('/');
  const wizard::Msg first = typedKey('e');
  for (auto _ : state) {
    state.PauseTiming();
    m.filter = {};
    state.ResumeTiming();
    press(m, open);
    press(m, first);
  }
}
BENCHMARK(BM_FilterFirstKey)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PreviewKey(benchmark::State& state) {
  model m = previewStage(state.range(0));
  const wizard::Msg down = downKey();
  const int last = static_cast<int>(wizard::previewWrapped(m)->count()) - 1;
  for (auto _ : state) {
    if (m.scroll == last) m.scroll = 0;
    press(m, down);
  }
  state.counters["lines"] = static_cast<double>(last + 1);
}
BENCHMARK(BM_PreviewKey)->Arg(10 << 10)->Arg(1 << 20)->Arg(10 << 20);

// Every resize wraps the plan anew for the new width (the widths alternate),
// with the top of the plan shown (range 1 = 0) or its last page (1).
void BM_PreviewResize(benchmark::State& state) {
  model m = previewStage(state.range(0));
  const bool atEnd = state.range(1) == 1;
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    if (atEnd) {
      state.PauseTiming();
      m.scroll = std::numeric_limits<int>::max();  // the resize moves it onto the last line
      state.ResumeTiming();
    }
    press(m, tui::WindowSize{wide ? 100 : 80, 24});
  }
}
BENCHMARK(BM_PreviewResize)
    ->Args({10 << 20, 0})
    ->Args({10 << 20, 1})
    ->Args({kTwoMillionLines, 0})
    ->Args({kTwoMillionLines, 1})
    ->Args({kOneLine, 0})
    ->Args({kOneLine, 1})
    ->Unit(benchmark::kMillisecond);

// Keys on the 50 MB line: down and page down from the top, and End, each with
// a fresh wrap (a resize to another width came before it).
void BM_OneLineKey(benchmark::State& state) {
  model m = previewStage(kOneLine);
  const char* names[] = {"down", "pgdown", "end"};
  const tui::KeyKind kinds[] = {tui::KeyKind::down, tui::KeyKind::pageDown, tui::KeyKind::end};
  tui::KeyEvent key;
  key.name = names[state.range(0)];
  key.key = tui::keyOf(kinds[state.range(0)]);
  bool wide = false;
  for (auto _ : state) {
    state.PauseTiming();
    wide = !wide;
    m.scroll = 0;
    m = wizard::Update(std::move(m), tui::WindowSize{wide ? 100 : 80, 24}).first;
    state.ResumeTiming();
    press(m, key);
  }
}
BENCHMARK(BM_OneLineKey)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A whole frame for one key on a terminal `range(0)` rows high: Update, View and
// the renderer's bytes, the screen one line further down a long plan (every
// row shown changes, and the terminal can shift them). Reports the time per
// row drawn, which must not grow with the height.
void BM_FrameHeight(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const tui::WindowSize size{80, height};
  model m;
  m.selection.Name = "bench";
  m.stage = wizard::stagePreview;
  m.preview = planText(std::size_t{16} << 20);  // about 240,000 lines
  m = wizard::Update(std::move(m), size).first;
  tui::Renderer renderer;
  benchmark::DoNotOptimize(renderer.frame(wizard::View(m), size).data());
  const wizard::Msg down = downKey();
  const int last = static_cast<int>(wizard::previewWrapped(m)->count()) - wizard::pageHeight(m);
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (m.scroll >= last) m.scroll = 0;
    auto [next, cmd] = wizard::Update(std::move(m), down);
    m = std::move(next);
    const std::string frame = renderer.frame(wizard::View(m), size);
    bytes += frame.size();
    benchmark::DoNotOptimize(frame.data());
    benchmark::DoNotOptimize(cmd);
  }
  state.counters["rows"] = height;
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * height,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameHeight)->Arg(24)->Arg(1000)->Arg(65535)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
