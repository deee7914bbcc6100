// The wizard's queries carried out against fake backend scripts: what they run,
// what they report, and the temporary selection file they leave nothing of.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.hpp"
#include "records/json.hpp"
#include "support/files.hpp"
#include "support/wait.hpp"
#include "wizard/sample.hpp"
#include "wizard/update.hpp"

namespace wizard {
namespace {

using Work = tui::Command<Msg>;

// The queries the wizard hands back for `m`, carried out against its repository.
Work carryOut(Cmd cmd, const model& m) {
  // One registry, static so that it outlives each call, serves every query run through this
  // helper. Only the model's repository goes to app::carryOut, beside the query itself.
  static app::Jobs jobs;
  return app::carryOut(std::move(cmd), m.repo, jobs);
}
// Each helper builds one query from the model field it needs: the selection for the plan, the
// backup or proposal id for the two previews, and nothing for the two listings.
Work makePreview(const model& m) { return carryOut(planQuery{m.selection}, m); }
Work backupPreview(const model& m) { return carryOut(backupPlanQuery{m.backupID}, m); }
Work proposalPreview(const model& m) { return carryOut(proposalDiffQuery{m.proposalID}, m); }
Work loadBackups(const model& m) { return carryOut(backupsQuery{}, m); }
Work loadProposals(const model& m) { return carryOut(proposalsQuery{}, m); }

// OMBREL_FIXTURES is joined to each literal by adjacent-literal concatenation. By the tests below,
// echo prints its arguments as a JSON array, scripted follows the FAKE_* variables, and hang keeps
// running until cancelled.
const std::string echoRepo = OMBREL_FIXTURES "/jobs/echo";
const std::string scriptedRepo = OMBREL_FIXTURES "/jobs/scripted";
const std::string hangingRepo = OMBREL_FIXTURES "/jobs/hang";

using testsupport::ScopedEnv;
using testsupport::ScratchDir;

// What the scripted fake backend prints and how it ends.
struct Script {
  std::string out;
  std::string err;
  // Passed as FAKE_STATUS in decimal.
  int status = 0;
  // A signal name such as "SIGKILL". When it is empty, FAKE_SIGNAL is left unset rather than set
  // to an empty string.
  std::string signal;
};

// Points the scripted fake at `script` for the scope.
class ScopedScript {
 public:
  // Each member is a ScopedEnv, so all four variables hold for the lifetime of this object and no
  // longer.
  explicit ScopedScript(const Script& s)
      : out_("FAKE_STDOUT", s.out),
        err_("FAKE_STDERR", s.err),
        status_("FAKE_STATUS", std::to_string(s.status)),
        signal_("FAKE_SIGNAL", s.signal.empty() ? std::nullopt : std::optional<std::string>(s.signal)) {}

 private:
  ScopedEnv out_, err_, status_, signal_;
};

model on(const std::string& repo) {
  model m;
  m.repo = repo;
  return m;
}

// A command that is not a job fails the EXPECT, and then std::get throws std::bad_variant_access.
// The job runs synchronously on the test's own thread.
Msg run(const Work& cmd) {
  EXPECT_TRUE(std::holds_alternative<tui::Job<Msg>>(cmd));
  return std::get<tui::Job<Msg>>(cmd)();
}

// A message of another kind yields an empty previewMsg, so the test goes on to its own failing
// expectations instead of throwing.
previewMsg runPreview(const Work& cmd) {
  Msg msg = run(cmd);
  EXPECT_TRUE(std::holds_alternative<previewMsg>(msg));
  return std::holds_alternative<previewMsg>(msg) ? std::get<previewMsg>(msg) : previewMsg{};
}

// Reduces an optional error to its text, so that comparisons print readable values on failure.
std::optional<std::string> errText(const std::optional<base::Error>& err) {
  if (!err) return std::nullopt;
  return err->text;
}

// The name carries a non-ASCII letter, a blank and quotes. Configs is an empty list and Services
// is absent. The compact encoding checked below must therefore carry all of these.
records::selection sampleSelection() {
  records::selection s = sample::preset("désk \"one\"", "qel-ryzen");
  s.Groups = sample::Texts{"base", "tidewm"};
  s.Configs = sample::Texts{};
  s.Kernel = "custom";
  s.Firefox = true;
  s.Services = std::nullopt;
  return s;
}

// The echo fixture prints its arguments as a JSON array, then "mode 600", then the file's
// contents. The test splits that output to check the path's shape, the permission bits and the
// compact contents, and that TMPDIR is empty afterwards.
TEST(MakePreview, HandsTheScriptACompactPrivateSelectionFileAndRemovesIt) {
  ScratchDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  model m = on(echoRepo);
  m.selection = sampleSelection();
  Work cmd = makePreview(m);
  // The job works on its own snapshot: later changes do not reach it.
  m.selection.Name = "changed";
  m.repo = scriptedRepo;

  previewMsg msg = runPreview(cmd);
  ASSERT_FALSE(msg.err) << msg.err->text;
  std::string firstLine = msg.content.substr(0, msg.content.find('\n'));
  const std::string head = R"(["--plan", "--selection", ")" + tmp.path() + "/ombrel-selection-";
  ASSERT_TRUE(firstLine.starts_with(head)) << firstLine;
  ASSERT_TRUE(firstLine.ends_with(R"(.json"])")) << firstLine;
  // 7 is the length of the tail .json"]. For a first line ending in
  // ombrel-selection-Ab12Cd.json"], random is "Ab12Cd".
  std::string random = firstLine.substr(head.size(), firstLine.size() - head.size() - 7);
  // At least six characters and no slash, so the name cannot leave TMPDIR.
  EXPECT_GE(random.size(), 6u) << random;
  EXPECT_EQ(random.find('/'), std::string::npos);

