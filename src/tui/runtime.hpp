#pragma once
// The model-update-view loop on the terminal's alternate screen.
//
// `run` owns the terminal for its whole duration: raw mode, alternate screen,
// hidden cursor, bracketed paste; and gives all of it back on every way out
// (quit, error, exception, termination signals). Keys and window sizes arrive as
// messages; jobs run on threads of their own and their one message comes back
// through the same queue. The loop never waits for a job.
#include <functional>
#include <string>
#include <utility>

#include "base/result.hpp"
#include "tui/colours.hpp"
#include "tui/events.hpp"

namespace tui {

// The three functions of a program. `update` takes the model by value (moved in
// by the runtime) and returns the next model and at most one command.
template <class Model, class Msg>
struct Program {
  std::function<Command<Msg>(const Model&)> init;
  std::function<std::pair<Model, Command<Msg>>(Model, Msg)> update;
  std::function<std::string(const Model&)> view;
  // Where the terminal's cursor stands after each frame, for screen readers
  // and a shown cursor; optional. Called with the model the view was drawn from.
  std::function<CursorPlace(const Model&)> cursor = nullptr;
};

struct Options {
  int input = 0;   // descriptor of the keyboard
  int output = 1;  // descriptor of the screen
  // Called on the loop's thread once the loop has ended (also when a
  // termination signal ends it), before the terminal is handed back: the place
  // to end work that jobs started.
  std::function<void()> onStop;
  // How colours are sent (see colourDepth).
  ColourDepth colours = ColourDepth::direct;
  // The terminal cannot show a full screen (TERM=dumb): `run` fails at once.
  bool dumb = false;
  // The terminal has an alternate screen to draw on; without one the user's
  // screen is scrolled out of the way first, and cleared at the end.
  bool alternateScreen = true;
  // For screen readers: the cursor shown, and every changed row written
  // whole, never shifted (see Redraw).
  bool accessible = false;
};

// Runs `program` on `initial` until an update returns Quit. Msg must be
// constructible from KeyEvent and from WindowSize.
template <class Model, class Msg>
base::Result<Model> run(const Program<Model, Msg>& program, Model initial, const Options& options);

}  // namespace tui

#include "tui/runtime_impl.hpp"
