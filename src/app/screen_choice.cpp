#include "app/screen_choice.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "app/files.hpp"

namespace app {
namespace {

// Compiled descriptions are small; a bigger file is not one.
constexpr std::size_t kDescriptionLimit = 1 << 20;

// The magic numbers of a compiled description with 16-bit and 32-bit numbers.
constexpr int kMagic16 = 0432;
constexpr int kMagic32 = 01036;

bool consoleName(std::string_view name) { return name == "linux" || name.starts_with("linux-"); }

}  // namespace

std::optional<bool> describesString(std::string_view compiled, int index) {
  // Six little-endian 16-bit numbers: the magic, the sizes of the names, the
  // flags, the numbers, the string offsets (in entries) and the string table.
  auto word = [&compiled](std::size_t at) -> int {
    const auto low = static_cast<std::uint8_t>(compiled[at]), high = static_cast<std::uint8_t>(compiled[at + 1]);
    return low | high << 8;
  };
  if (compiled.size() < 12) return std::nullopt;
  const int magic = word(0);
  if (magic != kMagic16 && magic != kMagic32) return std::nullopt;
  const std::size_t names = static_cast<std::size_t>(word(2)), flags = static_cast<std::size_t>(word(4)),
                    numbers = static_cast<std::size_t>(word(6)), strings = static_cast<std::size_t>(word(8));
  std::size_t at = 12 + names + flags;
  at += at % 2;  // the numbers start on an even byte
  at += numbers * (magic == kMagic32 ? 4 : 2);
  if (at + strings * 2 > compiled.size()) return std::nullopt;
  if (index < 0 || static_cast<std::size_t>(index) >= strings) return false;
  // An offset of -1 (absent) or -2 (cancelled) is no capability.
  return word(at + static_cast<std::size_t>(index) * 2) < 0xfffe;
}

std::vector<std::string> descriptionFolders(const char* terminfo, const char* home, const char* terminfoDirs) {
  static const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  std::vector<std::string> folders;
  if (terminfo != nullptr && *terminfo != '\0') folders.emplace_back(terminfo);
  if (home != nullptr && *home != '\0') folders.push_back(std::string(home) + "/.terminfo");
  if (terminfoDirs != nullptr && *terminfoDirs != '\0') {
    const std::string_view dirs = terminfoDirs;
    for (std::size_t start = 0;;) {
      const std::size_t end = dirs.find(':', start);
      const std::string_view dir = dirs.substr(start, end == std::string_view::npos ? end : end - start);
      if (dir.empty()) {
        folders.insert(folders.end(), system.begin(), system.end());
      } else {
        folders.emplace_back(dir);
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    return folders;
  }
  folders.insert(folders.end(), system.begin(), system.end());
  return folders;
}

bool alternateScreen(const char* term, const std::vector<std::string>& folders,
                     const std::function<std::optional<std::string>(const std::string&)>& read) {
  const std::string_view name = term != nullptr ? term : "";
  if (consoleName(name)) return false;
  // A name that would leave its folder is no terminal's.
  if (name.empty() || name.find('/') != std::string_view::npos || name.starts_with(".")) return true;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(static_cast<unsigned char>(name[0])));
  for (const std::string& folder : folders) {
    // By the first letter of the name, or by its number in hexadecimal.
    for (const std::string& sub : {std::string(1, name[0]), std::string(hex)}) {
      const std::optional<std::string> compiled = read(folder + "/" + sub + "/" + std::string(name));
      if (!compiled) continue;
      const std::optional<bool> has = describesString(*compiled, enterAlternateScreen);
      if (has) return *has;
    }
  }
  return true;
}

bool environmentAlternateScreen() {
  return alternateScreen(std::getenv("TERM"),
                         descriptionFolders(std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS")),
                         [](const std::string& path) -> std::optional<std::string> {
                           base::Result<std::string> file = readFile(path, kDescriptionLimit);
                           if (!file) return std::nullopt;
                           return std::move(file).value();
                         });
}

bool accessibleScreen(bool asked, const char* variable) {
  return asked || (variable != nullptr && std::string_view(variable) == "1");
}

}  // namespace app
