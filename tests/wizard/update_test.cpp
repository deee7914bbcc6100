// Update: every key of every stage, the window size and the folding of job
// results. Commands are plain values and are compared as such.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_events.hpp"
#include "sample.hpp"
#include "wizard/update.hpp"

namespace wizard {
namespace {

using namespace sample;

// What a command amounts to: "none", "quit", which backend query it is, with
// its input: "plan", "backup plan ID", "diff ID", "backups", "proposals", "runs"
// or "transcript ID", or
// "cancel" and the job's identity.
std::string effect(const Cmd& cmd) {
  // One overload per Cmd alternative, so a command kind with no matching overload makes the
  // std::visit call below fail to compile instead of being described wrongly.
  struct Describe {
    std::string operator()(std::monostate) const { return "none"; }
    std::string operator()(tui::Quit) const { return "quit"; }
    std::string operator()(const planQuery&) const { return "plan"; }
    // For example, a backupPlanQuery with backupID "b2" reads "backup plan b2", which is the text
    // the transition table expects for "6 enter" with the cursor on row 1.
    std::string operator()(const backupPlanQuery& q) const { return "backup plan " + q.backupID; }
    std::string operator()(const proposalDiffQuery& q) const { return "diff " + q.proposalID; }
    std::string operator()(backupsQuery) const { return "backups"; }
    std::string operator()(proposalsQuery) const { return "proposals"; }
    std::string operator()(runsQuery) const { return "runs"; }
    std::string operator()(const transcriptQuery& q) const { return "transcript " + q.runID; }
    // The cancelled job's numeric identity is appended, so cancelling job 8 reads "cancel 8".
    std::string operator()(cancelJob c) const { return "cancel " + std::to_string(c.job); }
  };
  return std::visit(Describe{}, cmd);
}

// Sets the preview and scroll as given, without limiting the scroll to the wrapped line count;
// tests that need a limited scroll get it from Update.
model withPreview(model m, std::string preview, int scroll = 0) {
  m.preview = std::move(preview);
  m.scroll = scroll;
  return m;
}

// atStage with the "stock" preset prepares the stage's own rows, which are then replaced outright.
// The rows need not match what prepare would build, and the cursor is taken as given without a
// range check.
model withRows(Stage stage, std::vector<row> rows, int cursor = 0) {
  model m = atStage(stage, preset("stock", "stock"));
  m.rows = std::move(rows);
  m.cursor = cursor;
  return m;
}

// Gives Update a model whose errorText is already set, as if an earlier job had failed.
model withError(model m, std::string error) {
  m.errorText = std::move(error);
  return m;
}

// The labels follow the "id — N files" form that the backups fold produces (see
// BackupListsBecomeRows), so folded and hand-made rows compare equal.
std::vector<row> backupRows() { return {{"b1", "b1 — 3 files", false}, {"b2", "b2 — 0 files", false}}; }
// r2 comes before r1, so cursor 1 points at r1; the table expects "11 enter" to ask for
// "transcript r1".
std::vector<row> runRows() { return {{"r2", "2026-01-02 10:00:00  configs", false}, {"r1", "2026-01-01 09:00:00  restore", false}}; }

// Builds the rows and the proposals list in step: entry i gets id "p<i>", label "p<i> [status]"
// and proposal status i. With {"ready", "stale"} and cursor 1, Enter asks for "diff p1", and the
// status it records is "stale".
model proposalStage(std::vector<std::string> statuses, int cursor) {
  std::vector<row> rows;
  std::vector<records::proposalChoice> proposals;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    std::string id = "p" + std::to_string(i);
    rows.push_back({id, id + " [" + statuses[i] + "]", false});
    proposals.push_back({id, "target", statuses[i]});
  }
  model m = withRows(stageProposals, rows, cursor);
  m.proposals = proposals;
  return m;
}

// The identity a query or a cancel carries; 0 for any other command.
JobID jobOf(const Cmd& cmd) {
  // if constexpr with a requires-expression chooses per alternative at compile time. Alternatives
  // with no job member give 0, so a 0 here means the command carries no identity at all.
  return std::visit(
      [](const auto& c) -> JobID {
        if constexpr (requires { c.job; }) {
          return c.job;
        } else {
          return 0;
        }
      },
      cmd);
}

// The message that answers `cmd`, a query, as job `job`: a one-line preview,
// one backup or one proposal.
Msg answerTo(const Cmd& cmd, JobID job) {
  // Chooses the answer by query kind. Every other query (plan, backup plan, diff, transcript) is
  // answered with a one-line preview message carrying the given identity.
  if (std::holds_alternative<backupsQuery>(cmd)) return backupsMsg{{{"late", 1}}, std::nullopt, job};
  if (std::holds_alternative<proposalsQuery>(cmd)) return proposalsMsg{{{"late", "t", "ready"}}, std::nullopt, job};
  if (std::holds_alternative<runsQuery>(cmd)) return runsMsg{{{"late", "2026-01-01 09:00:00"}}, std::nullopt, job};
  return previewMsg{"late answer", std::nullopt, job};
}

TEST(Init, ReturnsNoCommand) {
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Init(atStage(stagePreset))));
}

