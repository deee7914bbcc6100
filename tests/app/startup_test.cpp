// Start-up: the catalogue, the saved selection and the first model; and the
// program's own answers before the wizard opens.
#include "app/startup.hpp"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <thread>

#include "app/command_line.hpp"
#include "app/version.hpp"
#include "records/json.hpp"
#include "support/files.hpp"
#include "support/pty_process.hpp"
#include "support/run_program.hpp"

namespace {

// The line under a catalogue that does not decode.
const std::string kCheckHint = "\n  ombrel --check lists the details";

const char* const catalogScript = R"(#!/usr/bin/env python3
import json, sys
print("warning: this goes to standard error", file=sys.stderr)
print(json.dumps({
    "groups": ["base", "tidewm"],
    "stock": {"name": "", "profile": "stock", "groups": ["base"], "bootloader": "keep"},
    "ryzen": {"profile": "qel-ryzen", "kernel": "custom"},
}))
)";

struct Repo {
  testsupport::ScratchDir dir;
  explicit Repo(const std::string& script) {
    ::mkdir((dir / "lib").c_str(), 0755);
    testsupport::writeFile(dir / "lib/rice.py", script, 0755);
  }
  void save(const std::string& selection) {
    ::mkdir((dir / "local").c_str(), 0700);
    testsupport::writeFile(dir / "local/selection.json", selection);
  }
};

// The first model of a repository whose backend is `script`, with `saved` as
// its saved selection (none when empty).
base::Result<wizard::model> startedWith(const std::string& script, const std::string& saved) {
  Repo repo(script);
  if (!saved.empty()) repo.save(saved);
  return app::loadStartModel(repo.dir.path());
}

