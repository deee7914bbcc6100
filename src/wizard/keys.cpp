// Every key of every stage, one table of key values. The device-name entry
// takes text, typed or pasted, where the other stages take keys.
#include "wizard/keys.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "text/text.hpp"
#include "wizard/actions.hpp"
#include "wizard/help.hpp"
#include "wizard/layout.hpp"

namespace wizard {
namespace {

// What a key that starts a job may change, taken before it changes it.
jobOrigin originOf(const model& m) {
  return {m.stage,      m.rows,       m.cursor,         m.scroll,  m.errorText, m.selection,
          m.backupID,   m.proposalID, m.proposalStatus, m.filter,  m.places};
}

// Control characters never reach a filter: a pasted line feed or escape
// sequence would otherwise land in the filter line on the screen.
std::string printable(std::string_view runes) {
  std::string out;
  out.reserve(runes.size());
  for (char c : runes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7f) out += c;
    else if (b == '\n' || b == '\t' || b == '\r') out += ' ';
  }
  return out;
}

// `s` without its last character, a whole UTF-8 sequence.
std::string withoutLastCharacter(std::string s) {
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((b & 0xC0) != 0x80) break;
  }
  return s;
}

// Marks the wizard busy with a new job started from `origin`, and hands back
// its query, which carries the job's identity.
template <class Query>
Cmd startJob(model& m, jobOrigin origin, Query query) {
  m.loading = true;
  m.errorText.clear();
  m.origin = std::move(origin);
  query.job = ++m.job;
  return query;
}

// Escape while a job loads ends it and goes back to where it was started
// from, as it was there. The final preview goes back to the last choice stage
// however its plan was started, as Escape does there once the plan shows.
Cmd cancelLoading(model& m) {
  const JobID cancelled = m.job;
  const bool plan = m.stage == stagePreview;
  jobOrigin origin = std::move(*m.origin);
  m.origin.reset();
  m.stage = origin.stage;
  m.rows = std::move(origin.rows);
  m.cursor = origin.cursor;
  m.scroll = origin.scroll;
  m.errorText = std::move(origin.errorText);
  m.selection = std::move(origin.selection);
  m.backupID = std::move(origin.backupID);
  m.proposalID = std::move(origin.proposalID);
  m.proposalStatus = std::move(origin.proposalStatus);
  m.filter = std::move(origin.filter);
  m.places = std::move(origin.places);
  m.loading = false;
  // Whatever the ended run still answers carries an identity no longer awaited.
  ++m.job;
  const Stage back = *backStage(stagePreview);
  if (plan && m.stage != back) {
    m.stage = back;
    m.errorText.clear();
    prepare(m);
  }
  // The window may have changed while the job ran.
  keepScrollInside(m);
  return cancelJob{cancelled};
}

// The plan of the selection as it stands after every change so far.
planQuery planOf(const model& m) { return planQuery{m.selection}; }

Cmd quitWith(model& m, const Action& action) {
  m.action = std::string(action.action);
  m.done = true;
  return tui::Quit{};
}

// Row moves go over the rows shown: with a filter kept, the hidden ones are
// stepped over.
void moveRow(model& m, int by) {
  const shownRows shown(m);
  if (shown.count() == 0) return;
  int position = shown.positionOf(m.cursor);
  if (position < 0) position = 0;
  position = std::clamp(position + by, 0, shown.count() - 1);
  m.cursor = shown.at(position);
}

void lineUp(model& m) {
  if (m.scroll > 0) --m.scroll;
}

void lineDown(model& m) {
  const auto count = static_cast<int>(previewWrapped(m)->countUpTo(static_cast<std::size_t>(m.scroll) + 2));
  if (m.scroll < count - 1) ++m.scroll;
}

// PgUp and PgDn move by a page (the rows or lines shown at once), Home and End
// to either end: `position` stays within 0 to `last`, and End puts it on `end`.
void pageKey(tui::KeyKind kind, int page, int last, int end, int& position) {
  if (kind == tui::KeyKind::pageUp) {
    position -= page;
  } else if (kind == tui::KeyKind::pageDown) {
    position += page;
  } else if (kind == tui::KeyKind::home) {
    position = 0;
  } else if (kind == tui::KeyKind::end) {
    position = end;
  }
  position = std::clamp(position, 0, std::max(last, 0));
}

