#include "base/caught_signals.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <exception>

namespace {

using base::CaughtSignals;

void foundOnArrival(int) {}

using Handler = void (*)(int);

Handler handlerOf(int signal) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

// Sets `handler` for `signal` for the length of a test, and puts back what was there.
class Disposition {
 public:
  Disposition(int signal, Handler handler) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, &saved_);
  }
  ~Disposition() { ::sigaction(signal_, &saved_, nullptr); }

 private:
  int signal_;
  struct sigaction saved_ {};
};

// The signal numbers read from `fd` until it has none left.
std::vector<int> arrivals(int fd) {
  std::vector<int> numbers;
  unsigned char byte;
  while (::read(fd, &byte, 1) == 1) numbers.push_back(byte);
  return numbers;
}

CaughtSignals installed(const CaughtSignals::Plan& plan) {
  base::Result<CaughtSignals> caught = CaughtSignals::install(plan);
  EXPECT_TRUE(caught) << caught.error().text;
  return caught ? std::move(caught).value() : CaughtSignals{};
}

TEST(CaughtSignals, HandsOutEachArrivalAndRemembersTheFirst) {
  const Disposition usr1(SIGUSR1, SIG_DFL), usr2(SIGUSR2, SIG_DFL);
  CaughtSignals::Plan plan;
  plan.passed = {SIGUSR1, SIGUSR2};
  CaughtSignals caught = installed(plan);
  ASSERT_GE(caught.fd(), 0);
  EXPECT_EQ(caught.received(), 0);
  EXPECT_EQ(arrivals(caught.fd()), std::vector<int>{});  // nothing yet, and reading never waits
  ::raise(SIGUSR2);
  ::raise(SIGUSR1);
  ::raise(SIGUSR2);
  EXPECT_EQ(arrivals(caught.fd()), (std::vector<int>{SIGUSR2, SIGUSR1, SIGUSR2}));
  EXPECT_EQ(caught.received(), SIGUSR2);
}

// A noticed signal reaches the descriptor but is never the one that asked to end.
TEST(CaughtSignals, NoticedSignalsAreNewsNotRequests) {
  const Disposition usr1(SIGUSR1, SIG_IGN), usr2(SIGUSR2, SIG_DFL);
  CaughtSignals::Plan plan;
  plan.passed = {SIGUSR2};
  plan.noticed = {SIGUSR1};
  {
    CaughtSignals caught = installed(plan);
    ::raise(SIGUSR1);
    EXPECT_EQ(arrivals(caught.fd()), std::vector<int>{SIGUSR1});
    EXPECT_EQ(caught.received(), 0);
    ::raise(SIGUSR2);
    ::raise(SIGUSR1);
    EXPECT_EQ(arrivals(caught.fd()), (std::vector<int>{SIGUSR2, SIGUSR1}));
    EXPECT_EQ(caught.received(), SIGUSR2);
  }
  EXPECT_EQ(handlerOf(SIGUSR1), SIG_IGN);
}

TEST(CaughtSignals, PutsBackWhatWasFoundOnArrival) {
  struct Case {
    const char* name;
    Handler found;
    bool always;
    Handler whileInstalled;  // nullptr: ours
  };
  const Case cases[] = {
      {"default, passed", SIG_DFL, false, nullptr},
      {"a handler, passed", foundOnArrival, false, nullptr},
      {"ignored, passed: stays ignored", SIG_IGN, false, SIG_IGN},
      {"ignored, always passed", SIG_IGN, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Disposition usr1(SIGUSR1, c.found);
    {
      CaughtSignals::Plan plan;
      (c.always ? plan.alwaysPassed : plan.passed) = {SIGUSR1};
      CaughtSignals caught = installed(plan);
      if (c.whileInstalled != nullptr) {
        EXPECT_EQ(handlerOf(SIGUSR1), c.whileInstalled);
        ::raise(SIGUSR1);
        EXPECT_EQ(arrivals(caught.fd()), std::vector<int>{});
        EXPECT_EQ(caught.received(), 0);
      } else {
        EXPECT_NE(handlerOf(SIGUSR1), c.found);
        ::raise(SIGUSR1);
        EXPECT_EQ(arrivals(caught.fd()), std::vector<int>{SIGUSR1});
      }
    }
    EXPECT_EQ(handlerOf(SIGUSR1), c.found);
  }
}

TEST(CaughtSignals, OneSetAtATimeAndItsOwnerRestores) {
  const Disposition usr1(SIGUSR1, foundOnArrival);
  CaughtSignals::Plan plan;
  plan.passed = {SIGUSR1};
  {
    CaughtSignals first = installed(plan);
    const base::Result<CaughtSignals> second = CaughtSignals::install(plan);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text, "signals are already caught");

    // A move hands the set over: the moved-from one restores nothing.
    CaughtSignals owner;
    owner = std::move(first);
    first = CaughtSignals{};
    ::raise(SIGUSR1);
    EXPECT_EQ(arrivals(owner.fd()), std::vector<int>{SIGUSR1});
    EXPECT_EQ(owner.received(), SIGUSR1);
  }
  EXPECT_EQ(handlerOf(SIGUSR1), &foundOnArrival);
  // Once restored, a new set may be installed.
  CaughtSignals again = installed(plan);
  EXPECT_NE(handlerOf(SIGUSR1), &foundOnArrival);
}