  std::string rest = msg.content.substr(firstLine.size() + 1);
  EXPECT_EQ(rest, "mode 600\n" + records::encodeCompact(sampleSelection()));
  EXPECT_TRUE(tmp.entries().empty());
}

// Only the first lines are compared, since they hold the paths, and two runs on one model must
// name different files.
TEST(MakePreview, EachRunGetsAFreshFile) {
  ScratchDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  model m = on(echoRepo);
  std::string first = runPreview(makePreview(m)).content;
  std::string second = runPreview(makePreview(m)).content;
  EXPECT_NE(first.substr(0, first.find('\n')), second.substr(0, second.find('\n')));
}

TEST(MakePreview, UsesTmpWhenTmpdirIsUnsetOrEmpty) {
  for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(value ? "empty" : "unset");
    ScopedEnv tmpdir("TMPDIR", value);
    previewMsg msg = runPreview(makePreview(on(echoRepo)));
    ASSERT_FALSE(msg.err) << msg.err->text;
    std::string firstLine = msg.content.substr(0, msg.content.find('\n'));
    const std::string head = R"(["--plan", "--selection", "/tmp/ombrel-selection-)";
    ASSERT_TRUE(firstLine.starts_with(head)) << firstLine;
    // Strips the prefix ["--plan", "--selection", " and then the two-character tail "], leaving
    // only the path. That file must be gone once the job has answered.
    std::string path = firstLine.substr(std::string(R"(["--plan", "--selection", ")").size());
    path.resize(path.size() - 2);
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
}

// Standard output comes first and standard error is appended to it. The output of a failed run
// stays in the preview beside the error.
TEST(MakePreview, AFailedPlanKeepsItsOutputAndRemovesTheFile) {
  ScratchDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  ScopedScript script({"Planning...\n", "Traceback (most recent call last):\nValueError: bad\n", 1, ""});
  previewMsg msg = runPreview(makePreview(on(scriptedRepo)));
  EXPECT_EQ(msg.content, "Planning...\nTraceback (most recent call last):\nValueError: bad\n");
  EXPECT_EQ(errText(msg.err), "exit status 1");
  EXPECT_TRUE(tmp.entries().empty());
}

TEST(MakePreview, ATemporaryDirectoryThatCannotHoldFilesFailsBeforeTheScriptRuns) {
  ScratchDir tmp;
  std::string file = tmp.path() + "/plain-file";
  int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // A directory below a regular file cannot exist, also for root.
  ScopedEnv tmpdir("TMPDIR", file + "/sub");
  // Creating the file fails, so the job answers with an error and empty content, and only the
  // regular file is left in the directory.
  previewMsg msg = runPreview(makePreview(on(echoRepo)));
  EXPECT_EQ(msg.content, "");
  ASSERT_TRUE(msg.err);
  EXPECT_FALSE(msg.err->text.empty());
  EXPECT_EQ(tmp.entries(), std::vector<std::string>{"plain-file"});
}

TEST(MakePreview, APlantedSymbolicLinkIsNeverFollowed) {
  // Links planted under names of the pattern, the literal one included, must
  // never be written through: the file is always a new one.
  ScratchDir tmp;
  ScratchDir target;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  std::string victim = target.path() + "/victim";
  // Three links point at a victim that does not exist. One uses the literal template suffix and
  // two use suffixes a random name could take.
  for (const char* suffix : {"XXXXXX", "aaaaaa", "000000"}) {
    std::string link = tmp.path() + "/ombrel-selection-" + suffix + ".json";
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  }
  previewMsg msg = runPreview(makePreview(on(echoRepo)));
  EXPECT_FALSE(msg.err);
  // The victim was never created, and only the three links remain, so the run made and removed its
  // own file beside them.
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_EQ(tmp.entries().size(), 3u);
}

// An empty directory as PATH makes python3 unfindable. Every preview and both listings must name
// python3 and end with the not-found text, with no content or choices, and the plan must still
// remove its selection file.
TEST(Jobs, MissingInterpreterIsReportedByEveryJob) {
  ScratchDir emptyPath;
  ScratchDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  ScopedEnv path("PATH", emptyPath.path());
  model m = on(echoRepo);
  m.backupID = "b";
  m.proposalID = "p";
  // ASSERT_TRUE inside the lambda returns only from the lambda, so the loop still goes on to the
  // next job.
  auto expectMissing = [](const std::optional<base::Error>& err) {
    ASSERT_TRUE(err);
    EXPECT_NE(err->text.find("python3"), std::string::npos) << err->text;
    EXPECT_TRUE(err->text.ends_with("executable file not found in $PATH")) << err->text;
  };
  for (Work (*job)(const model&) : {makePreview, backupPreview, proposalPreview}) {
    previewMsg msg = runPreview(job(m));
    EXPECT_EQ(msg.content, "");
    expectMissing(msg.err);
  }
  Msg backups = run(loadBackups(m));
  ASSERT_TRUE(std::holds_alternative<backupsMsg>(backups));
  EXPECT_TRUE(std::get<backupsMsg>(backups).choices.empty());
  expectMissing(std::get<backupsMsg>(backups).err);
  Msg proposals = run(loadProposals(m));
  ASSERT_TRUE(std::holds_alternative<proposalsMsg>(proposals));
  expectMissing(std::get<proposalsMsg>(proposals).err);
  EXPECT_TRUE(tmp.entries().empty());
}

// An id with blanks and an equals sign, or one that looks like an option, must reach the backend
// as a single argument. Echo's output shows it unsplit, after the flag for its preview.
TEST(Jobs, PreviewsPassTheirIdAsOneArgument) {
  model m = on(echoRepo);
  m.backupID = "2024-05-01 12:00=x";
  m.proposalID = "--list-backups";
  m.selection.Name = "ignored";
  previewMsg restore = runPreview(backupPreview(m));
  EXPECT_EQ(restore.content, "[\"--backup-plan\", \"2024-05-01 12:00=x\"]\n");
  EXPECT_FALSE(restore.err);
  previewMsg diff = runPreview(proposalPreview(m));
  EXPECT_EQ(diff.content, "[\"--proposal-plan\", \"--list-backups\"]\n");
}

// A script killed by a signal keeps the output it had already printed, and its error begins
// "signal: " instead of naming an exit status.
TEST(Jobs, PreviewOfAScriptEndedByASignal) {
  ScopedScript script({"half a diff\n", "", 0, "SIGKILL"});
  model m = on(scriptedRepo);
  m.proposalID = "p";
  previewMsg msg = runPreview(proposalPreview(m));
  EXPECT_EQ(msg.content, "half a diff\n");
  ASSERT_TRUE(msg.err);
  EXPECT_TRUE(msg.err->text.starts_with("signal: ")) << msg.err->text;
}

// The identity a job's message carries; 0 for keys and window sizes.
JobID jobOf(const Msg& msg) {
  return std::visit(
      [](const auto& m) -> JobID {
        // The requires-expression is checked per alternative, so only messages that have a job
        // member report one.
        if constexpr (requires { m.job; }) {
          return m.job;
        } else {
          return 0;
        }
      },
      msg);
}

// A job run on a thread of its own, as the runtime runs it, so that the test
// can cancel it meanwhile. Detached: a run that is never ended must not hang
// the test, only fail it.
class BackgroundJob {
 public:
  explicit BackgroundJob(const Work& cmd) {
    // The lambda copies the job out of cmd and holds the shared_ptr. Shared therefore lives on
    // after a detached thread outlasts this object. shared_ is already made by its default
    // initializer when the constructor body runs.
    std::thread([job = std::get<tui::Job<Msg>>(cmd), shared = shared_] {
      Msg msg = job();
      std::lock_guard lock(shared->mutex);
      shared->msg = std::move(msg);
    }).detach();
  }
  // Its message, once it has ended; nothing if it is still running after the
  // test's patience.
  std::optional<Msg> message() const {
    // eventually re-checks until it holds or the test's patience ends. Each check takes the lock,
    // because the thread stores the message under it.
    const bool ended = testsupport::eventually([this] {
      std::lock_guard lock(shared_->mutex);
      return shared_->msg.has_value();
    });
    if (!ended) return std::nullopt;
    std::lock_guard lock(shared_->mutex);
    return shared_->msg;
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::optional<Msg> msg;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// The cancel of a job ends its backend at once, with what the backend started
// in its group, however long the backend meant to go on; the job still
// answers, under its own identity, and leaves no selection file behind.
TEST(Jobs, CancelEndsTheRunAndEverythingInItsGroup) {
  ScratchDir dir;
  const std::string pidsFile = dir.path() + "/pids";
  ScratchDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  // The hang fixture writes its own pid and its helper's pid to this file, which the test reads to
  // see that both end.
  ScopedEnv pids("FAKE_PIDS", pidsFile);
  struct Case {
    const char* name;
    Cmd query;
    JobID job;
  };
  // Each query carries its own JobID, and the answer must come back under that same id.
  const Case cases[] = {
      {"plan", planQuery{sampleSelection(), 11}, 11},
      {"restore plan", backupPlanQuery{"b", 12}, 12},
      {"diff", proposalDiffQuery{"p", 13}, 13},
      {"backups", backupsQuery{14}, 14},
      {"proposals", proposalsQuery{15}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(pidsFile.c_str());
    // Each case gets a fresh registry. The pids file was removed just before, so the wait below
    // can only see this case's backend.
    app::Jobs jobs;
    BackgroundJob job(app::carryOut(c.query, hangingRepo, jobs));
    ASSERT_TRUE(testsupport::eventually([&] { return ::access(pidsFile.c_str(), F_OK) == 0; }))
        << "the backend never started";
    pid_t backend = 0, helper = 0;
    // A missing file reads as an empty string, leaving both pids at 0, which fails the two
    // asserts.
    std::istringstream(testsupport::readFile(pidsFile).value_or("")) >> backend >> helper;
    ASSERT_GT(backend, 0);
    ASSERT_GT(helper, 0);

    // A cancel yields no work (monostate): it takes effect inside carryOut itself, not as a job.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(app::carryOut(cancelJob{c.job}, hangingRepo, jobs)));
    const std::optional<Msg> msg = job.message();
    EXPECT_TRUE(msg) << "the cancelled job is still waiting for its backend";
    // The backend must have ended by the time the message arrives. The helper is given the test's
    // patience to end.
    EXPECT_TRUE(testsupport::ended(backend));
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::ended(helper); }))
        << "the backend's helper outlived the cancel";
    if (msg) {
      EXPECT_EQ(jobOf(*msg), c.job);
      if (const auto* preview = std::get_if<previewMsg>(&*msg)) {
        // A cancelled preview carries an error, and it must not hold the text "late answer".
        EXPECT_EQ(preview->content.find("late answer"), std::string::npos);
        EXPECT_TRUE(preview->err);
      }
    }
    EXPECT_TRUE(tmp.entries().empty()) << testing::PrintToString(tmp.entries());
    // Survivors are killed, so a failing case leaves no processes behind for the next one.
    for (pid_t pid : {backend, helper})
      if (!testsupport::ended(pid)) ::kill(pid, SIGKILL);
  }
}

bool readable(int fd) {
  // A zero timeout makes poll answer at once: true only if the descriptor has something to read
  // right now.
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

// A cancel pulls the switch of the job it names, and only while that job is
// the one started last: a late cancel never ends the job that replaced it.
TEST(Jobs, ACancelReachesOnlyTheJobItNames) {
  // The trace runs as follows. cancel(2) before job 2 exists leaves the first job untouched. After
  // start(2), cancel(1) is late and reaches neither job. cancel(2) then makes only the second
  // job's descriptor readable.
  app::Jobs jobs;
  const auto first = jobs.start(1);
  ASSERT_GE(first->fd(), 0);
  jobs.cancel(2);
  EXPECT_FALSE(readable(first->fd()));
  const auto second = jobs.start(2);
  jobs.cancel(1);
  EXPECT_FALSE(readable(first->fd()));
  EXPECT_FALSE(readable(second->fd()));
  jobs.cancel(2);
  EXPECT_TRUE(readable(second->fd()));
  EXPECT_FALSE(readable(first->fd()));
}

// Listing errors end with this hint to the checker.
const std::string checkHint = "\n  ombrel --check lists the details";

struct ListingCase {
  const char* name;
  Script script;
  std::vector<std::string> ids;
  // The error text expected; "<reader>" stands for the JSON reader's own text.
  std::optional<std::string> err;
};

// These cases are shared by both listings. "null" reads like an empty array. A warning before the
// array is a reader error. In the first failure, stdout "[]" and stderr joined become "[]
// Traceback: oops", with trailing blank lines dropped and the status ignored. Output of only
// blanks falls back to the exit status.
const ListingCase listingCases[] = {
    {"empty array", {"[]\n", "", 0, ""}, {}, std::nullopt},
    {"null", {"null\n", "", 0, ""}, {}, std::nullopt},
    {"warning line before the array", {"warning: cache is stale\n[]\n", "", 0, ""}, {}, "<reader>"},
    // A backend's own failure points at the checker, as at start-up.
    {"failure with output", {"[]", "  Traceback: oops\n\n", 2, ""}, {}, "[]  Traceback: oops" + checkHint},
    {"failure without output", {"", "", 3, ""}, {}, "exit status 3" + checkHint},
    {"failure printing only blanks", {" \n\t\n", "", 4, ""}, {}, "exit status 4" + checkHint},
    {"failure by a signal", {"", "", 0, "SIGTERM"}, {}, "signal: "},
    {"empty output", {"", "", 0, ""}, {}, "<reader>"},
};

// "<reader>" and "signal: " are markers, not literal texts. A reader error must end with the hint
// and have text before it. For a signal, only the prefix is checked.
void expectListingError(const std::optional<base::Error>& err, const std::optional<std::string>& want) {
  if (!want) {
    // The streamed err->text is evaluated only when the check fails, and err is engaged then.
    EXPECT_FALSE(err) << err->text;
  } else if (*want == "<reader>") {
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->text.ends_with(checkHint)) << err->text;
    EXPECT_GT(err->text.size(), checkHint.size()) << err->text;
  } else if (*want == "signal: ") {
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->text.starts_with("signal: ")) << err->text;
  } else {
    EXPECT_EQ(errText(err), want);
  }
}