// On list stages the cursor moves over the rows shown; End is the last one.
void rowPageKey(model& m, tui::KeyKind kind) {
  const shownRows shown(m);
  if (shown.count() == 0) return;
  int position = std::max(shown.positionOf(m.cursor), 0);
  const int last = shown.count() - 1;
  pageKey(kind, pageRows(m), last, last, position);
  m.cursor = shown.at(position);
}

// On previews the text scrolls; End shows the last page whole. PgDn on a
// page that already shows the last line stays: it would only leave a page
// with fewer lines, or none.
void linePageKey(model& m, tui::KeyKind kind) {
  const int page = pageRows(m);
  // Only End needs the whole count; a page down needs a page more than shown.
  const auto enough = static_cast<std::size_t>(m.scroll + page + 1);
  const auto count = static_cast<int>(previewWrapped(m)->countUpTo(kind == tui::KeyKind::end ? SIZE_MAX : enough));
  if (kind == tui::KeyKind::pageDown && m.scroll + page >= count) return;
  pageKey(kind, page, count - 1, count - page, m.scroll);
}

// Ticks the row under the cursor and unticks the other rows of its kind.
void tickOnly(model& m, RowKind group) {
  for (row& r : m.rows) {
    if (r.kind == group) r.checked = false;
  }
  m.rows[static_cast<std::size_t>(m.cursor)].checked = true;
}

void toggle(model& m) {
  // A row the filter hides is never ticked by a key.
  if (!cursorShown(m)) return;
  if (m.stage == stagePreset) {
    choosePreset(m);
    prepare(m);
    return;
  }
  row& current = m.rows[static_cast<std::size_t>(m.cursor)];
  // The kernel and the bootloader rows are groups of one choice each.
  if (current.kind == RowKind::kernel || current.kind == RowKind::bootloader) {
    tickOnly(m, current.kind);
  } else {
    current.checked = !current.checked;
  }
}

Cmd choiceBack(model& m) {
  remember(m);
  m.stage = *backStage(m.stage);
  prepare(m);
  return {};
}

Cmd choiceNext(model& m) {
  // Stage 0 takes the preset under the cursor, which must be one shown.
  if (m.stage == stagePreset && filtering(m.filter) && !cursorShown(m)) return {};
  // Only the last choice stage starts a job.
  std::optional<jobOrigin> origin;
  if (nextStage(m.stage) == stagePreview) origin = originOf(m);
  if (m.stage == stagePreset) choosePreset(m);
  remember(m);
  m.stage = *nextStage(m.stage);
  if (origin) return startJob(m, std::move(*origin), planOf(m));
  prepare(m);
  return {};
}

Cmd listBack(model& m) {
  jobOrigin origin = originOf(m);
  m.stage = *backStage(m.stage);
  m.scroll = 0;
  return startJob(m, std::move(origin), planOf(m));
}

Cmd listOpen(model& m) {
  if (m.rows.empty() || !m.errorText.empty()) return {};
  if (!cursorShown(m)) return {};
  jobOrigin origin = originOf(m);
  auto at = static_cast<std::size_t>(m.cursor);
  m.scroll = 0;
  if (m.stage == stageBackups) {
    m.backupID = m.rows[at].id;
    m.stage = stageBackupPreview;
    return startJob(m, std::move(origin), backupPlanQuery{m.backupID});
  }
  if (m.stage == stageRuns) {
    // A run whose record is unreadable may still have its transcript.
    m.stage = stageRunTranscript;
    return startJob(m, std::move(origin), transcriptQuery{m.rows[at].id});
  }
  m.proposalID = m.rows[at].id;
  m.proposalStatus = at < m.proposals.size() ? m.proposals[at].Status : std::string();
  m.stage = stageProposalDiff;
  return startJob(m, std::move(origin), proposalDiffQuery{m.proposalID});
}

// Loads the list of the current stage, one of the list stages.
Cmd loadList(model& m, jobOrigin origin) {
  if (m.stage == stageBackups) return startJob(m, std::move(origin), backupsQuery{});
  if (m.stage == stageRuns) return startJob(m, std::move(origin), runsQuery{});
  return startJob(m, std::move(origin), proposalsQuery{});
}

