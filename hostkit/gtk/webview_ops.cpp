// The web view operations (its URL, printing, zoom, browsing data) and the
// application's (version, name, identifier).

#include "app_impl.h"
#include "op_args.h"
#include "op_helpers.h"
#include "print_dialog.h"

namespace hostkit {

namespace {

// What the print dialog opens with: the paper turned as asked (WebKit lays the
// page out on the dialog's paper and does not turn it by the page's own page
// rule), and, for printing to a file, a PDF of the asked name in the asked
// folder, or in the user's home rather than the folder the process was
// started from.
void initial_print_setup(const op_args::Print& request, GtkPrintSettings** settings, GtkPageSetup** setup) {
  *setup = nullptr;
  if (request.orientation) {
    *setup = gtk_page_setup_new();
    gtk_page_setup_set_orientation(*setup, *request.orientation == "landscape" ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                               : GTK_PAGE_ORIENTATION_PORTRAIT);
  }
  std::string folder = g_get_home_dir();
  std::string name = "Diagram";
  if (const auto& def = request.default_path; def && !def->empty() && def->find('\0') == std::string::npos) {
    char* dir = g_path_get_dirname(def->c_str());
    char* base = g_path_get_basename(def->c_str());
    if (def->find('/') != std::string::npos && g_path_is_absolute(dir) && g_file_test(dir, G_FILE_TEST_IS_DIR))
      folder = dir;
    name = base;
    g_free(dir);
    g_free(base);
  }
  // The printer adds the extension of its format.
  if (name.size() > 4 && g_ascii_strcasecmp(name.c_str() + name.size() - 4, ".pdf") == 0) name.resize(name.size() - 4);
  *settings = gtk_print_settings_new();
  gtk_print_settings_set(*settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(*settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, folder.c_str());
  gtk_print_settings_set(*settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, name.c_str());
}

}  // namespace

void add_webview_ops(AppImpl& app) {
  AppImpl* self = &app;
  app.ops["plugin:webview|url"] = [](Call call) {
    WebKitWebView* v = call->webview();
    const char* uri = v ? webkit_web_view_get_uri(v) : nullptr;
    call->resolve(uri ? json(uri) : json(nullptr));
  };
  app.ops["plugin:webview|print"] = [](Call call) {
    auto read = op_args::print(call->name(), call->args());
    if (auto* error = std::get_if<op_args::ArgError>(&read)) return call->reject(error->text);
    // The print dialog runs its own loop; start it after this message.
    struct Job {
      Call call;
      op_args::Print request;
    };
    g_idle_add(
        [](gpointer p) -> gboolean {
          std::unique_ptr<Job> job(static_cast<Job*>(p));
          const Call& c = job->call;
          WebKitWebView* view = c->webview();
          GtkWindow* window = c->window();
          if (!view) {
            c->reject("the web view is gone");
            return G_SOURCE_REMOVE;
          }
          GtkPrintSettings* settings = nullptr;
          GtkPageSetup* setup = nullptr;
          initial_print_setup(job->request, &settings, &setup);
          if (!run_print_dialog(window, &settings, &setup)) {
            g_object_unref(settings);
            if (setup) g_object_unref(setup);
            c->resolve(nullptr);
            return G_SOURCE_REMOVE;
          }
          // The dialog ran its own loop, in which the window may have gone.
          view = c->webview();
          if (!view) {
            g_object_unref(settings);
            g_object_unref(setup);
            c->reject("the web view is gone");
            return G_SOURCE_REMOVE;
          }
          // Answered once WebKit has finished printing, with its failure if any.
          WebKitPrintOperation* op = webkit_print_operation_new(view);
          webkit_print_operation_set_print_settings(op, settings);
          webkit_print_operation_set_page_setup(op, setup);
          g_object_unref(settings);
          g_object_unref(setup);
          struct Printing {
            Call call;
            std::string error;
          };
          auto* printing = new Printing{c, ""};
          g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* e, gpointer d) {
                             static_cast<Printing*>(d)->error = e ? e->message : "printing failed";
                           }),
                           printing);
          // WebKit may report a failure's end twice: the first report answers.
          g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* o, gpointer d) {
                             g_signal_handlers_disconnect_by_data(o, d);
                             std::unique_ptr<Printing> done(static_cast<Printing*>(d));
                             if (done->error.empty()) done->call->resolve(nullptr);
                             else done->call->reject(done->error);
                             g_object_unref(o);
                           }),
                           printing);
          webkit_print_operation_print(op);
          return G_SOURCE_REMOVE;
        },
        new Job{call, std::get<op_args::Print>(std::move(read))});
  };
  auto refuse = [](const char* what) {
    return [what](Call call) { call->reject(std::string(what) + " is not supported"); };
  };
  app.ops["plugin:webview|create_webview"] = refuse("creating web views");
  app.ops["plugin:webview|webview_close"] = refuse("closing web views");
  app.ops["plugin:webview|set_webview_zoom"] = [](Call call) {
    with_args(call, op_args::number(call->name(), call->args()), [&](double zoom) {
      WebKitWebView* v = call->webview();
      if (!v || zoom <= 0) return call->reject("set_webview_zoom needs a positive value");
      webkit_web_view_set_zoom_level(v, zoom);
      call->resolve(nullptr);
    });
  };
  app.ops["plugin:webview|clear_all_browsing_data"] = [self](Call call) {
    auto* held = new Call(call);
    webkit_website_data_manager_clear(
        self->data_manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* o, GAsyncResult* r, gpointer p) {
          std::unique_ptr<Call> c(static_cast<Call*>(p));
          GError* e = nullptr;
          webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(o), r, &e);
          if (e) {
            (*c)->reject(e->message);
            g_error_free(e);
          } else {
            (*c)->resolve(nullptr);
          }
        },
        held);
  };
  app.ops["plugin:app|version"] = [self](Call call) { call->resolve(self->config.version); };
  app.ops["plugin:app|name"] = [self](Call call) { call->resolve(self->config.product_name); };
  app.ops["plugin:app|identifier"] = [self](Call call) { call->resolve(self->config.identifier); };
}

}  // namespace hostkit
