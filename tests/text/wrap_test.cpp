// Word wrap to a cell width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "text/text.hpp"

namespace text {
namespace {

// One case for wrap without a hanging indent: source, cell width and the exact output expected.
struct WrapCase {
  const char* name;
  std::string s;
  int cells;
  std::string want;
};

// Runs each case at the default Hang; the trace names the case and its width.
void expectWraps(const std::vector<WrapCase>& cases) {
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.cells));
    EXPECT_EQ(wrap(c.s, c.cells), c.want);
  }
}

TEST(Wrap, WordsAndWhiteSpace) {
  expectWraps({
      {"empty", "", 10, ""},
      {"fits", "the quick brown fox", 19, "the quick brown fox"},
      {"breaks at spaces", "the quick brown fox", 10, "the quick\nbrown fox"},
      {"word ends at the limit", "abc def", 7, "abc def"},
      {"word one past the limit", "abc defg", 7, "abc\ndefg"},
      {"several spaces kept inside a line", "ab   cd", 10, "ab   cd"},
      {"several spaces dropped at a break", "ab   cd ef", 7, "ab   cd\nef"},
      {"spaces reaching the limit dropped", "abcd  ef", 6, "abcd\nef"},
      {"indentation kept", "  indented text", 10, "  indented\ntext"},
      {"indentation that leaves no room is dropped", "    abcdef", 6, "abcdef"},
      {"no-break space joins words", "ab\u00a0cd ef", 5, "ab\u00a0cd\nef"},
      {"no-break space inside a long word", "ab\u00a0cd ef", 4, "ab\u00a0c\nd ef"},
      {"narrow no-break space joins words", "10\u202fkB ab", 5, "10\u202fkB\nab"},
      {"em space breaks", "ab\u2003cd", 3, "ab\ncd"},
      {"invalid bytes copied through, one cell each", "ab\xff" "cd ef", 5, "ab\xff" "cd\nef"},
      {"space with a combining mark is a character", "ab \u0301cd", 3, "ab \u0301\ncd"},
  });
}

// With a hanging indent the lines a line wraps into keep its leading blanks,
// as long as they take at most half the width.
TEST(Wrap, HangingIndent) {
  struct Case {
    const char* name;
    std::string s;
    int cells;
    std::string want;
  };
  // Indentation is carried only up to half the width. Four blanks at 8 are kept, while five are
  // not. A tab at 16 counts 8 cells to its stop, which is exactly half. When even the first word
  // does not fit after the indentation, the first line drops it: "  abcdefghijkl" at 6 starts
  // "abcdef", and each later line gets 2 blanks and 4 letters. A wide character needs two cells
  // after the indentation: " 日本" at 2 gets no indent, but at 3 gives " 本".
  const Case cases[] = {
      {"continuation lines indented", "  ab cd ef gh", 8, "  ab cd\n  ef gh"},
      {"a list item stays under its item", "  - one two three", 10, "  - one\n  two\n  three"},
      {"indentation of exactly half the width", "    ab cd ef", 8, "    ab\n    cd\n    ef"},
      {"indentation of more than half the width", "     ab cd ef", 8, "     ab\ncd ef"},
      {"a tab counts to its stop", "\tab cd ef gh", 16, "        ab cd ef\n        gh"},
      {"a word broken in the room after the indentation", "  abcdefghijkl", 6, "abcdef\n  ghij\n  kl"},
      {"a word broken on a continuation line", "  ab cdefghij", 6, "  ab\n  cdef\n  ghij"},
      {"white space at the end fits the room", "  abc defg  ", 7, "  abc\n  defg "},
      {"each line its own indentation", "  ab cd\nef gh ij", 5, "  ab\n  cd\nef gh\nij"},
      {"fits on one line", "  ab cd", 10, "  ab cd"},
      {"a wide character needs two cells after it", " 日本", 2, "日\n本"},
      {"a wide character after one cell of indentation", " 日本", 3, "日\n 本"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.cells));
    EXPECT_EQ(wrap(c.s, c.cells, Hang::indent), c.want);
  }
  // Without it, as before: wrapped lines start at the margin.
  EXPECT_EQ(wrap("  ab cd ef gh", 8), "  ab cd\nef gh");
}

