// Work handed to the main thread, which alone may touch GTK and WebKit.
//
// GLib's g_main_context_invoke runs its function at once on the calling
// thread whenever that thread can take the default main context, and any
// thread can while the main loop is not running: before the application's
// run starts and after it ends, as the windows close. Work posted that way
// from a worker would then answer the page or drop WebKit's objects on the
// worker. These helpers queue such work for the main thread instead.
#pragma once

#include <glib.h>

#include <functional>

namespace hostkit {

// Marks the calling thread as the main thread (the one that builds the app).
void mark_main_thread();

// Runs `fn(data)` once on the main thread: at once when called there, else
// queued for it; `destroy` (optional) then frees `data` on the main thread.
void run_on_main_thread(GSourceFunc fn, gpointer data, GDestroyNotify destroy = nullptr);

// The same for a function object.
void run_on_main_thread(std::function<void()> fn);

}  // namespace hostkit
