// Answers of commands that ran on a worker, and other work posted from workers,
// run on the main thread only: while no main loop runs (as the application
// starts, and after its run has ended while the windows close) they wait until
// the main thread takes them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app_impl.h"
#include "main_thread.h"

namespace {

using namespace std::chrono_literals;

// Gives a worker time to finish while this thread iterates no loop.
template <typename Done>
void wait_without_loop(const Done& done) {
  for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(5ms);
}

template <typename Done>
void iterate_until(const Done& done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
}

TEST(BackgroundAnswers, WaitWhileNoLoopRunsThenRunOnTheMainThread) {
  hostkit::mark_main_thread();
  const auto main_thread = std::this_thread::get_id();
  struct Case {
    const char* what;
    std::function<void(std::function<void()> record)> post;
  };
  const Case cases[] = {
      {"a command's answer", [](std::function<void()> record) {
         hostkit::answer_in_background("", [] { return hostkit::InvokeAnswer::null(); },
                                       [record](hostkit::InvokeAnswer) { record(); });
       }},
      {"work posted from a worker", [](std::function<void()> record) {
         std::thread([record] { hostkit::run_on_main_thread(record); }).join();
       }},
  };
  for (const auto& c : cases) {
    std::atomic<bool> ran{false};
    std::thread::id ran_on;
    c.post([&] {
      ran_on = std::this_thread::get_id();
      ran = true;
    });
    wait_without_loop([&] { return ran.load(); });
    EXPECT_FALSE(ran) << c.what << " ran before the main thread took it";
    iterate_until([&] { return ran.load(); });
    EXPECT_TRUE(ran) << c.what << " never ran";
    EXPECT_EQ(ran_on, main_thread) << c.what << " ran on another thread";
  }
}

}  // namespace
