#pragma once
// The preview's text as the model holds it: shared bytes that never change,
// and their lines wrapped to a width on demand.
#include <cstddef>
#include <deque>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace wizard {

// Where each line of a text begins, and which lines are plain (printable
// ASCII only, one cell a character); the same at every width. Immutable.
struct sourceLines {
  explicit sourceLines(std::shared_ptr<const std::string> text);
  std::size_t count() const { return starts.size(); }
  std::string_view line(std::size_t i) const;

  std::shared_ptr<const std::string> text;
  std::vector<std::size_t> starts;
  std::vector<bool> plain;
};

// How a line of a text longer than `longLine` bytes is wrapped: in blocks of
// `block` lines, as far as they are asked for. Going on past the lines known
// only counts them and notes where each block begins; a block's lines are made
// when one of them is asked for, and kept.
struct wrapSteps {
  std::size_t longLine = 1 << 16;
  std::size_t block = 128;
};

// A text wrapped to a number of cells, split into lines at its line feeds.
// Lines are wrapped as they are first asked for, from the top: showing the top
// of a long text after a resize wraps only what is shown, and a count is made
// only when asked. A plain line that fits is its own wrap and costs nothing to
// keep; only the others are stored. The same lines as wrapping the whole text
// at once. Safe to share between threads.
class wrappedLines {
 public:
  wrappedLines(std::shared_ptr<const sourceLines> source, int cells, wrapSteps steps = wrapSteps());
  ~wrappedLines();
  int cells() const { return cells_; }
  const std::shared_ptr<const sourceLines>& source() const { return source_; }
  // Never 0: an empty text is one empty line. Wraps the whole text.
  std::size_t count() const;
  // The smaller of count() and `limit`, wrapping no further than needed.
  std::size_t countUpTo(std::size_t limit) const;
  // Line `i` (below `count()`), without its line feed.
  std::string_view line(std::size_t i) const;
  // The line of the text that line `i` (below `count()`) was wrapped from.
  std::size_t sourceOf(std::size_t i) const;

 private:
  // A line of the text that wraps into other lines than itself.
  struct wrappedSource {
    std::size_t source;  // its index among the text's lines
    std::size_t first;   // the index of its first wrapped line
    std::size_t lines;   // how many it wraps into (so far, for a long line)
    std::size_t at;      // where they are in pieces_, or which of longs_
    bool isLong = false;
  };
  // A long line, wrapped block by block.
  struct longLine;
  // Wraps until more than `want` lines are known or the text ends.
  void extend(std::size_t want) const;
  // Counts a block more of the last long line; false once it is done.
  bool countBlock(wrappedSource& w) const;
  std::string_view longLineAt(const wrappedSource& w, std::size_t k) const;

  std::shared_ptr<const sourceLines> source_;
  int cells_;
  wrapSteps steps_;
  mutable std::vector<std::unique_ptr<longLine>> longs_;
  mutable std::mutex lock_;
  mutable std::vector<wrappedSource> wrapped_;    // in order of the text
  mutable std::vector<std::string_view> pieces_;  // into the text or into made_
  mutable std::deque<std::string> made_;          // wraps that are not views of the text
  mutable std::size_t next_ = 0;                  // the first line of the text not wrapped yet
  mutable std::size_t total_ = 0;                 // wrapped lines known
};

// The preview text: a value like a string, but its bytes are shared and never
// change, so copying a model is cheap however long the preview is, and the
// lines it wraps into are kept with it (for the last width asked) instead of
// being wrapped again on every key. Assigning a new text drops them with the
// old one, so a stale wrap can never be shown.
class previewText {
 public:
  previewText() = default;
  previewText(std::string text);
  previewText(std::string_view text) : previewText(std::string(text)) {}
  previewText(const char* text) : previewText(std::string(text)) {}

  const std::string& str() const;
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  std::size_t size() const { return str().size(); }

  // The text wrapped to `cells` (at least 1): made on the first call for a
  // width, then shared by every copy of this text until another width is asked.
  std::shared_ptr<const wrappedLines> wrapped(int cells) const;

  friend bool operator==(const previewText& a, const previewText& b);
  friend bool operator==(const previewText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const previewText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const previewText& a, const char* b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& out, const previewText& text);

 private:
  struct body;
  std::shared_ptr<body> body_;  // null for the empty text
};

}  // namespace wizard
