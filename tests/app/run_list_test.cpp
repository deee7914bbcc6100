// The past runs as the wizard lists them and a run's transcript as it shows
// it, read from a repository's runs folder by the jobs of the application.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands.hpp"
#include "app/run_list.hpp"
#include "support/files.hpp"

namespace app {
namespace {

using testsupport::ScopedEnv;
using testsupport::ScratchDir;
using wizard::runChoice;

// Three runs and a stray file, as a repository keeps them: a restore that
// succeeded, a packages run that failed the next day, and the newest, whose
// record is cut short but whose transcript is there.
constexpr const char* succeeded = "20261214T081502.000000001Z-100";
// An id opens with the run's UTC start in compact form, seconds carrying a nine-digit fraction,
// then a dash and a number; the listing falls back on this time when a record can't be read.
constexpr const char* failed = "20261215T093000.000000002Z-200";
// Its record below breaks off mid-object, so the listing shows 2026-12-15 23:59:59 in UTC, taken
// from this id alone.
constexpr const char* broken = "20261215T235959.000000003Z-300";

// Only workflow, started, seconds and outcome vary between runs; the tests check how seconds
// become words: 72 gives "1 min 12 s", 12 gives "12 s".
std::string record(const std::string& id, const std::string& workflow, const std::string& started, int seconds,
                   const std::string& outcome) {
  return "{\n  \"id\": \"" + id + "\",\n  \"action\": \"r\",\n  \"workflow\": \"" + workflow + "\",\n  \"started\": \"" +
         started + "\",\n  \"seconds\": " + std::to_string(seconds) + ",\n  \"outcome\": \"" + outcome +
         "\",\n  \"steps\": [],\n  \"selection\": {\"profile\": \"stock\"}\n}\n";
}

// A scratch repository whose runs folder holds the three runs above, each as a .json record and a
// .log transcript, plus notes.txt.
class RunsFolder {
 public:
  RunsFolder() {
    // Makes local and local/ombrel as well; ofstream in write does not create missing folders.
    std::filesystem::create_directories(folder());
    write(std::string(succeeded) + ".json", record(succeeded, "restore", "2026-12-14T08:15:02Z", 72, "succeeded"));
    write(std::string(succeeded) + ".log", "Ombrel transcript\nWorkflow: restore\n");
    write(std::string(failed) + ".json", record(failed, "packages", "2026-12-15T09:30:00Z", 12, "failed"));
    write(std::string(failed) + ".log", "Ombrel transcript\nWorkflow: packages\n");
    write(std::string(broken) + ".json", "{\"id\": \"" + std::string(broken) + "\", \"workflow\": ");
    write(std::string(broken) + ".log", "Ombrel transcript\nWorkflow: configs\n");
    // Not a run's record or transcript, so the listing must pass it over: every listing test
    // expects exactly three runs.
    write("notes.txt", "not a run\n");
  }
  const std::string& repo() const { return dir_.path(); }
  std::string folder() const { return dir_.path() + "/local/ombrel/runs"; }
  // Replaces any existing file, which is how a test swaps in another transcript.
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(folder() + "/" + name, std::ios::binary) << content;
  }

 private:
  ScratchDir dir_{"runs"};
};

// The zone for the scope, read again at once: the times shown are local.
class ScopedZone {
 public:
  // tzset makes the C library read TZ again now; without it, local times could keep the zone read
  // before.
  explicit ScopedZone(const char* zone) : env_("TZ", zone) { ::tzset(); }
  ~ScopedZone() { ::tzset(); }

