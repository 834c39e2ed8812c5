// The framework's own operations, registered from the files of their parts.

#include "app_impl.h"

namespace hostkit {

void register_core_ops(AppImpl& app) {
  add_event_ops(app);
  add_window_ops(app);
  add_webview_ops(app);
}

}  // namespace hostkit
