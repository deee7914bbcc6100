// Backends that behave like real ones: they start daemons that hold their
// output, reach for the terminal, fail with a traceback, or are still running
// when the program is told to end. Nothing they do may hang the program, reach
// the screen past it, or outlive it.
#include <sys/wait.h>

#include <cstring>

#include "faults/harness.hpp"

namespace faults {
namespace {

using testsupport::PtyProcess;

// What every backend below shares: a catalogue, a plan, and ways to leave a
// process behind and to note things down for the test.
const std::string kPrelude = R"(import json, os, signal, sys, time
FAULT = os.environ["FAULT_DIR"]
CATALOG = {"groups": ["base"], "configs": {}, "extras": {}, "flatpaks": {}, "services": {},
           "stock": {"name": "Stock", "profile": "stock", "groups": ["base"], "bootloader": "keep"},
           "devices": {}}

def note(name, text):
    path = os.path.join(FAULT, name)
    with open(path + ".part", "w") as f:
        f.write(text)
    os.rename(path + ".part", path)

def leave(name, session):
    """A child that sleeps for good holding our output; its pid goes to a note."""
    pid = os.fork()
    if pid == 0:
        if session:
            os.setsid()
        while True:
            time.sleep(1)
    note(name, str(pid))

def plan():
    for n in range(1, 41):
        print("plan line %d" % n)

args = sys.argv[1:]
)";

void writeBackend(const FaultRepo& repo, const std::string& body) {
  writeFile(repo.root() + "/lib/rice.py", kPrelude + body, 0755);
}

// The pids the backend noted down under `name`, space-separated.
std::vector<pid_t> notedPids(const FaultRepo& repo, const std::string& name) {
  std::vector<pid_t> pids;
  std::istringstream in(readFile(repo.traces(name)).value_or(""));
  for (pid_t pid; in >> pid;) pids.push_back(pid);
  return pids;
}

void expectAllEnded(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) {
    EXPECT_TRUE(eventually([&] { return ended(pid); })) << "process " << pid << " outlived its time";
    if (!ended(pid)) ::kill(pid, SIGKILL);
  }
}

