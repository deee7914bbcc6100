#pragma once
// The template half of `run`; the terminal, signals, input and drawing are in
// session.cpp and terminal.cpp.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>

#include "tui/mailbox.hpp"
#include "tui/session.hpp"

namespace tui {

template <class Model, class Msg>
base::Result<Model> run(const Program<Model, Msg>& program, Model initial, const Options& options) {
  auto opened = detail::Session::open(options.input, options.output, options.colours, options.dumb,
                                     {.alternateScreen = options.alternateScreen, .showCursor = options.accessible},
                                     options.accessible ? Redraw::rows : Redraw::cells);
  if (!opened) return opened.error();
  detail::Session& session = *opened.value();

  // Shared with the job threads, which may outlive this loop.
  auto mailbox = std::make_shared<detail::Mailbox<Msg>>();
  if (!mailbox->wakeup().ok()) {
    // The failure to start is what the caller hears; a failed restore after it
    // would only hide the cause.
    static_cast<void>(session.close());
    return base::Error{"cannot start the terminal UI: no pipe for the jobs"};
  }

  Model model = std::move(initial);
  bool quit = false;
  std::optional<base::Error> failure;
  auto stop = [&options] {
    if (!options.onStop) return;
    try {
      options.onStop();
    } catch (...) {
      // Stopping is best effort; the terminal must still be given back.
    }
  };

  auto perform = [&](Command<Msg> command) {
    if (std::holds_alternative<Quit>(command)) {
      quit = true;
    } else if (auto* job = std::get_if<Job<Msg>>(&command); job != nullptr && *job) {
      // A job that throws ends the loop as the loop's own exceptions do, with
      // the terminal given back, rather than ending the process on its thread.
      std::thread([job = std::move(*job), mailbox]() {
        try {
          mailbox->post(job());
        } catch (const std::exception& e) {
          mailbox->fail(e.what());
        } catch (...) {
          mailbox->fail("unknown failure");
        }
      }).detach();
    }
  };
  // The model is moved through `update`, never copied. Drawing waits until
  // every message that was waiting has been handled: a burst of keys or a
  // resize storm costs one frame, not one per message.
  auto deliver = [&](Msg message) {
    if (quit) return;
    auto [next, command] = program.update(std::move(model), std::move(message));
    model = std::move(next);
    perform(std::move(command));
  };
  // While the terminal has not taken the last frame, the next waits: the
  // session's wait returns once it has, and the frame drawn then is the
  // latest.
  auto draw = [&] {
    if (quit || !session.ready()) return;
    if (program.cursor) {
      session.draw(program.view(model), program.cursor(model));
    } else {
      session.draw(program.view(model));
    }
  };

  try {
    perform(program.init(model));
    deliver(Msg(session.size()));
    draw();
    while (!quit) {
      detail::Input in = session.wait(mailbox->wakeup().fd());
      if (in.terminate != 0) {
        stop();
        session.die(in.terminate);
      }
      if (in.failure) {
        failure = base::Error{*in.failure};
        break;
      }
      if (in.size) deliver(Msg(*in.size));
      for (KeyEvent& key : in.keys) deliver(Msg(std::move(key)));
      if (in.woken) {
        for (Msg& message : mailbox->take()) deliver(std::move(message));
        if (std::optional<std::string> thrown = mailbox->failure()) {
          failure = base::Error{"terminal UI: a background job failed: " + *thrown};
          break;
        }
      }
      draw();
    }
  } catch (const std::exception& e) {
    failure = base::Error{std::string("terminal UI: ") + e.what()};
  } catch (...) {
    failure = base::Error{"terminal UI: unknown failure"};
  }

  stop();
  // The terminal is handed back on every way out; a failure to restore its
  // settings is this run's failure unless an earlier one ended it.
  if (base::Status restored = session.close(); !restored.ok() && !failure) failure = restored.error();
  if (failure) return *failure;
  return model;
}

}  // namespace tui
