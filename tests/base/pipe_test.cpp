/*
 * Tests how base::Pipe::open builds its two ends: the flags set non-blocking mode for each end
 * separately, every case checks that both ends are close-on-exec, and aboveStandard keeps both
 * numbers above 2. A failed open reports its errno and matching text.
 */
#include "base/pipe.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

#include "base/errno_text.hpp"

namespace {

// O_NONBLOCK is a file status flag, read with F_GETFL, while FD_CLOEXEC is a descriptor flag, read
// with F_GETFD.
bool nonBlocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }
bool closeOnExec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(Pipe, EachEndIsMadeAsAsked) {
  struct Case {
    base::PipeFlags flags;
    bool readNonBlocking, writeNonBlocking;
  };
  // The last case shows that aboveStandard leaves each end's blocking mode as the other flags set
  // it.
  const Case cases[] = {
      {{}, false, false},
      {{.nonBlockingRead = true}, true, false},
      {{.nonBlockingWrite = true}, false, true},
      {{.nonBlockingRead = true, .nonBlockingWrite = true}, true, true},
      {{.nonBlockingWrite = true, .aboveStandard = true}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "read " << c.readNonBlocking << ", write " << c.writeNonBlocking);
    base::Result<base::Pipe> made = base::Pipe::open(c.flags);
    ASSERT_TRUE(made) << made.error().text;
    const base::Pipe& pipe = made.value();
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
  // Standard input is kept at a number of 3 or more so it can be put back after 0 is closed; -1
  // means it is not restored.
  const int savedInput = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ::close(0);
  std::optional<base::Result<base::Pipe>> plain = base::Pipe::open();
  // A failed open gives -1, so the later check for 0 fails instead of reading an error.
  const int plainRead = *plain ? plain->value().read.get() : -1;
  plain.reset();  // frees 0 again
  base::Result<base::Pipe> madeAbove = base::Pipe::open({.aboveStandard = true});
  if (savedInput >= 0) {
    ::dup2(savedInput, 0);
    ::close(savedInput);
  }
  // Assertions come only after standard input is back, so a failure never leaves 0 closed.
  ASSERT_TRUE(madeAbove);
  const base::Pipe& above = madeAbove.value();
  EXPECT_EQ(plainRead, 0);
  EXPECT_GT(above.read.get(), 2);
  EXPECT_GT(above.write.get(), 2);
  EXPECT_TRUE(closeOnExec(above.read.get()));
  EXPECT_TRUE(closeOnExec(above.write.get()));
}

TEST(Pipe, FailureCarriesTheErrorNumberAndItsText) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  // A soft limit of 0 makes any new descriptor fail with EMFILE; the limit is restored before
  // checking.
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  const base::Result<base::Pipe> pipe = base::Pipe::open();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().number, EMFILE);
  EXPECT_EQ(pipe.error().text, base::errnoText(EMFILE));
}

}  // namespace
