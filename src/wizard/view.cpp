// The screens of the wizard: a header, then the body of the current stage.
// Only the rows and lines inside the page are formatted.
#include "wizard/view.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.hpp"
#include "wizard/actions.hpp"
#include "wizard/diff_colours.hpp"
#include "wizard/geometry.hpp"
#include "wizard/glyphs.hpp"
#include "wizard/help.hpp"
#include "wizard/layout.hpp"
#include "wizard/position.hpp"

namespace wizard {
namespace {

constexpr std::string_view accent = "\x1b[38;2;157;143;217m";
constexpr std::string_view reset = "\x1b[0m";

// Text from outside that stands on one line of the screen (a title, a label,
// a name): a line break in it would push every line below it down.
void appendOneLine(std::string& out, std::string_view text) {
  const std::size_t from = out.size();
  out.append(text);
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), '\n', ' ');
}

void appendHeader(const model& m, std::string& out) {
  out.append(accent).append(programTitle);
  // Where the page is, right of the name, or on the empty line when the
  // screen is too narrow for both.
  const std::string position = pagePosition(m);
  const int padding = position.empty() ? -1 : positionPadding(position, static_cast<int>(programTitle.size()), m.width);
  if (padding >= 0) out.append(reset).append(static_cast<std::size_t>(padding), ' ').append(position);
  out.append("\n").append(reset);
  out.append("  ");
  appendOneLine(out, titleOf(m));
  appendOwn(out, "  ·  ", m.glyphs);
  appendOneLine(out, m.selection.Name);
  out.append("\n");
  if (padding < 0 && !position.empty()) out.append("  ").append(position);
  out.append("\n");
}

constexpr std::string_view nameLabel = "  Name: ";

constexpr std::string_view deviceNameHints = "  Enter save · Esc back · Ctrl+C cancel · F1 help\n";
constexpr std::string_view nothingToListHints = "\n  Esc back · q cancel · ? help\n";

void appendDeviceName(const model& m, std::string& out) {
  out.append(nameLabel).append(m.deviceName).append("_\n\n");
  out.append("  Up to ").append(std::to_string(maxDeviceName)).append(" lowercase letters, digits, hyphens or underscores.\n");
  out.append("  Saves your selection locally. Existing names ask before replacement.\n\n");
  out.append(fitHints(ownText(deviceNameHints, m.glyphs), m.width));
  out.append("  ").append(m.errorText).append("\n");
}

// The final preview's hints, without those of the workflows the repository
// has no use for (workflowOffered); one text for each choice of them, made once.
std::string_view finalPreviewHints(const model& m) {
  static constexpr std::string_view every =
      "\n  ↑/↓ scroll · Esc back · Enter save · n save device · r full restore\n"
      "  a configs · e update configs · i packages · f Flatpaks · v services · l runs\n"
      "  b bootloader · p pending updates · u config backups · q cancel · ? help\n";
  struct Optional {
    Workflow workflow;
    std::string_view hint;
  };
  static constexpr Optional optional[] = {
      {Workflow::flatpaks, "f Flatpaks"}, {Workflow::services, "v services"}, {Workflow::bootloader, "b bootloader"}};
  static const std::array<std::string, 8> variants = [] {
    std::array<std::string, 8> out;
    for (std::size_t hidden = 0; hidden < out.size(); ++hidden) {
      std::string hints(every);
      for (std::size_t i = 0; i < std::size(optional); ++i) {
        if (hidden & (std::size_t{1} << i)) hints = withoutHint(std::move(hints), optional[i].hint);
      }
      out[hidden] = std::move(hints);
    }
    return out;
  }();
  std::size_t hidden = 0;
  for (std::size_t i = 0; i < std::size(optional); ++i) {
    if (!workflowOffered(m.catalog, optional[i].workflow)) hidden |= std::size_t{1} << i;
  }
  return hidden == 0 ? every : std::string_view(variants[hidden]);
}

