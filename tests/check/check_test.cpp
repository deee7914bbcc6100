// `ombrel --check` through the built program, on the demo repository and on
// copies of it whose backend is broken in one way each.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/files.hpp"
#include "support/pty_process.hpp"
#include "support/run_program.hpp"
#include "support/wait.hpp"

namespace {

// The demo is never edited in place; BrokenDemo copies it before changing anything.
const std::string kDemo = std::string(OMBREL_SOURCE_DIR) + "/demo";

using Edits = std::vector<std::pair<std::string, std::string>>;

// A copy of the demo repository with its backend edited: each pair replaces
// the first occurrence of a text that must be there.
class BrokenDemo {
 public:
  // Copies the whole demo tree into the scratch directory's "repo" and applies the edits to
  // lib/rice.py in order. Each edit searches the already edited text, so a later edit can match
  // text that an earlier one inserted. A missing `from` records a test failure, but the remaining
  // edits are still applied.
  explicit BrokenDemo(const Edits& edits) {
    std::filesystem::copy(kDemo, root(), std::filesystem::copy_options::recursive);
    // If the read fails the script is empty, and every edit is then reported as missing.
    std::string script = testsupport::readFile(this->script()).value_or("");
    for (const auto& [from, to] : edits) {
      const std::size_t at = script.find(from);
      if (at == std::string::npos) {
        ADD_FAILURE() << "the demo backend no longer holds: " << from;
        continue;
      }
      script.replace(at, from.size(), to);
    }
    // The script is written back even with no edits, leaving the copy identical to the demo.
    testsupport::writeFile(this->script(), script);
  }
  std::string root() const { return dir_ / "repo"; }
  std::string script() const { return root() + "/lib/rice.py"; }

