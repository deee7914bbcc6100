// The bare Linux console, and a locale that is not UTF-8: every stage drawn
// with the ASCII forms of our characters, and every character on those
// screens one that the console's fonts have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "e2e.hpp"
#include "support/run_program.hpp"

namespace e2e {
namespace {

using Rows = std::vector<std::string>;

// The code points of a PC screen font's Unicode table (version 1 or 2, read
// through gzip): the characters it can show.
std::set<char32_t> fontCharacters(const std::string& name) {
  const std::string path = "/usr/share/consolefonts/" + name + ".psf.gz";
  // If the font is missing, gzip fails and that is reported with a hint. Its empty output then
  // falls to the last branch and is reported again as not a font.
  const testsupport::Ran unzipped = testsupport::runProgram({"/bin/gzip", "-dc", path});
  EXPECT_EQ(unzipped.status, 0) << path << " (console-setup-linux, which scripts/install-deps installs): "
                                << unzipped.err;
  const std::string& f = unzipped.out;
  // Bytes are read as unsigned, and word32 assembles four of them little-endian.
  auto byte = [&f](std::size_t at) { return static_cast<std::uint8_t>(f[at]); };
  auto word32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24);
  };
  std::set<char32_t> found;
  // The size check keeps the four header bytes within the data.
  if (f.size() > 4 && byte(0) == 0x36 && byte(1) == 0x04) {
    // Version 1: 256 or 512 glyphs, then for each glyph 16-bit code points up
    // to 0xFFFF (0xFFFE starts sequences, which we do not draw).
    const std::uint8_t mode = byte(2);
    // The table's start is computed even without the mode bit, so its absence is reported but the
    // bytes after the glyphs are still read as the table.
    EXPECT_TRUE(mode & 0x02) << name << " has no Unicode table";
    // The table starts after the 4-byte header and the glyph bitmaps, each byte(3) bytes. With
    // 0x01 set and byte(3) = 16, that is 4 + 512 × 16 = 8196.
    std::size_t at = 4 + (mode & 0x01 ? 512u : 256u) * byte(3);
    bool sequence = false;
    // Units are 16-bit little-endian. A trailing odd byte is never read.
    for (; at + 1 < f.size(); at += 2) {
      const char32_t unit = byte(at) | byte(at + 1) << 8;
      // 0xFFFF closes a glyph's list and any sequence that was open within it.
      if (unit == 0xFFFF) {
        sequence = false;
      } else if (unit == 0xFFFE) {
        sequence = true;
      } else if (!sequence) {
        found.insert(unit);
      }
    }
  } else if (f.size() > 32 && word32(0) == 0x864ab572u) {
    // Version 2: UTF-8 entries; 0xFF ends a glyph's, 0xFE starts sequences.
    EXPECT_TRUE(word32(12) & 1) << name << " has no Unicode table";
    // The table follows the header and the glyph bitmaps; the product of the header words at 16
    // and 20 gives the bitmaps' total size.
    std::size_t at = word32(8) + static_cast<std::size_t>(word32(16)) * word32(20);
    bool sequence = false;
    while (at < f.size()) {
      if (byte(at) == 0xFF) {
        sequence = false;
        ++at;
      } else if (byte(at) == 0xFE) {
        sequence = true;
        ++at;
      } else {
        // Invalid forms are skipped. Advancing by at least one byte keeps a zero-length decode
        // from stalling the loop.
        const base::utf8::Sequence d = base::utf8::decode(std::string_view(f).substr(at));
        if (!sequence && d.form == base::utf8::Form::valid) found.insert(d.point);
        at += std::max<std::size_t>(d.length, 1);
      }
    }
  } else {
    ADD_FAILURE() << path << " is not a PC screen font";
  }
  return found;
}

// Waits until the screen shows exactly `want` from the top, blank below.
testing::AssertionResult screenIs(PtyProcess& term, const Rows& want) {
  // Every row of the screen is compared: rows past the end of `want` must be empty, so any
  // leftover text fails the match.
  auto matches = [&want](const VirtualScreen& s) {
    for (int row = 0; row < s.height(); ++row) {
      const std::size_t i = static_cast<std::size_t>(row);
      if (s.row(row) != (i < want.size() ? want[i] : "")) return false;
    }
    return true;
  };
  if (term.waitUntil(matches)) return testing::AssertionSuccess();
  std::string wanted;
  for (const std::string& row : want) wanted += row + "\n";
  return testing::AssertionFailure() << "the screen:\n" << term.screenText() << "\nnot:\n" << wanted;
}

Rows header(const std::string& title, const std::string& name = "") {
  // header("Preset") gives "  Ombrel", "  Preset  |" and a blank row. A name is added after the
  // bar, set off by two spaces.
  return {"  Ombrel", "  " + title + "  |" + (name.empty() ? "" : "  " + name), ""};
}

