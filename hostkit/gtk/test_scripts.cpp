// Scripts that a test hands over to run in the main page once it has loaded.

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "app_impl.h"

namespace hostkit {

std::string g_test_script_path;

void set_test_script(const std::string& path) { g_test_script_path = path; }

std::string g_test_prelude_path;

void set_test_prelude(const std::string& path) { g_test_prelude_path = path; }

void add_test_prelude(WebKitUserContentManager* content, const char* const* allow) {
  if (g_test_prelude_path.empty()) return;
  std::ifstream in(g_test_prelude_path, std::ios::binary);
  if (!in) throw std::runtime_error("test prelude not readable: " + g_test_prelude_path);
  std::stringstream prelude;
  prelude << in.rdbuf();
  WebKitUserScript* script = webkit_user_script_new(prelude.str().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void AppImpl::run_test_script(WindowRec* rec) {
  std::ifstream in(g_test_script_path, std::ios::binary);
  if (!in) {
    std::cerr << "test script not readable: " << g_test_script_path << "\n";
    finish_exit(1);
    return;
  }
  std::stringstream body;
  body << in.rdbuf();
  std::string source =
      "const test = {\n"
      "  print: (t) => window.webkit.messageHandlers.hostkitTest.postMessage(JSON.stringify({op: 'print', text: "
      "String(t)})),\n"
      "  closeWindow: () => window.webkit.messageHandlers.hostkitTest.postMessage(JSON.stringify({op: "
      "'close'})),\n"
      "  sleep: (ms) => new Promise((r) => setTimeout(r, ms)),\n"
      // An answer given after its message was delivered comes as a rejection that
      // carries it (message_replies.h).
      "  ask: async (m) => {\n"
      "    let text;\n"
      "    try {\n"
      "      text = await window.webkit.messageHandlers.hostkitTest.postMessage(JSON.stringify(m));\n"
      "    } catch (e) {\n"
      "      if (!String(e && e.message).startsWith('{\"late\":')) throw e;\n"
      "      text = JSON.parse(e.message).late;\n"
      "    }\n"
      "    return JSON.parse(text).value;\n"
      "  },\n"
      "  menuBar: () => test.ask({op: 'menu'}),\n"
      "  chooseMenu: (title, item) => test.ask({op: 'choose', title, item}),\n"
      "  openMenu: () => test.ask({op: 'openMenu'}),\n"
      "  windowTitle: () => test.ask({op: 'title'}),\n"
      // The page's latest changes are painted by the second animation frame from now; the
      // window is read from the screen once it has been drawn after that.
      "  screenshot: async (path) => {\n"
      "    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));\n"
      "    const saved = await test.ask({op: 'shot', path});\n"
      "    if (saved !== true) throw new Error('no screenshot ' + path + ': ' + saved);\n"
      "  },\n"
      "  listens: (event) => test.ask({op: 'listens', event}),\n"
      "  untilListening: async (...events) => {\n"
      "    for (let i = 0; i < 500; i++) {\n"
      "      if ((await Promise.all(events.map(test.listens))).every(Boolean)) return;\n"
      "      await test.sleep(20);\n"
      "    }\n"
      "    throw new Error('the page never listened to ' + events.join(', '));\n"
      "  },\n"
      // A page of the application's origin that runs none of the application's code (the
      // scheme answers an unknown path with a plain text): only the script's listeners answer
      // there. The script runs again in that page.
      "  blankPage: async () => {\n"
      "    if (location.pathname === '/hostkit-test-blank') return;\n"
      "    location.replace('/hostkit-test-blank');\n"
      "    await new Promise(() => {});\n"
      "  },\n"
      "};\n" +
      body.str();
  struct Done {
    std::weak_ptr<AppImpl> app;
    unsigned pages_lost;
    unsigned page_loads;
  };
  webkit_web_view_call_async_javascript_function(
      rec->view, source.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> done(static_cast<Done*>(data));
        auto app = done->app.lock();
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
        int status = 1;
        if (!app || app->exiting || app->pages_lost != done->pages_lost || app->page_loads != done->page_loads) {
          // The application ended while the script waited, or the page running it died or
          // navigated and the next page runs the script again; either way this run has no say.
          if (error) g_error_free(error);
          else g_object_unref(value);
          return;
        }
        if (error) {
          // A script cut short by its web process dying fails before the view reports the
          // loss; give the report a moment to arrive before judging.
          struct Failure {
            std::weak_ptr<AppImpl> app;
            unsigned pages_lost;
            unsigned page_loads;
            std::string message;
          };
          auto* failure = new Failure{app, done->pages_lost, done->page_loads, error->message};
          g_error_free(error);
          g_timeout_add_full(
              G_PRIORITY_DEFAULT, 1000,
              [](gpointer data) -> gboolean {
                auto* f = static_cast<Failure*>(data);
                auto app = f->app.lock();
                if (app && !app->exiting && app->pages_lost == f->pages_lost && app->page_loads == f->page_loads) {
                  std::cout << "test script failed: " << f->message << std::endl;
                  app->finish_exit(1);
                }
                return G_SOURCE_REMOVE;
              },
              failure, [](gpointer data) { delete static_cast<Failure*>(data); });
          return;
        } else {
          char* text = jsc_value_to_string(value);
          std::cout << "test script result: " << (text ? text : "") << std::endl;
          if (text && std::string(text) == "ok") status = 0;
          g_free(text);
          g_object_unref(value);
        }
        app->finish_exit(status);
      },
      new Done{weak_from_this(), pages_lost, page_loads});
}

}  // namespace hostkit