// Case names are "<stage> <key>", with the stage given by its position in allStages: 5 is the
// final preview, 6 the backups, 7 the restore plan, 8 the proposals, 9 a diff, 10 device-name
// entry, 11 the runs and 12 a run transcript.
TEST(Update, EveryStageTransitionAndTheJobItStarts) {
  struct Case {
    const char* name;
    model before;
    std::string key;
    Stage stage;
    std::string job;
    std::string error = "";  // errorText before the key
  };
  model diff = withRows(stageProposalDiff, {});
  diff.proposalID = "p0";
  model restore = withRows(stageBackupPreview, {});
  restore.backupID = "b1";
  // "11 enter, list failed" differs from "11 enter" only by its errorText: while the runs list
  // shows an error, Enter opens no transcript and starts no job.
  const Case cases[] = {
      {"5 l", withRows(stagePreview, {}), "l", stageRuns, "runs", "old failure"},
      {"11 enter", withRows(stageRuns, runRows(), 1), "enter", stageRunTranscript, "transcript r1"},
      {"11 enter, no runs", withRows(stageRuns, {}), "enter", stageRuns, "none"},
      {"11 enter, list failed", withRows(stageRuns, runRows(), 1), "enter", stageRuns, "none", "Cannot read"},
      {"11 esc", withRows(stageRuns, runRows()), "esc", stagePreview, "plan", "old failure"},
      {"12 esc", withRows(stageRunTranscript, {}), "esc", stageRuns, "runs", "old failure"},
      {"0 enter", atStage(stagePreset), "enter", stageSections, "none"},
      {"1 enter", atStage(stageSections), "enter", stageConfigs, "none"},
      {"2 enter", atStage(stageConfigs), "enter", stageKernel, "none"},
      {"3 enter", atStage(stageKernel), "enter", stageFlatpaks, "none"},
      {"4 enter", atStage(stageFlatpaks), "enter", stagePreview, "plan"},
      {"1 esc", atStage(stageSections), "esc", stagePreset, "none"},
      {"2 esc", atStage(stageConfigs), "esc", stageSections, "none"},
      {"3 esc", atStage(stageKernel), "esc", stageConfigs, "none"},
      {"4 esc", atStage(stageFlatpaks), "esc", stageKernel, "none"},
      {"5 esc", withRows(stagePreview, {}), "esc", stageFlatpaks, "none"},
      {"5 u", withRows(stagePreview, {}), "u", stageBackups, "backups", "old failure"},
      {"5 p", withRows(stagePreview, {}), "p", stageProposals, "proposals", "old failure"},
      {"5 n", withRows(stagePreview, {}), "n", stageDeviceName, "none"},
      {"6 enter", withRows(stageBackups, backupRows(), 1), "enter", stageBackupPreview, "backup plan b2"},
      {"8 enter", proposalStage({"ready", "stale"}, 1), "enter", stageProposalDiff, "diff p1"},
      {"6 esc", withRows(stageBackups, backupRows()), "esc", stagePreview, "plan", "old failure"},
      {"8 esc", proposalStage({"ready"}, 0), "esc", stagePreview, "plan", "old failure"},
      // The key is the final preview's alone.
      {"6 l", withRows(stageBackups, backupRows()), "l", stageBackups, "none"},
      {"7 l", restore, "l", stageBackupPreview, "none"},
      {"12 l", withRows(stageRunTranscript, {}), "l", stageRunTranscript, "none"},
      {"7 esc", restore, "esc", stageBackups, "backups", "old failure"},
      {"9 esc", diff, "esc", stageProposals, "proposals", "old failure"},
      {"10 esc", withRows(stageDeviceName, {}), "esc", stagePreview, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The error is set before the key is pressed; every case that starts a job then expects it to
    // be cleared.
    auto [next, cmd] = Update(withError(c.before, c.error), key(c.key));
    EXPECT_EQ(next.stage, c.stage);
    EXPECT_EQ(effect(cmd), c.job);
    // A plan is of the selection as the key left it.
    if (auto* plan = std::get_if<planQuery>(&cmd)) {
      EXPECT_EQ(plan->selection, next.selection);
    }
    // loading must be true exactly when a job was started. The before models never load, so a key
    // that starts nothing must leave loading false.
    bool started = c.job != "none";
    EXPECT_EQ(next.loading, started);
    if (started) {
      EXPECT_EQ(next.errorText, "");
    }
    // None of these keys ends the wizard. Only the preview-stage requests and a named device-name
    // Enter set done (see the tests below).
    EXPECT_FALSE(next.done);
  }
}

// q quits everywhere except on device-name entry, where it is typed as a letter (see
// DeviceNameTyping). ctrl+c quits on every stage. Q, alt+q and a pasted q never quit.
TEST(Update, QuitKeysEndWithoutARequest) {
  struct Case {
    const char* name;
    std::string key;
    bool quitsOutsideDeviceName;
    bool quitsOnDeviceName;
  };
  const Case cases[] = {
      {"q", "q", true, false},
      {"ctrl+c", "ctrl+c", true, true},
      {"shift+q", "Q", false, false},
      {"alt+q", "alt+q", false, false},
      {"pasted q", "[q]", false, false},
  };
  for (const Case& c : cases) {
    for (Stage stage : allStages) {
      // Both idle and loading models are tried: quitting is not held back by a running job, as
      // other keys are.
      for (bool loading : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + " on stage " + std::to_string(stage) + (loading ? " loading" : ""));
        model before = withRows(stage, backupRows());
        before.loading = loading;
        // "[q]" marks the pasted case; paste builds an event with the same text as the key q, so
        // only the paste flag tells them apart.
        tui::KeyEvent k = c.key == "[q]" ? paste("q") : key(c.key);
        auto [next, cmd] = Update(before, k);
        bool quits = stage == stageDeviceName ? c.quitsOnDeviceName : c.quitsOutsideDeviceName;
        EXPECT_EQ(std::holds_alternative<tui::Quit>(cmd), quits);
        // A quit changes nothing in the model, and done stays false because no action was chosen.
        if (quits) {
          EXPECT_EQ(next, before);
        }
        EXPECT_FALSE(next.done);
      }
    }
  }
}

// Escape is left out: it cancels the job (below).
TEST(Update, KeysWaitWhileAJobRunsButTheWindowSizeIsTaken) {
  // Escape and the quit keys are not listed: both still act while a job runs, and the tests below
  // cover them.
  const std::vector<std::string> keys = {"j", "k", "up", "down", " ", "enter", "a", "n", "p", "u", "l", "x", "backspace"};
  for (Stage stage : allStages) {
    // Cursor 1 and scroll 1 over a three-line preview let any stray move show up in the
    // whole-model comparison.
    model before = withPreview(withRows(stage, backupRows(), 1), "one\ntwo\nthree", 1);
    before.loading = true;
    // The model is marked loading and given an origin, as a running job would leave it; every
    // listed key must return it unchanged with no command.
    before.origin = jobOrigin{};
    for (const std::string& name : keys) {
      SCOPED_TRACE(name + " on stage " + std::to_string(stage));
      auto [next, cmd] = Update(before, key(name));
      EXPECT_EQ(next, before);
      EXPECT_EQ(effect(cmd), "none");
    }
    // The window size is taken while loading: width and height change, loading stays set and no
    // command is issued.
    auto [resized, cmd] = Update(before, tui::WindowSize{100, 40});
    EXPECT_EQ(resized.width, 100);
    EXPECT_EQ(resized.height, 40);
    EXPECT_TRUE(resized.loading);
    EXPECT_EQ(effect(cmd), "none");
  }
}

