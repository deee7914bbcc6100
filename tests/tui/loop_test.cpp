// tui::run in this process on a pseudo-terminal pair: what the program's
// functions see, in what order, and that the model is never copied.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tui/runtime.hpp"

namespace {

using Msg = std::variant<tui::KeyEvent, tui::WindowSize>;

// Counts its copies: the loop must move the model through update.
struct Counted {
  std::vector<std::string> seen;
  static inline int copies = 0;
  Counted() = default;
  Counted(const Counted& other) : seen(other.seen) { ++copies; }
  Counted(Counted&&) = default;
  Counted& operator=(const Counted& other) {
    seen = other.seen;
    ++copies;
    return *this;
  }
  Counted& operator=(Counted&&) = default;
};

// A pseudo-terminal pair: the program side for run, the keyboard-and-screen
// side for the test.
struct PtyPair {
  int master = -1;
  int slave = -1;
  PtyPair(int width, int height) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::grantpt(master);
    ::unlockpt(master);
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(width);
    ws.ws_row = static_cast<unsigned short>(height);
    ::ioctl(master, TIOCSWINSZ, &ws);
  }
  ~PtyPair() {
    ::close(slave);
    ::close(master);
  }
};

// Plays the terminal: once the first frame is drawn, types `keys`; reads the
// screen side until told to stop, so that the loop never blocks on writing.
class Typist {
 public:
  Typist(int master, std::string keys)
      : thread_([this, master, keys = std::move(keys)] {
          std::string output;
          bool typed = false;
          while (!stop_) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            output.append(buffer, static_cast<std::size_t>(n));
            if (!typed && output.find("\x1b[?2026l") != std::string::npos) {
              typed = true;
              [[maybe_unused]] ssize_t w = ::write(master, keys.data(), keys.size());
            }
          }
        }) {}
  ~Typist() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(Loop, MessagesInOrderWithTheModelMovedThroughUpdate) {
  PtyPair pty(100, 30);
  int inits = 0;
  int views = 0;
  int stops = 0;
  std::thread::id stopThread;
  tui::Program<Counted, Msg> program;
  program.init = [&](const Counted&) {
    ++inits;
    return tui::Command<Msg>{};
  };
  // The empty command is spelled out: `{std::move(model), {}}` would pick the pair's
  // copying constructor.
  program.update = [](Counted model, Msg msg) -> std::pair<Counted, tui::Command<Msg>> {
    if (auto* size = std::get_if<tui::WindowSize>(&msg)) {
      model.seen.push_back("size " + std::to_string(size->width) + "x" + std::to_string(size->height));
      return {std::move(model), tui::Command<Msg>()};
    }
    const std::string name = std::get<tui::KeyEvent>(msg).name;
    model.seen.push_back(name);
    if (name == "q") return {std::move(model), tui::Quit{}};
    return {std::move(model), tui::Command<Msg>()};
  };
  program.view = [&](const Counted& model) {
    ++views;
    return "messages: " + std::to_string(model.seen.size());
  };
  tui::Options options;
  options.input = pty.slave;
  options.output = pty.slave;
  options.onStop = [&] {
    ++stops;
    stopThread = std::this_thread::get_id();
  };

  Counted::copies = 0;
  base::Result<Counted> result = [&] {
    Typist typist(pty.master, "a \x1b[A\x1bxq");
    return tui::run(program, Counted{}, options);
  }();

  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(result.value().seen, (std::vector<std::string>{"size 100x30", "a", " ", "up", "alt+x", "q"}));
  EXPECT_EQ(Counted::copies, 0);
  EXPECT_EQ(inits, 1);
  // The keys were written at once: they are handled as one batch, drawn once
  // (not at all, since the batch ends with the quit), not once per key.
  EXPECT_LE(views, 2) << "a frame per key written at once";
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(stopThread, std::this_thread::get_id());
}

TEST(Loop, QuitFromInitEndsBeforeAnyMessage) {
  PtyPair pty(80, 24);
  int updates = 0;
  tui::Program<int, Msg> program{
      [](const int&) { return tui::Command<Msg>{tui::Quit{}}; },
      [&](int model, Msg) -> std::pair<int, tui::Command<Msg>> {
        ++updates;
        return {model, {}};
      },
      [](const int&) { return std::string("x"); }};
  tui::Options options;
  options.input = pty.slave;
  options.output = pty.slave;
  Typist typist(pty.master, "");
  base::Result<int> result = tui::run(program, 7, options);
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(result.value(), 7);
  EXPECT_EQ(updates, 0);
}

TEST(Loop, DescriptorsThatAreNoTerminalAreAnError) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  PtyPair pty(80, 24);
  struct Case {
    const char* name;
    int input;
    int output;
    const char* text;
  };
  const Case cases[] = {
      {"input", fds[0], pty.slave, "cannot start the terminal UI: standard input is not a terminal"},
      {"output", pty.slave, fds[1], "cannot start the terminal UI: standard output is not a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tui::Program<int, Msg> program{[](const int&) { return tui::Command<Msg>{}; },
                                   [](int model, Msg) -> std::pair<int, tui::Command<Msg>> { return {model, {}}; },
                                   [](const int&) { return std::string(); }};
    tui::Options options;
    options.input = c.input;
    options.output = c.output;
    base::Result<int> result = tui::run(program, 0, options);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, c.text);
  }
  ::close(fds[1]);
  char byte;
  EXPECT_EQ(::read(fds[0], &byte, 1), 0) << "something was written to the pipe";
  ::close(fds[0]);
}

// A job that throws on its thread ends the loop with its text, the terminal's
// settings as they were, the stop hook run and the program still alive.
TEST(Loop, AJobThatThrowsEndsTheLoopWithItsText) {
  PtyPair pty(80, 24);
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  int stops = 0;
  tui::Program<int, Msg> program;
  program.init = [](const int&) {
    return tui::Command<Msg>{tui::Job<Msg>{[]() -> Msg { throw std::runtime_error("catalogue exploded"); }}};
  };
  program.update = [](int model, Msg) -> std::pair<int, tui::Command<Msg>> { return {model + 1, {}}; };
  program.view = [](const int&) { return std::string("waiting"); };
  tui::Options options;
  options.input = pty.slave;
  options.output = pty.slave;
  options.onStop = [&] { ++stops; };
  base::Result<int> result = [&] {
    Typist typist(pty.master, "");
    return tui::run(program, 0, options);
  }();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "terminal UI: a background job failed: catalogue exploded");
  EXPECT_EQ(stops, 1);
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

}  // namespace
