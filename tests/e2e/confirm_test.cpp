// The demo repository's confirmations, answered in the terminal: restoring a
// backup, accepting a pending update and replacing a device preset ask first;
// yes does the step, no ends it with 130 and Ombrel reports the cancel.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/pty_process.hpp"

namespace {

namespace fs = std::filesystem;
namespace keys = testsupport::keys;
using namespace std::chrono_literals;
using testsupport::PtyProcess;

// Workflows print this line when a step is declined. A declined device preset prints its own
// cancel line instead.
const std::string kCancelled = "Cancelled. Completed steps remain recorded in the summary.";

// A copy of what the demo ships, and the wizard started on it.
class DemoCopy {
 public:
  DemoCopy() {
    const fs::path source = fs::path(OMBREL_SOURCE_DIR) / "demo";
    fs::create_directory(repo());
    // Only lib and data are copied, so local/devices.json cannot exist before the wizard runs; the
    // devicesSaved check depends on this.
    for (const char* part : {"lib", "data"}) fs::copy(source / part, repo() / part, fs::copy_options::recursive);
    // This directory serves as both TMPDIR and HOME, so temporary files and anything written under
    // the home directory stay in the scratch directory.
    fs::create_directory(dir_ / "tmp");
  }
  fs::path repo() const { return dir_ / "repo"; }

  testsupport::LaunchOptions wizard() const {
    testsupport::LaunchOptions options;
    options.argv = {OMBREL_BINARY};
    options.workingDirectory = repo();
    const char* path = std::getenv("PATH");
    // The environment is replaced as a whole, and only PATH is carried over, with a fallback when
    // it is unset. The UTF-8 LANG makes the cursor show as "›", which fromList searches for.
    options.environment = {"PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"),
                           "TMPDIR=" + (dir_ / "tmp"), "TERM=xterm-256color", "LANG=C.UTF-8",
                           "HOME=" + (dir_ / "tmp")};
    options.width = 100;
    options.height = 30;
    return options;
  }

 private:
  testsupport::ScratchDir dir_{"confirm"};
};

