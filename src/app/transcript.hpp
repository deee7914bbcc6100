#pragma once
// A run's transcript: plain text a person can read and paste into a report.
// Our own lines go in as they are; a step's output goes in as the screen
// showed it (text::ScreenText). Bounded: past the limit, a step's output is
// left out and one line says how much. A file that cannot be written never
// changes the run: one line on standard error says it is incomplete.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/files.hpp"
#include "base/descriptor.hpp"
#include "text/screen_text.hpp"

namespace app {

// The most a transcript takes of the steps' output.
inline constexpr std::size_t kTranscriptLimit = std::size_t{64} << 20;

class Transcript {
 public:
  // Opens `path` (shown as `shown`) to append to, creating it with 0600;
  // with an `owner`, a new file belongs to it. Failures go to `err`, once.
  Transcript(const std::string& path, std::string shown, std::FILE* err, std::optional<Owner> owner,
             std::size_t limit = kTranscriptLimit);

  // Whether the file was opened: it holds at least part of the run.
  bool opened() const { return file_.valid(); }

  // One line of ours, with its line feed added.
  void line(std::string_view text);
  // Bytes a step wrote; `errors` keeps its standard error's lines apart.
  void output(std::string_view bytes, bool errors);
  // The step has ended: its last open lines, and what was left out.
  void endOutput();

 private:
  void append(std::string_view text);

  base::Descriptor file_;
  std::string shown_;
  std::FILE* err_;
  std::size_t limit_;
  std::size_t taken_ = 0;    // output bytes written so far
  std::size_t leftOut_ = 0;  // output bytes of this step left out
  bool failed_ = false;
  text::ScreenText screen_[2];
  std::string lines_;  // what the latest output completed; its room is kept
};

}  // namespace app
