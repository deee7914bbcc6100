// The preview is wrapped once per text and width and then reused: every frame
// and every scroll position must be what wrapping anew would give.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "text/text.hpp"
#include "text/wrap_fixture.hpp"
#include "wizard/model.hpp"
#include "wizard/update.hpp"
#include "wizard/view.hpp"
#include "key_events.hpp"

namespace wizard {
namespace {

using text::fixture::randomLine;
using text::fixture::wrapWhole;
using Texts = std::vector<std::string>;

// The preview's lines as wrapping and splitting anew gives them.
Texts wrappedAnew(const std::string& preview, int width) {
  int w = width == 0 ? 80 : std::max(width, 10);
  std::string wrapped = text::wrap(preview, w - 4, text::Hang::indent);
  Texts lines;
  std::size_t start = 0;
  for (std::size_t end; (end = wrapped.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(wrapped.substr(start, end - start));
  lines.push_back(wrapped.substr(start));
  return lines;
}

// The same model with a fresh copy of its preview text, which has never been
// wrapped: what the wizard would do without any cache.
model uncached(const model& m) {
  model copy = m;
  copy.preview = std::string(m.preview.str());
  return copy;
}

using sample::key;

std::string words(int count, const std::string& prefix) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += prefix + std::to_string(i);
    out += i % 9 == 8 ? "\n" : (i % 4 == 3 ? "-" : " ");
  }
  return out;
}

// A run through resizes, scrolling and new previews; after every message the
// model and the frame equal those of a wizard that wraps anew each time.
TEST(PreviewCache, FramesAndScrollMatchWrappingAnew) {
  const std::string longPlan = words(400, "package-");
  const std::string widePlan = "日本語のテキスト " + words(120, "wide");
  std::vector<Msg> messages;
  messages.emplace_back(tui::WindowSize{80, 24});
  for (int i = 0; i < 30; ++i) messages.emplace_back(key("down"));
  messages.emplace_back(tui::WindowSize{200, 24});  // fewer lines: scroll is clamped
  messages.emplace_back(key("up"));
  messages.emplace_back(tui::WindowSize{12, 15});  // many more lines
  for (int i = 0; i < 50; ++i) messages.emplace_back(key("j"));
  messages.emplace_back(previewMsg{widePlan, std::nullopt});  // new text at the same width
  for (int i = 0; i < 200; ++i) messages.emplace_back(key("down"));
  messages.emplace_back(tui::WindowSize{5, 10});
  messages.emplace_back(previewMsg{"", std::nullopt});
  messages.emplace_back(key("down"));
  messages.emplace_back(previewMsg{longPlan, std::nullopt});
  messages.emplace_back(tui::WindowSize{0, 28});
  for (int i = 0; i < 20; ++i) messages.emplace_back(key("down"));
  messages.emplace_back(tui::WindowSize{80, 24});
  messages.emplace_back(key("k"));
  for (const char* name : {"pgdown", "pgdown", "end", "pgup", "home", "end"}) messages.emplace_back(key(name));
  messages.emplace_back(tui::WindowSize{30, 12});  // far down a long text
  messages.emplace_back(key("pgdown"));

  model cached;
  cached.stage = stagePreview;
  cached.height = 28;
  cached.preview = longPlan;
  model fresh = cached;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i));
    // A preview message starts a new text; the stage waits for it as it would
    // after the key that started the job.
    if (std::holds_alternative<previewMsg>(messages[i])) cached.loading = fresh.loading = true;
    cached = Update(std::move(cached), messages[i]).first;
    fresh = Update(uncached(fresh), messages[i]).first;
    ASSERT_EQ(cached, fresh);
    ASSERT_EQ(View(cached), View(uncached(fresh)));
    ASSERT_EQ(previewLines(cached), wrappedAnew(cached.preview, cached.width));
  }
  // The run did scroll, and ended away from the top.
  EXPECT_GT(cached.scroll, 0);
}