// Signals set aside while a child they are meant for runs: ignored, and
// afterwards what was there before, an installed set's handler included.
TEST(IgnoredSignals, IgnoresWhileAliveAndPutsBackWhatItFound) {
  const Disposition usr1(SIGUSR1, foundOnArrival), usr2(SIGUSR2, SIG_DFL);
  CaughtSignals::Plan plan;
  plan.passed = {SIGUSR2};
  CaughtSignals caught = installed(plan);
  const Handler ours = handlerOf(SIGUSR2);
  {
    const base::IgnoredSignals ignored({SIGUSR1, SIGUSR2});
    EXPECT_EQ(handlerOf(SIGUSR1), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGUSR2), SIG_IGN);
    ::raise(SIGUSR2);
    EXPECT_EQ(arrivals(caught.fd()), std::vector<int>{});
  }
  EXPECT_EQ(handlerOf(SIGUSR1), &foundOnArrival);
  EXPECT_EQ(handlerOf(SIGUSR2), ours);
  ::raise(SIGUSR2);
  EXPECT_EQ(arrivals(caught.fd()), std::vector<int>{SIGUSR2});
}

// After a signal's default action was let run, it is caught again as
// planned, and the disposition to put back is still the one found first.
TEST(CaughtSignals, CatchesAgainAfterTheDefaultActionRan) {
  const Disposition usr1(SIGUSR1, foundOnArrival);
  CaughtSignals::Plan plan;
  plan.passed = {SIGUSR1};
  {
    CaughtSignals caught = installed(plan);
    const Disposition defaultMeanwhile(SIGUSR1, SIG_IGN);
    caught.catchAgain(SIGUSR1);
    caught.catchAgain(SIGUSR2);  // not planned: left alone
    EXPECT_EQ(handlerOf(SIGUSR2), SIG_DFL);
    ::raise(SIGUSR1);
    EXPECT_EQ(arrivals(caught.fd()), std::vector<int>{SIGUSR1});
  }
  EXPECT_EQ(handlerOf(SIGUSR1), &foundOnArrival);
}

void sayPutInOrder() {
  constexpr char text[] = "put in order\n";
  [[maybe_unused]] const ssize_t n = ::write(2, text, sizeof text - 1);
}

void previousTerminate() {
  constexpr char text[] = "previous terminate handler\n";
  [[maybe_unused]] const ssize_t n = ::write(2, text, sizeof text - 1);
  std::abort();
}

TEST(CaughtSignalsDeathTest, AFatalSignalOrTerminatePutsThingsInOrderFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CaughtSignals::Plan plan;
  plan.fatal = {SIGSEGV, SIGABRT};
  plan.beforeFatal = sayPutInOrder;
  EXPECT_EXIT(
      {
        CaughtSignals caught = installed(plan);
        ::raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGSEGV), "put in order");
  EXPECT_EXIT(
      {
        std::set_terminate(previousTerminate);
        CaughtSignals caught = installed(plan);
        std::terminate();
      },
      testing::KilledBySignal(SIGABRT), "put in order\n(.|\n)*previous terminate handler");
  // Restored: the terminate handler found on arrival alone runs.
  EXPECT_EXIT(
      {
        std::set_terminate(previousTerminate);
        { CaughtSignals caught = installed(plan); }
        std::terminate();
      },
      testing::KilledBySignal(SIGABRT), "^previous terminate handler");
}

}  // namespace
