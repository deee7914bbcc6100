#pragma once
// How the wizard's screen suits the terminal and the person in front of it,
// from the environment: whether the terminal has an alternate screen, and
// whether the screen is drawn for a screen reader.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Whether a compiled terminal description (the binary form of a terminfo
// entry, with 16-bit or 32-bit numbers) has its string capability number
// `index`; nothing when `compiled` is not such a description.
std::optional<bool> describesString(std::string_view compiled, int index);

// The number of the string capability that enters the alternate screen.
inline constexpr int enterAlternateScreen = 28;

// The folders where the description of a terminal may be, in the order they
// are searched: TERMINFO, the .terminfo folder in HOME, each folder of
// TERMINFO_DIRS (an empty one stands for the system's), then the system's.
// Null stands for an unset variable.
std::vector<std::string> descriptionFolders(const char* terminfo, const char* home, const char* terminfoDirs);

// Whether the terminal TERM names keeps an alternate screen. Not on the Linux
// console (TERM "linux" or "linux-" and a variant), nor where the terminal's
// description has none; where no description is found, as most terminals
// do. `read` returns a file's contents, or nothing when it cannot be read.
bool alternateScreen(const char* term, const std::vector<std::string>& folders,
                     const std::function<std::optional<std::string>(const std::string&)>& read);

// alternateScreen for this process's environment and file system.
bool environmentAlternateScreen();

// Whether the screen is for a screen reader: the command line's
// --accessible, or OMBREL_ACCESSIBLE set to "1" (null stands for unset).
bool accessibleScreen(bool asked, const char* variable);

}  // namespace app