TEST(LoadBackups, Listings) {
  std::vector<ListingCase> cases(std::begin(listingCases), std::end(listingCases));
  // A well-formed array keeps its ids in their order. The count field is read but not compared
  // here.
  cases.push_back({"array", {R"([{"id":"b1","count":3},{"id":"b0","count":0}])", "", 0, ""}, {"b1", "b0"}, std::nullopt});
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedScript script(c.script);
    Msg msg = run(loadBackups(on(scriptedRepo)));
    ASSERT_TRUE(std::holds_alternative<backupsMsg>(msg));
    const backupsMsg& backups = std::get<backupsMsg>(msg);
    std::vector<std::string> ids;
    for (const records::backupChoice& b : backups.choices) ids.push_back(b.ID);
    EXPECT_EQ(ids, c.ids);
    expectListingError(backups.err, c.err);
  }
}

// The expected text comes from decodeBackups on the same output, with the hint appended.
TEST(LoadBackups, ReaderErrorIsTheReadersOwnTextAndThenTheChecker) {
  const std::string output = "warning: x\n[]";
  ScopedScript script({output, "", 0, ""});
  Msg msg = run(loadBackups(on(scriptedRepo)));
  ASSERT_TRUE(std::holds_alternative<backupsMsg>(msg));
  auto expected = records::decodeBackups(output).error;
  ASSERT_TRUE(expected);
  EXPECT_EQ(errText(std::get<backupsMsg>(msg).err), expected->text + checkHint);
}