// Lines are wrapped as they are asked for: whatever is asked first, and in
// whatever order, every line and the count equal wrapping the whole text.
TEST(PreviewCache, LinesWrappedOnDemandEqualWrappingTheWhole) {
  const std::string text = "fits\n\ntrailing spaces   \n\ttab\tin the line\n" + words(60, "word") +
                           "\nnon-ASCII é and 日本語 in a line\n\x1b[32mcoloured\x1b[0m\n" + std::string(50, 'x') +
                           "\nwell-known hyphen-break---here\n  - " + words(20, "item") + "\n\t" + words(20, "é") +
                           "\n" + std::string(30, ' ') + words(10, "deep") + "\n";
  for (int width : {8, 12, 30, 80}) {
    SCOPED_TRACE("width " + std::to_string(width));
    const Texts whole = wrappedAnew(text, width);
    for (std::size_t firstAsk : {std::size_t{0}, std::size_t{3}, whole.size() / 2, whole.size() - 1, whole.size() + 5}) {
      SCOPED_TRACE("first asked up to " + std::to_string(firstAsk));
      model m;
      m.width = width;
      m.preview = text;
      auto lines = previewWrapped(m);
      EXPECT_EQ(lines->countUpTo(firstAsk), std::min(firstAsk, whole.size()));
      if (firstAsk < whole.size()) {
        EXPECT_EQ(lines->line(firstAsk), whole[firstAsk]);
      }
      for (std::size_t i = whole.size(); i-- > 0;) ASSERT_EQ(lines->line(i), whole[i]) << i;
      EXPECT_EQ(lines->count(), whole.size());
    }
  }
}

// A new text assigned over a wrapped one, of the same length and in the same
// model, must never show the old wrap: short texts live inside the string
// object itself, long ones may reuse the same buffer.
TEST(PreviewCache, NewTextOfTheSameLengthIsWrappedAnew) {
  struct Case {
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"abc def", "uvw xyz"},
      {std::string(300, 'a'), std::string(300, 'b')},
      {words(50, "a"), words(50, "b")},
      {"one two", ""},
      {"", "one two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    model m;
    m.stage = stagePreview;
    m.width = 14;
    m.preview = c.before;
    ASSERT_EQ(previewLines(m), wrappedAnew(c.before, 14));
    m.preview = c.after;
    EXPECT_EQ(previewLines(m), wrappedAnew(c.after, 14));
    EXPECT_EQ(View(m), View(uncached(m)));
  }
}

// Copies of a model share one wrap per width; another width makes another.
TEST(PreviewCache, CopiesShareTheWrapOfTheirText) {
  model a;
  a.width = 40;
  a.preview = words(100, "w");
  auto first = previewWrapped(a);
  model b = a;
  EXPECT_EQ(previewWrapped(b).get(), first.get());
  b.width = 50;
  auto wider = previewWrapped(b);
  EXPECT_NE(wider.get(), first.get());
  EXPECT_EQ(wider->cells(), 46);
  // The old wrap stays valid for whoever still holds it.
  EXPECT_EQ(first->line(0), wrappedAnew(a.preview, 40)[0]);
}

// The wrap is no part of the model's value.
TEST(PreviewCache, ModelEqualityIgnoresTheWrap) {
  model a;
  a.preview = "alpha beta gamma";
  model b;
  b.preview = std::string("alpha beta gamma");
  previewWrapped(a);
  EXPECT_EQ(a, b);
  b.preview = "alpha beta gammb";
  EXPECT_NE(a, b);
}

