// Keys are values: each chord, built as a value, and what each kind of stage
// does with it. A chord with a modifier is never the key without it.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "key_events.hpp"
#include "sample.hpp"
#include "wizard/update.hpp"

namespace wizard {
namespace {

using namespace sample;
using tui::alt;
using tui::character;
using tui::ctrl;
using tui::keyOf;
using tui::KeyKind;

// What a key did, in a few words: the first difference found.
std::string outcome(const model& before, const model& after, const Cmd& cmd) {
  // The checks run in a fixed order and the first match wins, so a key that ends the wizard
  // reports only "request …", even if it also changed the stage or anything else.
  if (after.done) return "request " + after.action;
  if (std::holds_alternative<tui::Quit>(cmd)) return "quit";
  if (after.help != before.help) return "help";
  if (after.stage != before.stage) return "to stage " + std::to_string(after.stage);
  if (after.deviceName != before.deviceName) return "name " + after.deviceName;
  if (after.filter.typing != before.filter.typing) return "filter";
  if (after.cursor != before.cursor) return "cursor " + std::to_string(after.cursor);
  if (after.scroll != before.scroll) return "scroll " + std::to_string(after.scroll);
  if (after.rows != before.rows) return "ticks";
  // "none" needs both an unchanged model and an empty command. Any effect that no check above
  // names falls through to "something else", which no case expects, so such an effect fails the
  // test.
  if (after == before && std::holds_alternative<std::monostate>(cmd)) return "none";
  return "something else";
}

// The event's name is always "chord"; the readable name of each case comes from SCOPED_TRACE
// instead.
tui::KeyEvent event(tui::Key key, std::string runes = "") { return {key, std::move(runes), "chord"}; }

// One model for each kind of stage, all from the stock preset. The two previews get three lines so
// that scrolling has somewhere to go. The name "ab" makes a typed key show as "name ab" plus that
// key, and Backspace as "name a".
TEST(Keys, EachChordOnEachKindOfStage) {
  model sections = atStage(stageSections, preset("stock", "stock"));
  model preview = atStage(stagePreview, preset("stock", "stock"));
  preview.preview = "one\ntwo\nthree";
  model backup = atStage(stageBackupPreview, preset("stock", "stock"));
  backup.preview = "one\ntwo\nthree";
  model name = atStage(stageDeviceName, preset("stock", "stock"));
  name.deviceName = "ab";
  // Without rows on the sections stage, Down and j could not move the cursor to 1 and Space could
  // not tick anything, so those expectations would be meaningless.
  ASSERT_FALSE(sections.rows.empty());

  struct Case {
    const char* chord;
    tui::KeyEvent key;
    const char* onSections;
    const char* onPreview;
    const char* onBackupPreview;
    const char* onName;
  };
  // Each row gives the outcome on the sections stage, the preview, the backup preview and the
  // device name stage, in that order. Only the name stage takes printable keys as text: q quits
  // elsewhere but types "abq" there.
  const Case cases[] = {
      {"Enter", event(keyOf(KeyKind::enter)), "to stage 2", "request enter", "request u", "request n"},
      {"Alt+Enter", event(alt(keyOf(KeyKind::enter))), "none", "none", "none", "none"},
      {"Esc", event(keyOf(KeyKind::escape)), "to stage 0", "to stage 4", "to stage 6", "to stage 5"},
      {"q", event(character('q'), "q"), "quit", "quit", "quit", "name abq"},
      {"Alt+q", event(alt(character('q')), "q"), "none", "none", "none", "name abq"},
      {"Q", event(character('Q'), "Q"), "none", "none", "none", "name abq"},
      {"Ctrl+Q", event(ctrl('q')), "none", "none", "none", "none"},
      {"a pasted q", paste("q"), "none", "none", "none", "name abq"},
      {"Ctrl+C", event(ctrl('c')), "quit", "quit", "quit", "quit"},
      {"Alt+Ctrl+C", event(alt(ctrl('c'))), "none", "none", "none", "none"},
      {"c", event(character('c'), "c"), "none", "none", "none", "name abc"},
      {"Ctrl+Z, the runtime's", event(ctrl('z')), "none", "none", "none", "none"},
      {"j", event(character('j'), "j"), "cursor 1", "scroll 1", "scroll 1", "name abj"},
      {"Alt+j", event(alt(character('j')), "j"), "none", "none", "none", "name abj"},
      {"Down", event(keyOf(KeyKind::down)), "cursor 1", "scroll 1", "scroll 1", "none"},
      {"Alt+Down", event(alt(keyOf(KeyKind::down))), "none", "none", "none", "none"},
      {"Space", event(keyOf(KeyKind::space)), "ticks", "none", "none", "none"},
      {"Alt+Space", event(alt(keyOf(KeyKind::space))), "none", "none", "none", "none"},
      {"Backspace", event(keyOf(KeyKind::backspace)), "none", "none", "none", "name a"},
      {"Alt+Backspace", event(alt(keyOf(KeyKind::backspace))), "none", "none", "none", "name a"},
      {"r", event(character('r'), "r"), "none", "request r", "none", "name abr"},
      {"Alt+r", event(alt(character('r')), "r"), "none", "none", "none", "name abr"},
      {"/", event(character('/'), "/"), "filter", "none", "none", "none"},
      {"?", event(character('?'), "?"), "help", "help", "help", "none"},
      {"F1", event(keyOf(KeyKind::f1)), "help", "help", "help", "help"},
      {"Alt+F1", event(alt(keyOf(KeyKind::f1))), "none", "none", "none", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chord);
    // Pairs each stage's model with its column of the current case.
    const std::pair<const model*, const char*> stages[] = {
        {&sections, c.onSections}, {&preview, c.onPreview}, {&backup, c.onBackupPreview}, {&name, c.onName}};
    for (const auto& [before, want] : stages) {
      SCOPED_TRACE("stage " + std::to_string(before->stage));
      // The models are reached through pointers to const, so every chord starts from the same four
      // models.
      auto [after, cmd] = Update(*before, c.key);
      EXPECT_EQ(outcome(*before, after, cmd), want);
    }
  }
}

}  // namespace
}  // namespace wizard
