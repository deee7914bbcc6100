#include "app/wait_notice.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include "base/write_all.hpp"
#include "text/text.hpp"

namespace app {
namespace {

// A notice that the terminal does not take is only a notice: it is left out.
void put(int fd, std::string_view bytes) { static_cast<void>(base::writeAll(fd, bytes)); }

}  // namespace

WaitNotice::WaitNotice(std::string text, std::chrono::milliseconds delay, int output, int input)
    : text_(std::move(text)), output_(output), input_(input) {
  if (!::isatty(output_)) return;
  timer_ = std::thread([this, delay] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!over_.wait_for(lock, delay, [this] { return done_; })) show();
  });
}

WaitNotice::~WaitNotice() {
  if (!timer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  over_.notify_one();
  timer_.join();
  if (shown_) put(output_, "\r\x1b[K");
  if (echoOff_) ::tcsetattr(input_, TCSANOW, &saved_);
}

// Under the lock: the destructor waits for it.
void WaitNotice::show() {
  // Keys typed meanwhile are not echoed onto the terminal; they wait in its
  // input. Only in the foreground: a background job that changes the
  // terminal's settings is stopped for it.
  if (::isatty(input_) && ::tcgetpgrp(input_) == ::getpgrp() && ::tcgetattr(input_, &saved_) == 0 &&
      (saved_.c_lflag & ECHO)) {
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    echoOff_ = ::tcsetattr(input_, TCSANOW, &quiet) == 0;
  }
  winsize ws{};
  const int cells = ::ioctl(output_, TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
  // Narrower than the window, so that the line never wraps and one erase takes it all.
  put(output_, cells > 0 ? text::truncate(text_, cells - 1, "") : text_);
  shown_ = true;
}

}  // namespace app
