// The message loop's entry points: dispatch by message kind, the window size and
// the folding of job results.
#include "wizard/update.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.hpp"
#include "wizard/keys.hpp"

namespace wizard {
namespace {

void resize(model& m, const tui::WindowSize& size) {
  m.width = size.width;
  m.height = size.height;
  // A wider screen can wrap the preview into fewer lines.
  keepScrollInside(m);
}

// The proposal's status after "Status: " on the diff's third line; a third
// line without that prefix is taken whole.
std::string statusLine(std::string_view content) {
  std::string_view piece = diffStatusLine(content).value_or("");
  constexpr std::string_view prefix = "Status: ";
  if (piece.starts_with(prefix)) piece.remove_prefix(prefix.size());
  return std::string(piece);
}

// Whether `job` is the one the model awaits; any other is a cancelled job's.
bool awaited(const model& m, JobID job) { return job == m.job; }

// The result has come: nothing is left to go back to.
void jobEnded(model& m) {
  m.loading = false;
  m.origin.reset();
}

void fold(model& m, previewMsg& msg) {
  jobEnded(m);
  if (m.stage == stageProposalDiff && !msg.err) m.proposalStatus = statusLine(msg.content);
  m.preview = std::move(msg.content);
  if (msg.err) m.errorText = msg.err->text;
}

// A listing has come: its rows, one per choice, replace the old ones, and a
// listing loaded again shows the row the cursor was on.
template <class ListMsg, class RowOf>
void foldList(model& m, const ListMsg& msg, RowOf rowOf) {
  jobEnded(m);
  m.rows.clear();
  if (msg.err) m.errorText = msg.err->text;
  m.rows.reserve(msg.choices.size());
  for (const auto& choice : msg.choices) m.rows.push_back(rowOf(choice));
  m.filter = {};
  placeCursor(m);
}

void fold(model& m, backupsMsg& msg) {
  foldList(m, msg, [&m](const records::backupChoice& backup) {
    return row{backup.ID, backup.ID + ownText(" — ", m.glyphs) + std::to_string(backup.Count) + " files", false};
  });
}

void fold(model& m, proposalsMsg& msg) {
  foldList(m, msg, [](const records::proposalChoice& proposal) {
    return row{proposal.ID, proposal.ID + " [" + proposal.Status + "]", false};
  });
  m.proposals = std::move(msg.choices);
}

// A run's row: when it started, its workflow, its outcome and how long it
// took, in columns as wide as the longest of each, so that the rows line up.
// A run whose record cannot be read says so after its time.
struct runColumns {
  int when = 0, workflow = 0, outcome = 0;
};

runColumns columnsOf(const std::vector<runChoice>& runs) {
  runColumns widths;
  for (const runChoice& r : runs) {
    widths.when = std::max(widths.when, text::width(r.when));
    if (!r.readable) continue;
    widths.workflow = std::max(widths.workflow, text::width(r.workflow));
    widths.outcome = std::max(widths.outcome, text::width(r.outcome));
  }
  return widths;
}

void appendPadded(std::string& out, std::string_view cell, int width) {
  out.append(cell).append(static_cast<std::size_t>(std::max(width - text::width(cell), 0)), ' ');
}

std::string runLabel(const runChoice& r, const runColumns& widths) {
  std::string label;
  appendPadded(label, r.when, widths.when);
  label.append("  ");
  if (!r.readable) return label.append("record unreadable");
  appendPadded(label, r.workflow, widths.workflow);
  label.append("  ");
  appendPadded(label, r.outcome, widths.outcome);
  return label.append("  ").append(r.duration);
}

void fold(model& m, runsMsg& msg) {
  const runColumns widths = columnsOf(msg.choices);
  foldList(m, msg, [&widths](const runChoice& r) { return row{r.id, runLabel(r, widths), false}; });
}

}  // namespace

Cmd Init(const model&) { return {}; }

std::pair<model, Cmd> Update(model m, Msg msg) {
  Cmd cmd;
  if (auto* key = std::get_if<tui::KeyEvent>(&msg)) {
    cmd = pressKey(m, *key);
  } else if (auto* size = std::get_if<tui::WindowSize>(&msg)) {
    resize(m, *size);
  } else if (auto* preview = std::get_if<previewMsg>(&msg)) {
    if (awaited(m, preview->job)) fold(m, *preview);
  } else if (auto* backups = std::get_if<backupsMsg>(&msg)) {
    if (awaited(m, backups->job)) fold(m, *backups);
  } else if (auto* proposals = std::get_if<proposalsMsg>(&msg)) {
    if (awaited(m, proposals->job)) fold(m, *proposals);
  } else if (auto* runs = std::get_if<runsMsg>(&msg)) {
    if (awaited(m, runs->job)) fold(m, *runs);
  }
  return {std::move(m), std::move(cmd)};
}

}  // namespace wizard