std::string_view previewHints(const model& m) {
  switch (m.stage) {
    case stageBackupPreview:
      return "\n  ↑/↓ scroll · Esc back · Enter restore with confirmation · q cancel · ? help\n";
    case stageProposalDiff:
      if (m.proposalStatus == "stale") {
        return "\n  Target changed: update configs again to create a fresh proposal.\n"
               "  ↑/↓ scroll · Esc back · q cancel · ? help\n";
      }
      return "\n  ↑/↓ scroll · Esc back · Enter accept with confirmation · q cancel · ? help\n";
    case stageRunTranscript:
      return "\n  ↑/↓ scroll · Esc back · q cancel · ? help\n";
    default:
      return finalPreviewHints(m);
  }
}

void appendPreview(const model& m, std::string& out) {
  if (m.loading) {
    appendOwn(out, "  Preparing preview…\n", m.glyphs);
    return;
  }
  const std::shared_ptr<const wrappedLines> lines = previewWrapped(m);
  const auto scroll = static_cast<std::size_t>(std::max(m.scroll, 0));
  const footer laid = layoutFooter(m);
  const auto page = static_cast<std::size_t>(laid.page);
  // Only as far as the page is wrapped and counted. A scroll past the end
  // shows no lines rather than reading past the list.
  const std::size_t count = lines->countUpTo(scroll + page);
  const std::size_t first = std::min(scroll, count);
  const std::size_t end = std::min(first + page, count);
  const bool diff = m.stage == stageProposalDiff;
  for (std::size_t i = first; i < end; ++i) {
    out.append("  ");
    // A diff's line wrapped onto several keeps its colour on each.
    const std::string_view colour = diff ? diffColour(*lines->source(), lines->sourceOf(i)) : std::string_view();
    if (colour.empty()) {
      out.append(lines->line(i));
    } else {
      out.append(colour).append(lines->line(i)).append(reset);
    }
    out.append("\n");
  }
  out.append(laid.hints);
  if (!m.errorText.empty()) out.append("  ").append(m.errorText).append("\n");
}

// The backend's lists while they load, after they failed, or when empty.
bool hasNothingToList(const model& m) {
  return isListStage(m.stage) &&
         (m.loading || m.rows.empty() || !m.errorText.empty());
}

void appendNothingToList(const model& m, std::string& out) {
  // The error is the backend's text, shown as it came; the messages are ours.
  // Each message is one constant, appended whole: the program holds it as a
  // string, never as pieces scattered through the code.
  std::string_view message;
  if (!m.errorText.empty()) {
    message = m.errorText;
  } else if (m.loading) {
    message = "Loading files…";
  } else if (m.stage == stageProposals) {
    message = "No pending config updates. Use e from the final preview to update configs.";
  } else if (m.stage == stageRuns) {
    message = "No runs yet. Each workflow run leaves its transcript here to read.";
  } else {
    message = "No config backups yet. Backups are created when existing configs are replaced.";
  }
  out.append("  ");
  if (m.errorText.empty()) {
    appendOwn(out, message, m.glyphs);
  } else {
    out.append(message);
  }
  out.append("\n").append(fitHints(ownText(nothingToListHints, m.glyphs), m.width));
}

// A list's hints; the filter's only where there are rows to filter.
std::string_view listHints(const model& m) {
  static constexpr std::array<std::string_view, 4> hints = {
      "\n  ↑/↓ move · Enter preview backup · / filter · Esc back · q cancel · ? help\n",
      "\n  ↑/↓ move · Enter preview diff · / filter · Esc back · q cancel · ? help\n",
      "\n  ↑/↓ move · Enter show transcript · / filter · Esc back · q cancel · ? help\n",
      "\n  ↑/↓ move · Space select · Enter next · / filter · Esc back · q cancel · ? help\n",
  };
  static const std::array<std::string, 4> unfiltered = [] {
    std::array<std::string, 4> out;
    for (std::size_t i = 0; i < hints.size(); ++i) out[i] = withoutHint(std::string(hints[i]), "/ filter");
    return out;
  }();
  const std::size_t i = m.stage == stageBackups ? 0 : m.stage == stageProposals ? 1 : m.stage == stageRuns ? 2 : 3;
  return m.rows.empty() ? std::string_view(unfiltered[i]) : hints[i];
}

