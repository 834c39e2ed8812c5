// Replies to the page's script messages, made so that WebKit can read them
// whenever they are given.
//
// WebKit reads a reply's script value in the script context it holds at the
// moment of the answer, and it replaces that context with a new one once it
// has been idle for a few seconds. A value made in the context a message came
// with is therefore safe only while that message is being delivered: a value
// given later may belong to a context that WebKit has dropped, and reading it
// in another one corrupts WebKit's memory. So a reply given during the
// delivery carries a value, and a reply given later carries text only: its
// error text, {"late": <the value as a JSON text>}, which WebKit turns into the
// page's rejection itself and which the page's bridge reads back as the value
// (bridge.js, `settled`). No reply keeps a script context of its own.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace hostkit {

// The delivery of one message, for as long as its signal handler runs (main
// thread only).
class MessageDelivery {
 public:
  MessageDelivery(WebKitScriptMessageReply* reply, JSCValue* message);
  ~MessageDelivery();
  MessageDelivery(const MessageDelivery&) = delete;
  MessageDelivery& operator=(const MessageDelivery&) = delete;

  // The script context of the message being delivered with this reply; null
  // when its delivery is over.
  static JSCContext* context_of(WebKitScriptMessageReply* reply);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  MessageDelivery* outer_;
};

// The reply to one message, answered at most once, on the main thread.
class MessageReply {
 public:
  explicit MessageReply(WebKitScriptMessageReply* reply);
  // An unanswered reply is answered by WebKit itself (undefined).
  ~MessageReply();
  MessageReply(const MessageReply&) = delete;
  MessageReply& operator=(const MessageReply&) = delete;

  bool answered() const { return reply_ == nullptr; }
  // Answers a text value: during the delivery the text itself, later the
  // late form that the page's bridge unwraps.
  void send_text(const std::string& text);
  // Answers an error text, which the page receives as the rejection's message.
  void send_error(const std::string& text);

 private:
  WebKitScriptMessageReply* reply_;
};

// The late form of a text value: the error text that carries it.
std::string late_reply_text(const std::string& text);

}  // namespace hostkit