Cmd previewBack(model& m) {
  // From a restore plan, a diff or a transcript back to its list, which
  // loads anew.
  std::optional<jobOrigin> origin;
  if (m.stage != stagePreview) origin = originOf(m);
  m.stage = *backStage(m.stage);
  prepare(m);
  if (isListStage(m.stage)) return loadList(m, std::move(*origin));
  return {};
}

Cmd previewTo(model& m, Stage list) {
  jobOrigin origin = originOf(m);
  m.stage = list;
  prepare(m);
  return loadList(m, std::move(origin));
}

Cmd request(model& m, const tui::KeyEvent& key) {
  if (!m.errorText.empty()) return {};
  const Action& asked = *actionOnKey(m.stage, key.key);
  if (!workflowOffered(m.catalog, asked.workflow)) return {};
  // A diff is accepted only when its target still holds what it was made from.
  if (m.stage == stageProposalDiff && !acceptsProposal(m.proposalStatus)) return {};
  return quitWith(m, asked);
}

bool allowedInName(char c, const std::string& name) {
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return (c == '-' || c == '_') && !name.empty();
}

// After a key that left the stage `was`, with the cursor on the row `place`:
// the filter stays behind, and a way back to a choice stage finds the row the
// cursor was on there.
void arrived(model& m, Stage was, std::string place) {
  m.filter = {};
  if (isRowStage(was)) m.places[was] = std::move(place);
  if (m.stage < was && isChoiceStage(m.stage)) placeCursor(m);
}

// What does not fit into the filter is dropped whole.
void typeIntoFilter(model& m, std::string_view typed) {
  if (m.filter.text.size() + typed.size() > maxFilterText) return;
  filterRows(m, m.filter.text + std::string(typed));
}

// While a filter is typed every character is text, the space bar too; the
// arrows still move, Enter keeps the filter and Escape clears it. Alt chords
// are no text and no key here, as everywhere.
Cmd filterKey(model& m, const tui::KeyEvent& event) {
  const tui::Key key = event.key;
  if (key == tui::character(key.codepoint) || key.kind == tui::KeyKind::paste) {
    typeIntoFilter(m, printable(event.runes));
  } else if (key == spaceKey) {
    typeIntoFilter(m, " ");
  } else if (key == backspaceKey || key == deleteKey) {
    filterRows(m, withoutLastCharacter(m.filter.text));
  } else if (key == enterKey) {
    m.filter.typing = false;
  } else if (key == escapeKey) {
    m.filter.typing = false;
    filterRows(m, "");
  } else if (key == upKey) {
    moveRow(m, -1);
  } else if (key == downKey) {
    moveRow(m, 1);
  } else if (key == f1Key) {
    // The help opens over the filter, which is still being typed when it closes.
    m.help = true;
    m.helpScroll = 0;
  } else if (key == ctrlCKey) {
    return tui::Quit{};
  }
  return {};
}

// Where the one-letter keys are keys, not text: every stage but the name entry.
constexpr StageSet keyStages = rowStages | previewStages;
constexpr StageSet allStages = keyStages | stagesOf({stageDeviceName});
constexpr StageSet nameStage = stagesOf({stageDeviceName});