TEST(Wrap, Hyphens) {
  // A break falls after a run of hyphens that follows letters, never inside the run. Dashes that
  // lead a word are no break point, so "--all" at 3 is broken as a long word. When the hyphen
  // itself is past the limit it moves to the next line: "abcdef-gh" at 6 gives "abcdef\n-gh".
  expectWraps({
      {"breaks after a hyphen", "well-known", 6, "well-\nknown"},
      {"hyphen at the limit", "abcde-fgh", 6, "abcde-\nfgh"},
      {"hyphen before the limit", "abcd-efgh", 6, "abcd-\nefgh"},
      {"hyphen past the limit", "abcdef-gh", 6, "abcdef\n-gh"},
      {"hyphenated word that fits", "a well-known b", 14, "a well-known b"},
      {"hyphen run stays together", "a--b", 3, "a--\nb"},
      {"leading dashes are not a break", "--all", 3, "--a\nll"},
      {"unicode hyphen", "ab\u2010cd", 3, "ab\u2010\ncd"},
  });
}

TEST(Wrap, LongWordsAndLineFeeds) {
  // A long word is cut every `cells` cells, and the text after it continues on its last piece
  // while it fits: "abcdef gh" at 4 gives "ef", then gh on its own line because "ef gh" is 5
  // cells. Spaces before a hard line feed are kept only while they fit, so one of three remains at
  // 5. A width of 0 is treated as 1.
  expectWraps({
      {"word longer than a line", "abcdefghij", 4, "abcd\nefgh\nij"},
      {"long word starts a new line", "ab abcdefghij", 4, "ab\nabcd\nefgh\nij"},
      {"text after a broken word continues its line", "abcdef gh", 4, "abcd\nef\ngh"},
      {"line feeds stay", "ab\ncd", 10, "ab\ncd"},
      {"empty lines stay", "a\n\n\nb", 10, "a\n\n\nb"},
      {"trailing line feed stays", "a\n", 10, "a\n"},
      {"only line feeds", "\n\n", 3, "\n\n"},
      {"wrapped then hard line feed", "abc def\nghi", 4, "abc\ndef\nghi"},
      {"spaces before a line feed kept while they fit", "abcd   \nx", 5, "abcd \nx"},
      {"a width below one is one", "ab", 0, "a\nb"},
      {"cluster wider than the line gets its own line", "日本", 1, "日\n本"},
  });
}

TEST(Wrap, EscapeSequences) {
  // Escapes take no cells and move with the word they touch. An escape among dropped spaces stays
  // at the end of the line it follows. An escape after the last word is appended without starting
  // a new line. An escape inside a long word is never split and stays before the cut.
  expectWraps({
      {"SGR around a word takes no cells", "\x1b[1mbold\x1b[0m text here", 9, "\x1b[1mbold\x1b[0m text\nhere"},
      {"SGR inside a word", "ab\x1b[31mcd\x1b[0mef gh", 6, "ab\x1b[31mcd\x1b[0mef\ngh"},
      {"SGR before a word moves with it", "ab \x1b[31mcd", 3, "ab\n\x1b[31mcd"},
      {"SGR among dropped spaces is kept", "ab \x1b[31m cd", 4, "ab\x1b[31m\ncd"},
      {"SGR after the last word needs no new line", "abcdef \x1b[0m", 6, "abcdef\x1b[0m"},
      {"escape never split in a long word", "abc\x1b[38;2;1;2;3mdef", 3, "abc\x1b[38;2;1;2;3m\ndef"},
      {"hyperlink", "\x1b]8;;https://x.org\x1b\\link\x1b]8;;\x1b\\ more", 5,
       "\x1b]8;;https://x.org\x1b\\link\x1b]8;;\x1b\\\nmore"},
  });
}

