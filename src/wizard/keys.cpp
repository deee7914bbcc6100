// Every key of every stage. Stages 0 to 9 go by the key's name, the device-name
// entry by its kind.
#include "wizard/keys.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/text.hpp"
#include "wizard/actions.hpp"

namespace wizard {
namespace {

constexpr std::size_t maxDeviceName = 48;

// What a key that starts a job may change, taken before it changes it.
jobOrigin originOf(const model& m) {
  return {m.stage, m.rows, m.cursor, m.scroll, m.errorText, m.selection, m.backupID, m.proposalID, m.proposalStatus};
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

void rowUp(model& m) {
  if (m.cursor > 0) --m.cursor;
}

void rowDown(model& m) {
  if (m.cursor < static_cast<int>(m.rows.size()) - 1) ++m.cursor;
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
// False for any other key.
bool pageKey(std::string_view name, int page, int last, int end, int& position) {
  if (name == "pgup") {
    position -= page;
  } else if (name == "pgdown") {
    position += page;
  } else if (name == "home") {
    position = 0;
  } else if (name == "end") {
    position = end;
  } else {
    return false;
  }
  position = std::clamp(position, 0, std::max(last, 0));
  return true;
}


// On list stages the cursor moves; End is the last row.
bool rowPageKey(model& m, std::string_view name) {
  const int last = static_cast<int>(m.rows.size()) - 1;
  return pageKey(name, pageHeight(m), last, last, m.cursor);
}

// On previews the text scrolls; End shows the last page whole.
bool linePageKey(model& m, std::string_view name) {
  if (name != "pgup" && name != "pgdown" && name != "home" && name != "end") return false;
  // Only End needs the whole count; a page down needs a page more than shown.
  const auto enough = static_cast<std::size_t>(m.scroll + pageHeight(m) + 1);
  const auto count = static_cast<int>(previewWrapped(m)->countUpTo(name == "end" ? SIZE_MAX : enough));
  return pageKey(name, pageHeight(m), count - 1, count - pageHeight(m), m.scroll);
}

bool isUp(std::string_view name) { return name == "k" || name == "up"; }
bool isDown(std::string_view name) { return name == "j" || name == "down"; }

// Ticks the row under the cursor and unticks the other rows of its kind.
void tickOnly(model& m, RowKind group) {
  for (row& r : m.rows) {
    if (r.kind == group) r.checked = false;
  }
  m.rows[static_cast<std::size_t>(m.cursor)].checked = true;
}

void toggle(model& m) {
  if (m.rows.empty() || m.cursor < 0 || m.cursor >= static_cast<int>(m.rows.size())) return;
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

Cmd selectionStageKey(model& m, std::string_view name) {
  if (rowPageKey(m, name)) return {};
  if (isUp(name)) {
    rowUp(m);
  } else if (isDown(name)) {
    rowDown(m);
  } else if (name == " ") {
    toggle(m);
  } else if (name == "esc") {
    std::optional<Stage> back = backStage(m.stage);
    if (!back) return {};
    remember(m);
    m.stage = *back;
    prepare(m);
  } else if (name == "enter") {
    // Only the last choice stage starts a job.
    std::optional<jobOrigin> origin;
    if (nextStage(m.stage) == stagePreview) origin = originOf(m);
    if (m.stage == stagePreset) choosePreset(m);
    remember(m);
    m.stage = *nextStage(m.stage);
    if (origin) return startJob(m, std::move(*origin), planOf(m));
    prepare(m);
  }
  return {};
}

Cmd listStageKey(model& m, std::string_view name) {
  if (rowPageKey(m, name)) return {};
  if (isUp(name)) {
    rowUp(m);
  } else if (isDown(name)) {
    rowDown(m);
  } else if (name == "esc") {
    jobOrigin origin = originOf(m);
    m.stage = *backStage(m.stage);
    m.scroll = 0;
    return startJob(m, std::move(origin), planOf(m));
  } else if (name == "enter") {
    if (m.rows.empty() || !m.errorText.empty()) return {};
    if (m.cursor < 0 || m.cursor >= static_cast<int>(m.rows.size())) return {};
    jobOrigin origin = originOf(m);
    auto at = static_cast<std::size_t>(m.cursor);
    m.scroll = 0;
    if (m.stage == stageBackups) {
      m.backupID = m.rows[at].id;
      m.stage = stageBackupPreview;
      return startJob(m, std::move(origin), backupPlanQuery{m.backupID});
    }
    m.proposalID = m.rows[at].id;
    m.proposalStatus = at < m.proposals.size() ? m.proposals[at].Status : std::string();
    m.stage = stageProposalDiff;
    return startJob(m, std::move(origin), proposalDiffQuery{m.proposalID});
  }
  return {};
}

Cmd previewStageKey(model& m, std::string_view name) {
  if (linePageKey(m, name)) return {};
  if (isUp(name)) {
    lineUp(m);
  } else if (isDown(name)) {
    lineDown(m);
  } else if (name == "esc") {
    // From a restore plan or a diff back to its list, which loads anew.
    std::optional<jobOrigin> origin;
    if (m.stage != stagePreview) origin = originOf(m);
    m.stage = *backStage(m.stage);
    prepare(m);
    if (m.stage == stageBackups) return startJob(m, std::move(*origin), backupsQuery{});
    if (m.stage == stageProposals) return startJob(m, std::move(*origin), proposalsQuery{});
  } else if (m.stage == stagePreview && name == "n") {
    if (!m.errorText.empty()) return {};
    m.stage = stageDeviceName;
    m.deviceName.clear();
  } else if (m.stage == stagePreview && name == "p") {
    jobOrigin origin = originOf(m);
    m.stage = stageProposals;
    prepare(m);
    return startJob(m, std::move(origin), proposalsQuery{});
  } else if (m.stage == stagePreview && name == "u") {
    jobOrigin origin = originOf(m);
    m.stage = stageBackups;
    prepare(m);
    return startJob(m, std::move(origin), backupsQuery{});
  } else if (const Action* action = actionOnKey(m.stage, name)) {
    if (!m.errorText.empty()) return {};
    // A diff is accepted only when its target still holds what it was made from.
    if (m.stage == stageProposalDiff && !acceptsProposal(m.proposalStatus)) return {};
    return quitWith(m, *action);
  }
  return {};
}

bool allowedInName(char c, const std::string& name) {
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return (c == '-' || c == '_') && !name.empty();
}

Cmd deviceNameKey(model& m, const tui::KeyEvent& key) {
  switch (key.kind) {
    case tui::KeyKind::runes:
      // Every allowed character is one byte, and no byte of a longer UTF-8
      // sequence is allowed, so going byte by byte drops whole characters.
      for (char c : text::toLower(key.runes)) {
        if (m.deviceName.size() < maxDeviceName && allowedInName(c, m.deviceName)) m.deviceName += c;
      }
      m.errorText.clear();
      return {};
    case tui::KeyKind::backspace:
    case tui::KeyKind::del:
      if (!m.deviceName.empty()) m.deviceName.pop_back();
      return {};
    case tui::KeyKind::enter:
      if (m.deviceName.empty()) {
        m.errorText = "Enter a device preset name.";
        return {};
      }
      m.selection.Name = m.deviceName;
      return quitWith(m, *actionOnKey(stageDeviceName, "enter"));
    case tui::KeyKind::escape:
      m.stage = *backStage(m.stage);
      m.errorText.clear();
      return {};
    default:
      return {};
  }
}

}  // namespace

Cmd pressKey(model& m, const tui::KeyEvent& key) {
  if (key.name == "ctrl+c") return tui::Quit{};
  if (key.name == "q" && m.stage != stageDeviceName) return tui::Quit{};
  // While a job loads, only Escape acts: it cancels the job.
  if (m.loading) return key.name == "esc" && m.origin ? cancelLoading(m) : Cmd{};
  switch (m.stage) {
    case stageDeviceName:
      return deviceNameKey(m, key);
    case stagePreview:
    case stageBackupPreview:
    case stageProposalDiff:
      return previewStageKey(m, key.name);
    case stageBackups:
    case stageProposals:
      return listStageKey(m, key.name);
    case stagePreset:
    case stageSections:
    case stageConfigs:
    case stageKernel:
    case stageFlatpaks:
      return selectionStageKey(m, key.name);
  }
  return {};
}

}  // namespace wizard