 private:
  ScopedEnv env_;
};

TEST(PastRuns, NewestFirstWithLocalTimesAndDurationWords) {
  RunsFolder runs;
  ScopedZone zone("UTC");
  const RunsAnswer answer = pastRuns(runs.repo());
  EXPECT_FALSE(answer.err);
  // The unreadable run lists first, as the newest, with empty workflow, outcome and duration.
  const std::vector<runChoice> expected = {
      {broken, "2026-12-15 23:59:59", "", "", "", false},
      {failed, "2026-12-15 09:30:00", "packages", "failed", "12 s"},
      {succeeded, "2026-12-14 08:15:02", "restore", "succeeded", "1 min 12 s"},
  };
  EXPECT_EQ(answer.runs, expected);
}

TEST(PastRuns, TimesAreInTheLocalZone) {
  RunsFolder runs;
  // Two hours east of UTC: the unreadable run's time, from its id, crosses
  // midnight as the recorded ones' do not.
  ScopedZone zone("XYZ-2");
  const RunsAnswer answer = pastRuns(runs.repo());
  ASSERT_EQ(answer.runs.size(), 3u);
  // 23:59:59 UTC on the 15th plus two hours gives 01:59:59 on the 16th.
  EXPECT_EQ(answer.runs[0].when, "2026-12-16 01:59:59");
  EXPECT_EQ(answer.runs[1].when, "2026-12-15 11:30:00");
  EXPECT_EQ(answer.runs[2].when, "2026-12-14 10:15:02");
}

// A repository without a runs folder has no runs and no error; only a path that exists but cannot
// be listed is an error.
TEST(PastRuns, NoFolderIsNoRunAndAnUnreadableFolderIsTheError) {
  ScratchDir empty;
  const RunsAnswer none = pastRuns(empty.path());
  EXPECT_FALSE(none.err);
  EXPECT_TRUE(none.runs.empty());

  // A file where the folder should be fails for root as for anyone.
  ScratchDir odd;
  std::filesystem::create_directories(odd.path() + "/local/ombrel");
  std::ofstream(odd.path() + "/local/ombrel/runs") << "not a folder\n";
  const RunsAnswer refused = pastRuns(odd.path());
  ASSERT_TRUE(refused.err);
  EXPECT_EQ(refused.err->text, "Cannot read local/ombrel/runs: Not a directory");
  EXPECT_TRUE(refused.runs.empty());
}

// An ISO time ending in Z and a run id both parse, the id's fraction and trailing dash-number
// dropped; anything else, including a day that doesn't exist, gives nullopt.
TEST(PastRuns, LocalTimeOfEitherForm) {
  ScopedZone zone("UTC");
  struct Case {
    const char* utc;
    std::optional<std::string> local;
  };
  const Case cases[] = {
      {"2025-03-01T08:15:02Z", "2025-03-01 08:15:02"},
      {"20250301T081502.004317000Z-917", "2025-03-01 08:15:02"},
      {"2024-02-29T23:00:00Z", "2024-02-29 23:00:00"},
      {"2025-02-29T23:00:00Z", std::nullopt},  // no such day
      {"2025-03-01 08:15:02", std::nullopt},
      {"2025-03-01T08:15", std::nullopt},
      {"odd-run", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utc);
    EXPECT_EQ(localTime(c.utc), c.local);
  }
}

// The replaced transcript is 22 bytes, two lines of 11: a limit of 22 shows it whole with no note,
// 11 cuts right after the first newline, and 15 keeps abcd and adds a newline so the note starts
// its own line.
TEST(Transcripts, WholeCutOrMissing) {
  RunsFolder runs;
  runs.write(std::string(failed) + ".log", "0123456789\nabcdefghij\n");
  const std::string note = "[The rest of the transcript is not shown here: read it in local/ombrel/runs/" +
                           std::string(failed) + ".log.]\n";
  struct Case {
    const char* name;
    std::string id;
    std::size_t limit;
    std::string text;
    std::string error;
  };
  // An unreadable record's transcript still shows whole; an id with no .log names the missing
  // file; an id with .. is answered as no such run.
  const Case cases[] = {
      {"whole", failed, 1 << 20, "0123456789\nabcdefghij\n", ""},
      {"exactly at the limit", failed, 22, "0123456789\nabcdefghij\n", ""},
      {"cut at a line's end", failed, 11, "0123456789\n" + note, ""},
      {"cut inside a line", failed, 15, "0123456789\nabcd\n" + note, ""},
      {"the transcript of an unreadable record", broken, 1 << 20, "Ombrel transcript\nWorkflow: configs\n", ""},
      {"no transcript", "20200101T000000.000000000Z-1", 1 << 20, "",
       "This run has no transcript: local/ombrel/runs/20200101T000000.000000000Z-1.log is missing."},
      {"a name outside the folder", "../selection", 1 << 20, "", "No run '../selection' in local/ombrel/runs."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextAnswer answer = transcriptOf(runs.repo(), c.id, c.limit);
    EXPECT_EQ(answer.text, c.text);
    // An absent error reads as an empty string, so a case with an empty error expects none.
    EXPECT_EQ(answer.err ? answer.err->text : "", c.error);
  }
}

TEST(Transcripts, OneThatCannotBeReadSaysWhy) {
  RunsFolder runs;
  // A folder in the transcript's place: not read, whoever asks.
  const std::string log = runs.folder() + "/" + failed + ".log";
  // The unlink must come first: mkdir fails on a path that already exists.
  ASSERT_EQ(::unlink(log.c_str()), 0);
  ASSERT_EQ(::mkdir(log.c_str(), 0700), 0);
  const TextAnswer answer = transcriptOf(runs.repo(), failed);
  EXPECT_EQ(answer.text, "");
  ASSERT_TRUE(answer.err);
  EXPECT_EQ(answer.err->text, "read " + log + ": not a regular file");
}

// The wizard's two queries become jobs that answer with the job's identity.
TEST(RunJobs, AnswerTheQueriesTheWizardHandsBack) {
  RunsFolder runs;
  ScopedZone zone("UTC");
  Jobs jobs;
  // Calling the returned Job runs the listing at once in the test's thread; the answer carries the
  // query's number, 21, back as its job.
  const tui::Command<wizard::Msg> list = carryOut(wizard::runsQuery{21}, runs.repo(), jobs);
  ASSERT_TRUE(std::holds_alternative<tui::Job<wizard::Msg>>(list));
  const wizard::Msg listed = std::get<tui::Job<wizard::Msg>>(list)();
  ASSERT_TRUE(std::holds_alternative<wizard::runsMsg>(listed));
  const wizard::runsMsg& msg = std::get<wizard::runsMsg>(listed);
  EXPECT_EQ(msg.job, 21u);
  ASSERT_EQ(msg.choices.size(), 3u);
  // Choices keep pastRuns's newest-first order, so failed is second.
  EXPECT_EQ(msg.choices[1].id, failed);

  // The answer to a transcriptQuery is a previewMsg carrying the query's job number and the whole
  // log.
  const tui::Command<wizard::Msg> open = carryOut(wizard::transcriptQuery{failed, 22}, runs.repo(), jobs);
  ASSERT_TRUE(std::holds_alternative<tui::Job<wizard::Msg>>(open));
  const wizard::Msg shown = std::get<tui::Job<wizard::Msg>>(open)();
  ASSERT_TRUE(std::holds_alternative<wizard::previewMsg>(shown));
  EXPECT_EQ(std::get<wizard::previewMsg>(shown).job, 22u);
  EXPECT_EQ(std::get<wizard::previewMsg>(shown).content, "Ombrel transcript\nWorkflow: packages\n");
  EXPECT_FALSE(std::get<wizard::previewMsg>(shown).err);
}

}  // namespace
}  // namespace app