Rows join(std::initializer_list<Rows> parts) {
  Rows all;
  for (const Rows& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// In ASCII the filter's hint would take the list's hints past 80 columns.
const Rows listHints = {"", "  Up/Down move | Space select | Enter next | Esc back | q cancel | ? help"};
const Rows previewHints = {"", "  Up/Down scroll | Esc back | Enter save | n save device | r full restore",
                           "  a configs | e update configs | i packages | f Flatpaks | v services | l runs",
                           "  b bootloader | p pending updates | u config backups | q cancel | ? help"};

// words(1, 3) gives "  w01 w02 w03". Nineteen words take 2 + 19×3 + 18 = 77 columns, and a
// twentieth would reach 81, past the 80-column screen; so the plan wraps after w19, w38 and w57.
std::string words(int from, int to) {
  std::string line = "  ";
  for (int i = from; i <= to; ++i) line += (i > from ? " w" : "w") + std::string(i < 10 ? "0" : "") + std::to_string(i);
  return line;
}

// Every stage of the wizard on the Linux console, from the presets to the
// device name, with each screen read back; then every character seen.
TEST(Console, EveryStageInAsciiWithCharactersTheFontsHave) {
  Repo repo;
  // TERM=linux with COLORTERM empty is the bare console, whose screens show the ASCII forms ">
  // [x]" and "-".
  repo.set("TERM", "linux");
  repo.set("COLORTERM", "");
  Wizard w(repo, 80, 24);
  std::vector<std::string> seen;
  // Every screen read back is recorded, whether it matched or not, so the font check covers all of
  // them.
  auto expect = [&](const Rows& want) {
    const testing::AssertionResult shown = screenIs(w.term, want);
    seen.push_back(w.term.screenText());
    return shown;
  };
  ASSERT_TRUE(expect(join({header("Preset"),
                           {"  > [x] Stock - binary kernel, portable build settings",
                            "    [ ] Qel's Ryzen - current Zen 5 tuning, custom + binary fallback",
                            "    [ ] Device: bare (stock)"},
                           listHints})));
  w.term.send(keys::enter);
  ASSERT_TRUE(expect(join({header("Package sections"),
                           {"  > [x] base", "    [ ] desktop", "    [ ] tidewm (optional)"}, listHints})));
  w.term.send(keys::enter);
  ASSERT_TRUE(expect(join({header("Optional app configs"), {"  > [ ] Editor settings", "    [ ] Terminal colours"},
                           listHints})));
  w.term.send(keys::enter);
  ASSERT_TRUE(expect(join({header("Kernel, bootloader and extras"),
                           {"  > [x] Kernel: generic binary", "    [ ] Kernel: custom + generic binary fallback",
                            "    [x] Bootloader: keep existing", "    [ ] Bootloader: optional Limine",
                            "    [ ] Bootloader: optional GRUB", "    [ ] NVIDIA driver", "    [ ] Btrfs snapshots",
                            "    [ ] Filelight", "    [ ] Optional app autostart",
                            "    [ ] Optional Firefox-Privacy setup",
                            "    [ ] Optional Spotify customization script (stock by default)"},
                           listHints})));
  w.term.send(keys::enter);
  ASSERT_TRUE(expect(join({header("Flatpaks and optional services"),
                           {"  > [ ] Flatpak: Notes (office)", "    [ ] Audio server", "    [ ] Network manager",
                            "    [ ] Power profiles"},
                           listHints})));
  w.term.send(keys::enter);
  const Rows plan = join({header("Final preview"),
                          {"  Plan for the selection", words(1, 19), words(20, 38), words(39, 57), words(58, 60)},
                          previewHints});
  ASSERT_TRUE(expect(plan));
  const Rows backups = join({header("Config backups"),
                             {"  > [ ] 2025-03-01-configs - 3 files", "    [ ] 2025-02-01-configs - 0 files", "",
                              "  Up/Down move | Enter preview backup | / filter | Esc back | q cancel | ? help"}});
  // "u" on the final preview opens the backups list.
  w.term.send("u");
  ASSERT_TRUE(expect(backups));
  w.term.send(keys::enter);
  ASSERT_TRUE(expect(join({header("Restore backup preview"),
                           {"  Restore plan for 2025-03-01-configs", "  would restore its files", "", "",
                            "  Up/Down scroll | Esc back | Enter restore with confirmation | q cancel",
                            "  ? help"}})));
  // Back on a list, its listing loads again: Escape meanwhile would cancel it.
  w.term.send(keys::escape);
  // This screen was already recorded, so screenIs is used here instead of expect.
  ASSERT_TRUE(screenIs(w.term, backups));
  w.term.send(keys::escape);
  ASSERT_TRUE(expect(plan));
  const Rows proposals = join({header("Pending config updates"),
                               {"  > [ ] editor-update [ready]", "    [ ] terminal-update [stale]", "",
                                "  Up/Down move | Enter preview diff | / filter | Esc back | q cancel | ? help"}});
  w.term.send("p");
  ASSERT_TRUE(expect(proposals));
  w.term.send(keys::enter);
  ASSERT_TRUE(expect(join({header("Config update diff"),
                           {"  Proposal editor-update", "  Target: somewhere", "  Status: ready", "  -old line",
                            "  +new line", "", "",
                            "  Up/Down scroll | Esc back | Enter accept with confirmation | q cancel | ? help"}})));
  w.term.send(keys::escape);
  ASSERT_TRUE(screenIs(w.term, proposals));
  w.term.send(keys::escape);
  ASSERT_TRUE(expect(plan));
  w.term.send("n");
  ASSERT_TRUE(expect(join({header("Save device preset"),
                           {"  Name: _", "", "  Up to 48 lowercase letters, digits, hyphens or underscores.",
                            "  Saves your selection locally. Existing names ask before replacement.", "",
                            "  Enter save | Esc back | Ctrl+C cancel | F1 help"}})));
  // Ctrl+C in the name dialog ends the wizard, and the test expects status 0.
  w.term.send(keys::ctrlC);
  EXPECT_EQ(w.exitStatus(), 0);

  // The screens while a job runs carry the ellipsis.
  Repo slow;
  slow.set("TERM", "linux");
  // With --plan slowed, the final preview is caught before its plan arrives.
  slow.set("E2E_SLOW", "--plan,--list-backups");
  Wizard waiting(slow, 80, 24);
  ASSERT_TRUE(waiting.waitStage("Preset"));
  for (const char* title : {"Package sections", "Optional app configs", "Kernel, bootloader and extras",
                            "Flatpaks and optional services"}) {
    ASSERT_TRUE(waiting.pressToStage(keys::enter, title));
  }
  waiting.term.send(keys::enter);
  // The ellipsis appears as three ASCII dots.
  ASSERT_TRUE(screenIs(waiting.term, join({header("Final preview"), {"  Preparing preview..."}})));
  seen.push_back(waiting.term.screenText());
  waiting.term.send(keys::ctrlC);
  EXPECT_EQ(waiting.exitStatus(), 0);

  // Every character seen must be in both fonts.
  for (const char* font : {"Lat15-Fixed16", "Uni2-Fixed16"}) {
    SCOPED_TRACE(font);
    const std::set<char32_t> has = fontCharacters(font);
    // A very small table means the parse went wrong, not that the font is poor.
    ASSERT_GT(has.size(), 200u) << "a Unicode table this small was not read right";
    // The fonts lack the tick as written: the check can tell.
    EXPECT_EQ(has.count(U'\u2713'), 0u);
    // The ASCII tick's form must be present, so a table that was read at all is expected to have
    // it.
    EXPECT_EQ(has.count(U'x'), 1u);
    for (const std::string& screen : seen) {
      for (std::size_t at = 0; at < screen.size();) {
        const base::utf8::Sequence d = base::utf8::decode(std::string_view(screen).substr(at));
        // Every screen must be valid UTF-8; the assert also stops the loop from running on a
        // zero-length decode.
        ASSERT_EQ(d.form, base::utf8::Form::valid) << screen;
        at += d.length;
        // The line feeds come from joining rows into the screen text and are not drawn characters.
        if (d.point == U'\n') continue;
        EXPECT_EQ(has.count(d.point), 1u) << "U+" << std::hex << static_cast<std::uint32_t>(d.point) << " on:\n"
                                          << screen;
      }
    }
  }
}

// A terminal that is not the console, in a locale whose character set is not
// UTF-8, gets the ASCII forms too; in a UTF-8 locale, the characters as written.
TEST(Console, TheLocaleChoosesTheForm) {
  struct Case {
    const char* name;
    const char* lang;
    const char* cursorRow;
  };
  const Case cases[] = {
      {"C locale", "C", "  > [x] Stock - binary kernel"},
      {"a locale that is not installed, named Latin-1", "de_DE.ISO-8859-1", "  > [x] Stock - binary kernel"},
      {"UTF-8", "C.UTF-8", "  › [✓] Stock — binary kernel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo;
    repo.set("LANG", c.lang);
    Wizard w(repo, 80, 24);
    ASSERT_TRUE(w.waitStage("Preset"));
    // waitText matches within the row, so only its opening characters are checked.
    EXPECT_TRUE(w.waitText(c.cursorRow));
    // "q" on the first stage ends the wizard with status 0.
    w.term.send("q");
    EXPECT_EQ(w.exitStatus(), 0);
  }
}

}  // namespace
}  // namespace e2e