Cmd quit(model&, const tui::KeyEvent&) { return tui::Quit{}; }
Cmd up(model& m, const tui::KeyEvent&) { return moveRow(m, -1), Cmd{}; }
Cmd down(model& m, const tui::KeyEvent&) { return moveRow(m, 1), Cmd{}; }
Cmd rowPage(model& m, const tui::KeyEvent& k) { return rowPageKey(m, k.key.kind), Cmd{}; }
Cmd lineUpKey(model& m, const tui::KeyEvent&) { return lineUp(m), Cmd{}; }
Cmd lineDownKey(model& m, const tui::KeyEvent&) { return lineDown(m), Cmd{}; }
Cmd linePage(model& m, const tui::KeyEvent& k) { return linePageKey(m, k.key.kind), Cmd{}; }
Cmd tick(model& m, const tui::KeyEvent&) { return toggle(m), Cmd{}; }
Cmd next(model& m, const tui::KeyEvent&) { return choiceNext(m); }
Cmd choiceEsc(model& m, const tui::KeyEvent&) { return choiceBack(m); }
Cmd listEsc(model& m, const tui::KeyEvent&) { return listBack(m); }
Cmd listEnter(model& m, const tui::KeyEvent&) { return listOpen(m); }
Cmd previewEsc(model& m, const tui::KeyEvent&) { return previewBack(m); }
Cmd saveDevice(model& m, const tui::KeyEvent&) {
  if (!m.errorText.empty()) return {};
  m.stage = stageDeviceName;
  m.deviceName.clear();
  return {};
}
Cmd pending(model& m, const tui::KeyEvent&) { return previewTo(m, stageProposals); }
Cmd backups(model& m, const tui::KeyEvent&) { return previewTo(m, stageBackups); }
Cmd pastRuns(model& m, const tui::KeyEvent&) { return previewTo(m, stageRuns); }
Cmd startFilter(model& m, const tui::KeyEvent&) {
  // Nothing to filter: a list in its message's place would take the typed
  // keys unseen.
  if (m.rows.empty() || (isListStage(m.stage) && !m.errorText.empty())) return {};
  m.filter.typing = true;
  // The rows' labels and ids are folded once, as the filter opens, so that
  // every key typed into it only looks them up.
  if (!m.filter.folded || m.filter.folded->starts.size() != m.rows.size() + 1) m.filter.folded = foldRows(m.rows);
  return {};
}
Cmd openHelp(model& m, const tui::KeyEvent&) {
  m.help = true;
  m.helpScroll = 0;
  return {};
}
Cmd typeName(model& m, const tui::KeyEvent& k) {
  // Every allowed character is one byte, and no byte of a longer UTF-8
  // sequence is allowed, so going byte by byte drops whole characters.
  for (char c : text::toLower(k.runes)) {
    if (m.deviceName.size() < maxDeviceName && allowedInName(c, m.deviceName)) m.deviceName += c;
  }
  m.errorText.clear();
  return {};
}
Cmd eraseName(model& m, const tui::KeyEvent&) {
  if (!m.deviceName.empty()) m.deviceName.pop_back();
  return {};
}
Cmd enterName(model& m, const tui::KeyEvent&) {
  if (m.deviceName.empty()) {
    m.errorText = "Enter a device preset name.";
    return {};
  }
  m.selection.Name = m.deviceName;
  return quitWith(m, *actionOnKey(stageDeviceName, enterKey));
}
Cmd leaveName(model& m, const tui::KeyEvent&) {
  m.stage = *backStage(m.stage);
  m.errorText.clear();
  return {};
}

using tui::character;