TEST(LoadProposals, Listings) {
  std::vector<ListingCase> cases(std::begin(listingCases), std::end(listingCases));
  cases.push_back({"array",
                   {R"([{"id":"p1","target":"~/.a","status":"ready"},{"id":"p2","target":"~/.b","status":"stale"}])",
                    "", 0, ""},
                   {"p1", "p2"},
                   std::nullopt});
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedScript script(c.script);
    Msg msg = run(loadProposals(on(scriptedRepo)));
    ASSERT_TRUE(std::holds_alternative<proposalsMsg>(msg));
    const proposalsMsg& proposals = std::get<proposalsMsg>(msg);
    std::vector<std::string> ids;
    for (const records::proposalChoice& p : proposals.choices) ids.push_back(p.ID);
    EXPECT_EQ(ids, c.ids);
    expectListingError(proposals.err, c.err);
  }
}

// Update turns each loaded proposal into a row labelled "id [status]", not selected. It keeps the
// full list and clears loading.
TEST(LoadProposals, ResultFoldsIntoRowsAndTheKeptList) {
  ScopedScript script({R"([{"id":"p1","target":"~/.a","status":"ready"},{"id":"p2","target":"~/.b","status":"stale"}])",
                       "", 0, ""});
  model m = on(scriptedRepo);
  m.stage = stageProposals;
  m.loading = true;
  auto [next, cmd] = Update(m, run(loadProposals(m)));
  EXPECT_EQ(next.rows, (std::vector<row>{{"p1", "p1 [ready]", false}, {"p2", "p2 [stale]", false}}));
  EXPECT_EQ(next.proposals, (std::vector<records::proposalChoice>{{"p1", "~/.a", "ready"}, {"p2", "~/.b", "stale"}}));
  EXPECT_FALSE(next.loading);
}

