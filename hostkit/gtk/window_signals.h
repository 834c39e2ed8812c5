// Handlers of the signals of a window and its web view, connected when the window is built.
#pragma once

#include "app_impl.h"

namespace hostkit {

// What every window handler receives: the application and the window's record.
struct WindowSignalData {
  std::weak_ptr<AppImpl> app;
  WindowRec* rec;
};

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data);
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
void on_destroy(GtkWidget*, gpointer data);
gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data);
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data);
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data);
void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data);
GtkWidget* on_create_view(WebKitWebView*, WebKitNavigationAction*, gpointer);
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data);
void on_text_focus(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data);
gboolean on_read_ask(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data);
gboolean on_test_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data);

}  // namespace hostkit
