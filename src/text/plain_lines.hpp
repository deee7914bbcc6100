#pragma once
// The last lines of what a backend printed, made safe to print: its tail says
// why it failed (a traceback ends with the cause), and nothing in it may act
// on the terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// `text`'s lines, or its last `last` lines, each after a line break and
// `indent`, as plain text: the backend's own words under one of our lines.
std::string indentedPlainLines(std::string_view text, std::size_t last = std::string_view::npos,
                               std::string_view indent = "  ");

}  // namespace text
