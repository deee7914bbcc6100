#pragma once
// The wizard's whole state, one plain value, and the operations that tie the
// rows of a list stage to the selection.
#include <array>
#include <cstddef>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.hpp"
#include "wizard/filter.hpp"
#include "wizard/glyphs.hpp"
#include "wizard/messages.hpp"
#include "wizard/preview_text.hpp"
#include "wizard/stages.hpp"

namespace wizard {

// What a row of a list stage stands for; the keys and `remember` go by it.
// Rows of backups and proposals, and rows a test makes by hand, are plain.
enum class RowKind { plain, preset, device, group, config, kernel, bootloader, extra, toggle, flatpak, service };

// One line of a list stage. `key` is the name the row stands for in the
// catalogue or the selection (a device, a Flatpak, a service, a switch as a
// declaration names it); `id` adds a prefix where kinds share a stage.
struct row {
  std::string id;
  std::string label;
  bool checked = false;
  RowKind kind = RowKind::plain;
  std::string key = {};
  bool operator==(const row&) const = default;
};

// What a job's starting key changed, kept until the job's result arrives, so
// that Escape meanwhile can go back to where the job was started from.
struct jobOrigin {
  Stage stage = stagePreset;
  std::vector<row> rows;
  int cursor = 0;
  int scroll = 0;
  std::string errorText;
  records::selection selection;
  std::string backupID;
  std::string proposalID;
  std::string proposalStatus;
  rowFilter filter;
  std::array<std::string, stageCount> places;
  bool operator==(const jobOrigin&) const = default;
};

// The longest device preset name, in characters; each of them is one byte.
inline constexpr std::size_t maxDeviceName = 48;

struct model {
  std::string repo;
  records::catalog catalog;
  records::selection selection;
  std::vector<row> rows;
  Stage stage = stagePreset;
  int cursor = 0;
  int height = 0;
  int width = 0;
  int scroll = 0;
  previewText preview;
  std::string errorText;
  std::string action;
  std::string backupID;
  bool done = false;
  bool loading = false;
  std::string proposalID;
  std::string proposalStatus;
  std::vector<records::proposalChoice> proposals;
  std::string deviceName;
  // The newest job's identity: only a result that carries it is folded. A
  // cancel moves it on, so the cancelled job's late result never matches.
  JobID job = 0;
  // Where the job that loads was started from; nothing while none loads.
  std::optional<jobOrigin> origin;
  // How our own characters are drawn: chosen at start from the terminal and
  // the locale, never changed.
  Glyphs glyphs = Glyphs::unicode;
  // The filter of the current list stage.
  rowFilter filter;
  // The key help is shown over the stage, from its `helpScroll`th line.
  bool help = false;
  int helpScroll = 0;
  // The id of the row the cursor was on when each list stage was last left,
  // so that coming back puts it there again.
  std::array<std::string, stageCount> places;
  bool operator==(const model&) const = default;
};

// The third line of a diff, where the proposal's status stands after
// "Status: "; nothing when the diff has fewer than two line feeds.
std::optional<std::string_view> diffStatusLine(std::string_view diff);
// Whether Enter may accept a proposal of `status`: its target still holds
// what the diff was made from.
bool acceptsProposal(std::string_view status);

// Whether `list` holds `item`, byte for byte; an absent list holds nothing.
bool contains(const records::TextList& list, std::string_view item);

// Rebuilds the rows of the current stage; cursor and scroll go to 0 (the cursor
// then moves onto the ticked preset on stage 0).
void prepare(model& m);
// Records the ticks of the current stage's rows into the selection.
void remember(model& m);
// Replaces the selection by the preset under the cursor on stage 0.
void choosePreset(model& m);

// The header title of the current stage: the one the catalogue declares for
// it, else its usual one (stageTitle).
std::string_view titleOf(const model& m);
// The rows a list stage shows: all of them, or those its filter keeps.
class shownRows {
 public:
  explicit shownRows(const model& m);
  int count() const { return all_ ? rowCount_ : static_cast<int>(shown_->size()); }
  // The index into `rows` of the row shown at `position`.
  int at(int position) const { return all_ ? position : (*shown_)[static_cast<std::size_t>(position)]; }
  // Where the row `index` is shown; -1 when it is hidden.
  int positionOf(int index) const;

 private:
  bool all_;
  int rowCount_;
  const std::vector<int>* shown_;
};
// Puts the cursor on the row it was on when the current stage was last left,
// where that row is still there.
void placeCursor(model& m);
// Whether the row under the cursor is there and shown.
bool cursorShown(const model& m);
// Sets the filter's text; the cursor stays on its row while that is shown,
// and goes to the first row shown otherwise.
void filterRows(model& m, std::string typed);

// Keeps the first preview line shown inside the preview at the current width.
void keepScrollInside(model& m);
// The rows or preview lines shown at once.
int pageHeight(const model& m);
// The preview wrapped to the screen's width, as lines; never empty.
std::vector<std::string> previewLines(const model& m);
// The same lines without copying them: wrapped once per preview and width.
std::shared_ptr<const wrappedLines> previewWrapped(const model& m);

}  // namespace wizard
