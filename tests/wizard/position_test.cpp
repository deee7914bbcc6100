// Where the page stands in a preview or a list longer than it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wizard/position.hpp"
#include "wizard/view.hpp"

namespace wizard {
namespace {

std::string numbered(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? "\nline " : "line ") + std::to_string(i);
  return out;
}

model at(Stage stage, int width, int height) {
  model m;
  m.stage = stage;
  m.width = width;
  m.height = height;
  return m;
}

// Previews use the backup preview stage; scroll is the first line shown, counted from 0.
model preview(std::string text, int width, int height, int scroll = 0) {
  model m = at(stageBackupPreview, width, height);
  m.preview = std::move(text);
  m.scroll = scroll;
  return m;
}

// Lists are always 80 columns wide, so only rows, cursor and height vary.
model list(Stage stage, int rows, int cursor, int height) {
  model m = at(stage, 80, height);
  for (int i = 0; i < rows; ++i) m.rows.push_back({"r" + std::to_string(i), "row", false});
  m.cursor = cursor;
  return m;
}

TEST(PagePosition, WhatItSays) {
  model failed = list(stageBackups, 30, 3, 20);
  failed.errorText = "exit status 1";
  model loadingList = list(stageProposals, 30, 3, 20);
  loadingList.loading = true;
  model loadingPreview = preview(numbered(30), 80, 20);
  loadingPreview.loading = true;
  model ascii = preview(numbered(30), 80, 20, 2);
  ascii.glyphs = Glyphs::ascii;
  model failedKernel = list(stageKernel, 30, 0, 20);
  failedKernel.errorText = "never shown here";
  struct Case {
    const char* name;
    model m;
    std::string want;
  };
  // On a 20-line screen a preview page holds 10 lines: 11 lines give "1–10 of 11". The first line
  // is 1-based, so scroll 7 gives "8–17", and the last page is cut off at the total. A list shows
  // the cursor's row, 1-based: cursor 3 gives "row 4". A page that fits shows nothing.
  const std::vector<Case> cases = {
      {"preview that fits", preview(numbered(10), 80, 20), ""},
      {"preview one line longer than its page", preview(numbered(11), 80, 20), "1–10 of 11"},
      {"preview scrolled", preview(numbered(30), 80, 20, 7), "8–17 of 30"},
      {"last page, short", preview(numbered(30), 80, 20, 25), "26–30 of 30"},
      // At 14 columns the hints break onto lines the page gives up: one line shows.
      {"wrapped lines count", preview("one two three four five six seven eight nine ten", 14, 15), "1–1 of 6"},
      {"scrolled past the end", preview(numbered(3), 80, 20, 5), ""},
      // The ASCII hints are a line longer than 80 columns.
      {"ASCII form of the dash", ascii, "3-11 of 30"},
      {"list that fits", list(stageSections, 10, 3, 20), ""},
      {"list longer than its page", list(stageSections, 11, 3, 20), "row 4 of 11"},
      {"backups", list(stageBackups, 30, 29, 20), "row 30 of 30"},
      {"error in place of the rows", failed, ""},
      {"list loading", loadingList, ""},
      {"preview loading", loadingPreview, ""},
      {"choice stages keep their rows whatever the error", failedKernel, "row 1 of 30"},
      {"device name", at(stageDeviceName, 80, 5), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pagePosition(c.m), c.want);
  }
}

// The position ends two cells before the right edge of the name's line, or
// takes the empty line below the title where that line has no room.
TEST(PagePosition, WhereItStands) {
  // The name line is the colour code, two blanks and "Ombrel": 8 cells.
  const std::string name = "\x1b[38;2;157;143;217m  Ombrel";
  struct Case {
    const char* name;
    model m;
    std::string want;  // the header's three lines
  };
  // At 100 columns: 8 + 80 blanks + 10 cells of "1–20 of 30" ends at 98, two short of the edge. At
  // the default 80: 8 + 59 + 11 = 78. At 21: 8 + 2 + 9 = 19, still two blanks. At 20 only one
  // blank would fit, so the position moves to the line below the title.
  const std::vector<Case> cases = {
      {"100 columns", preview(numbered(30), 100, 30),
       name + "\x1b[0m" + std::string(80, ' ') + "1–20 of 30\n\x1b[0m  Restore backup preview  ·  \n\n"},
      {"width not known yet: 80", list(stageSections, 30, 0, 28),
       name + "\x1b[0m" + std::string(59, ' ') + "row 1 of 30\n\x1b[0m  Package sections  ·  \n\n"},
      {"just room for two blanks", preview(numbered(30), 21, 15),
       name + "\x1b[0m" + std::string(2, ' ') + "1–2 of 30\n\x1b[0m  Restore backup preview  ·  \n\n"},
      {"narrower: the empty line", preview(numbered(30), 20, 15),
       name + "\n\x1b[0m  Restore backup preview  ·  \n  1–2 of 30\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the header's first three lines are compared, so the rest of the screen can change
    // freely.
    const std::string screen = View(c.m);
    EXPECT_EQ(screen.substr(0, c.want.size()), c.want) << screen;
  }
}

}  // namespace
}  // namespace wizard