// This returns an AssertionResult so callers can pass a failure straight back, carrying the screen
// as it was when waiting gave up.
testing::AssertionResult waitFor(PtyProcess& term, std::string_view text) {
  if (term.waitForText(text)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "gave up waiting for \"" << text << "\"; the screen:\n" << term.screenText();
}

// From the first stage to the final preview with the demo's rows as they are.
testing::AssertionResult toPreview(PtyProcess& term) {
  // Enter accepts each stage's rows unchanged. Each title is awaited before the next Enter is
  // sent, so no key lands on a stage that is still being drawn.
  if (auto ok = waitFor(term, "Preset"); !ok) return ok;
  for (const char* title : {"Package sections", "Optional app configs", "Kernel, bootloader and extras",
                            "Flatpaks and optional services", "Final preview"}) {
    term.send(keys::enter);
    if (auto ok = waitFor(term, title); !ok) return ok;
  }
  // The title alone can show before the plan has loaded; waiting for the plan's heading means it
  // has arrived.
  return waitFor(term, "Plan for the selection");
}

using Drive = std::function<testing::AssertionResult(PtyProcess&)>;

// Opens a list with `key`, moves the cursor down to the row `row`, opens
// its preview and confirms it with Enter.
Drive fromList(std::string key, std::string list, std::string row, std::string preview) {
  // The lambda captures by value because the Drive is called long after fromList has returned.
  return [=](PtyProcess& term) {
    term.send(key);
    if (auto ok = waitFor(term, list); !ok) return ok;
    // The cursor row is the first screen line holding "› ". This check is true only if that same
    // line holds the label, and it waits up to 2 s for that.
    const auto cursorOn = [&](const std::string& label) {
      return term.waitUntil([&](const testsupport::VirtualScreen& s) {
        for (const std::string& line : s.rows()) {
          if (line.find("› ") != std::string::npos) return line.find(label) != std::string::npos;
        }
        return false;
      }, 2s);
    };
    // The cursor is checked at positions 0 through 5, so the row must be among the first six. Each
    // failed check costs the 2 s wait.
    for (int downs = 0; !cursorOn(row); ++downs) {
      if (downs == 5) return testing::AssertionFailure() << "no row " << row << "; the screen:\n" << term.screenText();
      term.send(keys::down);
    }
    term.send(keys::enter);
    if (auto ok = waitFor(term, preview); !ok) return ok;
    // The hint shows once the preview has loaded; Enter waits for it.
    if (auto ok = waitFor(term, "with confirmation"); !ok) return ok;
    term.send(keys::enter);
    return testing::AssertionSuccess();
  };
}

// "n" on the final preview opens the save dialog. Waiting for the typed name to echo ensures every
// character has arrived before Enter.
Drive deviceNamed(std::string name) {
  return [=](PtyProcess& term) {
    term.send("n");
    if (auto ok = waitFor(term, "Save device preset"); !ok) return ok;
    term.send(name);
    if (auto ok = waitFor(term, "Name: " + name); !ok) return ok;
    term.send(keys::enter);
    return testing::AssertionSuccess();
  };
}

// Each case gets a fresh copy and a fresh wizard, so a saved preset or a restored backup cannot
// carry over into the next case.
TEST(Confirmations, TheDemoAsksAndEitherAnswerIsHonoured) {
  struct Case {
    const char* name;
    Drive act;         // from the final preview
    std::string question;  // empty: the step asks nothing
    std::string answer;    // typed at the question
    int status;
    std::vector<std::string> shown;  // in what is printed after the wizard
    bool devicesSaved;               // local/devices.json exists afterwards
  };
  // Both update drives open the same list but pick different rows. The unchanged proposal has
  // nothing to accept, so it asks nothing.
  const Drive backup = fromList("u", "Config backups", "2025-02-27T18-04-11", "Restore backup preview");
  const Drive ready = fromList("p", "Pending config updates", "terminal-colors", "Config update diff");
  const Drive unchanged = fromList("p", "Pending config updates", "tidewm-bar", "Config update diff");
  const std::string restoreQuestion =
      "Restore backup 2025-02-27T18-04-11 (14 files; the current ones are saved first)? [y/N]";
  const std::string acceptQuestion = "Accept proposal terminal-colors and write ~/.config/terminal/colors.conf? [y/N]";
  const std::string replaceQuestion = "The device preset desk-tower exists. Replace it? [y/N]";
  const Case cases[] = {
      {"backup, yes", backup, restoreQuestion, "y", 0,
       {"Would restore backup 2025-02-27T18-04-11", "Summary of the backup workflow"}, false},
      {"backup, no", backup, restoreQuestion, "n", 130,
       {"Declined: nothing was changed.", "Failed: exit status 130", kCancelled}, false},
      {"backup, Enter alone declines", backup, restoreQuestion, "", 130, {"Declined: nothing was changed.", kCancelled},
       false},
      {"ready update, yes", ready, acceptQuestion, "yes", 0,
       {"Would accept proposal terminal-colors", "Result: every step succeeded"}, false},
      {"ready update, no", ready, acceptQuestion, "N", 130, {"Declined: nothing was changed.", kCancelled}, false},
      {"unchanged update: nothing to ask, nothing to do", unchanged, "", "", 0,
       {"Proposal tidewm-bar changes nothing", "nothing to accept", "Result: every step succeeded"}, false},
      {"existing device name, yes", deviceNamed("desk-tower"), replaceQuestion, "y", 0,
       {"Saved device preset desk-tower"}, true},
      {"existing device name, no", deviceNamed("desk-tower"), replaceQuestion, "n", 130,
       {"Declined: nothing was changed.", "Cancelled. The device preset was not saved."}, false},
      {"a new device name asks nothing", deviceNamed("new-box"), "", "", 0, {"Saved device preset new-box"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DemoCopy demo;
    PtyProcess term(demo.wizard());
    ASSERT_TRUE(toPreview(term));
    ASSERT_TRUE(c.act(term));
    // An empty question means no prompt is awaited; a later check then requires that no "[y/N]"
    // appeared at all.
    if (!c.question.empty()) {
      ASSERT_TRUE(waitFor(term, c.question));
      // "\r" is the Enter key. With an empty answer only Enter is sent, which takes the default,
      // N.
      term.send(c.answer + "\r");
    }
    const std::optional<int> status = term.waitExit();
    ASSERT_TRUE(status.has_value()) << term.screenText();
    // WIFEXITED confirms the wizard ended by exiting rather than by a signal, so WEXITSTATUS is
    // meaningful.
    EXPECT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), c.status) << term.normalScreenText();
    const std::string after = term.normalScreenText();
    for (const std::string& text : c.shown) EXPECT_NE(after.find(text), std::string::npos) << text << "\n" << after;
    if (c.question.empty()) EXPECT_EQ(after.find("[y/N]"), std::string::npos) << after;
    // A decline must leave neither "Would …" line. Any other outcome must print no "Cancelled."
    // line.
    if (c.status == 130) {
      EXPECT_EQ(after.find("Would restore"), std::string::npos) << after;
      EXPECT_EQ(after.find("Would accept"), std::string::npos) << after;
    } else {
      EXPECT_EQ(after.find("Cancelled."), std::string::npos) << after;
    }
    // A declined replacement must leave local/devices.json absent, just as a workflow step does.
    EXPECT_EQ(fs::exists(demo.repo() / "local/devices.json"), c.devicesSaved);
  }
}

}  // namespace
