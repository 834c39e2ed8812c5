// Messages from the page's bridge: framework operations and application commands.

#include "app_impl.h"
#include "bridge_message.h"

namespace hostkit {

// Answers the messages that a page's bridge posts. handle_message parses each one and sends names
// starting with "plugin:" through the permission table to a registered op, wrapped in a
// BridgeCall. Other names are application commands: they are run only for the application's own
// page, through run_command and the invoke handler. Each reply is held by a BridgeCall or a
// PendingReply, which answers at most once and sends a failure if it is destroyed unanswered.
// answer_message places a successful value as raw JSON text and quotes an error as a JSON string.
void answer_message(MessageReply& reply, bool ok, const std::string& json_or_error) {
  reply.send_text(ok ? "{\"ok\":true,\"value\":" + json_or_error + "}"
                     : "{\"ok\":false,\"error\":" + json_text(json_or_error) + "}");
}

namespace {

// The op's view of one plugin call. It keeps the window's label rather than its record, so
// window() and webview() look the record up on every call and give null once the window is gone.
class BridgeCall : public OpCall {
 public:
  BridgeCall(std::shared_ptr<AppImpl> app, WindowRec* rec, std::string name, nlohmann::json args,
             WebKitScriptMessageReply* reply)
      : app_(std::move(app)), label_(rec->label), name_(std::move(name)), args_(std::move(args)), reply_(reply) {}
  // Runs when the last holder lets go of the call, so an op that never resolved or rejected still
  // leaves the page with a failure.
  ~BridgeCall() override {
    if (!reply_.answered()) answer_message(reply_, false, "the operation ended without an answer");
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
    // A caller counts as the own page only while its view still exists and shows that page; with
    // no permission table, every URL is out of scope.
    PermissionTable::Caller caller{label_, view && app_->own_page(view)};
    return app_->permissions && app_->permissions->url_in_scope(name_, caller, url);
  }
  void resolve(const nlohmann::json& value) override { finish(true, json_text(value)); }
  void reject(const std::string& message) override { finish(false, message); }

 private:
  // Whichever of resolve, reject or the destructor comes first answers; later ones send nothing.
  void finish(bool ok, const std::string& text) {
    if (!reply_.answered()) answer_message(reply_, ok, text);
  }
  std::shared_ptr<AppImpl> app_;
  std::string label_;
  std::string name_;
  nlohmann::json args_;
  MessageReply reply_;
};


// The reply to one bridge message, answered exactly once: by the command, or
// when it is dropped unanswered.
class PendingReply {
 public:
  explicit PendingReply(WebKitScriptMessageReply* reply) : reply_(std::make_unique<MessageReply>(reply)) {}
  // Sends the failure only if nothing answered and the reply was not handed over. While the object
  // is shared, this waits for the last copy to go.
  ~PendingReply() { send(false, "the command ended without an answer"); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // Leaves the answer to someone else.
  void hand_over() { reply_.reset(); }
  void send(bool ok, const std::string& text) {
    if (reply_ && !reply_->answered()) answer_message(*reply_, ok, text);
  }

 private:
  std::unique_ptr<MessageReply> reply_;
};

}  // namespace

bool AppImpl::knows(const std::string& name) const {
  // Plugin names need both a registered op and a command entry in the registry.
  if (name.rfind("plugin:", 0) == 0) return ops.count(name) != 0 && registry.is_command(name);
  // An empty set admits every name. With {"save"}, "save" passes and "load" does not.
  return command_names.empty() || command_names.count(name) != 0;
}

void AppImpl::run_command(const InvokeRequest& request, std::function<void(InvokeAnswer&)> prepare,
                          std::function<void(InvokeAnswer)> deliver) {
  std::optional<InvokeAnswer> answer;
  // A channel that takes no reader must not be answered with one.
  if (!request.takes_byte_reader) {
    // The check is folded into prepare, so for background commands it runs on the worker right
    // after the work, before deliver.
    prepare = [then = std::move(prepare)](InvokeAnswer& a) {
      if (a.reader) a = InvokeAnswer::error("the command answered a stream where none is taken");
      if (then) then(a);
    };
  }
  try {
    if (invoke_handler) answer = invoke_handler(request);
    if (!answer) answer = InvokeAnswer::error(command_not_found(request.name));
    if (answer->background) {
      // Work and prepare run on a worker of the named queue; deliver is called later from the main
      // thread.
      auto work = [work = std::move(answer->background), prepare] {
        InvokeAnswer done = work();
        if (prepare) prepare(done);
        return done;
      };
      answer_in_background(answer->queue, std::move(work), std::move(deliver));
      return;
    }
    if (prepare) prepare(*answer);
  } catch (...) {
    // A throw from the handler or from prepare becomes an error answer, delivered at once on this
    // thread.
    answer = InvokeAnswer::error(thrown_text(std::current_exception()));
  }
  deliver(std::move(*answer));
}

void AppImpl::handle_message(WindowRec* rec, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply);
  // Every early return below answers through pending.
  if (!jsc_value_is_string(message)) return pending->send(false, "malformed bridge message");
  std::string text;
  if (char* raw = jsc_value_to_string(message)) {
    text = raw;
    g_free(raw);
  }
  // The bridge's greeting as a page starts (bridge.js): nothing to do but answer.
  if (text.empty()) return pending->send(true, "null");
  // knows decides which names the parser accepts; a refusal is answered with its text.
  auto read = read_bridge_message(std::move(text), [this](const std::string& name) { return knows(name); });
  if (auto* refusal = std::get_if<BridgeRefusal>(&read)) return pending->send(false, refusal->text);
  BridgeMessage& msg = std::get<BridgeMessage>(read);
  const std::string& name = msg.name;
  bool own = rec->view && own_page(rec->view);

  if (name.rfind("plugin:", 0) == 0) {
    PermissionTable::Caller caller{rec->label, own};
    if (!permissions || !permissions->allows(name, caller)) {
      return pending->send(false, permissions ? permissions->refusal(name) : name + " not allowed");
    }
    auto call = std::make_shared<BridgeCall>(shared_from_this(), rec, name, std::move(msg.args), reply);
    pending->hand_over();  // the call answers from here on
    try {
      // knows already required an op under this name. A throw during the op's synchronous part
      // becomes a rejection, which sends nothing if the op had already answered.
      ops.at(name)(call);
    } catch (...) {
      call->reject(thrown_text(std::current_exception()));
    }
    return;
  }

  // Application commands are open to the application's own page only.
  if (!own) return pending->send(false, name + " not allowed outside the application's page");
  InvokeRequest request;
  request.name = name;
  request.window_label = rec->label;
  request.raw = msg.raw;
  request.raw_bytes = std::move(msg.raw_bytes);
  request.args = std::move(msg.args);
  // Bytes answer as a byte list here, made where the command ran.
  auto as_byte_list = [](InvokeAnswer& a) {
    // A successful byte answer becomes its JSON text, and bytes are cleared either way.
    if (a.ok && a.bytes) a.text = a.json();
    a.bytes.reset();
  };
  // The callback holds pending, so the reply lives until the answer comes, possibly from a worker
  // queue long after this returns.
  run_command(request, as_byte_list, [pending](InvokeAnswer a) { pending->send(a.ok, a.text); });
}

}  // namespace hostkit
