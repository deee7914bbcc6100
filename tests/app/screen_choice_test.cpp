// Whether the terminal keeps an alternate screen, and whether the screen is
// drawn for a screen reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/screen_choice.hpp"

namespace app {
namespace {

// A compiled terminal description with `strings` string offsets, each -1
// (absent) but those in `present`; `magic` 0432 has 16-bit numbers, 01036
// 32-bit ones. The names, the flags and the numbers are there to be skipped.
std::string description(int magic, std::size_t strings, const std::map<int, int>& present, std::size_t namesSize = 7,
                        std::size_t flags = 4, std::size_t numbers = 3) {
  // Layout: six little-endian header words, names ending in a NUL, one byte per flag, a pad byte
  // when that leaves an odd length, the numbers, the string offsets, then a 16-byte string table.
  std::string out;
  // Appends a 16-bit little-endian word: 0x1234 gives 0x34, then 0x12.
  auto word = [&out](int value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
  };
  // The last header word, 16, is the string table's size, matching the bytes added at the end.
  for (const int value : {magic, static_cast<int>(namesSize), static_cast<int>(flags), static_cast<int>(numbers),
                          static_cast<int>(strings), 16}) {
    word(value);
  }
  out += std::string(namesSize - 1, 'n') + '\0';
  out += std::string(flags, '\1');
  // Header 12, names 6 and flags 3 make 21, so one pad byte comes before the numbers; with 4
  // flags, 22, none does.
  if (out.size() % 2 != 0) out += '\0';
  out += std::string(numbers * (magic == 01036 ? 4 : 2), '\xff');
  for (std::size_t i = 0; i < strings; ++i) {
    const auto found = present.find(static_cast<int>(i));
    // 0xffff is -1 as a 16-bit value, marking a string absent.
    word(found != present.end() ? found->second : 0xffff);
  }
  out += std::string(16, 'x');
  return out;
}

// describesString gives true for a present offset, even 0; false for -1, 0xfffe or an index past
// the offset count; nullopt when the bytes can't be read as a description.
TEST(ScreenChoice, ReadsTheAlternateScreenFromACompiledDescription) {
  struct Case {
    const char* name;
    std::string compiled;
    std::optional<bool> want;
  };
  // The 40-byte cut: header, names, flags and padding take 24, the three numbers 6 more, leaving 5
  // of 40 offsets; a string present in a neighbouring slot must not count as this one.
  const Case cases[] = {
      {"has it", description(0432, 40, {{enterAlternateScreen, 3}}), true},
      {"has it at the table's start", description(0432, 40, {{enterAlternateScreen, 0}}), true},
      {"absent", description(0432, 40, {{27, 0}, {29, 4}}), false},
      {"cancelled", description(0432, 40, {{enterAlternateScreen, 0xfffe}}), false},
      {"fewer strings than its number", description(0432, 20, {}), false},
      {"32-bit numbers", description(01036, 40, {{enterAlternateScreen, 2}}), true},
      {"32-bit numbers, absent", description(01036, 40, {{enterAlternateScreen - 1, 2}}), false},
      {"names and flags of an even size, no padding", description(0432, 40, {{enterAlternateScreen, 1}}, 6, 4), true},
      {"names and flags of an odd size, padded", description(0432, 40, {{enterAlternateScreen, 1}}, 6, 3), true},
      {"not a description", std::string("#!/bin/sh\nexit 0\n"), std::nullopt},
      {"cut off in the offsets", description(0432, 40, {}).substr(0, 40), std::nullopt},
      {"shorter than a header", std::string("\x1a\x01", 2), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describesString(c.compiled, enterAlternateScreen), c.want);
  }
}

// A description is sought under the name's first letter, or that letter's hex number, in each
// folder in turn; the first one found decides, a file that can't be read is passed over, and with
// none at all the answer is true; linux and a variant such as linux-m1 give false without any
// file.
TEST(ScreenChoice, FindsTheTerminalsDescription) {
  const std::string with = description(0432, 40, {{enterAlternateScreen, 0}});
  const std::string without = description(0432, 40, {});
  struct Case {
    const char* name;
    const char* term;
    std::map<std::string, std::string> files;
    bool want;
  };
  const Case cases[] = {
      {"the Linux console, whatever its description says", "linux", {{"/a/l/linux", with}}, false},
      {"a console variant", "linux-m1", {}, false},
      {"a terminal with one", "xterm", {{"/a/x/xterm", with}}, true},
      {"a terminal without one", "vt100", {{"/a/v/vt100", without}}, false},
      {"a folder named by the letter's number", "vt100", {{"/a/76/vt100", without}}, false},
      {"the first folder that has it wins", "vt100", {{"/a/v/vt100", without}, {"/b/v/vt100", with}}, false},
      {"a later folder when the first lacks it", "vt100", {{"/b/v/vt100", without}}, false},
      {"a broken file is passed over", "vt100", {{"/a/v/vt100", "junk"}, {"/b/v/vt100", without}}, false},
      {"no description anywhere: as most terminals", "mystery", {}, true},
      {"no TERM", nullptr, {}, true},
      {"a name that would leave the folder", "../v/vt100", {{"/a/v/vt100", without}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> read;
    const bool got = alternateScreen(c.term, {"/a", "/b"}, [&](const std::string& path) -> std::optional<std::string> {
      read.push_back(path);
      const auto found = c.files.find(path);
      if (found == c.files.end()) return std::nullopt;
      return found->second;
    });
    EXPECT_EQ(got, c.want);
    // In every case no path asked for may contain .., so ../v/vt100 is never looked up and counts
    // as having no description.
    for (const std::string& path : read) EXPECT_EQ(path.find(".."), std::string::npos) << path;
  }
}

// Arguments are a first folder, a home whose .terminfo follows, and a colon-separated list; empty
// strings count as null, and the system folders end the result only when no list is given.
TEST(ScreenChoice, DescriptionFoldersInTheirOrder) {
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  auto with = [&system](std::vector<std::string> first) {
    first.insert(first.end(), system.begin(), system.end());
    return first;
  };
  EXPECT_EQ(descriptionFolders(nullptr, nullptr, nullptr), system);
  EXPECT_EQ(descriptionFolders("/t", "/home/u", nullptr), with({"/t", "/home/u/.terminfo"}));
  EXPECT_EQ(descriptionFolders("", "", ""), system);
  EXPECT_EQ(descriptionFolders(nullptr, "/h", "/x:/y"), (std::vector<std::string>{"/h/.terminfo", "/x", "/y"}));
  // An empty folder in the list stands for the system's, where it stands.
  EXPECT_EQ(descriptionFolders(nullptr, nullptr, "/x::/y"),
            (std::vector<std::string>{"/x", "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/y"}));
}

// The flag alone is enough; without it only the exact value 1 turns the accessible screen on.
TEST(ScreenChoice, AccessibleByFlagOrVariable) {
  EXPECT_TRUE(accessibleScreen(true, nullptr));
  EXPECT_TRUE(accessibleScreen(false, "1"));
  EXPECT_TRUE(accessibleScreen(true, "0"));
  EXPECT_FALSE(accessibleScreen(false, nullptr));
  EXPECT_FALSE(accessibleScreen(false, ""));
  EXPECT_FALSE(accessibleScreen(false, "0"));
  EXPECT_FALSE(accessibleScreen(false, "yes"));
}

}  // namespace
}  // namespace app