TEST(Wrap, WideAndCombinedClusters) {
  expectWraps({
      {"CJK breaks between characters", "日本語テキスト", 5, "日本\n語テ\nキス\nト"},
      {"CJK word after ascii", "ab 日本語", 6, "ab\n日本語"},
      {"ideographic space breaks", "日本\u3000語", 4, "日本\n語"},
      {"combining mark counts nothing", "cafe\u0301 ok", 7, "cafe\u0301 ok"},
      {"combining mark never split from its base", "abce\u0301f", 4, "abce\u0301\nf"},
      {"stacked combining marks", "abx\u0301\u0323y", 3, "abx\u0301\u0323\ny"},
      {"emoji with skin tones", "\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD", 4,
       "\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\n\U0001F44D\U0001F3FD"},
      {"ZWJ sequences", "\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F468\u200D\U0001F469\u200D\U0001F467", 3,
       "\U0001F468\u200D\U0001F469\u200D\U0001F467\n\U0001F468\u200D\U0001F469\u200D\U0001F467"},
      {"emoji presentation selector takes two", "\u263A\uFE0F\u263A\uFE0F", 3, "\u263A\uFE0F\n\u263A\uFE0F"},
      {"flags", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 3, "\U0001F1E9\U0001F1EA\n\U0001F1EB\U0001F1F7"},
      {"text presentation takes one", "\u263A\u263A\u263A", 3, "\u263A\u263A\u263A"},
      // Dropping the tab would join the mark to the indicator, a cluster of
      // two cells where one was counted.
      {"a lone mark after white space that does not fit", "abcdefghi\U0001F1E9\t\u0301 &", 12,
       "abcdefghi\U0001F1E9\n\u0301 &"},
      {"a joiner after a tab that does not fit", "abcdefghijk\t\u200D", 12, "abcdefghijk\n\u200D"},
      {"a control character after white space stays on the line", "abcdefghijk   \x01", 12,
       "abcdefghijk \x01"},
  });
}

TEST(Wrap, TabsAndControlCharacters) {
  // Tab stops fall every 8 cells from the line's start, and a tab fills to the next one.
  // "abcdefg\tx" at 10: the tab takes one cell to reach 8, then x takes the 9th. "abc\tdefgh" at
  // 10 would need 13 cells, so the line breaks there and the tab is dropped. After a break the
  // count starts again, which puts x at the 9th cell after "hi".
  expectWraps({
      {"tab to the next stop", "a\tb", 20, "a       b"},
      {"leading tab", "\tx", 20, "        x"},
      {"tab one cell before a stop", "abcdefg\tx", 10, "abcdefg x"},
      {"tab that does not fit breaks", "abc\tdefgh", 10, "abc\ndefgh"},
      {"tab stops count from the line's start", "abcdefg hi\tx", 9, "abcdefg\nhi      x"},
      {"control characters take no cells", "abc\x07" "d", 4, "abc\x07" "d"},
      {"carriage return is not a break", "ab\r\ncd", 10, "ab\r\ncd"},
  });
}

// Generated texts: no line is wider than the limit, nothing but white space is
// lost or reordered, and each line of the source is wrapped on its own.
TEST(Wrap, PropertiesOnGeneratedTexts) {
  // The pieces cover words longer than any tested width, runs of spaces, tabs, hyphens, a no-break
  // space, wide and combined clusters, SGR escapes and line feeds.
  const std::vector<std::string> pieces = {
      "word", "a", "longerwordthanmost", " ", "  ", "\t", "-", "well-known", "\u00a0", "日本", "e\u0301",
      "\U0001F44D\U0001F3FD", "\u263A\uFE0F", "\x1b[31m", "\x1b[0m", "\n", "\n\n", "x"};
  // Only space, tab and line feed may be dropped or inserted by wrap. Every other byte, the
  // no-break space and escape bytes included, must come through unchanged and in order.
  auto stripWhiteSpace = [](const std::string& s) {
    std::string out;
    for (char ch : s) {
      if (ch != ' ' && ch != '\t' && ch != '\n') out.push_back(ch);
    }
    return out;
  };
  // Splits at every line feed. An empty string gives one empty line, and a trailing line feed
  // gives an empty last line.
  auto lines = [](const std::string& s) {
    std::vector<std::string> out(1);
    for (char ch : s) {
      if (ch == '\n') {
        out.emplace_back();
      } else {
        out.back().push_back(ch);
      }
    }
    return out;
  };
  // A fixed seed makes a failing round repeat with the same text.
  std::mt19937 random(20261214);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  for (int round = 0; round < 400; ++round) {
    std::string s;
    for (int i = 0; i < 30; ++i) s += pieces[pick(random)];
    for (int cells : {2, 3, 5, 8, 13})
    for (const Hang hang : {Hang::none, Hang::indent}) {
      SCOPED_TRACE("round " + std::to_string(round) + " at " + std::to_string(cells) +
                   (hang == Hang::indent ? " with a hanging indent" : ""));
      std::string wrapped = wrap(s, cells, hang);
      for (const std::string& line : lines(wrapped)) EXPECT_LE(width(line), cells) << line;
      EXPECT_EQ(stripWhiteSpace(wrapped), stripWhiteSpace(s));
      std::string joined;
      std::vector<std::string> sourceLines = lines(s);
      // Wrapping each source line separately and joining with line feeds must give the whole wrap.
      // This shows that a line feed in the source starts the next line afresh, with tab stops and
      // indentation counted from there.
      for (std::size_t i = 0; i < sourceLines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += wrap(sourceLines[i], cells, hang);
      }
      EXPECT_EQ(wrapped, joined);
    }
  }
}

}  // namespace
}  // namespace text