const KeyBinding bindings[] = {
    {rowStages, "↑ k", "row up", {upKey, character('k')}, up},
    {rowStages, "↓ j", "row down", {downKey, character('j')}, down},
    {rowStages, "PgUp PgDn", "a page up or down", {pageUpKey, pageDownKey}, rowPage},
    {rowStages, "Home End", "first or last row", {homeKey, endKey}, rowPage},
    {previewStages, "↑ k", "scroll up a line", {upKey, character('k')}, lineUpKey},
    {previewStages, "↓ j", "scroll down a line", {downKey, character('j')}, lineDownKey},
    {previewStages, "PgUp PgDn", "scroll a page", {pageUpKey, pageDownKey}, linePage},
    {previewStages, "Home End", "top or end of the text", {homeKey, endKey}, linePage},
    {stagesOf({stagePreset}), "Space", "load the preset under the cursor", {spaceKey}, tick},
    {stagesOf({stageSections, stageConfigs, stageFlatpaks}), "Space", "tick or untick the row", {spaceKey}, tick},
    {stagesOf({stageKernel}), "Space", "tick the row; one kernel and one bootloader at a time", {spaceKey}, tick},
    {stagesOf({stagePreset}), "Enter", "take the preset, next stage", {enterKey}, next},
    {stagesOf({stageSections, stageConfigs, stageKernel}), "Enter", "next stage", {enterKey}, next},
    {stagesOf({stageFlatpaks}), "Enter", "show the final preview", {enterKey}, next},
    {stagesOf({stageBackups}), "Enter", "preview restoring the backup", {enterKey}, listEnter},
    {stagesOf({stageProposals}), "Enter", "show the update's diff", {enterKey}, listEnter},
    {stagesOf({stageRuns}), "Enter", "show the run's transcript", {enterKey}, listEnter},
    {stagesOf({stageSections, stageConfigs, stageKernel, stageFlatpaks}), "Esc", "previous stage", {escapeKey}, choiceEsc},
    {listStages, "Esc", "back to the final preview", {escapeKey}, listEsc},
    {stagesOf({stagePreview}), "Esc", "back to the choices", {escapeKey}, previewEsc},
    {stagesOf({stageBackupPreview}), "Esc", "back to the config backups", {escapeKey}, previewEsc},
    {stagesOf({stageProposalDiff}), "Esc", "back to the pending updates", {escapeKey}, previewEsc},
    {stagesOf({stageRunTranscript}), "Esc", "back to the past runs", {escapeKey}, previewEsc},
    {rowStages, "/", "filter the rows", {character('/')}, startFilter},
    {stagesOf({stagePreview}), "n", "save as a device preset", {character('n')}, saveDevice},
    {stagesOf({stagePreview}), "p", "pending config updates", {character('p')}, pending},
    {stagesOf({stagePreview}), "u", "config backups", {character('u')}, backups},
    {stagesOf({stagePreview}), "l", "past runs of this repository, newest first", {character('l')}, pastRuns},
    {previewStages, "", "", {}, request, false, Takes::requests},
    {nameStage, "a-z 0-9 - _", "type the name", {}, typeName, false, Takes::text},
    // Alt plays no part in editing the name, as it plays none in typing it.
    {nameStage, "Backspace", "erase the last character",
     {backspaceKey, deleteKey, tui::alt(backspaceKey), tui::alt(deleteKey)}, eraseName},
    {nameStage, "Enter", "save the device preset", {enterKey}, enterName},
    {nameStage, "Esc", "back to the final preview", {escapeKey}, leaveName},
    {keyStages, "? F1", "this help", {character('?'), f1Key}, openHelp, true},
    {nameStage, "F1", "this help", {f1Key}, openHelp},
    {keyStages, "q", "cancel without saving", {character('q')}, quit, true},
    {allStages, "Ctrl+C", "cancel without saving", {ctrlCKey}, quit, true},
};

bool isText(const tui::Key& key) {
  if (key.kind == tui::KeyKind::paste) return true;
  return key.kind == tui::KeyKind::character &&
         (key.modifiers == tui::Modifiers::none || key.modifiers == tui::Modifiers::alt);
}

bool takes(const KeyBinding& b, Stage stage, const tui::Key& key) {
  switch (b.takes) {
    case Takes::listed: return b.keys.has(key);
    case Takes::text: return isText(key);
    case Takes::requests: return actionOnKey(stage, key) != nullptr;
  }
  return false;
}

const KeyBinding* bindingFor(Stage stage, const tui::Key& key) {
  for (const KeyBinding& b : bindings)
    if (holds(b.stages, stage) && takes(b, stage, key)) return &b;
  return nullptr;
}

}  // namespace

std::span<const KeyBinding> keyBindings() { return bindings; }

std::string keyLabel(const tui::Key& key) {
  if (key == enterKey) return "Enter";
  std::string label;
  base::utf8::append(label, key.codepoint);
  return label;
}

Cmd pressKey(model& m, const tui::KeyEvent& key) {
  if (m.help) return helpKey(m, key);
  if (m.filter.typing) return filterKey(m, key);
  const KeyBinding* binding = bindingFor(m.stage, key.key);
  // While a job loads, only the quit keys act, and Escape, which cancels it.
  if (m.loading && !(binding && binding->whileLoading)) {
    return key.key == escapeKey && m.origin ? cancelLoading(m) : Cmd{};
  }
  if (!binding) return {};
  const Stage was = m.stage;
  std::string place = cursorShown(m) ? m.rows[static_cast<std::size_t>(m.cursor)].id : std::string();
  Cmd cmd = binding->act(m, key);
  if (m.stage != was) arrived(m, was, std::move(place));
  return cmd;
}

}  // namespace wizard
