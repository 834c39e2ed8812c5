// Signals of a window and its web view.

#include <iostream>

#include "window_signals.h"

#include "text_field_keys.h"
#include "window_shot.h"

#include "app_impl.h"

namespace hostkit {

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  // The focused widget (the page) sees the key first; the window's
  // accelerators only get keys that the page left alone. The web view hands
  // a key the page did not take back to the window, which then lands here a
  // second time and goes on to the accelerators. The window's own default
  // handler must not run afterwards: it would give the key to the web view
  // again, which would send it to the page again, without end.
  GtkWindow* window = GTK_WINDOW(widget);
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  // A text field keeps its editing keys, even those the web view does nothing with.
  WindowRec* rec = static_cast<WindowSignalData*>(data)->rec;
  if (rec->text_focus && rec->view && gtk_window_get_focus(window) == GTK_WIDGET(rec->view)) {
    switch (text_field_key(event)) {
      case TextFieldKey::Undo:
        webkit_web_view_execute_editing_command(rec->view, WEBKIT_EDITING_COMMAND_UNDO);
        return TRUE;
      case TextFieldKey::Redo:
        webkit_web_view_execute_editing_command(rec->view, WEBKIT_EDITING_COMMAND_REDO);
        return TRUE;
      case TextFieldKey::Kept:
        return TRUE;
      case TextFieldKey::None:
        break;
    }
  }
  if (gtk_window_activate_key(window, event)) return TRUE;
  gtk_bindings_activate_event(G_OBJECT(window), event);
  return TRUE;
}

// The page's bridge tells, as a key arrives, whether a text field has the
// focus; it says so only when that changes. The message comes before the
// key's way back from the page, so the key press above finds it current.
void on_text_focus(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  d->rec->text_focus = jsc_value_is_boolean(message) && jsc_value_to_boolean(message);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app || app->exiting) return FALSE;
  WindowRec* rec = d->rec;
  auto it = rec->listeners.find("hostkit://close-requested");
  if (it != rec->listeners.end() && !it->second.empty()) {
    // The page decides: it destroys the window itself when it agrees.
    app->emit_now("hostkit://close-requested", "null", rec);
    return TRUE;
  }
  if (app->windows.size() == 1) {
    // Closing the last window asks to end the application.
    return app->request_exit(std::nullopt) ? FALSE : TRUE;
  }
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  if (auto app = d->app.lock()) app->on_window_destroyed(d->rec);
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app) return FALSE;
  WindowRec* rec = d->rec;
  int scale = gtk_widget_get_scale_factor(widget);
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
  GdkRectangle frame{0, 0, 0, 0};
  if (GdkWindow* gdk = gtk_widget_get_window(widget)) gdk_window_get_frame_extents(gdk, &frame);
  if (w != rec->last_width || h != rec->last_height) {
    rec->last_width = w;
    rec->last_height = h;
    app->emit_now("hostkit://resized", json_text({{"width", w * scale}, {"height", h * scale}}), rec);
  }
  if (frame.x != rec->last_x || frame.y != rec->last_y) {
    rec->last_x = frame.x;
    rec->last_y = frame.y;
    app->emit_now("hostkit://moved", json_text({{"x", frame.x * scale}, {"y", frame.y * scale}}), rec);
  }
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app) return;
  if (event == WEBKIT_LOAD_STARTED) {
    ++app->page_loads;
    app->drop_reads(d->rec->view);
  }
  if (event == WEBKIT_LOAD_COMMITTED) {
    d->rec->listeners.clear();
    d->rec->text_focus = false;
  }
  if (event == WEBKIT_LOAD_FINISHED && !g_test_script_path.empty() && d->rec->label == "main") {
    app->run_test_script(d->rec);
  }
}

// The web process behind a window died: its listeners went with it, so nothing would
// answer a held-back close any more. Forget them, tell the application, and reload the page.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app) return;
  d->rec->listeners.clear();
  d->rec->text_focus = false;
  app->drop_reads(d->rec->view);
  ++app->pages_lost;
  RunEvent event(RunEvent::Kind::PageLost);
  if (app->run_handler) {
    AppHandle handle(app);
    app->run_handler(handle, event);
  }
  webkit_web_view_reload(view);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  std::string uri = webkit_uri_request_get_uri(req);
  std::string prefix = app->origin() + "/";
  if (uri.rfind(prefix, 0) == 0 || uri == app->origin() || uri == "about:blank") return FALSE;
  // The window shows the application's own page only.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The window is titled like the page shown in it; a page without a title keeps the window's title.
void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  const char* title = webkit_web_view_get_title(view);
  if (title && *title) gtk_window_set_title(d->rec->window, title);
}

GtkWidget* on_create_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app) return FALSE;
  MessageDelivery delivery(reply, message);
  app->handle_message(d->rec, message, reply);
  return TRUE;
}

gboolean on_read_ask(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app) return FALSE;
  MessageDelivery delivery(reply, message);
  app->handle_read_ask(d->rec, message, reply);
  return TRUE;
}

gboolean on_test_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  MessageDelivery delivery(reply, message);
  char* raw = jsc_value_to_string(message);
  nlohmann::json msg = nlohmann::json::parse(raw ? raw : "", nullptr, false);
  g_free(raw);
  std::string op = msg.is_object() ? msg.value("op", "") : "";
  WindowRec* rec = app ? app->find(d->rec->label) : nullptr;
  std::string answer = "null";
  if (op == "print") {
    std::cout << msg.value("text", "") << std::endl;
  } else if (op == "close" && rec) {
    gtk_window_close(rec->window);
  } else if (op == "menu" && rec) {
    answer = json_text(menu_bar_json(rec->menu_bar));
  } else if (op == "openMenu" && rec) {
    answer = json_text(open_submenu(rec->menu_bar));
  } else if (op == "choose" && rec) {
    // Chosen from the main loop after this answer, as a click would be: choosing Close
    // may take the window and its page away.
    GtkWidget* item = find_menu_item(rec->menu_bar, msg.value("title", ""), msg.value("item", ""));
    answer = item ? "true" : "false";
    if (item) {
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer item) -> gboolean {
            gtk_menu_item_activate(GTK_MENU_ITEM(item));
            return G_SOURCE_REMOVE;
          },
          g_object_ref(item), g_object_unref);
    }
  } else if (op == "listens" && rec) {
    auto it = rec->listeners.find(msg.value("event", ""));
    answer = it != rec->listeners.end() && !it->second.empty() ? "true" : "false";
  } else if (op == "title" && rec) {
    const char* title = gtk_window_get_title(rec->window);
    answer = json_text(title ? title : "");
  } else if (op == "shot" && rec) {
    auto answering = std::make_shared<MessageReply>(reply);
    save_window_shot(rec->window, msg.value("path", ""), [answering](const std::string& error) {
      answer_message(*answering, true, json_text(error.empty() ? nlohmann::json(true) : nlohmann::json(error)));
    });
    return TRUE;
  }
  MessageReply answering(reply);
  answer_message(answering, true, answer);
  return TRUE;
}

}  // namespace hostkit