namespace text {
namespace {

// Texts of every kind of unit the wrap reads, with long words among them.
std::string randomText(std::mt19937& random, int units) {
  // Long words, hyphen runs, a precomposed and a combined é, escapes, a line feed and a control
  // character, so that steps can stop inside any of them.
  const std::string pieces[] = {"a",  "word", "longerwordthanaline", " ", "   ", "\t", "-",        "--", "x-y",
                                "日本", "é",    "e\u0301",             "\x1b[31m", "\x1b[0m", "\u00a0", "\n", "\x07"};
  std::string s;
  for (int i = 0; i < units; ++i) s += pieces[random() % std::size(pieces)];
  return s;
}

// Wrapped in steps of a few lines, each step going on from where the last
// stopped, and again from every mark it passed, the lines are those of the
// whole wrap: stopping can fall anywhere, inside a word broken across lines
// too.
TEST(WrapLines, StepsGiveTheWholeWrapFromAnyMark) {
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    // Between 0 and 59 pieces, so an empty text is among the inputs.
    const std::string s = randomText(random, static_cast<int>(random() % 60));
    // A width from 1 to 12 and a step of 1 to 3 lines per call.
    const int cells = 1 + static_cast<int>(random() % 12);
    const std::size_t step = 1 + random() % 3;
    const Hang hang = random() % 2 == 0 ? Hang::none : Hang::indent;
    SCOPED_TRACE("\"" + s + "\" at " + std::to_string(cells) + " in steps of " + std::to_string(step) +
                 (hang == Hang::indent ? " with a hanging indent" : ""));
    const std::string whole = wrap(s, cells, hang);
    // The number of line feeds plus one, so an empty wrap still counts as one line.
    const std::size_t lines = static_cast<std::size_t>(std::count(whole.begin(), whole.end(), '\n')) + 1;

    std::vector<std::pair<WrapMark, std::size_t>> marks;  // a mark and the lines made before it
    std::string stepped;
    WrapMark mark;
    std::size_t made = 0;
    // Each call writes at most `step` lines, appends them to stepped and moves mark on. Every call
    // before the one that sets done must make exactly `step` lines, or a caller paging by steps
    // would see short pages.
    for (;;) {
      // Each mark is saved before the call that uses it, together with the number of lines already
      // made, so it can be resumed later.
      marks.emplace_back(mark, made);
      const std::size_t now = wrapLines(s, cells, mark, step, &stepped, hang);
      made += now;
      ASSERT_LE(now, step);
      if (mark.done) break;
      ASSERT_EQ(now, step);
    }
    EXPECT_EQ(stepped, whole);
    EXPECT_EQ(made, lines);

    for (const auto& [from, before] : marks) {
      WrapMark again = from;
      std::string rest;
      // From a saved mark, a run with no step limit makes exactly the lines that remain after
      // those counted before it.
      EXPECT_EQ(wrapLines(s, cells, again, SIZE_MAX, &rest, hang), lines - before);
      // The lines from the mark on are the whole wrap's lines from there.
      std::size_t at = 0;
      // Skips past `before` line feeds in the whole wrap to find where the resumed text must
      // begin.
      for (std::size_t i = 0; i < before; ++i) at = whole.find('\n', at) + 1;
      EXPECT_EQ(rest, whole.substr(at));
      // Counting without the text goes the same way.
      WrapMark counted = from;
      // With a null output, wrapLines only counts lines, and that count must match the run that
      // writes them.
      EXPECT_EQ(wrapLines(s, cells, counted, SIZE_MAX, nullptr, hang), lines - before);
    }
  }
}

}  // namespace
}  // namespace text