// The status is read from the third line of stdout and stderr joined, with a leading "Status: "
// stripped. "Status:stale" has no such prefix, so the whole line is kept. A missing or empty third
// line gives "", and a failed run keeps the listed status.
TEST(ProposalPreview, StatusLineOfTheDiff) {
  struct Case {
    const char* name;
    Script script;
    std::string status;  // proposalStatus afterwards; it starts as the listed "ready"
    std::string errorText;
  };
  const Case cases[] = {
      {"stale", {"Proposal p1\nTarget: ~/.a\nStatus: stale\n--- old\n+++ new\n", "", 0, ""}, "stale", ""},
      {"unchanged, last line", {"p\nt\nStatus: unchanged", "", 0, ""}, "unchanged", ""},
      {"no blank after the colon", {"p\nt\nStatus:stale\n", "", 0, ""}, "Status:stale", ""},
      {"two lines each ended", {"p\nt\n", "", 0, ""}, "", ""},
      {"fewer than two line feeds", {"p\nt", "", 0, ""}, "", ""},
      {"status written to standard error", {"p\nt\n", "Status: ready\n", 0, ""}, "ready", ""},
      {"failed run keeps the listed status", {"p\nt\nStatus: stale\n", "", 1, ""}, "ready", "exit status 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedScript script(c.script);
    model m = on(scriptedRepo);
    m.stage = stageProposalDiff;
    m.proposalID = "p1";
    m.proposalStatus = "ready";
    m.loading = true;
    auto [next, cmd] = Update(m, run(proposalPreview(m)));
    EXPECT_EQ(next.proposalStatus, c.status);
    EXPECT_EQ(next.errorText, c.errorText);
    EXPECT_EQ(next.preview, c.script.out + c.script.err);
    EXPECT_FALSE(next.loading);
  }
}

TEST(BackupPreview, StatusLineIsIgnoredOutsideTheDiff) {
  // Outside the diff stage a status line is left alone: it stays in the preview and does not
  // change proposalStatus.
  ScopedScript script({"a\nb\nStatus: stale\n", "", 0, ""});
  model m = on(scriptedRepo);
  m.stage = stageBackupPreview;
  m.backupID = "b1";
  m.proposalStatus = "ready";
  auto [next, cmd] = Update(m, run(backupPreview(m)));
  EXPECT_EQ(next.proposalStatus, "ready");
  EXPECT_EQ(next.preview, "a\nb\nStatus: stale\n");
}

}  // namespace
}  // namespace wizard