TEST(ForeignBackend, LeftoversAndTheTerminalNeverHoldUpTheWizardNorOutliveIt) {
  struct Case {
    const char* name;
    std::string body;
    bool toPreview;               // reach the plan; otherwise the first stage is enough
    bool endedWhileWizardRuns;    // the leftover is in the run's group: ended with the run
  };
  const Case cases[] = {
      {"daemon in the catalogue run's group holds its output",
       "if args[0] == '--catalog':\n    leave('left', False)\n    print(json.dumps(CATALOG))\nelse:\n    plan()\n",
       false, true},
      {"daemon that left the catalogue run's session holds its output",
       "if args[0] == '--catalog':\n    leave('left', True)\n    print(json.dumps(CATALOG))\nelse:\n    plan()\n",
       false, false},
      {"daemon in the plan run's group holds its output",
       "if args[0] == '--catalog':\n    print(json.dumps(CATALOG))\nelse:\n    leave('left', False)\n    plan()\n",
       true, true},
      {"daemon that left the plan run's session holds its output",
       "if args[0] == '--catalog':\n    print(json.dumps(CATALOG))\nelse:\n    leave('left', True)\n    plan()\n",
       true, false},
      {"plan writes to /dev/tty",
       "if args[0] == '--catalog':\n    print(json.dumps(CATALOG))\nelse:\n"
       "    try:\n"
       "        with open('/dev/tty', 'w') as tty:\n"
       "            tty.write('\\x1b]0;pwned\\x07\\x1b[2J\\x1b[?1049lTTY TEXT\\n')\n"
       "        note('tty', 'opened')\n"
       "    except OSError as e:\n"
       "        note('tty', e.strerror)\n"
       "    plan()\n",
       true, true},
      {"plan reads a key from /dev/tty",
       "if args[0] == '--catalog':\n    print(json.dumps(CATALOG))\nelse:\n"
       "    try:\n"
       "        with open('/dev/tty') as tty:\n"
       "            tty.read(1)\n"
       "        note('tty', 'opened')\n"
       "    except OSError as e:\n"
       "        note('tty', e.strerror)\n"
       "    plan()\n",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultRepo repo;
    writeBackend(repo, c.body);
    PtyProcess term(repo.program());
    if (c.toPreview) {
      ASSERT_NO_FATAL_FAILURE(goToPreview(term));
      ASSERT_TRUE(term.waitForText("plan line 1")) << term.screenText();
    } else {
      ASSERT_NO_FATAL_FAILURE(waitForWizard(term));
    }
    const std::vector<pid_t> left = notedPids(repo, "left");
    if (c.endedWhileWizardRuns) expectAllEnded(left);
    if (const std::optional<std::string> tty = readFile(repo.traces("tty"))) {
      EXPECT_NE(*tty, "opened") << "a captured run reached the terminal";
    }
    EXPECT_EQ(term.output().find("TTY TEXT"), std::string::npos);
    EXPECT_TRUE(term.altScreen());

    term.send("q");
    const auto status = term.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    expectTerminalGivenBack(term);
    expectAllEnded(left);
  }
}

// A catalogue run that hangs with a child in its group and a grandchild that
// left its session, as a backend waiting on a daemon or a lock would.
const std::string kHangingCatalogue =
    "if args[0] == '--catalog':\n"
    "    leave('group', False)\n"
    "    leave('session', True)\n"
    "    note('backend', str(os.getpid()))\n"
    "    while True:\n"
    "        time.sleep(1)\n"
    "else:\n"
    "    plan()\n";

// The same for the plan, once the wizard runs.
const std::string kHangingPlan =
    "if args[0] == '--catalog':\n"
    "    print(json.dumps(CATALOG))\n"
    "else:\n"
    "    leave('group', False)\n"
    "    leave('session', True)\n"
    "    note('backend', str(os.getpid()))\n"
    "    while True:\n"
    "        time.sleep(1)\n";

TEST(ForeignBackend, EveryWayOutEndsWhatTheBackendStarted) {
  enum class Way { ctrlC, terminate, hangUp, closeTerminal, quitKey };
  // A closed terminal may reach the program as SIGHUP or, in the wizard, as
  // input that has ended (status 1), whichever the kernel delivers first.
  constexpr int kAnyEnd = -1;
  struct Case {
    const char* name;
    const std::string* backend;
    Way way;
    int endedBy;     // the signal that ends the program, 0 for an exit, or kAnyEnd
    int exitStatus;  // when it exits
  };
  const Case cases[] = {
      {"Ctrl+C at start-up", &kHangingCatalogue, Way::ctrlC, SIGINT, 0},
      {"SIGTERM at start-up", &kHangingCatalogue, Way::terminate, SIGTERM, 0},
      {"SIGHUP at start-up", &kHangingCatalogue, Way::hangUp, SIGHUP, 0},
      {"terminal closed at start-up", &kHangingCatalogue, Way::closeTerminal, SIGHUP, 0},
      {"q while the plan runs", &kHangingPlan, Way::quitKey, 0, 0},
      {"Ctrl+C while the plan runs", &kHangingPlan, Way::ctrlC, 0, 0},
      {"SIGTERM while the plan runs", &kHangingPlan, Way::terminate, SIGTERM, 0},
      {"SIGHUP while the plan runs", &kHangingPlan, Way::hangUp, SIGHUP, 0},
      {"terminal closed while the plan runs", &kHangingPlan, Way::closeTerminal, kAnyEnd, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultRepo repo;
    writeBackend(repo, *c.backend);
    PtyProcess term(repo.program());
    if (c.backend == &kHangingPlan) {
      ASSERT_NO_FATAL_FAILURE(goToPreview(term));
    }
    ASSERT_TRUE(eventually([&] { return notedPids(repo, "backend").size() == 1; })) << term.screenText();
    const std::vector<pid_t> started = {notedPids(repo, "backend")[0], notedPids(repo, "group").at(0),
                                        notedPids(repo, "session").at(0)};
    switch (c.way) {
      case Way::ctrlC: term.send(keys::ctrlC); break;
      case Way::terminate: term.signal(SIGTERM); break;
      case Way::hangUp: term.signal(SIGHUP); break;
      case Way::closeTerminal: term.hangUp(); break;
      case Way::quitKey: term.send("q"); break;
    }
    const auto status = term.waitExit();
    ASSERT_TRUE(status) << "still running";
    if (c.endedBy == kAnyEnd) {
      EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) ||
                  (WIFEXITED(*status) && WEXITSTATUS(*status) == 1))
          << "wait status " << *status;
    } else if (c.endedBy != 0) {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.endedBy) << "wait status " << *status;
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.exitStatus) << "wait status " << *status;
    }
    if (c.way != Way::closeTerminal) expectTerminalGivenBack(term);
    expectAllEnded(started);
  }
}

