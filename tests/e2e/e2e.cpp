/*
 * Implements the end-to-end helpers. Repo copies the fixture repository into a scratch root and
 * builds launch options whose environment puts the fixture bin folder first on PATH and passes the
 * call log and pid folder as E2E_LOG and E2E_PID_DIR. calls() and steps() then read back what the
 * fake backend recorded there. Wizard turns each wait on its pseudo-terminal into an
 * AssertionResult that carries the screen when it fails. Values given to set() reach only launches
 * made after the call.
 */
#include "e2e.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

// The test process's own environment, walked to seed the program's.
extern char** environ;

namespace e2e {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// root_ is a member with an initializer, so it exists before these paths are built from it;
// fs::copy throws if the fixture tree cannot be copied.
Repo::Repo() {
  repo_ = root_ / "repo";
  tmp_ = root_ / "tmp";
  pids_ = root_ / "pids";
  log_ = root_ / "calls.log";
  fs::copy(std::string(OMBREL_FIXTURES) + "/e2e/repo", repo_, fs::copy_options::recursive);
  fs::create_directory(tmp_);
  fs::create_directory(pids_);
}

testsupport::LaunchOptions Repo::launch(int width, int height) const {
  testsupport::LaunchOptions options;
  options.argv = {OMBREL_BINARY};
  options.workingDirectory = repo_;
  options.width = width;
  options.height = height;
  // When PATH is unset, the fallback "/usr/bin:/bin" follows the fixture bin folder.
  const char* path = std::getenv("PATH");
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::size_t eq = entry.find('=');
    // Entries without '=' and every E2E_ variable of the test process are dropped, so the
    // backend's switches come only from set() and the lines below.
    if (eq == std::string::npos || entry.rfind("E2E_", 0) == 0) continue;
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // The fixture bin folder comes first so that its scripts shadow any real ones of the same name.
  env["PATH"] = std::string(OMBREL_FIXTURES) + "/e2e/bin:" + (path != nullptr ? path : "/usr/bin:/bin");
  env["TMPDIR"] = tmp_;
  // A terminal that shows 24-bit colour, as most desktop terminals do; the
  // colour tests set these for the terminals that do not.
  env["TERM"] = "xterm-256color";
  env["COLORTERM"] = "truecolor";
  env.erase("NO_COLOR");
  // A UTF-8 locale, whatever the test's own: our characters are drawn as written.
  env["LANG"] = "C.UTF-8";
  env.erase("LC_ALL");
  env.erase("LC_CTYPE");
  env["E2E_LOG"] = log_;
  env["E2E_PID_DIR"] = pids_;
  // extra_ is applied last, so set() can override any value above, TERM and PATH included.
  for (const auto& [name, value] : extra_) env[name] = value;
  // The map orders the entries by name, so the environment's order is sorted.
  for (const auto& [name, value] : env) options.environment.push_back(name + "=" + value);
  return options;
}

std::vector<Call> Repo::calls() const {
  std::vector<Call> calls;
  // Each log record is split on the unit separator 0x1f; its first field is who ran, the rest are
  // the arguments.
  for (std::vector<std::string>& fields : testsupport::readLog(log_, '\x1f')) {
    Call call;
    call.who = fields.front();
    call.args.assign(fields.begin() + 1, fields.end());
    calls.push_back(call);
  }
  return calls;
}

std::vector<Call> Repo::steps() const {
  std::vector<Call> steps;
  for (const Call& call : calls()) {
    // A step is a call for which stepOptions yields at least one option.
    if (!stepOptions(call).empty()) steps.push_back(call);
  }
  return steps;
}

std::optional<pid_t> Repo::waitForPid(std::string_view option) const {
  std::string name(option);
  // Leading dashes are stripped: "--plan" looks for pids_/plan.pid, while "linger" is used as it
  // is.
  name.erase(0, name.find_first_not_of('-'));
  const std::string file = pids_ + "/" + name + ".pid";
  const auto deadline = std::chrono::steady_clock::now() + testsupport::kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    // Polls every 20 ms until the file shows up or kPatience runs out, then gives nullopt.
    if (exists(file)) return static_cast<pid_t>(std::stol(readFile(file).value_or("")));
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

Wizard::Wizard(const Repo& repo, int width, int height) : term(repo.launch(width, height)) {}

namespace {

testing::AssertionResult waited(bool ok, PtyProcess& term, std::string_view what) {
  if (ok) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "gave up waiting for " << what << "; the screen:\n" << term.screenText();
}

// Only the first row bearing the cursor mark decides; a screen without a mark gives false.
bool cursorRowShows(const VirtualScreen& s, std::string_view label) {
  for (const std::string& row : s.rows()) {
    if (row.find("› ") != std::string::npos || row.rfind("  > [", 0) == 0) return row.find(label) != std::string::npos;
  }
  return false;
}

}  // namespace

// The header is screen row 1: for "Preset" it must start with "  Preset  ·" or "  Preset  |".
testing::AssertionResult Wizard::waitStage(std::string_view title) {
  // The separator as written, or its ASCII form on the Linux console.
  const std::string prefix = "  " + std::string(title) + "  ·", ascii = "  " + std::string(title) + "  |";
  return waited(term.waitUntil([&](const VirtualScreen& s) {
                  return s.row(1).rfind(prefix, 0) == 0 || s.row(1).rfind(ascii, 0) == 0;
                }),
                term,
                "the stage " + std::string(title));
}

testing::AssertionResult Wizard::waitText(std::string_view text) {
  return waited(term.waitForText(text), term, "\"" + std::string(text) + "\"");
}

testing::AssertionResult Wizard::pressToStage(std::string_view key, std::string_view title) {
  term.send(key);
  return waitStage(title);
}

testing::AssertionResult Wizard::pressToCursor(std::string_view key, std::string_view label) {
  term.send(key);
  return waited(term.waitUntil([&](const VirtualScreen& s) { return cursorRowShows(s, label); }), term,
                "the cursor on " + std::string(label));
}

testing::AssertionResult Wizard::toggle(std::string_view label, std::string_view box) {
  term.send(keys::space);
  const std::string row = std::string(box) + " " + std::string(label);
  return waited(term.waitForText(row), term, "\"" + row + "\"");
}

testing::AssertionResult Wizard::walkToPreview() {
  for (const char* title : {"Package sections", "Optional app configs", "Kernel, bootloader and extras",
                            "Flatpaks and optional services", "Final preview"}) {
    // Stops at the first stage that does not appear and returns that failure.
    if (auto ok = pressToStage(keys::enter, title); !ok) return ok;
  }
  return waited(term.waitUntil([](const VirtualScreen& s) {
                  const std::string all = s.text();
                  return all.find("↑/↓ scroll · Esc back") != std::string::npos ||
                         all.find("Up/Down scroll | Esc back") != std::string::npos;
                }),
                term, "the final preview's hints");
}

testing::AssertionResult Wizard::sendAndDrain(std::string_view bytes) {
  term.send(bytes);
  // The program's standard input is the terminal: its input queue shows what
  // has not been read yet.
  const int fd = ::open(("/proc/" + std::to_string(term.pid()) + "/fd/0").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return testing::AssertionFailure() << "cannot open the program's terminal";
  const bool read = term.waitUntil([fd](const VirtualScreen&) {
    int pending = -1;
    return ::ioctl(fd, FIONREAD, &pending) == 0 && pending == 0;
  });
  ::close(fd);
  return waited(read, term, "the program to read the keys");
}

// Uses the same mark test as cursorRowShows, and gives the first marked row.
int Wizard::cursorRow() {
  const std::vector<std::string> rows = term.rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The mark as written, or its ASCII form on the Linux console.
    if (rows[i].find("› ") != std::string::npos || rows[i].rfind("  > [", 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Death by a signal counts as a failure here; a normal exit gives its code, such as 130 after
// Ctrl+C.
int Wizard::exitStatus() {
  const std::optional<int> status = term.waitExit();
  if (!status) {
    ADD_FAILURE() << "the program did not end; the screen:\n" << term.screenText();
    return -1;
  }
  if (!WIFEXITED(*status)) {
    ADD_FAILURE() << "the program did not exit normally: wait status " << *status;
    return -1;
  }
  return WEXITSTATUS(*status);
}

bool processGone(pid_t pid) {
  // A killed orphan may wait a moment for its new parent to reap it.
  return testsupport::eventually([pid] { return testsupport::ended(pid); });
}

bool exists(const std::string& path) {
  // lstat, so a dangling symbolic link still counts as present.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list(const std::string& directory) {
  std::vector<std::string> names;
  // With an error code, a missing directory yields an empty list instead of throwing.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> stepOptions(const Call& call) {
  // A step looks like "--selection FILE --run-id ID option...":
  // {"--selection","f","--run-id","r","--plan"} gives {"--plan"}, and fewer than five arguments
  // give nothing.
  if (call.args.size() < 5 || call.args[0] != "--selection" || call.args[2] != "--run-id") return {};
  return {call.args.begin() + 4, call.args.end()};
}

// The run id sits at args[3]; shorter calls give "".
std::string runIDOf(const Call& call) { return call.args.size() > 3 ? call.args[3] : ""; }

std::string describe(const Call& call) {
  std::string text = call.who;
  for (const std::string& arg : call.args) text += " " + arg;
  return text;
}

std::vector<std::string> describe(const std::vector<Call>& calls) {
  std::vector<std::string> out;
  for (const Call& call : calls) out.push_back(describe(call));
  return out;
}

std::string withoutRunLines(const std::string& text) {
  // Compiled once; it removes each "Step N of M:", "Summary:", "Transcript:" and resume line
  // together with its line feed.
  static const std::regex runLine("(Step [0-9]+ of [0-9]+|Summary): [^\\n]*\\n|Transcript: [^\\n]*\\n|"
                                  "Resume from step [0-9]+: ombrel --resume\\n");
  return std::regex_replace(text, runLine, "");
}

}  // namespace e2e
