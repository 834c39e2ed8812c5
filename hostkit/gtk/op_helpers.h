// Helpers shared by the files of the framework's operations and plugins: the
// call's arguments read, or its window, before the operation acts.
#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "hostkit.h"
#include "op_args.h"

namespace hostkit {

using Call = std::shared_ptr<OpCall>;
using json = nlohmann::json;

// Runs `body` with the arguments the reader found, or rejects the call with
// the reader's argument error.
template <class T, class Body>
void with_args(const Call& call, op_args::Read<T> read, Body body) {
  if (auto* error = std::get_if<op_args::ArgError>(&read)) return call->reject(error->text);
  body(std::get<T>(std::move(read)));
}

inline void with_window(const Call& call, const std::function<void(GtkWindow*)>& body) {
  GtkWindow* w = call->window();
  if (!w) return call->reject("the window is gone");
  body(w);
}

}  // namespace hostkit