 private:
  testsupport::ScratchDir dir_;
};

// Runs the checker on `repo` from elsewhere, with each query allowed three
// seconds: a hanging query is not waited for long, and a busy machine still
// answers the others in time.
testsupport::Ran check(const std::string& repo) {
  // The working directory is "/", so the checker can find the repository only through -C.
  return testsupport::runProgram({OMBREL_BINARY, "-C", repo, "--check"}, "/",
                                 testsupport::environmentWith({"OMBREL_CHECK_TIMEOUT=3", "NO_COLOR="}));
}

// A clean run exits 0, ends with the zero summary, prints no error or warning line and writes
// nothing on standard error.
TEST(Check, TheDemoChecksClean) {
  const testsupport::Ran ran = check(kDemo);
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_TRUE(ran.out.ends_with("\n0 errors, 0 warnings\n")) << ran.out;
  EXPECT_EQ(ran.out.find("error:"), std::string::npos) << ran.out;
  EXPECT_EQ(ran.out.find("warning:"), std::string::npos) << ran.out;
  // Every query ran, the previews on the first backup and proposal.
  for (const char* heading : {"python3 lib/rice.py --catalog (", "python3 lib/rice.py --plan --selection",
                              "python3 lib/rice.py --list-backups (", "python3 lib/rice.py --list-proposals (",
                              "python3 lib/rice.py --backup-plan '2025-02-27T18-04-11' (",
                              "python3 lib/rice.py --proposal-plan 'terminal-colors' ("}) {
    // Each heading must appear in the report, so a query that is skipped fails here.
    EXPECT_NE(ran.out.find(heading), std::string::npos) << heading << "\n" << ran.out;
  }
  EXPECT_EQ(ran.err, "");
}

TEST(Check, BrokenBackends) {
  // Anchors in the demo backend: an edit appends lines after one of them, so the inserted Python
  // runs right after the catalogue is loaded or at the start of the listing branch.
  const std::string catalogue = "    result = load(\"catalog.json\")\n";
  const std::string listing = "    elif args.list_backups:\n";
  const std::string proposals = "    elif args.list_proposals:\n";
  // The demo's device presets name what these cases take away, which is an
  // error of its own: without them, each case shows only its warning.
  const std::pair<std::string, std::string> noDevices = {"    result[\"devices\"] = devices\n",
                                                         "    result[\"devices\"] = {}\n"};
  // Each case names its edits, a text that must appear in the report and the expected exit status
  // of the checker.
  struct Case {
    const char* name;
    Edits edits;
    std::string finding;  // a line of the report, or part of one
    int status;
  };
  // The first group must exit 0 and report warnings only; the second must exit 1. Two cases show
  // how output is shortened. In the megabyte stderr case, the report quotes only the last ten
  // lines, nine "noise" lines and then "the cause". In the eight-megabyte stdout case, the report
  // quotes the offending line cut short and ended by an ellipsis. In the hanging listing, a 600 s
  // sleep runs against the 3 s limit.
  const Case cases[] = {
      // What the lenient reading takes without a word: warnings.
      {"misspelt catalogue key",
       {{catalogue, catalogue + "    result[\"flatpak\"] = result.pop(\"flatpaks\")\n"}, noDevices,
        {"    return result\n", "    result[\"ryzen\"][\"flatpaks\"] = []\n    return result\n"}},
       ", column 3: unknown key \"flatpak\" in the top-level value, ignored; did you mean \"flatpaks\"?\n",
       0},
      {"misspelt backup key",
       {{"\"count\": len(b[\"files\"])", "\"cont\": len(b[\"files\"])"}},
       "  warning: line 4 of its output, column 5: unknown key \"cont\" in [0], ignored; did you mean \"count\"?\n", 0},
      {"unknown key with nothing near it",
       {{"\"target\": p[\"target\"],", "\"target\": p[\"target\"], \"owner\": 1,"}},
       "  warning: line 5 of its output, column 5: unknown key \"owner\" in [0], ignored\n", 0},
      {"key matched only by case",
       {{catalogue, catalogue + "    result[\"Groups\"] = result.pop(\"groups\")\n"}},
       "key \"Groups\" in the top-level value matches \"groups\" only without regard to case\n", 0},
      {"lone surrogate",
       {{catalogue, catalogue + "    result[\"extras\"][\"nvidia\"] = \"NVIDIA \\udcff\"\n"}},
       "\"extras\".\"nvidia\": invalid UTF-8 or a lone surrogate escape, replaced by U+FFFD\n", 0},
      {"null list",
       {{catalogue, catalogue + "    result[\"stock\"][\"extras\"] = None\n"}},
       "\"stock\".\"extras\": null where a list belongs, read as an empty list\n", 0},
      {"missing stock preset",
       {{catalogue, catalogue + "    del result[\"stock\"]\n"}},
       "  warning: no \"stock\" preset: choosing \"stock\" gives an empty selection\n", 0},
      {"ryzen preset of another profile",
       {{catalogue, catalogue + "    result[\"ryzen\"][\"profile\"] = \"ryzen\"\n"}},
       "  warning: \"ryzen\".\"profile\" is \"ryzen\", not \"qel-ryzen\"", 0},
      {"missing extra",
       {{catalogue, catalogue + "    del result[\"extras\"][\"filelight\"]\n"}, noDevices},
       "  warning: \"extras\" has no \"filelight\"", 0},
      {"missing autostart",
       {{catalogue, catalogue + "    del result[\"configs\"][\"autostart\"]\n"}, noDevices},
       "  warning: \"configs\" has no \"autostart\"", 0},
      {"missing tidewm",
       {{catalogue, catalogue + "    result[\"groups\"].remove(\"tidewm\")\n"}, noDevices},
       "  warning: \"groups\" has no \"tidewm\"", 0},
      {"unknown kernel in a device preset",
       {{"    devices.update(saved_devices())\n",
         "    devices[\"lab\"] = dict(devices[\"travel-laptop\"], kernel=\"generic\")\n"}},
       "  warning: \"devices\".\"lab\".\"kernel\" is \"generic\"; Ombrel knows \"binary\" and \"custom\"", 0},
      {"unknown service scope",
       {{catalogue, catalogue + "    result[\"services\"][\"audio\"][\"scope\"] = \"session\"\n"}},
       "  warning: \"services\".\"audio\".\"scope\" is \"session\"; Ombrel knows \"user\" and \"system\"", 0},
      {"unknown proposal status",
       {{"\"status\": p[\"status\"]}", "\"status\": \"pending\"}"}},
       "  warning: [0].\"status\" is \"pending\"; Ombrel knows \"ready\", \"unchanged\" and \"stale\"", 0},
      {"diff without its status line",
       {{"\"Status: %s\" % proposal[\"status\"]", "\"State: %s\" % proposal[\"status\"]"}},
       "  warning: the diff's third line is \"State: ready\", not \"Status: \" and the proposal's status", 0},

      // What the wizard fails on: errors.
      {"stray print before the catalogue",
       {{"    if args.catalog:\n", "    if args.catalog:\n        print(\"loading data\")\n"}},
       "  error: line 1 of its output, column 1: invalid JSON: expected a value; the line there reads \"loading data\", and "
       "nothing but the JSON may be printed\n",
       1},
      {"text before the proposal list",
       {{proposals, proposals + "        print(\"done\")\n"}},
       "  error: line 1 of its output, column 1: invalid JSON: expected a value; the line there reads \"done\"", 1},
      {"truncated catalogue",
       {{"        json.dump(catalog(), sys.stdout, indent=2)\n",
         "        sys.stdout.write(json.dumps(catalog(), indent=2)[:-2])\n"}},
       "invalid JSON: unexpected end of input", 1},
      {"value of the wrong kind",
       {{catalogue, catalogue + "    result[\"groups\"] = \"base\"\n"}},
       "  error: line 2 of its output, column 13: \"groups\": expected an array, found a string\n", 1},
      {"traceback",
       {{"\"id\": b[\"id\"], \"count\"", "\"id\": b[\"ident\"], \"count\""}},
       "  error: exit status 1; the last lines of its standard error:\n    | ", 1},
      {"warning on standard error of a listing",
       {{listing, listing + "        print(\"rice.py: deprecated\", file=sys.stderr)\n"}},
       "  error: printed on standard error as well, which the wizard reads together with the JSON:\n"
       "    | rice.py: deprecated\n",
       1},
      {"plan that fails",
       {{"    elif args.plan:\n", "    elif args.plan:\n        raise Failure(\"no plan today\")\n"}},
       "  error: exit status 1; the last lines of its standard error:\n    | rice.py: no plan today\n", 1},
      {"hanging listing",
       {{listing, listing + "        import time; time.sleep(600)\n"}},
       "  error: --list-backups did not end within 3 s and was ended; a query must answer promptly\n", 1},
      {"megabytes before the listing",
       {{listing, listing + "        sys.stdout.write(\"x\" * 8000000 + \"\\n\")\n"}},
       "  error: line 1 of its output, column 1: invalid JSON: expected a value; the line there reads "
       "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"…",
       1},
      {"megabytes on standard error, then a failure",
       {{"    if args.catalog:\n",
         "    if args.catalog:\n        sys.stderr.write(\"noise\\n\" * 2000000 + \"the cause\\n\"); sys.exit(3)\n"}},
       "  error: exit status 3; the last lines of its standard error:\n    | noise\n    | noise\n    | noise\n"
       "    | noise\n    | noise\n    | noise\n    | noise\n    | noise\n    | noise\n    | the cause\n\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so no edit leaks into the next.
    BrokenDemo repo(c.edits);
    const testsupport::Ran ran = check(repo.root());
    // Status 0 means the checker counted no error; 1 means at least one.
    EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
    EXPECT_NE(ran.out.find(c.finding), std::string::npos) << "expected: " << c.finding << "\nreport:\n" << ran.out;
    // For passing cases, no "error:" may appear anywhere in the report. For failing cases, the
    // summary must not claim "0 errors".
    EXPECT_EQ(ran.out.find(c.status == 0 ? "error:" : "\n0 errors"), std::string::npos) << ran.out;
  }
}

// The catalogue line after which an edit gives the demo's catalogue an
// "offers" member: `json` is the declaration.
std::pair<std::string, std::string> declaring(const std::string& json) {
  // Same anchor as in BrokenBackends: the "offers" member is set right after the catalogue is
  // loaded.
  const std::string catalogue = "    result = load(\"catalog.json\")\n";
  // The JSON goes through Python's json.loads in a raw triple-quoted string, so its backslashes
  // and quotes reach the parser as written.
  return {catalogue, catalogue + "    result[\"offers\"] = json.loads(r\"\"\"" + json + "\"\"\")\n"};
}

// A declaration that fits the demo: its findings are only those of each case.
const std::string kDesk =
    R"({"id": "desk", "label": "Desk", "selection": {"profile": "desk", "groups": ["base"], "kernel": "lts",)"
    R"( "bootloader": "keep"}})";

// Builds a version 1 declaration with the given presets, the kernels lts, binary and custom, the
// bootloaders keep, limine and grub, and keep_bootloader "keep". `rest` is spliced in just before
// the closing brace, so it must be empty or start with a comma.
std::string declaration(const std::string& presets, const std::string& rest) {
  return R"({"version": 1, "presets": [)" + presets + R"(], "kernels": [{"id": "lts", "label": "LTS"}, {"id": "binary", "label": "Binary"},)"
         R"( {"id": "custom", "label": "Custom"}], "bootloaders": [{"id": "keep", "label": "Keep"},)"
         R"( {"id": "limine", "label": "Limine"}, {"id": "grub", "label": "GRUB"}],)"
         R"( "keep_bootloader": "keep")" + rest + "}";
}

// `text` with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Unlike BrokenDemo, a missing `from` is not reported: the text comes back unchanged.
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Without a declaration, the checker warns where the default rows do not fit
// the catalogue, and names the declaration as the way out.
TEST(Check, DefaultRowsThatDoNotFitTheCatalogue) {
  // The catalogue gains an extra "steam" and a service "cups", and loses the extra "btrfs".
  const std::string catalogue = "    result = load(\"catalog.json\")\n";
  // Without the device presets, which name the extra taken away: an error of its own.
  BrokenDemo repo(Edits{{"    result[\"devices\"] = devices\n", "    result[\"devices\"] = {}\n"},
                        {catalogue, catalogue + "    result[\"extras\"][\"steam\"] = \"Steam\"\n"
                                                "    del result[\"extras\"][\"btrfs\"]\n"
                                                "    result[\"services\"][\"cups\"] = {\"label\": \"Printing\", "
                                                "\"scope\": \"system\"}\n"}});
  const testsupport::Ran ran = check(repo.root());
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  // The three warnings and the note must appear together, one after another, in this order.
  EXPECT_NE(ran.out.find("\n  warning: \"extras\" has no \"btrfs\": the wizard offers it all the same, with an empty "
                         "label\n"
                         "  warning: \"extras\" has \"steam\", which the wizard's default rows do not offer\n"
                         "  warning: \"services\" has \"cups\", which the wizard's default rows do not offer\n"
                         "  note: the catalogue declares no \"offers\", so the wizard shows its default rows; an "
                         "\"offers\" member declares the rows this repository offers instead\n"),
            std::string::npos)
      << ran.out;
  // The summary counts the three warnings but not the note.
  EXPECT_TRUE(ran.out.ends_with("\n0 errors, 3 warnings\n")) << ran.out;
}

TEST(Check, AFittingDeclarationChecksClean) {
  // The declared extras, services, switch and group label all exist in the demo's catalogue, so
  // nothing is reported.
  BrokenDemo repo(Edits{declaring(declaration(kDesk, R"(, "extras": ["btrfs"], "services": ["audio"],)"
                                                     R"( "switches": [{"id": "autostart"}],)"
                                                     R"x( "group_labels": {"tidewm": "tidewm (optional)"})x"))});
  const testsupport::Ran ran = check(repo.root());
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_TRUE(ran.out.ends_with("\n0 errors, 0 warnings\n")) << ran.out;
  // With a declaration, the plan query runs on the declared preset 'desk', and its heading names
  // that preset.
  EXPECT_NE(ran.out.find("python3 lib/rice.py --plan --selection <the preset 'desk' in a temporary file> ("),
            std::string::npos)
      << ran.out;
}

// Each case puts its own "offers" into the demo's catalogue. Errors must make the checker exit 1,
// and warnings alone must let it exit 0. Because a declaration is always present, the default-row
// note never appears.
TEST(Check, BrokenDeclarations) {
  struct Case {
    const char* name;
    std::string offers;
    std::string finding;  // a whole line of the report
    int status;
  };
  // Some declarations are partial, such as only "version" or only "kernels", to test a single
  // member with the others absent.
  const Case cases[] = {
      // Errors: start-up refuses the catalogue.
      {"another version", R"({"version": 2})",
       "  error: offers: version 2 is not supported (this Ombrel reads version 1)\n", 1},
      {"a preset without an id", declaration(kDesk + R"(, {"label": "Nameless", "selection": {}})", ""),
       "  error: offers: presets: preset 2 has an empty id\n", 1},
      {"a preset twice", declaration(kDesk + ", " + kDesk, ""), "  error: offers: presets: \"desk\" is declared twice\n",
       1},
      {"a preset choosing a group the catalogue lacks",
       declaration(R"({"id": "desk", "label": "Desk", "selection": {"profile": "desk", "groups": ["base", "games"],)"
                   R"( "kernel": "lts", "bootloader": "keep"}})",
                   ""),
       "  error: offers: presets: \"desk\": the group \"games\" is not in the catalogue's groups\n", 1},
      {"a preset choosing what the catalogue lacks of each kind",
       declaration(R"({"id": "all", "label": "All", "selection": {"profile": "all", "kernel": "lts",)"
                   R"( "bootloader": "keep", "configs": ["zsh"], "extras": ["steam"], "flatpaks": ["org.x.Y"],)"
                   R"( "services": ["cups"]}})",
                   ""),
       "  error: offers: presets: \"all\": the config \"zsh\" is not in the catalogue's configs\n"
       "  error: offers: presets: \"all\": the extra \"steam\" is not in the catalogue's extras\n"
       "  error: offers: presets: \"all\": the Flatpak \"org.x.Y\" is not in the catalogue's flatpaks\n"
       "  error: offers: presets: \"all\": the service \"cups\" is not in the catalogue's services\n",
       1},
      {"a label for a group the catalogue lacks", declaration(kDesk, R"(, "group_labels": {"games": "Games"})"),
       "  error: offers: group_labels: \"games\" is not in the catalogue's groups\n", 1},
      {"a kernel twice", R"({"kernels": [{"id": "lts", "label": "LTS"}, {"id": "lts", "label": "again"}]})",
       "  error: offers: kernels: \"lts\" is declared twice\n", 1},
      {"a bootloader without an id", R"({"bootloaders": [{"label": "Nothing"}]})",
       "  error: offers: bootloaders: bootloader 1 has an empty id\n", 1},
      {"a keep value that is no bootloader",
       replaced(declaration(kDesk, ""), R"("keep_bootloader": "keep")", R"("keep_bootloader": "none")"),
       "  error: offers: keep_bootloader: \"none\" is not one of the bootloaders\n", 1},
      {"a keep value without bootloaders", R"({"keep_bootloader": "keep"})",
       "  error: offers: keep_bootloader: \"keep\" is not one of the bootloaders\n", 1},
      {"an extra the catalogue lacks", declaration(kDesk, R"(, "extras": ["btrfs", "steam"])"),
       "  error: offers: extras: \"steam\" is not in the catalogue's extras\n", 1},
      {"an extra twice", declaration(kDesk, R"(, "extras": ["btrfs", "btrfs"])"),
       "  error: offers: extras: \"btrfs\" is declared twice\n", 1},
      {"an unknown switch", declaration(kDesk, R"(, "switches": [{"id": "dark_mode"}])"),
       "  error: offers: switches: \"dark_mode\" is not a switch; the switches are \"autostart\", "
       "\"firefox_privacy\" and \"spotify_custom\"\n",
       1},
      {"a switch twice", declaration(kDesk, R"(, "switches": [{"id": "spotify_custom"}, {"id": "spotify_custom"}])"),
       "  error: offers: switches: \"spotify_custom\" is declared twice\n", 1},
      {"a service the catalogue lacks", declaration(kDesk, R"(, "services": ["audio", "cups"])"),
       "  error: offers: services: \"cups\" is not in the catalogue's services\n", 1},
      {"a service twice", declaration(kDesk, R"(, "services": ["power", "power"])"),
       "  error: offers: services: \"power\" is declared twice\n", 1},

      // Warnings: the wizard runs, but something shows blank, is never
      // ticked or deploys unasked.
      {"no keep value", replaced(declaration(kDesk, ""), R"(, "keep_bootloader": "keep")", ""),
       "  warning: offers: bootloaders are offered without a \"keep_bootloader\", so a full restore deploys a "
       "bootloader for every value, the empty one too\n",
       0},
      {"a preset of another profile",
       declaration(R"({"id": "desk", "label": "Desk", "selection": {"profile": "office", "kernel": "lts",)"
                   R"( "bootloader": "keep"}})",
                   ""),
       "  warning: offers: presets: \"desk\": its selection's \"profile\" is \"office\", so its row is never ticked "
       "and a selection saved from it is not restored at the next start\n",
       0},
      {"a preset's kernel that no row offers",
       declaration(R"({"id": "desk", "label": "Desk", "selection": {"profile": "desk", "kernel": "generic",)"
                   R"( "bootloader": "keep"}})",
                   ""),
       "  warning: offers: presets: \"desk\": its \"kernel\" is \"generic\"; the declared kernels are \"lts\", "
       "\"binary\" and \"custom\", so no kernel row is ticked for it\n",
       0},
      // The keep value is the declared one, whatever its id.
      {"a preset's bootloader that no row offers",
       replaced(replaced(declaration(R"({"id": "desk", "label": "Desk", "selection": {"profile": "desk", "kernel": "lts",)"
                                     R"( "bootloader": "systemd-boot"}})",
                                     ""),
                         R"({"id": "keep", "label": "Keep"})", R"({"id": "stay", "label": "Stay"})"),
                R"("keep_bootloader": "keep")", R"("keep_bootloader": "stay")"),
       "  warning: offers: presets: \"desk\": its \"bootloader\" is \"systemd-boot\"; the declared bootloaders are "
       "\"stay\", \"limine\" and \"grub\", and a full restore deploys a bootloader for anything but \"stay\"\n",
       0},
      {"a blank label", declaration(kDesk, R"(, "switches": [{"id": "firefox_privacy", "label": ""}])"),
       "  warning: offers: switches: \"firefox_privacy\" has an empty label, so its row shows blank\n", 0},
      {"nothing on the preset stage", R"({"extras": ["btrfs"]})",
       "  warning: offers: no presets and no device presets: the preset stage is empty and the wizard starts from "
       "an empty selection\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edits edits{declaring(c.offers)};
    // This case also needs the device presets emptied, since its warning requires that neither
    // presets nor device presets exist. The match is on the case name, so renaming the case drops
    // this edit.
    if (std::string(c.name) == "nothing on the preset stage") {
      edits.push_back({"    result[\"devices\"] = devices\n", "    result[\"devices\"] = {}\n"});
    }
    BrokenDemo repo(edits);
    const testsupport::Ran ran = check(repo.root());
    EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
    EXPECT_NE(ran.out.find(c.finding), std::string::npos) << "expected: " << c.finding << "\nreport:\n" << ran.out;
    EXPECT_EQ(ran.out.find(c.status == 0 ? "error:" : "\n0 errors"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("note:"), std::string::npos) << ran.out;
  }
}

// Asked to end meanwhile, the checker ends the running query with what it
// started, runs no other, and ends by the same signal.
TEST(Check, ASignalEndsTheQueryAndTheChecker) {
  // The edited listing starts a "sleep 600" child, writes its own pid and the child's pid to
  // "pids" in the repository, then sleeps, so the test can signal the checker mid-query and find
  // both processes afterwards.
  BrokenDemo repo(Edits{{"    elif args.list_backups:\n",
                         "    elif args.list_backups:\n"
                         "        import subprocess, time\n"
                         "        child = subprocess.Popen([\"sleep\", \"600\"])\n"
                         "        open(os.path.join(REPO, \"pids\"), \"w\").write(\"%d %d\" % (os.getpid(), child.pid))\n"
                         "        time.sleep(600)\n"}});
  const std::string pidFile = repo.root() + "/pids";
  std::vector<pid_t> pids;
  // The 600 s limit keeps the checker's own timeout from ending the query before the signal does.
  // The callback gets the checker's pid while it runs.
  const testsupport::Ran ran = testsupport::runProgram(
      {OMBREL_BINARY, "-C", repo.root(), "--check"}, "/", testsupport::environmentWith({"OMBREL_CHECK_TIMEOUT=600"}),
      [&](pid_t checker) {
        // Waits until the pid file has content before reading it.
        EXPECT_TRUE(testsupport::eventually([&] { return !testsupport::readFile(pidFile).value_or("").empty(); }));
        std::istringstream in(testsupport::readFile(pidFile).value_or(""));
        for (pid_t pid; in >> pid;) pids.push_back(pid);
        ::kill(checker, SIGTERM);
      });
  // The checker must end by SIGTERM itself, not by an exit status.
  EXPECT_EQ(ran.signal, SIGTERM) << ran.out << ran.err;
  // Two pids are expected: the Python backend and its sleep child.
  ASSERT_EQ(pids.size(), 2u);
  for (pid_t pid : pids) {
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::ended(pid); })) << pid << " still runs";
    // A process that still runs is killed, so a failing case leaves no sleeper behind.
    if (!testsupport::ended(pid)) ::kill(pid, SIGKILL);
  }
  // --list-proposals comes after --list-backups, so its absence shows that no later query started.
  EXPECT_EQ(ran.out.find("--list-proposals"), std::string::npos) << ran.out;
}

// Colour on a terminal, unless NO_COLOR is set and not empty; never without one.
TEST(Check, ColourOnlyOnATerminalWithoutNoColor) {
  // This edit yields one known warning, whose "warning" label is where colour shows.
  BrokenDemo repo(Edits{{"\"count\": len(b[\"files\"])", "\"cont\": len(b[\"files\"])"}});
  std::vector<std::string> environment;
  // Drops every NO_COLOR entry from the inherited environment, so each case alone decides it.
  for (char** e = ::environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("NO_COLOR=")) environment.emplace_back(*e);
  }
  // Three cases: NO_COLOR unset, set but empty, and set to "1".
  for (const char* noColor : {"", "NO_COLOR=", "NO_COLOR=1"}) {
    SCOPED_TRACE(noColor);
    std::vector<std::string> env = environment;
    if (*noColor != '\0') env.emplace_back(noColor);
    testsupport::LaunchOptions options;
    options.argv = {OMBREL_BINARY, "-C", repo.root(), "--check"};
    options.environment = env;
    testsupport::PtyProcess term(options);
    const auto status = term.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // Only a non-empty NO_COLOR turns colour off; an empty one counts as unset.
    const bool coloured = std::string_view(noColor) != "NO_COLOR=1";
    // "\x1b[33m" is yellow and "\x1b[0m" resets, so the label must be coloured exactly when colour
    // is expected.
    EXPECT_EQ(term.output().find("\x1b[33mwarning\x1b[0m") != std::string::npos, coloured) << term.output();
    // When colour is off, no escape byte at all may appear, not just none around the label.
    EXPECT_EQ(term.output().find('\x1b') != std::string::npos, coloured) << term.output();
    // The warning text itself shows on the screen in every case, coloured or not.
    EXPECT_NE(term.normalScreenText().find("warning: line 4 of its output, column 5: unknown key \"cont\""), std::string::npos)
        << term.output();
  }
  // check() reads the output through pipes rather than a terminal, so no escape may appear even
  // though NO_COLOR is empty there.
  const testsupport::Ran piped = check(repo.root());
  EXPECT_EQ(piped.out.find('\x1b'), std::string::npos) << piped.out;
}

