#include "base/pipe.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool nonBlocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }
bool closeOnExec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(Pipe, EachEndIsMadeAsAsked) {
  struct Case {
    base::PipeFlags flags;
    bool readNonBlocking, writeNonBlocking;
  };
  const Case cases[] = {
      {{}, false, false},
      {{.nonBlockingRead = true}, true, false},
      {{.nonBlockingWrite = true}, false, true},
      {{.nonBlockingRead = true, .nonBlockingWrite = true}, true, true},
      {{.nonBlockingWrite = true, .aboveStandard = true}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "read " << c.readNonBlocking << ", write " << c.writeNonBlocking);
    base::Pipe pipe;
    ASSERT_EQ(base::Pipe::open(pipe, c.flags), std::nullopt);
    ASSERT_TRUE(pipe.read.valid());
    ASSERT_TRUE(pipe.write.valid());
    EXPECT_EQ(nonBlocking(pipe.read.get()), c.readNonBlocking);
    EXPECT_EQ(nonBlocking(pipe.write.get()), c.writeNonBlocking);
    EXPECT_TRUE(closeOnExec(pipe.read.get()));
    EXPECT_TRUE(closeOnExec(pipe.write.get()));
    // And the two are the ends of one pipe.
    ASSERT_EQ(::write(pipe.write.get(), "x", 1), 1);
    char byte = 0;
    ASSERT_EQ(::read(pipe.read.get(), &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
  }
}

// With the standard input closed, the lowest free number is 0: a pipe asked
// to stay above the standard numbers must not take it.
TEST(Pipe, StaysAboveTheStandardNumbersWhenAsked) {
  const int savedInput = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ::close(0);
  base::Pipe plain;
  base::Pipe above;
  const std::optional<int> plainError = base::Pipe::open(plain);
  const int plainRead = plain.read.get();
  plain = base::Pipe{};  // frees 0 again
  const std::optional<int> aboveError = base::Pipe::open(above, {.aboveStandard = true});
  if (savedInput >= 0) {
    ::dup2(savedInput, 0);
    ::close(savedInput);
  }
  ASSERT_EQ(plainError, std::nullopt);
  ASSERT_EQ(aboveError, std::nullopt);
  EXPECT_EQ(plainRead, 0);
  EXPECT_GT(above.read.get(), 2);
  EXPECT_GT(above.write.get(), 2);
  EXPECT_TRUE(closeOnExec(above.read.get()));
  EXPECT_TRUE(closeOnExec(above.write.get()));
}

TEST(Pipe, FailureIsTheErrorNumberWithNeitherEndHeld) {
  base::Pipe pipe;
  ASSERT_EQ(base::Pipe::open(pipe), std::nullopt);
  // A pipe already held is let go by the attempt, whatever its outcome.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  const std::optional<int> error = base::Pipe::open(pipe);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(error, EMFILE);
  EXPECT_FALSE(pipe.read.valid());
  EXPECT_FALSE(pipe.write.valid());
}

}  // namespace
