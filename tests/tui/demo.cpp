// A small program on the terminal runtime for the end-to-end tests: shows the
// last key's name and the window size, runs jobs, and misbehaves on request.
//   q quit · f fast job · s job that never ends · x exception in update · z abort
//   t exception in a job · d job that waits for the file "release" in the
//   working directory and then writes the file "finished" before it returns
//   h fills the whole window, with a letter that changes with every key, so
//   that each key redraws every row
// With DEMO_STOP_FILE set, the stop callback writes "stopped" to that file.
// After the loop it prints a summary and reads one line from standard input.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>

#include "tui/runtime.hpp"

namespace {

struct JobDone {
  std::string text;
};
using Msg = std::variant<tui::KeyEvent, tui::WindowSize, JobDone>;

struct Demo {
  std::string last = "none";
  tui::WindowSize size;
  std::string job = "idle";
  int keys = 0;
  bool huge = false;
};

// Control bytes (from pastes) would move the cursor: show them as '?'.
std::string printable(std::string s) {
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return s;
}

std::pair<Demo, tui::Command<Msg>> update(Demo model, Msg msg) {
  if (auto* size = std::get_if<tui::WindowSize>(&msg)) {
    model.size = *size;
    return {std::move(model), tui::Command<Msg>()};
  }
  if (auto* done = std::get_if<JobDone>(&msg)) {
    model.job = done->text;
    return {std::move(model), tui::Command<Msg>()};
  }
  const tui::KeyEvent& key = std::get<tui::KeyEvent>(msg);
  ++model.keys;
  model.last = key.name;
  if (key.name == "q") return {std::move(model), tui::Quit{}};
  if (key.name == "x") throw std::runtime_error("boom");
  if (key.name == "z") std::abort();
  if (key.name == "h") model.huge = true;
  if (key.name == "f") {
    model.job = "running";
    return {std::move(model), tui::Job<Msg>([] { return Msg(JobDone{"fast done"}); })};
  }
  if (key.name == "s") {
    model.job = "running";
    return {std::move(model), tui::Job<Msg>([] {
              for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
              return Msg(JobDone{"never"});
            })};
  }
  if (key.name == "t") {
    model.job = "running";
    return {std::move(model), tui::Job<Msg>([]() -> Msg { throw std::runtime_error("job failed"); })};
  }
  if (key.name == "d") {
    model.job = "running";
    return {std::move(model), tui::Job<Msg>([] {
              while (!std::filesystem::exists("release")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
              std::ofstream("finished") << "finished";
              return Msg(JobDone{"released"});
            })};
  }
  return {std::move(model), tui::Command<Msg>()};
}

std::string view(const Demo& model) {
  std::string long_line = "\x1b[32m";
  for (int i = 0; i < 30; ++i) long_line += "0123456789";
  long_line += "\x1b[0m";
  std::string screen = "last: " + printable(model.last) + "\nsize: " + std::to_string(model.size.width) + "x" +
                       std::to_string(model.size.height) + "\njob: " + model.job + "\n" + long_line + "\nend\n";
  if (model.huge) {
    const std::string row(static_cast<std::size_t>(model.size.width), static_cast<char>('a' + model.keys % 26));
    for (int i = 0; i < model.size.height; ++i) screen += row + "\n";
  }
  return screen;
}

}  // namespace

int main() {
  tui::Program<Demo, Msg> program{[](const Demo&) { return tui::Command<Msg>{}; }, update, view};
  tui::Options options;
  options.onStop = [] {
    if (const char* path = std::getenv("DEMO_STOP_FILE")) std::ofstream(path) << "stopped";
  };
  auto result = tui::run(program, Demo{}, options);
  if (!result) {
    std::cerr << result.error().text << "\n";
    return 1;
  }
  std::cout << "final: " << printable(result.value().last) << "\nkeys: " << result.value().keys
            << "\ntype a line:" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  std::cout << "read: " << line << std::endl;
  return 0;
}