TEST(Check, AMissingBackendIsOneErrorAndNothingRuns) {
  BrokenDemo repo(Edits{});
  // The copy keeps everything but the backend script.
  std::filesystem::remove(repo.script());
  const testsupport::Ran ran = check(repo.root());
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.out.find("  error: no backend script at " + repo.script() + ": No such file or directory\n"),
            std::string::npos)
      << ran.out;
  // With no script, not even the catalogue query runs.
  EXPECT_EQ(ran.out.find("--catalog"), std::string::npos) << ran.out;
  // One error is counted, with "error" in the singular.
  EXPECT_TRUE(ran.out.ends_with("\n1 error, 0 warnings\n")) << ran.out;
}

TEST(Check, WithoutACatalogueThePlanIsNotRunButTheListsAre) {
  // The catalogue query now exits with status 2 before printing anything.
  BrokenDemo repo(Edits{{"    if args.catalog:\n", "    if args.catalog:\n        sys.exit(2)\n"}});
  const testsupport::Ran ran = check(repo.root());
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.out.find("  error: exit status 2\n"), std::string::npos) << ran.out;
  // The plan query takes its selections from the catalogue's presets, so it is reported as not run
  // rather than failing.
  EXPECT_NE(ran.out.find("--plan --selection <each preset in a temporary file>\n  not run: it needs the catalogue's "
                         "presets\n"),
            std::string::npos)
      << ran.out;
  // The listings do not depend on the catalogue and still run.
  EXPECT_NE(ran.out.find("python3 lib/rice.py --list-proposals ("), std::string::npos) << ran.out;
  EXPECT_TRUE(ran.out.ends_with("\n1 error, 0 warnings\n")) << ran.out;
}

}  // namespace