// Copies on several threads may ask for different widths at once.
TEST(PreviewCache, ThreadsAskingForDifferentWidthsGetTheirOwnWrap) {
  model base;
  base.preview = words(300, "t");
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      model m = base;
      m.width = 20 + 7 * t;
      const Texts expected = wrappedAnew(m.preview, m.width);
      for (int i = 0; i < 50; ++i)
        if (previewLines(m) != expected) ++wrong[static_cast<std::size_t>(t)];
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

std::shared_ptr<const wrappedLines> wrapInSteps(const std::string& text, int cells, wrapSteps steps) {
  return std::make_shared<const wrappedLines>(std::make_shared<const sourceLines>(std::make_shared<const std::string>(text)), cells, steps);
}

// A line longer than the limit is wrapped a block at a time, as far as it is
// asked for, and a plain one from line start to line start without reading
// what comes before. Whichever line is asked first (the top, the middle, the
// last), with blocks of any size, so that breaks fall on and near their
// edges, every line and the count are those of the whole wrap: for plain
// lines with indentation, runs of spaces and hyphens, a word longer than the
// whole line, and lines with wide characters, tabs, combining marks and
// escape sequences.
TEST(PreviewCache, LongLinesWrappedInBlocksEqualWrappingTheWhole) {
  std::mt19937 random(23);
  const std::vector<std::string> plain = {"a", "bb", "word", "-", "--", " ", "   ", "x-y", "longerwordthanaline", "end-"};
  const std::vector<std::string> rich = {"word", " ", "日本語", "é", "e\u0301", "\t", "-", "x-y", "\x1b[31m", "\x1b[0m",
                                         "\u00a0", "longerwordthanaline", "🇩🇪", "\x07"};
  struct Case {
    std::string name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"plain words", randomLine(random, plain, 900)},
      {"plain, indented, ending in spaces", "     " + randomLine(random, plain, 600) + "      "},
      {"indentation longer than a line", std::string(40, ' ') + randomLine(random, plain, 300)},
      {"one word", std::string(5000, 'x') + "-" + std::string(3000, 'y')},
      {"hyphens only", std::string(3000, '-')},
      {"spaces only", std::string(3000, ' ')},
      {"wide characters and escapes", randomLine(random, rich, 900)},
      {"wide characters, indented with a tab", " \t" + randomLine(random, rich, 900)},
      {"a word of wide characters", "日本語" + randomLine(random, {"日", "本", "\x1b[1m"}, 2000) + " end"},
      {"long and short lines", randomLine(random, plain, 400) + "\nshort\n\n" + randomLine(random, rich, 400) +
                                   "\n" + randomLine(random, plain, 30)},
  };
  for (const Case& c : cases) {
    for (const int cells : {6, 7, 13, 76}) {
      const Texts whole = wrapWhole(c.text, cells, text::Hang::indent);
      for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{128}}) {
        SCOPED_TRACE(c.name + " at " + std::to_string(cells) + " in blocks of " + std::to_string(block));
        const wrapSteps steps{64, block};
        // The top first: only what it shows.
        const auto top = wrapInSteps(c.text, cells, steps);
        ASSERT_EQ(top->countUpTo(3), std::min<std::size_t>(3, whole.size()));
        ASSERT_EQ(top->line(0), whole[0]);
        for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(top->line(i), whole[i]) << i;
        EXPECT_EQ(top->count(), whole.size());
        // The last page first, then back up; then lines at random.
        const auto end = wrapInSteps(c.text, cells, steps);
        ASSERT_EQ(end->count(), whole.size());
        for (std::size_t i = whole.size(); i-- > 0;) ASSERT_EQ(end->line(i), whole[i]) << i;
        const auto middle = wrapInSteps(c.text, cells, steps);
        for (int ask = 0; ask < 50; ++ask) {
          const std::size_t i = random() % whole.size();
          ASSERT_EQ(middle->countUpTo(i + 1), i + 1);
          ASSERT_EQ(middle->line(i), whole[i]) << i;
        }
      }
    }
  }
}

// Threads sharing the wrap of a long line ask for its blocks in different
// orders; the lines they read stay valid while others are made.
TEST(PreviewCache, ThreadsSharingTheWrapOfALongLine) {
  std::mt19937 random(3);
  const std::string text = randomLine(random, {"word ", "日本 ", "x-y", "\x1b[32m", "longerwordthanaline "}, 4000);
  const Texts whole = wrapWhole(text, 20);
  const auto shared = wrapInSteps(text, 20, wrapSteps{64, 16});
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::string_view> seen;
      for (std::size_t k = 0; k < whole.size(); ++k) {
        const std::size_t i = t % 2 == 0 ? k : whole.size() - 1 - k;
        seen.push_back(shared->line(i));
      }
      for (std::size_t k = 0; k < whole.size(); ++k) {
        const std::size_t i = t % 2 == 0 ? k : whole.size() - 1 - k;
        if (seen[k] != whole[i]) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// The preview's wrapped lines keep the indentation of the line they go on,
// plain or not, short or wrapped in blocks.
TEST(PreviewCache, WrappedLinesKeepTheirLinesIndentation) {
  const std::string item = "  - one two three";
  for (const std::string& text : {item, item + " \u00e9"}) {
    for (const wrapSteps steps : {wrapSteps{}, wrapSteps{4, 1}}) {
      const auto lines = wrapInSteps(text, 10, steps);
      ASSERT_GE(lines->count(), 3u) << text;
      EXPECT_EQ(lines->line(0), "  - one");
      EXPECT_EQ(lines->line(1), "  two");
      EXPECT_EQ(lines->line(2).substr(0, 7), "  three");
    }
  }
}

}  // namespace
}  // namespace wizard
