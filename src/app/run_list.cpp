#include "app/run_list.hpp"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "app/files.hpp"
#include "app/run_record.hpp"
#include "app/steps.hpp"

namespace app {
namespace {

bool digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// The time a run started, as its row shows it: from its record, else from its
// id; an id that names no time is shown as it is.
std::string whenOf(const std::string& id, const records::run* record) {
  if (record != nullptr) {
    if (std::optional<std::string> when = localTime(record->Started)) return *when;
  }
  return localTime(id).value_or(id);
}

}  // namespace

std::optional<std::string> localTime(std::string_view utc) {
  // Both forms are the same digits once the dashes and colons of the
  // record's form are gone: YYYYMMDD "T" HHMMSS.
  std::string compact;
  for (char c : utc.substr(0, 19)) {
    if (c != '-' && c != ':') compact += c;
  }
  if (compact.size() < 15 || compact[8] != 'T') return std::nullopt;
  const std::string_view date = std::string_view(compact).substr(0, 8);
  const std::string_view clock = std::string_view(compact).substr(9, 6);
  if (!digits(date) || !digits(clock)) return std::nullopt;
  struct tm fields {};
  fields.tm_year = number(date.substr(0, 4)) - 1900;
  fields.tm_mon = number(date.substr(4, 2)) - 1;
  fields.tm_mday = number(date.substr(6, 2));
  fields.tm_hour = number(clock.substr(0, 2));
  fields.tm_min = number(clock.substr(2, 2));
  fields.tm_sec = number(clock.substr(4, 2));
  const struct tm asked = fields;
  const time_t seconds = ::timegm(&fields);
  // timegm moves a day 32 into the next month: such a time is none.
  if (seconds == static_cast<time_t>(-1) || fields.tm_mday != asked.tm_mday || fields.tm_mon != asked.tm_mon ||
      fields.tm_hour != asked.tm_hour || fields.tm_min != asked.tm_min || fields.tm_sec != asked.tm_sec)
    return std::nullopt;
  struct tm local {};
  if (::localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  char text[64];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return std::nullopt;
  return std::string(text);
}

RunsAnswer pastRuns(const std::string& repo) {
  RunsAnswer answer;
  base::Result<std::vector<std::string>> ids = readRunIDs(repo);
  if (!ids) {
    answer.err = ids.error();
    return answer;
  }
  // Run ids sort by the time they began: the newest is the last.
  std::vector<std::string>& oldestFirst = ids.value();
  answer.runs.reserve(oldestFirst.size());
  for (auto id = oldestFirst.rbegin(); id != oldestFirst.rend(); ++id) {
    wizard::runChoice choice;
    choice.id = *id;
    base::Result<records::run> record = readRun(repo, *id);
    if (record) {
      const records::run& r = record.value();
      choice.when = whenOf(*id, &r);
      choice.workflow = r.Workflow;
      choice.outcome = r.Outcome;
      choice.duration = durationText(std::chrono::seconds(r.Seconds));
    } else {
      choice.when = whenOf(*id, nullptr);
      choice.readable = false;
    }
    answer.runs.push_back(std::move(choice));
  }
  return answer;
}

TextAnswer transcriptOf(const std::string& repo, const std::string& runID, std::size_t limit) {
  const std::string shown = transcriptPath(runID);
  if (runID.empty() || runID.front() == '.' || runID.find('/') != std::string::npos)
    return {"", base::Error{"No run '" + runID + "' in " + runsFolder() + "."}};
  const std::string path = repo + "/" + shown;
  base::Result<FileStart> read = readFileStart(path, limit);
  if (!read) {
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return {"", base::Error{"This run has no transcript: " + shown + " is missing."}};
    return {"", read.error()};
  }
  FileStart& start = read.value();
  if (!start.whole) {
    // The cut falls anywhere: it ends the line it fell in.
    if (!start.content.empty() && start.content.back() != '\n') start.content += '\n';
    start.content += "[The rest of the transcript is not shown here: read it in " + shown + ".]\n";
  }
  return {std::move(start.content), std::nullopt};
}

}  // namespace app
