#pragma once
// A line on the terminal saying what the program waits for, once a wait has
// lasted: a slow backend would otherwise leave a blank terminal that echoes
// the keys typed meanwhile.
#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace app {

class WaitNotice {
 public:
  // After `delay`, when `output` is a terminal, writes `text` there, cut to the
  // window's width, and turns the echo of `input` off while we are in the
  // terminal's foreground. Nothing at all when `output` is no terminal.
  WaitNotice(std::string text, std::chrono::milliseconds delay, int output = 2, int input = 0);
  // Erases the line (carriage return, erase to its end), so that what is
  // written next takes its place, and turns the echo back on.
  ~WaitNotice();
  WaitNotice(const WaitNotice&) = delete;
  WaitNotice& operator=(const WaitNotice&) = delete;

 private:
  void show();

  std::string text_;
  int output_;
  int input_;
  std::mutex mutex_;
  std::condition_variable over_;
  bool done_ = false;
  bool shown_ = false;
  bool echoOff_ = false;
  termios saved_{};
  std::thread timer_;
};

}  // namespace app
