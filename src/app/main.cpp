#include <cstdio>
#include <string_view>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/repo_owner.hpp"
#include "app/startup.hpp"
#include "app/workflow.hpp"
#include "backend/backend.hpp"
#include "tui/runtime.hpp"
#include "wizard/update.hpp"
#include "wizard/view.hpp"

namespace app {
namespace {

base::Result<std::string> workingDirectory() {
  std::string dir(4096, '\0');
  while (::getcwd(dir.data(), dir.size()) == nullptr) {
    if (errno != ERANGE) return base::Error{std::string("getcwd: ") + std::strerror(errno)};
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const base::Result<Invocation> invocation = readCommandLine(arguments);
  if (!invocation) {
    std::fprintf(stderr, "%s\n%s\n", invocation.error().text.c_str(), std::string(helpHint()).c_str());
    return 2;
  }
  if (invocation.value().request != Request::wizard) {
    const std::string text = invocation.value().request == Request::help ? usageText() : versionLine();
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  for (const std::string& folder : invocation.value().folders) {
    if (::chdir(folder.c_str()) != 0) {
      return fail("Cannot enter the folder '" + folder + "': " + std::strerror(errno));
    }
  }

  base::Result<std::string> repo = workingDirectory();
  if (!repo) return fail(repo.error().text);
  // Before anything of the repository runs: root runs only its owner's code.
  const base::Result<std::optional<Owner>> owner = checkRepoOwner(repo.value());
  if (!owner) return fail(owner.error().text);

  base::Result<wizard::model> start = loadStartModel(repo.value());
  if (!start) return fail(start.error().text);

  tui::Program<wizard::model, wizard::Msg> program{wizard::Init, wizard::Update, wizard::View};
  tui::Options options;
  // A job still running when the wizard ends must not outlive it.
  options.onStop = backend::endCapturedChildren;
  base::Result<wizard::model> final = tui::run(program, std::move(start).value(), options);
  if (!final) return fail(final.error().text);

  // The wizard never changes the catalogue, so the final model's is the one
  // read at start; keeping a copy of its own would double its memory.
  return launch(final.value(), final.value().catalog, stdout, stderr, owner.value());
}

}  // namespace app