// Every key that starts a job, and where Escape while it loads leads: back to
// where the key was pressed, as it was there (cursor, rows, scroll, selection,
// ids and error), except the final preview, which goes back to the last choice
// stage as its own Escape does. Quitting still quits meanwhile.
TEST(Update, EscapeWhileAJobLoadsCancelsItAndGoesBack) {
  struct Case {
    const char* name;
    model before;
    std::string key;
    Stage loadingAt;
    // When asItWas is false, the expected model is the flatpaks stage rebuilt from the selection,
    // not the model the key was pressed on.
    bool asItWas;  // else: the last choice stage, freshly prepared
  };
  // The ticks differ from the selection: Enter records them, and the cancel
  // gives back the selection from before.
  model flatpaks = withError(atStage(stageFlatpaks), "exit status 1");
  tick(flatpaks, "service:audio");
  // Cursor 2 and the error must also come back on cancel, since this case expects the stage
  // exactly as it was.
  flatpaks.cursor = 2;
  // A four-line plan with scroll 2 and an error: the runs, backups and proposals started from it
  // must all return to this scroll, cursor and error on Escape.
  model plan = withError(withPreview(withRows(stagePreview, backupRows(), 1), "a\nb\nc\nd", 2), "exit status 1");
  model restore = withPreview(withRows(stageBackupPreview, backupRows(), 1), "a\nb\nc", 1);
  restore.backupID = "b2";
  // proposalStage builds the proposals stage; the stage, id and status are then set by hand to
  // match what Enter on p1 would have left.
  model diff = withPreview(proposalStage({"ready", "stale"}, 1), "a\nb\nStatus: stale", 2);
  diff.stage = stageProposalDiff;
  diff.proposalID = "p1";
  diff.proposalStatus = "stale";
  model backups = withRows(stageBackups, backupRows(), 1);
  backups.backupID = "b1";
  model proposals = proposalStage({"ready", "stale", "unchanged"}, 2);
  proposals.proposalID = "p0";
  proposals.proposalStatus = "ready";
  model runs = withRows(stageRuns, runRows(), 1);
  model transcript = withPreview(withRows(stageRunTranscript, runRows(), 1), "a\nb\nc", 2);
  // The three cases that leave from a list stage back to the plan expect asItWas false. Escape
  // there starts the plan (see "11 esc" and "6 esc" in the transition table), and cancelling that
  // plan goes back to the last choice stage, as the plan's own Escape does.
  const Case cases[] = {
      {"runs from the final preview", plan, "l", stageRuns, true},
      {"transcript from the runs", runs, "enter", stageRunTranscript, true},
      {"runs from a transcript", transcript, "esc", stageRuns, true},
      {"plan from the runs", runs, "esc", stagePreview, false},
      {"plan from the last choice stage", flatpaks, "enter", stagePreview, true},
      {"backups from the final preview", plan, "u", stageBackups, true},
      {"proposals from the final preview", plan, "p", stageProposals, true},
      {"restore plan from the backups", backups, "enter", stageBackupPreview, true},
      {"diff from the proposals", proposals, "enter", stageProposalDiff, true},
      {"backups from a restore plan", restore, "esc", stageBackups, true},
      {"proposals from a diff", diff, "esc", stageProposals, true},
      {"plan from the backups", withError(backups, "exit status 2"), "esc", stagePreview, false},
      {"plan from the proposals", proposals, "esc", stagePreview, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model before = c.before;
    // With job 7 already used, the started job must be 8: each new job takes the next identity.
    before.job = 7;
    auto [loading, start] = Update(before, key(c.key));
    ASSERT_TRUE(loading.loading);
    ASSERT_EQ(loading.stage, c.loadingAt);
    ASSERT_EQ(jobOf(start), 8u) << effect(start);

    // Both quit keys still quit while loading and leave the loading model unchanged, so the cancel
    // below starts from the same model.
    for (std::string quit : {"q", "ctrl+c"}) {
      auto [same, cmd] = Update(loading, key(quit));
      EXPECT_EQ(effect(cmd), "quit") << quit;
      EXPECT_EQ(same, loading) << quit;
    }

    // Escape sends a cancel for job 8, clears loading, and drops the origin that recorded where to
    // return.
    auto [back, cmd] = Update(loading, key("esc"));
    EXPECT_EQ(effect(cmd), "cancel 8");
    EXPECT_FALSE(back.loading);
    EXPECT_EQ(back.origin, std::nullopt);
    model expected = before;
    // The rebuilt stage keeps the preview, proposals and ids from before, which atStage would
    // otherwise leave empty.
    if (!c.asItWas) {
      expected = atStage(stageFlatpaks, before.selection);
      expected.preview = before.preview;
      expected.proposals = before.proposals;
      expected.backupID = before.backupID;
      expected.proposalID = before.proposalID;
      expected.proposalStatus = before.proposalStatus;
    }
    // The identity has moved on past the cancelled job's.
    expected.job = 9;
    // Comparing whole models checks cursor, rows, scroll, error and selection all at once.
    EXPECT_EQ(back, expected);
  }
}

// A cancelled job's answer is dropped however late it comes, also while the
// next job loads; the next job's own answer is folded as ever.
TEST(Update, OnlyTheAwaitedJobsAnswerIsFolded) {
  struct Case {
    const char* name;
    model before;
    std::string key;
  };
  const Case cases[] = {
      {"plan", atStage(stageFlatpaks), "enter"},
      {"backups", withPreview(withRows(stagePreview, {}), "plan"), "u"},
      {"proposals", withPreview(withRows(stagePreview, {}), "plan"), "p"},
      {"restore plan", withRows(stageBackups, backupRows(), 1), "enter"},
      {"runs", withPreview(withRows(stagePreview, {}), "plan"), "l"},
      {"transcript", withRows(stageRuns, runRows(), 1), "enter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Start a job, then cancel it with Escape; the stale answer is built with the cancelled job's
    // identity.
    auto [first, firstQuery] = Update(c.before, key(c.key));
    auto [cancelled, cancel] = Update(first, key("esc"));
    ASSERT_EQ(effect(cancel), "cancel " + std::to_string(jobOf(firstQuery)));
    const Msg stale = answerTo(firstQuery, jobOf(firstQuery));

    // Folding the late answer after the cancel changes nothing and issues no command.
    auto [idle, none] = Update(cancelled, stale);
    EXPECT_EQ(idle, cancelled);
    EXPECT_EQ(effect(none), "none");

    // Pressing the same key again starts a job with a new identity, so the stale answer is still
    // dropped while this second job loads.
    auto [second, secondQuery] = Update(cancelled, key(c.key));
    ASSERT_TRUE(second.loading);
    ASSERT_NE(jobOf(secondQuery), jobOf(firstQuery));
    auto [stillLoading, none2] = Update(second, stale);
    EXPECT_EQ(stillLoading, second);

    // An answer carrying the second job's identity is folded: loading and origin are cleared and
    // the stage stays the same. List queries become the single row "late"; the others put their
    // text into the preview.
    auto [folded, none3] = Update(second, answerTo(secondQuery, jobOf(secondQuery)));
    EXPECT_FALSE(folded.loading);
    EXPECT_EQ(folded.origin, std::nullopt);
    EXPECT_EQ(folded.stage, second.stage);
    if (std::holds_alternative<backupsQuery>(secondQuery) || std::holds_alternative<proposalsQuery>(secondQuery) ||
        std::holds_alternative<runsQuery>(secondQuery)) {
      ASSERT_EQ(folded.rows.size(), 1u);
      EXPECT_EQ(folded.rows[0].id, "late");
    } else {
      EXPECT_EQ(folded.preview, "late answer");
    }
  }
}

// Width 10 leaves 6 cells a line, so 100 x's make 17 lines and scroll 12 is valid. After resizing
// to 60 there are 56 cells and only 2 lines, so the Escape back to the plan clamps the scroll to
// 1, the last line's index.
TEST(Update, EscapeWhileLoadingKeepsTheScrollInsideAWindowThatChangedMeanwhile) {
  model before = withPreview(withRows(stagePreview, {}), std::string(100, 'x'), 12);
  before.width = 10;  // six cells a line: 17 lines
  auto [loading, start] = Update(before, key("u"));
  auto [wider, none] = Update(loading, tui::WindowSize{60, 30});  // 56 cells: two lines
  auto [back, cancel] = Update(wider, key("esc"));
  EXPECT_EQ(back.stage, stagePreview);
  EXPECT_EQ(back.width, 60);
  EXPECT_EQ(back.scroll, 1);
  EXPECT_EQ(effect(cancel), "cancel " + std::to_string(jobOf(start)));
}

// The loop runs on every stage except device-name entry, where x, backspace and the other
// characters edit the name instead of doing nothing.
TEST(Update, UnlistedNamesDoNothingOnStagesZeroToNine) {
  const std::vector<tui::KeyEvent> keys = {key("jj"), key("Q"), key("A"), key("alt+j"), key("alt+enter"),
                                           key("tab"), paste("j"), key("x"), key("backspace")};
  for (Stage stage : allStages) {
    if (stage == stageDeviceName) continue;
    model before = withPreview(withRows(stage, backupRows()), "one\ntwo", 0);
    for (const tui::KeyEvent& k : keys) {
      SCOPED_TRACE(k.name + " on stage " + std::to_string(stage));
      auto [next, cmd] = Update(before, k);
      EXPECT_EQ(next, before);
      EXPECT_EQ(effect(cmd), "none");
    }
  }
}

// The cursor stays within 0 to rows−1 on every list stage; on an empty list, both directions leave
// it at 0.
TEST(Update, RowKeysStayInsideTheList) {
  struct Case {
    const char* name;
    Stage stage;
    int rows;
    int cursor;
    std::string key;
    int after;
  };
  const Case cases[] = {
      {"down", stageSections, 3, 0, "j", 1},
      {"down arrow", stageSections, 3, 1, "down", 2},
      {"down on the last row", stageSections, 3, 2, "j", 2},
      {"up", stageSections, 3, 2, "k", 1},
      {"up arrow", stageBackups, 3, 1, "up", 0},
      {"up on the first row", stageProposals, 3, 0, "k", 0},
      {"down on an empty list", stageConfigs, 0, 0, "down", 0},
      {"up on an empty list", stageBackups, 0, 0, "up", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<row> rows;
    // The labels are empty: only the number of rows matters to the cursor.
    for (int i = 0; i < c.rows; ++i) rows.push_back({"r" + std::to_string(i), "", false});
    model before = withRows(c.stage, rows, c.cursor);
    auto [next, cmd] = Update(before, key(c.key));
    EXPECT_EQ(next.cursor, c.after);
    EXPECT_EQ(next.rows, before.rows);
    EXPECT_EQ(effect(cmd), "none");
  }
}

// On the kernel stage, binary and custom exclude each other, and keep, grub and limine exclude
// each other. Space on an already ticked one of these leaves it ticked, while extras such as btrfs
// and nvidia flip freely. The selection itself is unchanged, because ticks are recorded only when
// the stage is left.
TEST(Update, SpaceTicksRows) {
  struct Case {
    const char* name;
    Stage stage;
    Texts tickedBefore;
    std::string at;
    Texts tickedAfter;
  };
  const Case cases[] = {
      {"flips a section on", stageSections, {"base"}, "gaming", {"base", "gaming"}},
      {"flips a section off", stageSections, {"base", "gaming"}, "base", {"gaming"}},
      {"custom replaces binary", stageKernel, {"binary", "keep"}, "custom", {"custom", "keep"}},
      {"custom again stays ticked", stageKernel, {"custom"}, "custom", {"custom"}},
      {"grub replaces keep", stageKernel, {"binary", "keep", "nvidia"}, "grub", {"binary", "grub", "nvidia"}},
      {"limine with nothing ticked", stageKernel, {}, "limine", {"limine"}},
      {"extras flip freely", stageKernel, {"custom", "btrfs"}, "btrfs", {"custom"}},
      {"services flip", stageFlatpaks, {}, "service:power", {"service:power"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model before = atStage(c.stage);
    for (row& r : before.rows) r.checked = contains(c.tickedBefore, r.id);
    Texts all = ids(before);
    // The cursor is placed on the row whose id is the case's target, found by its position in
    // ids().
    before.cursor = static_cast<int>(std::find(all.begin(), all.end(), c.at) - all.begin());
    auto [next, cmd] = Update(before, key(" "));
    EXPECT_EQ(tickedIds(next), c.tickedAfter);
    EXPECT_EQ(next.selection, before.selection);
    EXPECT_EQ(next.cursor, before.cursor);
    EXPECT_EQ(effect(cmd), "none");
  }
}

// An empty catalogue gives the sections stage no rows. Space then changes nothing, and Enter still
// advances, with an empty Groups list recorded.
TEST(Update, SpaceWithNoRowsDoesNothingAndEnterStillAdvances) {
  model before = atStage(stageSections, {}, records::catalog{});
  ASSERT_TRUE(before.rows.empty());
  auto [same, none] = Update(before, key(" "));
  EXPECT_EQ(same, before);
  auto [next, cmd] = Update(before, key("enter"));
  EXPECT_EQ(next.stage, stageConfigs);
  EXPECT_EQ(next.selection.Groups, Texts{});
  EXPECT_EQ(effect(cmd), "none");
}

TEST(Update, SpaceOnThePresetStageLoadsThePresetAndStays) {
  records::catalog c = catalog();
  model before = atStage(stagePreset, preset("stock", "stock"), c);
  before.cursor = 3;  // device:a
  // Space on a device row copies that device's preset into the selection and ticks only its row;
  // it stays on the preset stage with the cursor unmoved.
  auto [next, cmd] = Update(before, key(" "));
  EXPECT_EQ(next.stage, stagePreset);
  EXPECT_EQ(next.selection, c.Devices->at("a"));
  EXPECT_EQ(tickedIds(next), Texts{"device:a"});
  EXPECT_EQ(next.cursor, 3);
  EXPECT_EQ(effect(cmd), "none");
}

// Enter on row 0 chooses Stock even though the selection held device "a". The sections stage then
// ticks "base", Stock's only group.
TEST(Update, EnterOnThePresetStageChoosesThePresetUnderTheCursor) {
  records::catalog c = catalog();
  model before = atStage(stagePreset, preset("a", "qel-ryzen"), c);
  before.cursor = 0;
  auto [next, cmd] = Update(before, key("enter"));
  EXPECT_EQ(next.stage, stageSections);
  EXPECT_EQ(next.selection, c.Stock);
  EXPECT_EQ(tickedIds(next), Texts{"base"});
  EXPECT_EQ(next.cursor, 0);
}

TEST(Update, EscapeOnThePresetStageDoesNothing) {
  model before = atStage(stagePreset, preset("stock", "stock"));
  before.cursor = 2;
  auto [next, cmd] = Update(before, key("esc"));
  EXPECT_EQ(next, before);
  EXPECT_EQ(effect(cmd), "none");
}

// Both Enter and Escape record the flatpaks stage's ticks into the selection. Services come out
// empty because no service row was ticked.
TEST(Update, LeavingASelectionStageRecordsItsTicksEitherWay) {
  for (std::string way : {"enter", "esc"}) {
    SCOPED_TRACE(way);
    model before = atStage(stageFlatpaks);
    tick(before, "flatpak:org.a.App");
    before.cursor = 2;
    auto [next, cmd] = Update(before, key(way));
    EXPECT_EQ(next.selection.Flatpaks, Texts{"org.a.App"});
    EXPECT_EQ(next.selection.Services, Texts{});
  }
}

// Escape records the configs ticks ({"kitty"}) and rebuilds the sections rows from
// selection.Groups, so "gaming" is ticked and the cursor starts at 0.
TEST(Update, EscapeGoesBackToFreshRows) {
  model before = atStage(stageConfigs);
  before.selection.Groups = Texts{"gaming"};
  tick(before, "kitty");
  before.cursor = 2;
  auto [next, cmd] = Update(before, key("esc"));
  EXPECT_EQ(next.stage, stageSections);
  EXPECT_EQ(next.cursor, 0);
  EXPECT_EQ(tickedIds(next), Texts{"gaming"});
  EXPECT_EQ(next.selection.Configs, Texts{"kitty"});
}

// Enter on the last choice stage leaves rows, cursor and scroll untouched, so a cancelled plan can
// return as it was. The plan query carries the selection with the ticks just recorded.
TEST(Update, EnterOnTheLastChoiceStageKeepsItsRowsAndPlansTheRememberedSelection) {
  model before = atStage(stageFlatpaks);
  tick(before, "service:audio");
  before.cursor = 2;
  before.scroll = 4;
  auto [next, cmd] = Update(before, key("enter"));
  EXPECT_EQ(next.stage, stagePreview);
  EXPECT_EQ(next.rows, before.rows);
  EXPECT_EQ(next.cursor, 2);
  EXPECT_EQ(next.scroll, 4);
  EXPECT_EQ(next.selection.Services, Texts{"audio"});
  // The plan is of the selection as it stood after this key.
  ASSERT_TRUE(std::holds_alternative<planQuery>(cmd)) << effect(cmd);
  EXPECT_EQ(std::get<planQuery>(cmd).selection.Services, Texts{"audio"});
  EXPECT_EQ(std::get<planQuery>(cmd).selection, next.selection);
}

// On the backups and proposals stages, Enter does nothing while an error shows or the list is
// empty.
TEST(Update, ListStageEnterNeedsRowsAndNoError) {
  struct Case {
    const char* name;
    model before;
  };
  const Case cases[] = {
      {"backups with an error", withError(withRows(stageBackups, backupRows()), "exit status 1")},
      {"proposals with an error", withError(proposalStage({"ready"}, 0), "bad json")},
      {"no backups", withRows(stageBackups, {})},
      {"no proposals", proposalStage({}, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [next, cmd] = Update(c.before, key("enter"));
    EXPECT_EQ(next, c.before);
    EXPECT_EQ(effect(cmd), "none");
  }
}

TEST(Update, OpeningABackupOrAProposalSetsItsIdsBeforeTheJob) {
  // Enter takes the backup id from the row under the cursor (b2), resets the scroll to 0 and
  // starts the restore plan. On proposals it takes both id and status from the proposals list at
  // the cursor.
  model backups = withRows(stageBackups, backupRows(), 1);
  backups.scroll = 3;
  auto [restore, restoreCmd] = Update(backups, key("enter"));
  EXPECT_EQ(restore.stage, stageBackupPreview);
  EXPECT_EQ(restore.backupID, "b2");
  EXPECT_EQ(restore.scroll, 0);
  EXPECT_TRUE(restore.loading);
  EXPECT_EQ(effect(restoreCmd), "backup plan b2");

  auto [diff, diffCmd] = Update(proposalStage({"ready", "stale", "unchanged"}, 1), key("enter"));
  EXPECT_EQ(diff.stage, stageProposalDiff);
  EXPECT_EQ(diff.proposalID, "p1");
  EXPECT_EQ(diff.proposalStatus, "stale");
  EXPECT_TRUE(diff.loading);
  EXPECT_EQ(effect(diffCmd), "diff p1");
}

// Escape from a list stage goes to the final preview and starts the plan. It keeps the rows and
// cursor, sets the scroll to 0 and clears the error.
TEST(Update, ListStageEscapeKeepsTheRowsAndScrollsToTheTop) {
  model before = withError(withRows(stageBackups, backupRows(), 1), "exit status 2");
  before.scroll = 5;
  auto [next, cmd] = Update(before, key("esc"));
  EXPECT_EQ(next.stage, stagePreview);
  EXPECT_EQ(next.scroll, 0);
  EXPECT_EQ(next.rows, before.rows);
  EXPECT_EQ(next.cursor, 1);
  EXPECT_EQ(next.errorText, "");
  EXPECT_EQ(effect(cmd), "plan");
}

// The scroll stays within 0 to lines−1. An empty preview still counts as one line, and a trailing
// line feed adds an empty last line, so "a\nb\n" has three lines and scroll 1 can move to 2.
TEST(Update, PreviewLinesScrollWithinTheText) {
  struct Case {
    const char* name;
    std::string preview;
    int scroll;
    std::string key;
    int after;
  };
  const Case cases[] = {
      {"down", "a\nb\nc", 0, "j", 1},
      {"down arrow to the last line", "a\nb\nc", 1, "down", 2},
      {"down at the last line", "a\nb\nc", 2, "j", 2},
      {"down on a one-line text", "", 0, "down", 0},
      {"down counts a trailing line feed", "a\nb\n", 1, "j", 2},
      {"up", "a\nb\nc", 2, "k", 1},
      {"up at the top", "a\nb\nc", 0, "up", 0},
  };
  for (Stage stage : {stagePreview, stageBackupPreview, stageProposalDiff}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on stage " + std::to_string(stage));
      auto [next, cmd] = Update(withPreview(withRows(stage, {}), c.preview, c.scroll), key(c.key));
      EXPECT_EQ(next.scroll, c.after);
      EXPECT_EQ(effect(cmd), "none");
    }
  }
}

// A page is the rows or lines shown at once: the height less 10, at least 5.
// A preview's page down that would only show fewer lines (its last already
// shows) stays where it is.
TEST(Update, PageKeysMoveByAPageOrToEitherEnd) {
  struct Case {
    const char* name;
    int height;
    int count;  // rows, or preview lines
    int before;
    std::string key;
    int rowsAfter;   // the cursor on list stages
    int linesAfter;  // the scroll on preview stages
  };
  const Case cases[] = {
      {"page down", 20, 40, 3, "pgdown", 13, 13},
      {"page down stops at the last", 20, 40, 35, "pgdown", 39, 35},
      {"page down with the last line one below the page", 20, 40, 29, "pgdown", 39, 39},
      {"page down on a text that fits its page stays", 20, 4, 0, "pgdown", 3, 0},
      {"page down on the last page stays", 20, 40, 30, "pgdown", 39, 30},
      {"page up", 20, 40, 25, "pgup", 15, 15},
      {"page up stops at the first", 20, 40, 4, "pgup", 0, 0},
      {"a low window pages by 5", 12, 40, 0, "pgdown", 5, 5},
      {"home", 20, 40, 17, "home", 0, 0},
      {"end: the last row, or the last page of lines whole", 20, 40, 2, "end", 39, 30},
      {"end on a text shorter than a page", 20, 4, 1, "end", 3, 0},
      {"page down with one row or line", 20, 1, 0, "pgdown", 0, 0},
      {"end on an empty list", 20, 0, 0, "end", 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<row> rows;
    std::string lines;
    for (int i = 0; i < c.count; ++i) {
      rows.push_back({"r" + std::to_string(i), "", false});
      lines += (i > 0 ? "\n" : "") + std::to_string(i);
    }
    // On list stages the cursor is the only field that may change; the comparison below checks
    // everything else.
    for (Stage stage : {stagePreset, stageSections, stageFlatpaks, stageBackups, stageProposals}) {
      SCOPED_TRACE(std::string(c.name) + " on stage " + std::to_string(stage));
      model before = withRows(stage, rows, c.before);
      before.height = c.height;
      auto [next, cmd] = Update(before, key(c.key));
      EXPECT_EQ(next.cursor, c.rowsAfter);
      before.cursor = next.cursor;
      EXPECT_EQ(next, before);  // nothing else changes
      EXPECT_EQ(effect(cmd), "none");
    }
    if (c.count == 0) continue;  // a preview always has a line
    for (Stage stage : {stagePreview, stageBackupPreview, stageProposalDiff}) {
      SCOPED_TRACE(std::string(c.name) + " on stage " + std::to_string(stage));
      model before = withPreview(withRows(stage, {}), lines, c.before);
      before.height = c.height;
      auto [next, cmd] = Update(before, key(c.key));
      EXPECT_EQ(next.scroll, c.linesAfter);
      before.scroll = next.scroll;
      EXPECT_EQ(next, before);
      EXPECT_EQ(effect(cmd), "none");
    }
  }
}

// While a job runs, page keys are held back like the other movement keys.
TEST(Update, PageKeysWaitWhileAJobRuns) {
  model before = withRows(stageSections, backupRows(), 0);
  before.loading = true;
  for (const char* name : {"pgdown", "end"}) {
    auto [next, cmd] = Update(before, key(name));
    EXPECT_EQ(next, before) << name;
  }
}

TEST(Update, LineDownCountsWrappedLinesAtTheCurrentWidth) {
  model before = withPreview(withRows(stagePreview, {}), std::string(20, 'x'), 2);
  before.width = 10;  // six cells a line: four lines
  auto [next, cmd] = Update(before, key("j"));
  EXPECT_EQ(next.scroll, 3);
  auto [last, cmd2] = Update(next, key("j"));
  EXPECT_EQ(last.scroll, 3);
}

// Escape from the plan keeps its error. The flatpaks rows are rebuilt from the selection, so
// org.b.App is ticked.
TEST(Update, EscapeFromThePlanKeepsTheError) {
  model before = withError(withRows(stagePreview, {}), "exit status 1");
  before.selection.Flatpaks = Texts{"org.b.App"};
  auto [next, cmd] = Update(before, key("esc"));
  EXPECT_EQ(next.stage, stageFlatpaks);
  EXPECT_EQ(next.errorText, "exit status 1");
  EXPECT_EQ(tickedIds(next), Texts{"flatpak:org.b.App"});
  EXPECT_EQ(effect(cmd), "none");
}

// p and u open their lists even after a failed plan: the error is cleared, and the stage shows no
// rows, with cursor and scroll 0, until the list arrives.
TEST(Update, BackupsAndProposalsOpenFromThePlanEvenAfterAFailure) {
  for (std::string k : {"p", "u"}) {
    SCOPED_TRACE(k);
    model before = withError(withPreview(withRows(stagePreview, backupRows(), 1), "a\nb", 1), "exit status 1");
    auto [next, cmd] = Update(before, key(k));
    EXPECT_EQ(next.stage, k == "p" ? stageProposals : stageBackups);
    EXPECT_EQ(next.errorText, "");
    EXPECT_TRUE(next.loading);
    EXPECT_TRUE(next.rows.empty());
    EXPECT_EQ(next.cursor, 0);
    EXPECT_EQ(next.scroll, 0);
    EXPECT_EQ(effect(cmd), k == "p" ? "proposals" : "backups");
  }
}

// On the plan, each listed letter and Enter end the wizard with done set and that key as the
// action. On a restore plan, Enter gives action "u". On a diff, Enter gives "p" only when the
// status is exactly "ready" or "unchanged", case included. Any error blocks every action.
TEST(Update, RequestsFromThePreviewStages) {
  struct Case {
    const char* name;
    Stage stage;
    std::string error;
    std::string status;
    std::string key;
    std::string action;  // empty: nothing happens
  };
  const Case cases[] = {
      {"a on the plan", stagePreview, "", "", "a", "a"},
      {"b", stagePreview, "", "", "b", "b"},
      {"e", stagePreview, "", "", "e", "e"},
      {"f", stagePreview, "", "", "f", "f"},
      {"i", stagePreview, "", "", "i", "i"},
      {"r", stagePreview, "", "", "r", "r"},
      {"s", stagePreview, "", "", "s", "s"},
      {"v", stagePreview, "", "", "v", "v"},
      {"enter on the plan", stagePreview, "", "", "enter", "enter"},
      {"r after a failed plan", stagePreview, "exit status 1", "", "r", ""},
      {"enter after a failed plan", stagePreview, "exit status 1", "", "enter", ""},
      {"capital A", stagePreview, "", "", "A", ""},
      {"enter on a restore plan", stageBackupPreview, "", "", "enter", "u"},
      {"r on a restore plan", stageBackupPreview, "", "", "r", ""},
      {"enter on a failed restore plan", stageBackupPreview, "exit status 3", "", "enter", ""},
      {"n on a restore plan", stageBackupPreview, "", "", "n", ""},
      {"ready diff", stageProposalDiff, "", "ready", "enter", "p"},
      {"unchanged diff", stageProposalDiff, "", "unchanged", "enter", "p"},
      {"stale diff", stageProposalDiff, "", "stale", "enter", ""},
      {"diff without a status", stageProposalDiff, "", "", "enter", ""},
      {"Ready is not ready", stageProposalDiff, "", "Ready", "enter", ""},
      {"failed diff", stageProposalDiff, "exit status 1", "ready", "enter", ""},
      {"a on a diff", stageProposalDiff, "", "ready", "a", ""},
      {"p on a diff", stageProposalDiff, "", "ready", "p", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model before = withError(withRows(c.stage, {}), c.error);
    before.proposalStatus = c.status;
    auto [next, cmd] = Update(before, key(c.key));
    // When nothing happens, the model is unchanged. Otherwise only action and done differ, and the
    // command is a quit.
    if (c.action.empty()) {
      EXPECT_EQ(next, before);
      EXPECT_EQ(effect(cmd), "none");
    } else {
      model expected = before;
      expected.action = c.action;
      expected.done = true;
      EXPECT_EQ(next, expected);
      EXPECT_EQ(effect(cmd), "quit");
    }
  }
}

// n opens device-name entry with the previous name cleared; while an error shows, n does nothing.
TEST(Update, DeviceNameEntryOpensOnlyWithoutAnError) {
  model before = withRows(stagePreview, {});
  before.deviceName = "old";
  auto [next, cmd] = Update(before, key("n"));
  EXPECT_EQ(next.stage, stageDeviceName);
  EXPECT_EQ(next.deviceName, "");
  EXPECT_EQ(effect(cmd), "none");

  model failed = withError(before, "exit status 1");
  auto [same, none] = Update(failed, key("n"));
  EXPECT_EQ(same, failed);
}

// Lower-case ASCII letters and digits are taken; a hyphen or underscore is taken only when it is
// not first; upper case is lowered first, and everything else is dropped, up to 48 characters. For
// example, the paste "-My Box_2.0/é" loses the leading "-", the space, ".", "/" and "é" and gives
// "mybox_20".
TEST(Update, DeviceNameTyping) {
  struct Case {
    const char* name;
    std::string startName;
    std::vector<tui::KeyEvent> keys;
    std::string deviceName;
  };
  // 47 characters, so the next one typed is the 48th, the last that fits.
  const std::string full47(47, 'a');
  const Case cases[] = {
      {"letters and digits", "", {key("w"), key("s"), key("1")}, "ws1"},
      {"hyphen first adds nothing", "", {key("-"), key("a"), key("-")}, "a-"},
      {"underscore first adds nothing", "", {key("_")}, ""},
      {"space bar adds nothing", "", {key(" "), key("a"), key(" ")}, "a"},
      {"upper case is stored lower", "", {key("W"), key("S")}, "ws"},
      {"q types a q", "", {key("q")}, "q"},
      {"alt chords type their characters", "", {key("alt+x")}, "x"},
      {"paste keeps only allowed characters", "", {paste("-My Box_2.0/é")}, "mybox_20"},
      {"several characters in one event", "", {key("ab")}, "ab"},
      {"non-Latin letters are dropped", "", {key("ü"), key("Ж")}, ""},
      {"lower-casing comes before the check", "", {key("\u212A"), key("\u0130")}, "ki"},
      {"the 48th character is kept", full47, {key("b")}, full47 + "b"},
      {"the 49th character is dropped", full47 + "b", {key("c")}, full47 + "b"},
      {"a paste stops at 48", full47, {paste("xyz")}, full47 + "x"},
      {"backspace removes the last", "abc", {key("backspace")}, "ab"},
      {"delete removes the last", "abc", {key("delete")}, "ab"},
      {"backspace on empty", "", {key("backspace")}, ""},
      {"arrows and tab do nothing", "ab", {key("left"), key("up"), key("tab")}, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model m = withRows(stageDeviceName, {});
    m.deviceName = c.startName;
    // Each key acts on the model the previous key returned, and none of them issues a command, q
    // included.
    for (const tui::KeyEvent& k : c.keys) {
      auto [next, cmd] = Update(m, k);
      EXPECT_EQ(effect(cmd), "none");
      m = next;
    }
    EXPECT_EQ(m.deviceName, c.deviceName);
    EXPECT_EQ(m.stage, stageDeviceName);
  }
}

// Enter with an empty name sets the error and does not end. Backspace leaves the error, while a
// character that is dropped ("-" first) still clears it.
TEST(Update, DeviceNameErrorComesWithEnterAndGoesWithTheNextCharacter) {
  model m = withRows(stageDeviceName, {});
  auto [empty, none] = Update(m, key("enter"));
  EXPECT_EQ(empty.errorText, "Enter a device preset name.");
  EXPECT_FALSE(empty.done);
  EXPECT_EQ(effect(none), "none");

  auto [afterBackspace, cmd1] = Update(empty, key("backspace"));
  EXPECT_EQ(afterBackspace.errorText, "Enter a device preset name.");
  auto [afterDropped, cmd2] = Update(empty, key("-"));
  EXPECT_EQ(afterDropped.errorText, "");
  EXPECT_EQ(afterDropped.deviceName, "");
}

// Enter with a name ends the wizard with action "n" and the typed name in place of the selection's
// name.
TEST(Update, DeviceNameEnterEndsWithTheName) {
  model m = withRows(stageDeviceName, {});
  m.deviceName = "desk-1";
  m.selection.Name = "stock";
  auto [next, cmd] = Update(m, key("enter"));
  EXPECT_EQ(effect(cmd), "quit");
  EXPECT_TRUE(next.done);
  EXPECT_EQ(next.action, "n");
  EXPECT_EQ(next.selection.Name, "desk-1");
}

// Escape returns to the plan with the name and preview kept and the error cleared, without asking
// for a new plan.
TEST(Update, DeviceNameEscapeReturnsToThePlanKeepingTheName) {
  model m = withPreview(withRows(stageDeviceName, {}), "plan", 0);
  m.deviceName = "desk";
  m.errorText = "Enter a device preset name.";
  auto [next, cmd] = Update(m, key("esc"));
  EXPECT_EQ(next.stage, stagePreview);
  EXPECT_EQ(next.errorText, "");
  EXPECT_EQ(next.deviceName, "desk");
  EXPECT_EQ(next.preview, "plan");
  EXPECT_EQ(effect(cmd), "none");
}

// Each case starts at width 10 (6 cells a line). At width 60 (56 cells), 100 x's make two lines,
// so scroll 5 clamps to 1. Staying at width 10 keeps 17 lines, so 5 stays. An empty preview clamps
// to 0.
TEST(Update, WindowSizeClampsTheScroll) {
  struct Case {
    const char* name;
    std::string preview;
    int width;
    int scroll;
    int after;
  };
  const std::string long100(100, 'x');
  const Case cases[] = {
      {"still inside", "a\nb\nc", 80, 1, 1},
      {"past the end", "a\nb\nc", 80, 5, 2},
      {"wider screen wraps into fewer lines", long100, 60, 5, 1},  // 56 cells: two lines
      {"empty preview", "", 80, 3, 0},
      {"narrow screen keeps the scroll", long100, 10, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model before = withPreview(withRows(stagePreview, {}), c.preview, c.scroll);
    before.width = 10;
    auto [next, cmd] = Update(before, tui::WindowSize{c.width, 30});
    EXPECT_EQ(next.width, c.width);
    EXPECT_EQ(next.height, 30);
    EXPECT_EQ(next.scroll, c.after);
    EXPECT_EQ(effect(cmd), "none");
  }
}

// Only on the diff stage does the fold set the status, from the third line, with the exact prefix
// "Status: " removed once. Without that prefix the whole line is kept; a missing or empty third
// line gives "". A failed job keeps its output as the preview, sets errorText, and leaves the
// listed status as it was.
TEST(Fold, PreviewMessages) {
  struct Case {
    const char* name;
    Stage stage;
    std::string content;
    std::optional<base::Error> err;
    std::string status;     // proposalStatus afterwards; it starts as "ready"
    std::string errorText;  // errorText afterwards; it starts empty
  };
  const Case cases[] = {
      {"plan", stagePreview, "Plan\nline 2\nStatus: stale\n", std::nullopt, "ready", ""},
      {"restore plan", stageBackupPreview, "a\nb\nStatus: stale", std::nullopt, "ready", ""},
      {"failed plan keeps its output", stagePreview, "Traceback", base::Error{"exit status 1"}, "ready",
       "exit status 1"},
      {"stale diff", stageProposalDiff, "diff\n--- a\nStatus: stale\n+++ b\nmore\n", std::nullopt, "stale", ""},
      {"status without the blank", stageProposalDiff, "a\nb\nStatus:stale\nc", std::nullopt, "Status:stale", ""},
      {"status in other case", stageProposalDiff, "a\nb\nstatus: stale", std::nullopt, "status: stale", ""},
      {"prefix taken once", stageProposalDiff, "a\nb\nStatus: Status: x", std::nullopt, "Status: x", ""},
      {"nothing else trimmed", stageProposalDiff, "a\nb\nStatus:  ready \r\nc", std::nullopt, " ready \r", ""},
      {"third line is the last", stageProposalDiff, "a\nb\nStatus: unchanged", std::nullopt, "unchanged", ""},
      {"two lines each ended", stageProposalDiff, "a\nb\n", std::nullopt, "", ""},
      {"one line feed", stageProposalDiff, "a\nb", std::nullopt, "", ""},
      {"empty", stageProposalDiff, "", std::nullopt, "", ""},
      {"failed diff keeps the listed status", stageProposalDiff, "a\nb\nStatus: stale\n",
       base::Error{"exit status 2"}, "ready", "exit status 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows, cursor and scroll stay as they were: expected is a copy of before with only
    // loading, preview, status and error changed.
    model before = withPreview(withRows(c.stage, backupRows(), 1), "old", 1);
    before.loading = true;
    before.proposalStatus = "ready";
    auto [next, cmd] = Update(before, previewMsg{c.content, c.err});
    model expected = before;
    expected.loading = false;
    expected.preview = c.content;
    expected.proposalStatus = c.status;
    expected.errorText = c.errorText;
    EXPECT_EQ(next, expected);
    EXPECT_EQ(effect(cmd), "none");
  }
}

// Each backup becomes a row labelled "id — N files". The count 9000000000, beyond 32 bits, is
// shown whole. A failed answer empties the rows and shows its error.
TEST(Fold, BackupListsBecomeRows) {
  model before = withRows(stageBackups, {});
  before.loading = true;
  backupsMsg msg{{{"2024-05-01", 12}, {"empty", 0}, {"big", 9000000000}}, std::nullopt};
  auto [next, cmd] = Update(before, msg);
  EXPECT_FALSE(next.loading);
  EXPECT_EQ(next.errorText, "");
  EXPECT_EQ(next.rows, (std::vector<row>{{"2024-05-01", "2024-05-01 — 12 files", false},
                                         {"empty", "empty — 0 files", false},
                                         {"big", "big — 9000000000 files", false}}));
  EXPECT_EQ(effect(cmd), "none");

  auto [failed, cmd2] = Update(next, backupsMsg{{}, base::Error{"exit status 1"}});
  EXPECT_TRUE(failed.rows.empty());
  EXPECT_EQ(failed.errorText, "exit status 1");
}

// A partial error still keeps the rows. The proposals list is stored too, since Enter later reads
// its status from it.
TEST(Fold, ProposalListsBecomeRowsAndAreKept) {
  model before = withRows(stageProposals, backupRows());
  before.loading = true;
  std::vector<records::proposalChoice> choices = {{"p1", "~/.config/a", "ready"}, {"p2", "~/.config/b", "stale"}};
  auto [next, cmd] = Update(before, proposalsMsg{choices, base::Error{"partial"}});
  EXPECT_FALSE(next.loading);
  EXPECT_EQ(next.errorText, "partial");
  EXPECT_EQ(next.rows, (std::vector<row>{{"p1", "p1 [ready]", false}, {"p2", "p2 [stale]", false}}));
  EXPECT_EQ(next.proposals, choices);
  EXPECT_EQ(effect(cmd), "none");
}

// A run list's rows line up in columns as wide as their longest entries; a
// run whose record is unreadable keeps its row and says so; a folder that
// cannot be read is the error in the list's place.
TEST(Fold, RunListsBecomeRowsInColumns) {
  // Each column is padded to its longest entry plus two spaces: "packages" is 8 wide, so "boot" is
  // followed by 6 spaces. A record marked unreadable shows its id in the time column and "record
  // unreadable" where the other columns would be. A folder error leaves no rows.
  struct Case {
    const char* name;
    std::vector<runChoice> runs;
    std::optional<base::Error> err;
    std::vector<row> rows;
  };
  const Case cases[] = {
      {"columns",
       {{"r3", "2026-03-02 10:04:05", "packages", "failed", "1 min 12 s"},
        {"r2", "2026-03-01 09:00:00", "boot", "succeeded", "3 s"},
        {"r1", "2026-02-28 23:59:59", "restore", "cancelled", "2 h 5 min"}},
       std::nullopt,
       {{"r3", "2026-03-02 10:04:05  packages  failed     1 min 12 s", false},
        {"r2", "2026-03-01 09:00:00  boot      succeeded  3 s", false},
        {"r1", "2026-02-28 23:59:59  restore   cancelled  2 h 5 min", false}}},
      {"an unreadable record between readable ones; a time that is no time",
       {{"r2", "2026-03-01 09:00:00", "configs", "failed", "4 s"},
        {"odd-run", "odd-run", "", "", "", false},
        {"r1", "2026-02-28 23:59:59", "restore", "succeeded", "12 s"}},
       std::nullopt,
       {{"r2", "2026-03-01 09:00:00  configs  failed     4 s", false},
        {"odd-run", "odd-run              record unreadable", false},
        {"r1", "2026-02-28 23:59:59  restore  succeeded  12 s", false}}},
      {"no runs", {}, std::nullopt, {}},
      {"a folder that cannot be read", {}, base::Error{"Cannot read local/ombrel/runs: Permission denied"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model before = withRows(stageRuns, runRows(), 1);
    before.loading = true;
    auto [next, cmd] = Update(before, runsMsg{c.runs, c.err});
    EXPECT_FALSE(next.loading);
    EXPECT_EQ(next.rows, c.rows);
    // errorText is the error's text when there is one and empty otherwise.
    EXPECT_EQ(next.errorText, c.err ? c.err->text : "");
    EXPECT_EQ(effect(cmd), "none");
  }
}

// Coming back to a list stage puts the cursor on the row it was on, where
// that row is still there: Escape from the final preview, a restore plan or a
// diff, and a listing loaded again.
TEST(Update, ReturningToAListPutsTheCursorOnItsRow) {
  auto answer = [](model m, Msg msg) { return Update(std::move(m), std::move(msg)).first; };
  auto press = [](model m, const std::string& name) { return Update(std::move(m), key(name)).first; };
  auto cursorID = [](const model& m) { return m.rows.at(static_cast<std::size_t>(m.cursor)).id; };
  // The listing as the job started last answers it.
  auto backups = [](const model& awaiting, std::vector<std::string> ids) {
    backupsMsg msg;
    msg.job = awaiting.job;
    for (const std::string& id : ids) msg.choices.push_back({id, 1});
    return msg;
  };
  const model start = atStage(stageFlatpaks, preset("stock", "stock"));

  // The last choice stage, from the final preview.
  model m = press(press(start, "down"), "down");
  const std::string flatpakRow = cursorID(m);
  m = press(m, "enter");
  ASSERT_EQ(m.stage, stagePreview);
  m = answer(m, previewMsg{"plan", std::nullopt, m.job});
  m = press(m, "esc");
  ASSERT_EQ(m.stage, stageFlatpaks);
  EXPECT_EQ(cursorID(m), flatpakRow);

  // A choice stage from the next one.
  model configs = press(press(atStage(stageConfigs, preset("stock", "stock")), "down"), "down");
  const std::string configRow = cursorID(configs);
  configs = press(press(configs, "enter"), "esc");
  ASSERT_EQ(configs.stage, stageConfigs);
  EXPECT_EQ(cursorID(configs), configRow);

  // The backups, from a restore plan: the listing comes again.
  m = press(m, "enter");
  m = answer(m, previewMsg{"plan", std::nullopt, m.job});
  m = press(m, "u");
  m = answer(m, backups(m, {"b0", "b1", "b2"}));
  m = press(press(m, "down"), "down");
  m = press(m, "enter");
  ASSERT_EQ(m.stage, stageBackupPreview);
  m = answer(m, previewMsg{"restore plan", std::nullopt, m.job});
  m = press(m, "esc");
  // "new" is put first, so b2 moves from index 2 to 3; the cursor follows the row's id, not its
  // index.
  model again = answer(m, backups(m, {"new", "b0", "b1", "b2"}));
  EXPECT_EQ(cursorID(again), "b2");
  // The row is gone: the cursor starts at the top.
  EXPECT_EQ(answer(m, backups(m, {"b0", "b1"})).cursor, 0);

  // Back to the final preview and into the backups again: the same row.
  again = press(again, "esc");
  again = answer(again, previewMsg{"plan", std::nullopt, again.job});
  again = press(again, "u");
  again = answer(again, backups(again, {"b0", "b1", "b2"}));
  EXPECT_EQ(cursorID(again), "b2");

  // The proposals, from a diff.
  model p = proposalStage({"ready", "stale", "ready"}, 1);
  p = press(p, "enter");
  p = answer(p, previewMsg{"diff\n\nStatus: stale", std::nullopt, p.job});
  p = press(p, "esc");
  proposalsMsg listing;
  listing.choices = {{"p0", "t", "ready"}, {"p1", "t", "stale"}, {"p2", "t", "ready"}};
  listing.job = p.job;
  p = answer(p, listing);
  EXPECT_EQ(cursorID(p), "p1");
}

}  // namespace
}  // namespace wizard
