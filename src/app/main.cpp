#include <cstdio>
#include <string_view>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/app.hpp"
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
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("Ombrel TUI 0.1.2\n");
    return 0;
  }

  base::Result<std::string> repo = workingDirectory();
  if (!repo) return fail(repo.error().text);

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
  return launch(final.value(), final.value().catalog, stdout, stderr);
}

}  // namespace app
