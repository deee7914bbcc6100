#pragma once
// The last lines of what a backend printed, made safe to print: its tail says
// why it failed (a traceback ends with the cause), and nothing in it may act
// on the terminal.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The last `count` lines of `text` as plain text; a final line feed ends the
// last line rather than starting an empty one.
std::vector<std::string> lastLines(std::string_view text, std::size_t count);

// `text`'s lines, or its last `last` lines, each after a line break and two
// blanks, as plain text: the backend's own words under one of our failure
// lines.
std::string indentedPlainLines(std::string_view text, std::size_t last = std::string_view::npos);

}  // namespace app
