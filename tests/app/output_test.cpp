// Whether what was printed reached its file, and why not: the reason of the
// write that failed, also when a later flush had nothing left to write.
#include "app/output.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "support/files.hpp"

namespace {

// A file size limit makes writes fail the way a full disk does, also for
// root; an empty write still succeeds there, so it cannot tell the reason.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    handler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old_;
    tight.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &tight);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, handler_);
  }

 private:
  struct rlimit old_ {};
  sighandler_t handler_;
};

TEST(Output, SaysWhyWhatWasPrintedDidNotArrive) {
  struct Case {
    const char* name;
    std::function<void(std::FILE*)> print;
    std::optional<std::string> failure;
  };
  const std::string big(100, 'x');
  const Case cases[] = {
      {"all of it fits", [](std::FILE* out) { std::fputs("short\n", out); }, std::nullopt},
      {"the last flush fails", [&](std::FILE* out) { std::fputs(big.c_str(), out); },
       "write error: File too large"},
      // A step's flush failed; stdio keeps only a flag, and the last flush has
      // nothing left to write and succeeds.
      {"an earlier flush failed",
       [&](std::FILE* out) {
         std::fputs(big.c_str(), out);
         app::flushOutput(out);
       },
       "write error: File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    std::FILE* out = std::fopen((dir / "out").c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::optional<std::string> failure;
    {
      FileSizeLimit limit(10);
      c.print(out);
      failure = app::outputFailure(out);
    }
    std::fclose(out);
    EXPECT_EQ(failure, c.failure);
  }
}

}  // namespace