TEST(Startup, CatalogueFailures) {
  struct Case {
    const char* name;
    std::string script;
    std::string error;  // exact, or a suffix when `suffix` is set
    bool suffix = false;
  };
  const Case cases[] = {
      {"exit status 2", "import sys\nprint('{}')\nsys.exit(2)\n",
       "Cannot load the installer catalogue: exit status 2"},
      {"killed", "import os, signal\nos.kill(os.getpid(), signal.SIGKILL)\n",
       "Cannot load the installer catalogue: signal: killed"},
      // The decoder's own line, unchanged, and the checker for the details.
      {"empty output", "pass\n", records::decodeCatalog("").error.value().text + kCheckHint},
      {"not JSON", "print('Traceback: oops')\n",
       records::decodeCatalog("Traceback: oops\n").error.value().text + kCheckHint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo(c.script);
    base::Result<wizard::model> start = app::loadStartModel(repo.dir.path());
    ASSERT_FALSE(start);
    EXPECT_EQ(start.error().text, c.error);
  }
}

// Outside a repository the interpreter is never started: the line names the
// folder, what it lacks and -C.
TEST(Startup, OutsideARepository) {
  struct Case {
    const char* name;
    std::function<void(const testsupport::ScratchDir&)> make;
  };
  const Case cases[] = {
      {"an empty folder", [](const testsupport::ScratchDir&) {}},
      {"a lib folder without the script", [](const testsupport::ScratchDir& d) { ::mkdir((d / "lib").c_str(), 0755); }},
      {"lib is a file", [](const testsupport::ScratchDir& d) { testsupport::writeFile(d / "lib", "not a folder"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    c.make(dir);
    // A python3 that leaves a trace, first on PATH.
    testsupport::ScratchDir bin;
    testsupport::writeFile(bin / "python3", "#!/bin/sh\ntouch \"$0.ran\"\nexit 2\n", 0755);
    testsupport::ScopedEnv path("PATH", bin.path() + ":" + std::string(::getenv("PATH")));
    const std::string folder = std::filesystem::canonical(dir.path());
    const std::string expected = "Cannot load the installer catalogue: the folder " + folder +
                                 " has no lib/rice.py; start Ombrel in a repository's root folder, or name one "
                                 "with -C FOLDER";
    base::Result<wizard::model> start = app::loadStartModel(folder);
    ASSERT_FALSE(start);
    EXPECT_EQ(start.error().text, expected);

    // The program, in that folder and pointed at it from elsewhere.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-C", folder, "--run", "restore"}}) {
      const testsupport::Ran ran = testsupport::runProgram([&] {
        std::vector<std::string> argv{OMBREL_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
      }(), args.empty() ? folder : bin.path());
      EXPECT_EQ(ran.status, 1);
      EXPECT_EQ(ran.out, "");
      EXPECT_EQ(ran.err, expected + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(bin / "python3.ran")) << "the interpreter ran";
    EXPECT_FALSE(std::filesystem::exists(dir / "local"));
  }
}

// The backend may print its whole catalogue and pause before it ends; what
// follows the pause still counts, as if it had all come at once.
TEST(Startup, CatalogueFollowedByAPause) {
  const std::string catalogue =
      R"({"groups": ["base", "tidewm"], "extras": {"a": "x"}, "stock": {"profile": "stock"}})";
  struct Case {
    const char* name;
    std::vector<std::string> parts;  // printed with a pause after each
    int exitStatus;
    std::string error;  // "decode": the error of decoding all the parts at once
  };
  const Case cases[] = {
      {"all of it, then the end", {catalogue + "\n"}, 0, ""},
      {"in two parts", {catalogue.substr(0, 24), catalogue.substr(24)}, 0, ""},
      {"then a warning line", {catalogue + "\n", "warning: late\n"}, 0, "decode"},
      {"then a second value", {catalogue, "{}"}, 0, "decode"},
      {"then a failure", {catalogue + "\n"}, 3, "Cannot load the installer catalogue: exit status 3"},
      {"a member of the wrong kind", {R"({"groups": "base"})"}, 0, "decode"},
  };
  // Prints the files part0, part1 ... next to it, pausing after each.
  const std::string script =
      "import os, sys, time\n"
      "here = os.path.dirname(os.path.abspath(__file__))\n"
      "i = 0\n"
      "while os.path.exists(os.path.join(here, 'part%d' % i)):\n"
      "    sys.stdout.buffer.write(open(os.path.join(here, 'part%d' % i), 'rb').read())\n"
      "    sys.stdout.flush()\n"
      "    time.sleep(0.05)\n"
      "    i += 1\n"
      "sys.exit(int(open(os.path.join(here, 'status')).read()))\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo(script);
    std::string all;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      testsupport::writeFile(repo.dir / ("lib/part" + std::to_string(i)), c.parts[i]);
      all += c.parts[i];
    }
    testsupport::writeFile(repo.dir / "lib/status", std::to_string(c.exitStatus));

    base::Result<wizard::model> start = app::loadStartModel(repo.dir.path());
    if (c.error.empty()) {
      ASSERT_TRUE(start) << start.error().text;
      EXPECT_EQ(start.value().catalog, records::decodeCatalog(all).value);
      EXPECT_EQ(start.value().catalog.Groups, (records::TextList{{"base", "tidewm"}}));
      continue;
    }
    ASSERT_FALSE(start);
    if (c.error == "decode") {
      const auto whole = records::decodeCatalog(all);
      ASSERT_TRUE(whole.error);
      EXPECT_EQ(start.error().text, whole.error->text + kCheckHint);
    } else {
      EXPECT_EQ(start.error().text, c.error);
    }
  }
}

TEST(Startup, MissingInterpreter) {
  Repo repo(catalogScript);
  testsupport::ScratchDir emptyBin;
  testsupport::ScopedEnv path("PATH", emptyBin.path());
  base::Result<wizard::model> start = app::loadStartModel(repo.dir.path());
  ASSERT_FALSE(start);
  const std::string& text = start.error().text;
  EXPECT_EQ(text.rfind("Cannot load the installer catalogue: ", 0), 0u) << text;
  EXPECT_NE(text.find("python3"), std::string::npos) << text;
  const std::string tail = "executable file not found in $PATH";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(Startup, FirstModelFromTheStockPreset) {
  Repo repo(catalogScript);  // its warnings on standard error do not matter
  base::Result<wizard::model> start = app::loadStartModel(repo.dir.path());
  ASSERT_TRUE(start) << start.error().text;
  const wizard::model& m = start.value();
  EXPECT_EQ(m.repo, repo.dir.path());
  EXPECT_EQ(m.stage, wizard::stagePreset);
  EXPECT_EQ(m.height, 28);
  EXPECT_EQ(m.width, 0);
  EXPECT_EQ(m.selection, m.catalog.Stock);
  EXPECT_EQ(m.selection.Groups, (records::TextList{{"base"}}));
  ASSERT_GE(m.rows.size(), 2u);
  EXPECT_EQ(m.rows[0].id, "stock");
  EXPECT_TRUE(m.rows[0].checked);
}

TEST(Startup, SavedSelection) {
  struct Case {
    const char* name;
    std::string saved;  // empty: no file
    wizard::Stage stage;
    std::string profile;
    records::TextList groups;
  };
  const Case cases[] = {
      {"no file", "", wizard::stagePreset, "stock", {{"base"}}},
      {"stock, same as the preset", R"({"profile":"stock","groups":["base"]})",
       wizard::stageSections, "stock", {{"base"}}},
      {"ryzen without groups keeps none", R"({"profile":"qel-ryzen"})", wizard::stageSections,
       "qel-ryzen", std::nullopt},
      {"other case is ignored", R"({"profile":"Stock","groups":["x"]})", wizard::stagePreset,
       "stock", {{"base"}}},
      {"empty profile is ignored", R"({"groups":["x"]})", wizard::stagePreset, "stock", {{"base"}}},
      {"not JSON is ignored", R"({"profile":"stock",)", wizard::stagePreset, "stock", {{"base"}}},
      {"a mismatch is ignored", R"({"profile":"stock","groups":"base"})", wizard::stagePreset,
       "stock", {{"base"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Result<wizard::model> start = startedWith(catalogScript, c.saved);
    ASSERT_TRUE(start) << start.error().text;
    EXPECT_EQ(start.value().stage, c.stage);
    EXPECT_EQ(start.value().selection.Profile, c.profile);
    EXPECT_EQ(start.value().selection.Groups, c.groups);
    if (c.stage == wizard::stageSections) {
      // The first stage's rows are ready: one per catalogue group.
      ASSERT_EQ(start.value().rows.size(), 2u);
      EXPECT_EQ(start.value().rows[1].label, "tidewm (optional)");
    }
  }
}

using testsupport::Ran;

// The built program with `args` in `dir`, without a terminal.
Ran runProgram(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv{OMBREL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::runProgram(argv, dir);
}

// Every kind of command line through the built program. Two repositories sit
// side by side, `here` (the working directory) and `there`; their backend
// leaves a trace naming the folder it ran in, so a case shows whether the
// repository was touched at all, and which one.
TEST(Program, CommandLine) {
  enum class Out { nothing, usage, version };
  enum class Backend { untouched, here, there };
  // The wizard needs a terminal, which these runs lack: it says so after the
  // backend gave its catalogue.
  const std::string noTerminal = "terminal";
  const std::string hint = "\nTry 'ombrel --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    Out out;
    std::string err;  // exact, except `noTerminal`, which only has to appear
    Backend backend;
  };
  const Case cases[] = {
      {{}, 1, Out::nothing, noTerminal, Backend::here},
      {{"--help"}, 0, Out::usage, "", Backend::untouched},
      {{"-h"}, 0, Out::usage, "", Backend::untouched},
      {{"--bogus", "--help"}, 0, Out::usage, "", Backend::untouched},
      {{"-C", "../nowhere", "--help"}, 0, Out::usage, "", Backend::untouched},
      {{"--version", "-h"}, 0, Out::usage, "", Backend::untouched},
      {{"stray", "-h"}, 0, Out::usage, "", Backend::untouched},
      {{"--version"}, 0, Out::version, "", Backend::untouched},
      {{"--version", "stray"}, 0, Out::version, "", Backend::untouched},
      {{"--bogus", "--version"}, 0, Out::version, "", Backend::untouched},
      {{"-C", "../there", "--version"}, 0, Out::version, "", Backend::untouched},
      {{"-C", "../there"}, 1, Out::nothing, noTerminal, Backend::there},
      {{"-C../there"}, 1, Out::nothing, noTerminal, Backend::there},
      {{"--repo", "../there"}, 1, Out::nothing, noTerminal, Backend::there},
      {{"--repo=../there"}, 1, Out::nothing, noTerminal, Backend::there},
      {{"-C", "..", "--repo", "there"}, 1, Out::nothing, noTerminal, Backend::there},
      {{"-C", "../nowhere"}, 1, Out::nothing,
       "Cannot enter the folder '../nowhere': No such file or directory\n", Backend::untouched},
      {{"-C", "../file"}, 1, Out::nothing, "Cannot enter the folder '../file': Not a directory\n",
       Backend::untouched},
      {{"--bogus"}, 2, Out::nothing, "ombrel: unrecognized option '--bogus'" + hint, Backend::untouched},
      {{"-x"}, 2, Out::nothing, "ombrel: invalid option -- 'x'" + hint, Backend::untouched},
      {{"stray"}, 2, Out::nothing, "ombrel: unexpected argument 'stray'" + hint, Backend::untouched},
      {{"-C", "../there", "stray"}, 2, Out::nothing, "ombrel: unexpected argument 'stray'" + hint,
       Backend::untouched},
      {{"-C"}, 2, Out::nothing, "ombrel: option requires an argument -- 'C'" + hint, Backend::untouched},
      {{"--repo"}, 2, Out::nothing, "ombrel: option '--repo' requires an argument" + hint,
       Backend::untouched},
      {{"--repo="}, 2, Out::nothing,
       "ombrel: option '--repo' needs a folder, not an empty name" + hint, Backend::untouched},
  };
  const std::string tracing =
      "import os\n"
      "root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))\n"
      "open(os.path.join(root, 'ran'), 'w').write(os.getcwd())\n" +
      std::string(catalogScript).substr(std::string(catalogScript).find('\n') + 1);
  for (const Case& c : cases) {
    std::string name = "ombrel";
    for (const std::string& a : c.args) name += " " + a;
    SCOPED_TRACE(name);
    testsupport::ScratchDir root;
    ::mkdir((root / "here").c_str(), 0755);
    ::mkdir((root / "there").c_str(), 0755);
    for (const char* repo : {"here", "there"}) {
      ::mkdir((root / repo + "/lib").c_str(), 0755);
      testsupport::writeFile(root / repo + "/lib/rice.py", tracing, 0755);
    }
    testsupport::writeFile(root / "file", "");

    const Ran ran = runProgram(root / "here", c.args);
    EXPECT_EQ(ran.status, c.status);
    const std::string out = c.out == Out::usage     ? app::usageText()
                            : c.out == Out::version ? "Ombrel TUI " + std::string(app::version) + "\n"
                                                    : "";
    EXPECT_EQ(ran.out, out);
    if (c.err == noTerminal) {
      EXPECT_NE(ran.err.find(noTerminal), std::string::npos) << ran.err;
    } else {
      EXPECT_EQ(ran.err, c.err);
    }
    // The backend ran in the repository it was started for, and only there.
    const auto ranIn = [&](Backend b, const std::string& folder) {
      return c.backend == b ? std::optional<std::string>(root / folder) : std::nullopt;
    };
    EXPECT_EQ(testsupport::readFile(root / "here/ran"), ranIn(Backend::here, "here"));
    EXPECT_EQ(testsupport::readFile(root / "there/ran"), ranIn(Backend::there, "there"));
  }
}

TEST(Program, CatalogueFailureLines) {
  Repo failing("import sys\nsys.exit(2)\n");
  Ran ran = runProgram(failing.dir.path(), {});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "Cannot load the installer catalogue: exit status 2\n");

  // The decoder's line, then one that points to the checker.
  Repo empty("pass\n");
  ran = runProgram(empty.dir.path(), {});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, records::decodeCatalog("").error.value().text + kCheckHint + "\n");
}

// A catalogue that declares its presets: a saved selection is restored when
// its profile names one of them, the default profiles no longer count, and
// without one the wizard starts from the first declared preset.
TEST(Startup, SavedSelectionWithDeclaredPresets) {
  const char* const script = R"(#!/usr/bin/env python3
import json
print(json.dumps({
    "groups": ["base", "games"],
    "stock": {"profile": "stock", "groups": ["base"]},
    "offers": {"presets": [
        {"id": "desk", "label": "Desk", "selection": {"profile": "desk", "groups": ["games"]}},
        {"id": "mini", "label": "Minimal", "selection": {"profile": "mini"}}]},
}))
)";
  struct Case {
    const char* name;
    std::string saved;  // empty: no file
    wizard::Stage stage;
    std::string profile;
    records::TextList groups;
  };
  const Case cases[] = {
      {"no file: the first preset", "", wizard::stagePreset, "desk", {{"games"}}},
      {"a declared preset", R"({"profile":"mini","groups":["base"]})", wizard::stageSections, "mini", {{"base"}}},
      {"the first declared preset", R"({"profile":"desk"})", wizard::stageSections, "desk", std::nullopt},
      {"stock is not declared", R"({"profile":"stock","groups":["base"]})", wizard::stagePreset, "desk",
       {{"games"}}},
      {"qel-ryzen is not declared", R"({"profile":"qel-ryzen"})", wizard::stagePreset, "desk", {{"games"}}},
      {"another case", R"({"profile":"Desk"})", wizard::stagePreset, "desk", {{"games"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Result<wizard::model> start = startedWith(script, c.saved);
    ASSERT_TRUE(start) << start.error().text;
    EXPECT_EQ(start.value().stage, c.stage);
    EXPECT_EQ(start.value().selection.Profile, c.profile);
    EXPECT_EQ(start.value().selection.Groups, c.groups);
    if (c.stage == wizard::stagePreset) {
      ASSERT_EQ(start.value().rows.size(), 2u);
      EXPECT_EQ(start.value().rows[0].label, "Desk");
      EXPECT_TRUE(start.value().rows[0].checked);
    }
  }
}

// A declaration that does not fit its catalogue stops start-up like any
// catalogue that cannot be loaded; the first error is named, the rest counted.
TEST(Startup, DeclarationErrorsStopIt) {
  struct Case {
    const char* name;
    std::string offers;
    std::string error;
  };
  const Case cases[] = {
      {"one error", R"({"extras": ["steam"]})",
       "Cannot load the installer catalogue: offers: extras: \"steam\" is not in the catalogue's extras" + kCheckHint},
      {"three errors", R"({"version": 2, "extras": ["steam"], "services": ["cups"]})",
       "Cannot load the installer catalogue: offers: version 2 is not supported (this Ombrel reads version 1)\n"
       "  and 2 more errors in its offers; ombrel --check lists them all"},
      {"two errors", R"({"switches": [{"id": "autostart"}, {"id": "dark"}]})",
       "Cannot load the installer catalogue: offers: switches: \"autostart\" needs \"autostart\" in the "
       "catalogue's configs\n  and 1 more error in its offers; ombrel --check lists them all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo("import json\nprint(json.dumps({\"offers\": json.loads(r\"\"\"" + c.offers + "\"\"\")}))\n");
    base::Result<wizard::model> start = app::loadStartModel(repo.dir.path());
    ASSERT_FALSE(start);
    EXPECT_EQ(start.error().text, c.error);
  }
  // The program prints it as it prints any catalogue failure, and ends with 1.
  Repo repo("import json\nprint(json.dumps({\"offers\": {\"extras\": [\"steam\"]}}))\n");
  const Ran ran = runProgram(repo.dir.path(), {});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "Cannot load the installer catalogue: offers: extras: \"steam\" is not in the catalogue's extras" +
                         kCheckHint + "\n");
}

}  // namespace

namespace {

// A catalogue that waits for the file lib/go, then prints the catalogue, or
// fails with status 2 when the file says "fail".
const std::string slowCatalogScript = R"(#!/usr/bin/env python3
import json, os, sys, time
go = os.path.join(os.path.dirname(os.path.abspath(__file__)), "go")
while not os.path.exists(go):
    time.sleep(0.02)
if open(go).read() == "fail":
    sys.exit(2)
print(json.dumps({"groups": ["base"], "stock": {"name": "Stock", "profile": "stock"}}))
)";

// Lets the slow catalogue go on, with `what` in lib/go whole before it looks.
void release(const testsupport::ScratchDir& dir, const std::string& what) {
  testsupport::writeFile(dir / "lib/go.part", what);
  std::filesystem::rename(dir / "lib/go.part", dir / "lib/go");
}

constexpr char kWaiting[] = "Waiting for the installer catalogue: python3 lib/rice.py --catalog";

// A slow catalogue is named on the terminal while it loads, without echoing
// the keys typed meanwhile; the line is gone once the wizard opens, and an
// error takes its place.
TEST(Program, ASlowCatalogueSaysWhatItWaitsFor) {
  struct Case {
    const char* name;
    std::string go;           // what lib/go holds
    std::string shownAfter;   // the line that takes the notice's place
  };
  const Case cases[] = {
      {"the wizard opens", "", ""},
      {"the catalogue fails", "fail", "Cannot load the installer catalogue: exit status 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repo repo(slowCatalogScript);
    testsupport::LaunchOptions options;
    options.argv = {OMBREL_BINARY};
    options.workingDirectory = repo.dir.path();
    options.environment = testsupport::environmentWith({"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "LC_CTYPE="});
    testsupport::PtyProcess term(options);
    ASSERT_TRUE(term.waitForText(kWaiting)) << term.screenText();
    EXPECT_EQ(term.screen().row(0), std::string(kWaiting) + "\u2026");
    EXPECT_EQ(term.settings().c_lflag & ECHO, 0u) << "typed keys would be echoed";
    term.send("xyz");

    release(repo.dir, c.go);
    if (c.go.empty()) {
      ASSERT_TRUE(term.waitForText("Preset")) << term.screenText();
      const std::string& out = term.output();
      const std::size_t erased = out.find("\r\x1b[K", out.find(kWaiting));
      ASSERT_NE(erased, std::string::npos) << "the line was not erased";
      EXPECT_LT(erased, out.find("\x1b[?1049h")) << "erased only after the wizard opened";
      term.send("q");
    }
    const auto status = term.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == (c.go.empty() ? 0 : 1)) << *status;
    EXPECT_TRUE(testsupport::sameSettings(term.settings(), term.initialSettings()))
        << "now " << testsupport::describe(term.settings());
    EXPECT_FALSE(term.screen().contains("Waiting")) << term.screenText();
    EXPECT_FALSE(term.screen().contains("xyz")) << "typed keys echoed\n" << term.screenText();
    EXPECT_EQ(term.screen().row(0), c.shownAfter) << term.screenText();
  }
}

TEST(Program, ASlowCatalogueIsNotNamedWhereStandardErrorIsNoTerminal) {
  Repo repo(slowCatalogScript);
  // Long enough that the line would have been written by then.
  const Ran ran = testsupport::runProgram({OMBREL_BINARY}, repo.dir.path(), {}, [&](pid_t) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    release(repo.dir, "fail");
  });
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "Cannot load the installer catalogue: exit status 2\n");
}

}  // namespace
