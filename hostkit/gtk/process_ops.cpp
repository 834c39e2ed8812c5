// The process plugin: ending the application with an exit code, and
// restarting it.

#include "op_args.h"
#include "op_helpers.h"

namespace hostkit {

namespace plugins {

Plugin process() {
  Plugin p{"process", {}};
  p.ops.emplace_back("plugin:process|exit", [](Call call) {
    with_args(call, op_args::exit_code(call->name(), call->args()), [&](int code) {
      call->resolve(nullptr);
      call->app().exit(code);
    });
  });
  p.ops.emplace_back("plugin:process|restart", [](Call call) {
    call->resolve(nullptr);
    call->app().restart();
  });
  return p;
}

}  // namespace plugins

}  // namespace hostkit
