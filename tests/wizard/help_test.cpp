// The key help over every stage, and the key hints on a narrow screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "key_events.hpp"
#include "sample.hpp"
#include "text/text.hpp"
#include "wizard/actions.hpp"
#include "wizard/help.hpp"
#include "wizard/keys.hpp"
#include "wizard/layout.hpp"
#include "wizard/update.hpp"
#include "wizard/view.hpp"

namespace wizard {
namespace {

using namespace sample;

model sized(model m, int width, int height) {
  m.width = width;
  m.height = height;
  return m;
}

std::string headerOf(const std::string& title) {
  return "\x1b[38;2;157;143;217m  Ombrel\n\x1b[0m  " + title + "  ·  stock\n\n";
}

TEST(Help, OverlayOfAStageAtASmallSizeScrolls) {
  model m = sized(atStage(stageSections, preset("stock", "stock")), 40, 12);
  m = Update(m, key("?")).first;
  ASSERT_TRUE(m.help);
  const std::string top = headerOf("Package sections") +
                          "  ↑ k        row up\n"
                          "  ↓ j        row down\n"
                          "  PgUp PgDn  a page up or down\n"
                          "  Home End   first or last row\n"
                          "  Space      tick or untick the row\n"
                          "  Enter      next stage\n"
                          "  Esc        previous stage\n"
                          "\n  ↑/↓ scroll · any other key closes\n";
  EXPECT_EQ(View(m), top);
  // Seven lines of eleven are shown: End shows the last seven.
  m = Update(m, key("end")).first;
  EXPECT_EQ(View(m), headerOf("Package sections") +
                         "  Space      tick or untick the row\n"
                         "  Enter      next stage\n"
                         "  Esc        previous stage\n"
                         "  /          filter the rows\n"
                         "  ? F1       this help\n"
                         "  q          cancel without saving\n"
                         "  Ctrl+C     cancel without saving\n"
                         "\n  ↑/↓ scroll · any other key closes\n");
  m = Update(m, key("k")).first;
  EXPECT_EQ(m.helpScroll, 3);
  EXPECT_TRUE(m.help);
}

// On a screen where it fits, the help is every key of the stage, with the
// requests of the action table by their own keys.
TEST(Help, FinalPreviewListsEveryRequest) {
  model m = sized(atStage(stagePreview, preset("stock", "stock")), 100, 40);
  m = Update(m, key("f1")).first;
  const std::string screen = View(m);
  for (const Action& a : actions) {
    if (a.stage != stagePreview) continue;
    const std::string label = a.key == enterKey ? "Enter" : std::string(1, static_cast<char>(a.key.codepoint));
    SCOPED_TRACE(label);
    EXPECT_NE(screen.find("\n  " + label + std::string(11 - label.size(), ' ') + std::string(a.help) + "\n"),
              std::string::npos)
        << screen;
  }
  EXPECT_TRUE(screen.ends_with("\n  Any key closes this help.\n")) << screen;
}

// The final preview's key to the past runs, and the keys of the run list and
// of a transcript, each as the help lists them.
TEST(Help, PastRunsAndTheirTranscripts) {
  struct Case {
    Stage stage;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {stageRuns,
       {"↑ k        row up", "↓ j        row down", "PgUp PgDn  a page up or down", "Home End   first or last row",
        "Enter      show the run's transcript", "Esc        back to the final preview", "/          filter the rows",
        "? F1       this help", "q          cancel without saving", "Ctrl+C     cancel without saving"}},
      {stageRunTranscript,
       {"↑ k        scroll up a line", "↓ j        scroll down a line", "PgUp PgDn  scroll a page",
        "Home End   top or end of the text", "Esc        back to the past runs", "? F1       this help",
        "q          cancel without saving", "Ctrl+C     cancel without saving"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    EXPECT_EQ(helpLines(sized(atStage(c.stage, preset("stock", "stock")), 100, 40)), c.lines);
  }
  const std::vector<std::string> final = helpLines(sized(atStage(stagePreview, preset("stock", "stock")), 100, 40));
  EXPECT_NE(std::find(final.begin(), final.end(), "l          past runs of this repository, newest first"), final.end())
      << testing::PrintToString(final);
}

// Every stage at every size: the help fits the screen, and its lines fit
// its width.
TEST(Help, EveryStageFitsTheScreen) {
  for (Stage stage : allStages) {
    SCOPED_TRACE(stage);
    for (auto [width, height] : {std::pair{40, 12}, std::pair{50, 15}, std::pair{100, 30}}) {
      model m = sized(atStage(stage, preset("stock", "stock")), width, height);
      m = Update(m, key("f1")).first;
      ASSERT_TRUE(m.help);
      const std::string screen = View(m);
      int lines = 0;
      for (std::size_t at = 0; (at = screen.find('\n', at)) != std::string::npos; ++at) ++lines;
      EXPECT_LE(lines, height) << screen;
      for (const std::string& line : helpLines(m)) EXPECT_LE(text::width(line) + 2, width) << line;
    }
  }
}

TEST(Help, AnyKeyClosesItWithoutActing) {
  struct Case {
    const char* name;
    Stage stage;
    std::string key;
  };
  const Case cases[] = {
      {"q does not quit", stageSections, "q"},
      {"Space does not tick", stageSections, " "},
      {"Enter does not advance", stageSections, "enter"},
      {"Esc does not go back", stageConfigs, "esc"},
      {"a request key does not end the wizard", stagePreview, "r"},
      {"a line key closes a help that fits", stageDeviceName, "down"},
      {"slash does not open the filter", stageFlatpaks, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const model before = sized(atStage(c.stage, preset("stock", "stock")), 100, 40);
    auto [open, none] = Update(before, key("f1"));
    ASSERT_TRUE(open.help);
    auto [closed, cmd] = Update(open, key(c.key));
    EXPECT_EQ(closed, before);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(cmd));
  }
  auto [open, none] = Update(atStage(stageSections), key("?"));
  auto [same, cmd] = Update(open, key("ctrl+c"));
  EXPECT_TRUE(std::holds_alternative<tui::Quit>(cmd));
}

// Where "?" is text it opens no help: the device name and a filter being
// typed, where F1 does (and the filter is still being typed after it).
TEST(Help, QuestionMarkIsTextWhereTextIsTyped) {
  model name = atStage(stageDeviceName);
  name.deviceName = "pc";
  EXPECT_FALSE(Update(name, key("?")).first.help);
  EXPECT_TRUE(Update(name, key("f1")).first.help);
  model typing = Update(atStage(stageFlatpaks), key("/")).first;
  const model after = Update(typing, key("?")).first;
  EXPECT_FALSE(after.help);
  EXPECT_EQ(after.filter.text, "?");
  const model help = Update(after, key("f1")).first;
  EXPECT_TRUE(help.help);
  const model closed = Update(help, key("x")).first;
  EXPECT_FALSE(closed.help);
  EXPECT_TRUE(closed.filter.typing);
  EXPECT_EQ(closed.filter.text, "?");
}

// A list that loads names the help in its hints, so the help opens while a
// job loads (a preview's too), and the load goes on under it.
TEST(Help, OpensWhileAJobLoads) {
  for (Stage stage : {stageBackups, stagePreview}) {
    SCOPED_TRACE(stage);
    model m = atStage(stage, preset("stock", "stock"));
    m.loading = true;
    if (stage == stageBackups) EXPECT_NE(View(m).find("? help"), std::string::npos) << View(m);
    auto [open, cmd] = Update(m, key("?"));
    EXPECT_TRUE(open.help);
    EXPECT_TRUE(open.loading);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(cmd));
  }
}

// Hints wider than the screen break between hints, never inside one; those
// that fit stay byte for byte.
TEST(Hints, BreakBetweenHints) {
  const std::string list = "\n  ↑/↓ move · Space select · Enter next · Esc back · q cancel\n";
  const std::string stale =
      "\n  Target changed: update configs again to create a fresh proposal.\n  ↑/↓ scroll · Esc back · q cancel\n";
  struct Case {
    const char* name;
    std::string block;
    int width;
    std::string want;
  };
  const Case cases[] = {
      {"fits", list, 60, list},
      {"width unknown", list, 0, list},
      {"one cell short", list, 59, "\n  ↑/↓ move · Space select · Enter next · Esc back\n  q cancel\n"},
      {"at 40 a line fills the width exactly", list, 40, "\n  ↑/↓ move · Space select · Enter next\n  Esc back · q cancel\n"},
      {"a hint wider than a line has one of its own", list, 8,
       "\n  ↑/↓ move\n  Space select\n  Enter next\n  Esc back\n  q cancel\n"},
      {"lines of text stay as they are", stale, 30,
       "\n  Target changed: update configs again to create a fresh proposal.\n  ↑/↓ scroll · Esc back\n  q cancel\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fitHints(c.block, c.width), c.want);
  }
}

// "/ filter" shows where it costs the page no line: at 80 columns the list's
// hints take one line with it; one column less, one line only without it; at
// 50 they take two lines either way. The help's hint stays last throughout.
TEST(Hints, TheFilterHintOnlyWhereThereIsRoom) {
  model list = atStage(stageSections, preset("stock", "stock"));
  list.rows = {{"a", "Alpha", false}, {"b", "Beta", false}};
  struct Case {
    int width;
    std::string hints;
  };
  const Case cases[] = {
      {80, "\n  ↑/↓ move · Space select · Enter next · / filter · Esc back · q cancel · ? help\n"},
      {79, "\n  ↑/↓ move · Space select · Enter next · Esc back · q cancel · ? help\n"},
      {50, "\n  ↑/↓ move · Space select · Enter next · / filter\n  Esc back · q cancel · ? help\n"},
      {30, "\n  ↑/↓ move · Space select\n  Enter next · / filter\n  Esc back · q cancel · ? help\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const footer laid = layoutFooter(sized(list, c.width, 24));
    EXPECT_EQ(laid.hints, c.hints);
  }
  // No rows, nothing to filter: no filter's hint at any width.
  list.rows.clear();
  EXPECT_EQ(layoutFooter(sized(list, 100, 24)).hints,
            "\n  ↑/↓ move · Space select · Enter next · Esc back · q cancel · ? help\n");
}

// Hints in ASCII break between hints as the others do, at their own " | ".
TEST(Hints, AsciiHintsBreakToo) {
  model list = atStage(stageSections, preset("stock", "stock"));
  list.rows = {{"a", "Alpha", false}};
  list.glyphs = Glyphs::ascii;
  EXPECT_EQ(layoutFooter(sized(list, 40, 24)).hints,
            "\n  Up/Down move | Space select\n  Enter next | / filter | Esc back\n  q cancel | ? help\n");
}

// With too little room, the last line keeps the help's own hint: F1 where "?"
// is text.
TEST(Hints, TheHelpHintThatStaysIsTheOneThatWorks) {
  model typing = sized(atStage(stageSections, preset("stock", "stock")), 20, 7);
  typing.rows = {{"a", "Alpha", false}};
  typing = Update(typing, key("/")).first;
  const std::string hints = layoutFooter(typing).hints;
  EXPECT_TRUE(hints.ends_with("  F1 help\n")) << hints;
  EXPECT_EQ(hints.find("? help"), std::string::npos) << hints;
}

// The list gives up the rows the broken hints take; when even a page of one
// row leaves no room, the last line that shows ends with the help's hint.
TEST(Hints, ThePageGivesUpRowsAndTheHelpHintStays) {
  model list = atStage(stageSections, preset("stock", "stock"));
  list.rows.clear();
  for (int i = 0; i < 30; ++i) list.rows.push_back({"id" + std::to_string(i), "row " + std::to_string(i), false});
  EXPECT_EQ(pageRows(sized(list, 80, 24)), 14);
  EXPECT_EQ(pageRows(sized(list, 50, 24)), 13);
  EXPECT_EQ(pageRows(sized(list, 8, 24)), 9);

  model preview = sized(atStage(stagePreview, preset("stock", "stock")), 27, 15);
  preview.preview = "one\ntwo\nthree";
  EXPECT_EQ(pageRows(preview), 1);
  // The header says how little of the text the page shows.
  EXPECT_EQ(View(preview), "\x1b[38;2;157;143;217m  Ombrel\x1b[0m         1–1 of 3\n"
                           "\x1b[0m  Final preview  ·  stock\n\n"
                           "  one\n\n"
                           "  ↑/↓ scroll · Esc back\n"
                           "  Enter save\n"
                           "  n save device\n"
                           "  r full restore\n"
                           "  a configs\n"
                           "  e update configs\n"
                           "  i packages · f Flatpaks\n"
                           "  v services · l runs\n"
                           "  b bootloader\n"
                           "  ? help\n");
  // Page keys move by the page shown.
  preview.preview = "1\n2\n3\n4\n5\n6";
  EXPECT_EQ(Update(preview, key("pgdown")).first.scroll, 1);
}

}  // namespace
}  // namespace wizard
