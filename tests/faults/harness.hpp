#pragma once
// A scratch repository with the misbehaving backend of tests/fixtures/faults,
// and the built program started on it in a pseudo-terminal.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/files.hpp"
#include "support/pty_process.hpp"

extern char** environ;

namespace faults {

using namespace std::chrono_literals;
namespace keys = testsupport::keys;

inline const std::string kFixtures = std::string(OMBREL_FIXTURES) + "/faults";

using testsupport::modeOf;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::entries;
using testsupport::split;
using testsupport::writeFile;

using testsupport::ended;
using testsupport::eventually;

// One call of the fake backend, as it logged itself.
struct Call {
  std::vector<std::string> args;            // after the script's path
  std::map<int, std::string> descriptors;   // open descriptors and their targets
  std::string parentExe, parentName;
  pid_t pid = -1;
};


// A repository root holding the fake backend, a directory where the backend
// leaves its traces, and a private temporary directory.
class FaultRepo {
 public:
  FaultRepo() {
    std::filesystem::create_directory(repo_ / "lib");
    std::filesystem::copy_file(kFixtures + "/repo/lib/rice.py", repo_ / "lib/rice.py");
  }

  const std::string& root() const { return repo_.path(); }
  std::string traces(const std::string& name) const { return traces_ / name; }
  const std::string& tmpdir() const { return tmp_.path(); }
  std::string selectionPath() const { return repo_ / "local/selection.json"; }

  // Sets (or, with an empty value, drops) one environment entry of the program.
  void set(const std::string& name, const std::string& value) { overrides_[name] = value; }

  std::vector<std::string> environment() const {
    std::map<std::string, std::string> env;
    for (char** e = ::environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::size_t eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env["FAULT_DIR"] = traces_.path();
    env["TMPDIR"] = tmp_.path();
    env["TERM"] = "xterm-256color";
    env["LANG"] = "C.UTF-8";
    env.erase("LC_ALL");
    env.erase("LC_CTYPE");
    for (const auto& [name, value] : overrides_) {
      if (value.empty()) {
        env.erase(name);
      } else {
        env[name] = value;
      }
    }
    std::vector<std::string> list;
    for (const auto& [name, value] : env) list.push_back(name + "=" + value);
    return list;
  }

  // The program, started through the launcher with `launcherOptions` when given.
  testsupport::LaunchOptions program(const std::vector<std::string>& launcherOptions = {},
                                     int width = 80, int height = 24) const {
    testsupport::LaunchOptions options;
    if (!launcherOptions.empty()) {
      options.argv = {kFixtures + "/launch.py"};
      options.argv.insert(options.argv.end(), launcherOptions.begin(), launcherOptions.end());
      options.argv.push_back("--");
    }
    options.argv.push_back(OMBREL_BINARY);
    options.workingDirectory = repo_.path();
    options.environment = environment();
    options.width = width;
    options.height = height;
    return options;
  }

  std::vector<Call> calls() const {
    std::vector<Call> calls;
    for (const std::vector<std::string>& fields : testsupport::readLog(traces("calls"), '\x1e')) {
      if (fields.size() != 5) throw std::runtime_error("malformed call line: " + fields.front());
      Call call;
      if (!fields[0].empty()) call.args = split(fields[0], '\x1f');
      if (!fields[1].empty()) {
        for (const std::string& item : split(fields[1], '\x1f')) {
          const std::size_t eq = item.find('=');
          call.descriptors[std::stoi(item.substr(0, eq))] = item.substr(eq + 1);
        }
      }
      call.parentExe = fields[2];
      call.parentName = fields[3];
      call.pid = std::stoi(fields[4]);
      calls.push_back(call);
    }
    return calls;
  }

 private:
  ScratchDir repo_, traces_, tmp_;
  std::map<std::string, std::string> overrides_;
};

// Waits for the first frame: the preset stage.
inline void waitForWizard(testsupport::PtyProcess& term) {
  ASSERT_TRUE(term.waitForText("Preset")) << term.screenText() << "\nprogram output: " << testing::PrintToString(term.output());
}

// From the preset stage to the final preview: Enter through stages 0 to 4.
inline void goToPreview(testsupport::PtyProcess& term) {
  waitForWizard(term);
  for (const char* title : {"Package sections", "Optional app configs", "Kernel, bootloader and extras",
                            "Flatpaks and optional services", "Final preview"}) {
    term.send(keys::enter);
    ASSERT_TRUE(term.waitForText(title)) << term.screenText();
  }
}

// Whether the program gave the terminal back as it found it.
inline void expectTerminalGivenBack(testsupport::PtyProcess& term) {
  EXPECT_FALSE(term.altScreen());
  EXPECT_TRUE(term.screen().cursorVisible());
  EXPECT_TRUE(testsupport::sameSettings(term.settings(), term.initialSettings()))
      << "now " << testsupport::describe(term.settings()) << "\nwas "
      << testsupport::describe(term.initialSettings());
}

}  // namespace faults
