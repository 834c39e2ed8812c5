// The event operations: a page's listeners, and events a page sends to every
// window or to one.

#include "app_impl.h"
#include "op_args.h"
#include "op_helpers.h"

namespace hostkit {

void add_event_ops(AppImpl& app) {
  AppImpl* self = &app;
  // Resolves with the listener id even when the calling window is not found, in which case nothing
  // is registered and queued events stay queued.
  app.ops["plugin:event|listen"] = [self](Call call) {
    with_args(call, op_args::listener(call->name(), call->args()), [&](op_args::Listener l) {
      auto* rec = self->find(call->window_label());
      if (rec) rec->listeners[l.event].insert(l.id);
      call->resolve(l.id);
      // Events that waited for a listener go to this one.
      auto waiting = self->queued.find(l.event);
      // Queued payloads go only to this window, in the order queued, and leave the queue, so a
      // later listener does not receive them again.
      if (rec && waiting != self->queued.end()) {
        auto payloads = std::move(waiting->second);
        self->queued.erase(waiting);
        for (const auto& p : payloads) self->emit_now(l.event, p, rec);
      }
    });
  };
  app.ops["plugin:event|unlisten"] = [self](Call call) {
    with_args(call, op_args::listener(call->name(), call->args()), [&](op_args::Listener l) {
      if (auto* rec = self->find(call->window_label())) {
        auto it = rec->listeners.find(l.event);
        if (it != rec->listeners.end()) {
          it->second.erase(l.id);
          // Dropping an emptied set keeps the map to events that still have listeners.
          if (it->second.empty()) rec->listeners.erase(it);
        }
      }
      call->resolve(nullptr);
    });
  };
  app.ops["plugin:event|emit"] = [self](Call call) {
    with_args(call, op_args::emit(call->name(), call->args(), false), [&](op_args::Emit e) {
      self->emit_now(e.event, json_text(e.payload));
      call->resolve(nullptr);
    });
  };
  app.ops["plugin:event|emit_to"] = [self](Call call) {
    with_args(call, op_args::emit(call->name(), call->args(), true), [&](op_args::Emit e) {
      // An unknown target label is not an error; the call still resolves null.
      if (auto* rec = self->find(e.target)) self->emit_now(e.event, json_text(e.payload), rec);
      call->resolve(nullptr);
    });
  };
}

}  // namespace hostkit
