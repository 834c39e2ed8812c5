// Replies to the page's script messages (see message_replies.h).

#include "message_replies.h"

#include <nlohmann/json.hpp>

namespace hostkit {

namespace {

// The innermost delivery in progress. Deliveries nest only when a handler runs
// the main loop, which none does; the chain keeps them apart all the same.
MessageDelivery* current = nullptr;

}  // namespace

MessageDelivery::MessageDelivery(WebKitScriptMessageReply* reply, JSCValue* message)
    : reply_(reply), context_(jsc_value_get_context(message)), outer_(current) {
  current = this;
}

MessageDelivery::~MessageDelivery() { current = outer_; }

JSCContext* MessageDelivery::context_of(WebKitScriptMessageReply* reply) {
  for (MessageDelivery* d = current; d; d = d->outer_) {
    if (d->reply_ == reply) return d->context_;
  }
  return nullptr;
}

MessageReply::MessageReply(WebKitScriptMessageReply* reply) : reply_(webkit_script_message_reply_ref(reply)) {}

MessageReply::~MessageReply() {
  if (reply_) webkit_script_message_reply_unref(reply_);
}

void MessageReply::send_text(const std::string& text) {
  if (!reply_) return;
  if (JSCContext* context = MessageDelivery::context_of(reply_)) {
    // From bytes rather than a C string: WebKit takes a long text over
    // several times faster this way.
    GBytes* bytes = g_bytes_new_static(text.data(), text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    g_bytes_unref(bytes);
  } else {
    webkit_script_message_reply_return_error_message(reply_, late_reply_text(text).c_str());
  }
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
}

void MessageReply::send_error(const std::string& text) {
  if (!reply_) return;
  webkit_script_message_reply_return_error_message(reply_, text.c_str());
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
}

std::string late_reply_text(const std::string& text) {
  return "{\"late\":" + nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
}

}  // namespace hostkit
