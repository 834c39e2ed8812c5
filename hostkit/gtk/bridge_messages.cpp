// Messages from the page's bridge: framework operations and application commands.

#include "app_impl.h"

namespace hostkit {

void answer_message(WebKitScriptMessageReply* reply, JSCContext* ctx, bool ok, const std::string& json_or_error) {
  std::string text = ok ? "{\"ok\":true,\"value\":" + json_or_error + "}"
                        : "{\"ok\":false,\"error\":" + json_text(json_or_error) + "}";
  JSCValue* value = jsc_value_new_string(ctx, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

namespace {

class BridgeCall : public OpCall {
 public:
  BridgeCall(std::shared_ptr<AppImpl> app, WindowRec* rec, std::string name, nlohmann::json args,
             WebKitScriptMessageReply* reply, JSCContext* ctx)
      : app_(std::move(app)), label_(rec->label), name_(std::move(name)), args_(std::move(args)),
        reply_(webkit_script_message_reply_ref(reply)), ctx_(JSC_CONTEXT(g_object_ref(ctx))) {}
  ~BridgeCall() override {
    if (reply_) {
      answer_message(reply_, ctx_, false, "the operation ended without an answer");
      webkit_script_message_reply_unref(reply_);
    }
    g_object_unref(ctx_);
  }
  const std::string& name() const override { return name_; }
  const nlohmann::json& args() const override { return args_; }
  const std::string& window_label() const override { return label_; }
  GtkWindow* window() const override {
    auto* rec = app_->find(label_);
    return rec ? rec->window : nullptr;
  }
  WebKitWebView* webview() const override {
    auto* rec = app_->find(label_);
    return rec ? rec->view : nullptr;
  }
  AppHandle app() const override { return AppHandle(app_); }
  bool url_in_scope(const std::string& url) const override {
    auto* view = webview();
    PermissionTable::Caller caller{label_, view && app_->own_page(view)};
    return app_->permissions && app_->permissions->url_in_scope(name_, caller, url);
  }
  void resolve(const nlohmann::json& value) override { finish(true, json_text(value)); }
  void reject(const std::string& message) override { finish(false, message); }

 private:
  void finish(bool ok, const std::string& text) {
    if (!reply_) return;
    answer_message(reply_, ctx_, ok, text);
    webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
  }
  std::shared_ptr<AppImpl> app_;
  std::string label_;
  std::string name_;
  nlohmann::json args_;
  WebKitScriptMessageReply* reply_;
  JSCContext* ctx_;
};

}  // namespace

void AppImpl::handle_message(WindowRec* rec, JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* ctx = jsc_value_get_context(message);
  if (!jsc_value_is_string(message)) {
    answer_message(reply, ctx, false, "malformed bridge message");
    return;
  }
  char* raw = jsc_value_to_string(message);
  nlohmann::json msg = nlohmann::json::parse(raw, nullptr, false);
  g_free(raw);
  if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
    answer_message(reply, ctx, false, "malformed bridge message");
    return;
  }
  std::string name = msg["cmd"].get<std::string>();
  bool own = rec->view && own_page(rec->view);

  if (name.rfind("plugin:", 0) == 0) {
    auto op = ops.find(name);
    if (op == ops.end() || !registry.is_command(name)) {
      answer_message(reply, ctx, false, command_not_found(name));
      return;
    }
    PermissionTable::Caller caller{rec->label, own};
    if (!permissions || !permissions->allows(name, caller)) {
      answer_message(reply, ctx, false, permissions ? permissions->refusal(name) : name + " not allowed");
      return;
    }
    nlohmann::json args = msg.contains("args") ? msg["args"] : nlohmann::json::object();
    auto call = std::make_shared<BridgeCall>(shared_from_this(), rec, name, std::move(args), reply, ctx);
    op->second(call);
    return;
  }

  // Application commands are open to the application's own page only.
  if (!own) {
    answer_message(reply, ctx, false, name + " not allowed outside the application's page");
    return;
  }
  InvokeRequest request;
  request.name = name;
  request.window_label = rec->label;
  if (msg.value("raw", false)) {
    request.raw = true;
    request.args = nlohmann::json();
    if (msg.contains("bytes") && msg["bytes"].is_array()) {
      for (const auto& b : msg["bytes"]) {
        if (b.is_number_unsigned()) request.raw_bytes.push_back(static_cast<unsigned char>(b.get<unsigned>()));
      }
    }
  } else {
    request.args = msg.contains("args") ? msg["args"] : nlohmann::json::object();
  }
  std::optional<InvokeAnswer> answer;
  if (invoke_handler) answer = invoke_handler(request);
  if (!answer) {
    answer_message(reply, ctx, false, command_not_found(name));
    return;
  }
  if (answer->background) {
    answer_in_background(std::move(answer->background), reply, ctx);
    return;
  }
  answer_message(reply, ctx, answer->ok, answer->text);
}

}  // namespace hostkit