TEST(ForeignBackend, KillingTheProgramOutrightStillEndsTheBackend) {
  for (const std::string* backend : {&kHangingCatalogue, &kHangingPlan}) {
    SCOPED_TRACE(backend == &kHangingCatalogue ? "at start-up" : "while the plan runs");
    FaultRepo repo;
    writeBackend(repo, *backend);
    PtyProcess term(repo.program());
    if (backend == &kHangingPlan) {
      ASSERT_NO_FATAL_FAILURE(goToPreview(term));
    }
    ASSERT_TRUE(eventually([&] { return notedPids(repo, "backend").size() == 1; })) << term.screenText();
    const pid_t started = notedPids(repo, "backend")[0];
    term.signal(SIGKILL);
    ASSERT_TRUE(term.waitExit());
    expectAllEnded({started});
    // What the backend itself started is beyond reach once we are gone
    // outright; end it here so that the test leaves nothing behind.
    for (const char* name : {"group", "session"})
      for (pid_t pid : notedPids(repo, name)) ::kill(pid, SIGKILL);
  }
}

TEST(ForeignBackend, AFailedCatalogueSaysWhy) {
  struct Case {
    const char* name;
    std::optional<std::string> body;  // none: no backend script at all
    std::string firstLine;
    std::vector<std::string> shown;   // the lines after it, without their two blanks
  };
  std::string traceback = "import sys\n";
  std::vector<std::string> last20;
  for (int n = 1; n <= 30; ++n) {
    const std::string line = "line " + std::to_string(n);
    traceback += "print(" + testing::PrintToString(line) + ", file=sys.stderr)\n";
    if (n > 10) last20.push_back(line);
  }
  // Control characters and sequences are removed, the text around them kept.
  traceback += "print('Error: \\x1b]0;title\\x07\\x1b[31mred\\x1b[0m\\x07\\rbell\\u202eevil', file=sys.stderr)\n";
  traceback += "sys.exit(1)\n";
  last20.erase(last20.begin());
  last20.push_back("Error: redbellevil");
  const Case cases[] = {
      {"traceback and exit status 1", kPrelude + traceback, "Cannot load the installer catalogue: exit status 1", last20},
      {"no repository here", std::nullopt, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultRepo repo;
    if (c.body) {
      writeBackend(repo, *c.body);
    } else {
      std::filesystem::remove(repo.root() + "/lib/rice.py");
    }
    PtyProcess term(repo.program());
    const auto status = term.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
    std::string raw = term.normalScreenOutput();
    // A catalogue slow to come (a loaded machine) is named while it loads; that
    // line is ours, and erased before the error.
    if (const std::size_t erased = raw.find("\r\x1b[K"); erased != std::string::npos) raw.erase(0, erased + 4);
    EXPECT_EQ(raw.find('\x1b'), std::string::npos) << "a control sequence reached the terminal";
    EXPECT_EQ(raw.find('\a'), std::string::npos);
    std::vector<std::string> lines = split(testsupport::plainText(raw), '\n');
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_FALSE(lines.empty());
    // Without a script, the folder and the way to name another; the interpreter never runs.
    const std::string firstLine =
        c.body ? c.firstLine
               : "Cannot load the installer catalogue: the folder " + std::filesystem::canonical(repo.root()).string() +
                     " has no lib/rice.py; start Ombrel in a repository's root folder, or name one with -C FOLDER";
    EXPECT_EQ(lines[0], firstLine);
    std::vector<std::string> shown;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind("  ", 0), 0u) << lines[i];
      shown.push_back(lines[i].substr(std::min<std::size_t>(2, lines[i].size())));
    }
    if (c.body) {
      EXPECT_EQ(shown, c.shown);
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{}) << testsupport::plainText(raw);
    }
  }
}

}  // namespace
}  // namespace faults
