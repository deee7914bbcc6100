/*
 * Tests base::writeAll on pipes from base::Pipe in four situations: a blocking write of a
 * megabyte, a non-blocking write that fills the pipe and is then resumed from its reported count,
 * writes to a pipe whose read end is closed and to an invalid descriptor, and a blocked write hit
 * by signals that do not restart calls. Each test checks the error and count in the returned
 * Written and, where data flows, that the reader got exactly the bytes sent. Readers run on their
 * own thread, and the write end is closed before joining them so that readToEnd sees end of file.
 */
#include "base/write_all.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "base/pipe.hpp"

namespace {

// More than a pipe holds, so that the writer has to wait and go on in parts.
std::string pattern(std::size_t size) {
  // Byte i is 'a' + i % 26, so i = 27 gives 'b'; a lost or repeated stretch shifts the letters and
  // fails the final comparison.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// Reads until read returns 0, which happens only once every write end is closed, or until it
// returns a negative value; an error ends the loop without a word, so the result can be short.
std::string readToEnd(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

TEST(WriteAll, ABlockingDescriptorTakesEveryByteInOrder) {
  base::Result<base::Pipe> made = base::Pipe::open();
  ASSERT_TRUE(made);
  base::Pipe& pipe = made.value();
  // 1 << 20 is 1,048,576 bytes.
  const std::string bytes = pattern(1 << 20);
  std::string received;
  // The reader starts first, because a blocking write larger than the pipe waits until someone
  // reads.
  std::thread reader([&] { received = readToEnd(pipe.read.get()); });
  const base::Written written = base::writeAll(pipe.write.get(), bytes);
  // Closing the write end gives the reader end of file; without it reader.join() would never
  // return.
  pipe.write.reset();
  reader.join();
  EXPECT_EQ(written.error, 0);
  EXPECT_EQ(written.count, bytes.size());
  EXPECT_EQ(received, bytes);
}

// With nobody reading, writeAll stops at the first write that would block and reports how many
// bytes the pipe had already accepted.
TEST(WriteAll, AFullNonBlockingDescriptorSaysHowFarItGot) {
  base::Result<base::Pipe> made = base::Pipe::open({.nonBlockingWrite = true});
  ASSERT_TRUE(made);
  base::Pipe& pipe = made.value();
  const std::string bytes = pattern(1 << 20);
  const base::Written first = base::writeAll(pipe.write.get(), bytes);
  EXPECT_TRUE(base::wouldBlock(first.error)) << first.error;
  ASSERT_GT(first.count, 0u);
  ASSERT_LT(first.count, bytes.size());

  // Going on from `count` once there is room delivers the rest, in order.
  std::string received;
  std::thread reader([&] { received = readToEnd(pipe.read.get()); });
  // Clearing O_NONBLOCK lets the second writeAll wait for the reader instead of failing again at
  // once.
  const int flags = ::fcntl(pipe.write.get(), F_GETFL);
  ASSERT_EQ(::fcntl(pipe.write.get(), F_SETFL, flags & ~O_NONBLOCK), 0);
  const base::Written rest = base::writeAll(pipe.write.get(), std::string_view(bytes).substr(first.count));
  pipe.write.reset();
  reader.join();
  EXPECT_EQ(rest.error, 0);
  EXPECT_EQ(first.count + rest.count, bytes.size());
  EXPECT_EQ(received, bytes);
}

TEST(WriteAll, AClosedReaderIsAnError) {
  base::Result<base::Pipe> made = base::Pipe::open();
  ASSERT_TRUE(made);
  base::Pipe& pipe = made.value();
  // With the read end closed first, the write cannot deliver anything and fails with EPIPE.
  pipe.read.reset();
  // SIGPIPE is ignored so that the failed write kills nothing; the previous action is put back
  // right after.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  const base::Written written = base::writeAll(pipe.write.get(), "lost");
  ::sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(written.error, EPIPE);
  EXPECT_EQ(written.count, 0u);
  // Descriptor -1 is never open, so the call reports EBADF.
  EXPECT_EQ(base::writeAll(-1, "x").error, EBADF);
}

// Atomic because the handler runs on the writer thread while the main thread resets and reads the
// count.
std::atomic<int> interruptions{0};
void countInterruption(int) { interruptions.fetch_add(1); }

// A signal whose handler does not restart calls makes a write that waits for
// room fail with EINTR; the write goes on, and nothing is lost or repeated.
TEST(WriteAll, GoesOnThroughInterruptions) {
  struct sigaction action {}, previous {};
  action.sa_handler = countInterruption;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  base::Result<base::Pipe> made = base::Pipe::open();
  ASSERT_TRUE(made);
  base::Pipe& pipe = made.value();
  const std::string bytes = pattern(1 << 20);
  // Assigned on the writer thread and read only after writer.join().
  base::Written written;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    written = base::writeAll(pipe.write.get(), bytes);
    done = true;
  });
  // Nobody reads yet: the writer waits for room, and each signal interrupts it.
  interruptions = 0;
  // Sends up to 20 signals, 10 ms apart, for about 200 ms in all, stopping early only if the
  // writer has already finished.
  for (int i = 0; i < 20 && !done; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::pthread_kill(writer.native_handle(), SIGUSR1);
  }
  std::string received;
  // The reader starts only after the signals, so the writer is still blocked for room while they
  // arrive.
  std::thread reader([&] { received = readToEnd(pipe.read.get()); });
  // The writer is joined before the write end is closed, because it is still using that
  // descriptor.
  writer.join();
  pipe.write.reset();
  reader.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_GT(interruptions.load(), 0);
  EXPECT_EQ(written.error, 0);
  EXPECT_EQ(written.count, bytes.size());
  EXPECT_EQ(received, bytes);
}

}  // namespace
