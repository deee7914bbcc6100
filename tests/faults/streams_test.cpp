// The program's own standard streams when they are not what a terminal gives:
// closed at start, or a file that cannot take what is written to it.
#include <sys/wait.h>

#include "faults/harness.hpp"
#include "support/run_program.hpp"

namespace faults {
namespace {

using testsupport::Ran;

// A saved selection the unattended modes take: configs, so `--run configs` has a step.
const std::string kSaved = R"({"name": "", "profile": "stock", "groups": ["base"], "configs": ["terminal"]})";

void saveSelection(const FaultRepo& repo, const std::string& content = kSaved) {
  std::filesystem::create_directories(repo.root() + "/local");
  writeFile(repo.selectionPath(), content);
}

// The program with `args` through the launcher (`launcherOptions`), without a
// terminal, as a script or a service manager would start it.
Ran runThrough(const FaultRepo& repo, const std::vector<std::string>& launcherOptions,
               const std::vector<std::string>& args) {
  testsupport::LaunchOptions options = repo.program(launcherOptions);
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  return testsupport::runProgram(options.argv, options.workingDirectory, options.environment);
}

TEST(Streams, ClosedStandardStreamsLeaveTheStepsTheirOwn) {
  // Closed input and output, as some service managers start a program: the
  // program's first own descriptors must not take their numbers, or what it
  // prints lands in its own signal pipe and the steps lose their streams.
  FaultRepo repo;
  saveSelection(repo);
  const Ran ran = runThrough(repo, {"--only-standard-streams", "--close", "0", "--close", "1"}, {"--run", "configs"});
  EXPECT_EQ(ran.status, 0) << "signal " << ran.signal << "\n" << ran.err;
  EXPECT_EQ(ran.err, "");

  std::vector<std::vector<std::string>> options;
  for (const Call& call : repo.calls()) {
    SCOPED_TRACE(testing::PrintToString(call.args));
    std::vector<std::string> args = call.args;
    if (args.size() >= 4 && args[2] == "--run-id") args.erase(args.begin(), args.begin() + 4);
    options.push_back(args.empty() ? args : std::vector<std::string>{args.front()});
    std::vector<int> open;
    for (const auto& [fd, target] : call.descriptors) open.push_back(fd);
    EXPECT_EQ(open, (std::vector<int>{0, 1, 2})) << testing::PrintToString(call.descriptors);
    if (call.descriptors.count(1) != 0 && call.args.size() >= 4 && call.args[2] == "--run-id") {
      // A step shares our streams: ours were closed, so both are /dev/null.
      EXPECT_EQ(call.descriptors.at(0), "/dev/null");
      EXPECT_EQ(call.descriptors.at(1), "/dev/null");
    }
  }
  EXPECT_EQ(options, (std::vector<std::vector<std::string>>{
                         {"--catalog"}, {"--plan"}, {"--apply-configs"}, {"--summary"}}));
}

}  // namespace
}  // namespace faults