// The rows a list shows: the window follows the cursor, the top of the list
// while the cursor is on the first page, otherwise the cursor's row is the
// last one shown. With a filter the window runs over the rows it shows.
struct listWindow {
  int first = 0, end = 0;  // positions among the rows shown
  int cursor = 0;          // the cursor's position among them
};

listWindow windowOf(const model& m, const shownRows& shown, int page) {
  listWindow w;
  w.cursor = std::max(shown.positionOf(m.cursor), 0);
  w.first = w.cursor < page ? 0 : w.cursor - page + 1;
  w.end = std::min(w.first + page, shown.count());
  return w;
}

void appendList(const model& m, std::string& out) {
  const footer laid = layoutFooter(m);
  // A declared stage with nothing to offer says so, rather than a blank page.
  if (m.rows.empty() && isChoiceStage(m.stage) && m.catalog.Offers) {
    out.append("  Nothing to choose here. Enter goes on.\n").append(laid.hints);
    return;
  }
  const shownRows shown(m);
  const int count = shown.count();
  const listWindow window = windowOf(m, shown, laid.page);
  const int first = window.first;
  const int end = window.end;
  const bool cut = m.stage == stageProposals && m.width > 10;
  std::string line;
  for (int position = first; position < end; ++position) {
    const int i = shown.at(position);
    const row& r = m.rows[static_cast<std::size_t>(i)];
    const bool atCursor = i == m.cursor;
    line.assign("  ");
    appendOwn(line, atCursor ? "› " : "  ", m.glyphs);
    appendOwn(line, r.checked ? "[✓]" : "[ ]", m.glyphs);
    line.append(" ");
    appendOneLine(line, r.label);
    if (cut) line = text::truncate(line, m.width - 2, ownText("…", m.glyphs));
    if (atCursor) {
      out.append(accent).append(line).append(reset);
    } else {
      out.append(line);
    }
    out.append("\n");
  }
  if (!showsFilterLine(m)) {
    out.append(laid.hints);
    return;
  }
  if (count == 0) out.append("  No row matches the filter.\n");
  // The filter line stands between the empty line and the hints.
  out.append("\n");
  appendFilterLine(m, out);
  out.append(std::string_view(laid.hints).substr(1));
}

}  // namespace

std::string_view stageHints(const model& m) {
  if (isPreviewStage(m.stage)) return previewHints(m);
  if (m.stage == stageDeviceName) return deviceNameHints;
  if (hasNothingToList(m)) return nothingToListHints;
  return listHints(m);
}

tui::CursorPlace cursorPlace(const model& m) {
  // Below the header: the help's first line, a preview's first line, a
  // list's message, or the name entry.
  tui::CursorPlace place{headerLines, 0};
  if (m.help || isPreviewStage(m.stage) || hasNothingToList(m)) return place;
  if (m.stage == stageDeviceName) {
    place.column = text::width(nameLabel) + text::width(m.deviceName);
    return place;
  }
  const shownRows shown(m);
  const listWindow window = windowOf(m, shown, pageRows(m));
  if (window.cursor < window.end) place.row += window.cursor - window.first;
  return place;
}

std::string View(const model& m) {
  std::string out;
  out.reserve(1024);
  appendHeader(m, out);
  if (m.help) {
    appendHelp(m, out);
  } else if (m.stage == stageDeviceName) {
    appendDeviceName(m, out);
  } else if (isPreviewStage(m.stage)) {
    appendPreview(m, out);
  } else if (hasNothingToList(m)) {
    appendNothingToList(m, out);
  } else {
    appendList(m, out);
  }
  return out;
}

}  // namespace wizard
