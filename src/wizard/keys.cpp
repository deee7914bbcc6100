// Every key of every stage. Stages 0 to 9 go by the key's name, the device-name
// entry by its kind.
#include "wizard/keys.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.hpp"
#include "wizard/actions.hpp"

namespace wizard {
namespace {

constexpr std::size_t maxDeviceName = 48;

// Marks the wizard busy and hands back the query.
Cmd startJob(model& m, Cmd query) {
  m.loading = true;
  m.errorText.clear();
  return query;
}

// The plan of the selection as it stands after every change so far.
Cmd planOf(const model& m) { return planQuery{m.selection}; }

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
    if (m.stage == stagePreset) choosePreset(m);
    remember(m);
    m.stage = *nextStage(m.stage);
    if (m.stage == stagePreview) return startJob(m, planOf(m));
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
    m.stage = *backStage(m.stage);
    m.scroll = 0;
    return startJob(m, planOf(m));
  } else if (name == "enter") {
    if (m.rows.empty() || !m.errorText.empty()) return {};
    if (m.cursor < 0 || m.cursor >= static_cast<int>(m.rows.size())) return {};
    auto at = static_cast<std::size_t>(m.cursor);
    Cmd query;
    if (m.stage == stageBackups) {
      m.backupID = m.rows[at].id;
      m.stage = stageBackupPreview;
      query = backupPlanQuery{m.backupID};
    } else {
      m.proposalID = m.rows[at].id;
      m.proposalStatus = at < m.proposals.size() ? m.proposals[at].Status : std::string();
      m.stage = stageProposalDiff;
      query = proposalDiffQuery{m.proposalID};
    }
    m.scroll = 0;
    m.loading = true;
    return query;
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
    m.stage = *backStage(m.stage);
    prepare(m);
    if (m.stage == stageBackups) return startJob(m, backupsQuery{});
    if (m.stage == stageProposals) return startJob(m, proposalsQuery{});
  } else if (m.stage == stagePreview && name == "n") {
    if (!m.errorText.empty()) return {};
    m.stage = stageDeviceName;
    m.deviceName.clear();
  } else if (m.stage == stagePreview && name == "p") {
    m.stage = stageProposals;
    prepare(m);
    return startJob(m, proposalsQuery{});
  } else if (m.stage == stagePreview && name == "u") {
    m.stage = stageBackups;
    prepare(m);
    return startJob(m, backupsQuery{});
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
  if (m.loading) return {};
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
