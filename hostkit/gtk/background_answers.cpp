// Commands whose work may block run on worker threads, in queues that the
// commands name, each a small pool of its own; their answers go back to the
// page from the main thread, in the order they finish.

#include <map>

#include "app_impl.h"
#include "main_thread.h"

namespace hostkit {

namespace {

// At most this many commands of one queue run at once; later ones wait their turn.
constexpr int worker_threads = 4;

struct Job {
  std::function<InvokeAnswer()> work;
  std::function<void(InvokeAnswer)> deliver;
  InvokeAnswer answer;
};

gboolean deliver(gpointer data) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  job->deliver(std::move(job->answer));
  return G_SOURCE_REMOVE;
}

void run_job(gpointer data, gpointer) {
  auto* job = static_cast<Job*>(data);
  try {
    job->answer = job->work();
    if (job->answer.background) job->answer = InvokeAnswer::error("a background command answered with more work");
  } catch (...) {
    job->answer = InvokeAnswer::error(thrown_text(std::current_exception()));
  }
  job->work = nullptr;
  run_on_main_thread(deliver, job);
}

// The pool of a queue, made when its first command comes (main thread only).
GThreadPool* pool(const std::string& queue) {
  static std::map<std::string, GThreadPool*> pools;
  GThreadPool*& p = pools[queue];
  if (!p) p = g_thread_pool_new(run_job, nullptr, worker_threads, FALSE, nullptr);
  return p;
}

}  // namespace

std::string thrown_text(std::exception_ptr thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& e) {
    return std::string("the command failed: ") + e.what();
  } catch (...) {
    return "the command failed";
  }
}

void answer_in_background(const std::string& queue, std::function<InvokeAnswer()> work,
                          std::function<void(InvokeAnswer)> deliver) {
  g_thread_pool_push(pool(queue), new Job{std::move(work), std::move(deliver), {}}, nullptr);
}

}  // namespace hostkit
