#pragma once
// What a terminal showed of a program's output, as plain lines: escape
// sequences removed, and a line that was redrawn after a carriage return (a
// progress bar) left in its final state. A pure function of the bytes, fed
// in pieces as they arrive.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

class ScreenText {
 public:
  // Takes the next bytes; returns the lines they completed, each with its
  // line feed. A sequence or character cut off at the end of `bytes` waits
  // for the rest.
  std::string add(std::string_view bytes);
  // The same, the lines appended to `done`.
  void add(std::string_view bytes, std::string& done);
  // The line still open, with a line feed; empty when there is none. The
  // screen text starts again afterwards.
  std::string finish();

 private:
  void write(std::string_view printable);
  void control(char c, std::string& done);
  void escape(std::string_view sequence);
  void moveTo(std::size_t column);
  std::size_t column() const;
  void endLine(std::string& done);

  std::string line_;
  std::size_t cursor_ = 0;  // a byte offset into line_, at a character's start
  std::string carry_;       // the start of a sequence or character cut off
};

// The whole of `bytes` through a ScreenText.
std::string screenText(std::string_view bytes);

}  // namespace text
