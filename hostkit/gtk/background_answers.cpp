// Commands whose work may block run on a small pool of worker threads; their
// answers go back to the page from the main thread, in the order they finish.

#include "app_impl.h"

namespace hostkit {

namespace {

// At most this many blocking commands run at once; later ones wait their turn.
constexpr int worker_threads = 4;

struct Job {
  std::function<InvokeAnswer()> work;
  WebKitScriptMessageReply* reply;
  JSCContext* ctx;
  InvokeAnswer answer;
};

gboolean deliver(gpointer data) {
  auto* job = static_cast<Job*>(data);
  answer_message(job->reply, job->ctx, job->answer.ok, job->answer.text);
  webkit_script_message_reply_unref(job->reply);
  g_object_unref(job->ctx);
  delete job;
  return G_SOURCE_REMOVE;
}

void run_job(gpointer data, gpointer) {
  auto* job = static_cast<Job*>(data);
  try {
    job->answer = job->work();
    if (job->answer.background) job->answer = InvokeAnswer::error("a background command answered with more work");
  } catch (const std::exception& e) {
    job->answer = InvokeAnswer::error(std::string("the command failed: ") + e.what());
  } catch (...) {
    job->answer = InvokeAnswer::error("the command failed");
  }
  job->work = nullptr;
  g_main_context_invoke(nullptr, deliver, job);
}

GThreadPool* pool() {
  static GThreadPool* p = g_thread_pool_new(run_job, nullptr, worker_threads, FALSE, nullptr);
  return p;
}

}  // namespace

void answer_in_background(std::function<InvokeAnswer()> work, WebKitScriptMessageReply* reply, JSCContext* ctx) {
  auto* job = new Job{std::move(work), webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(ctx)), {}};
  g_thread_pool_push(pool(), job, nullptr);
}

}  // namespace hostkit
