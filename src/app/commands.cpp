/*
 * Dispatches each command the page invokes by name. handle_invoke builds CommandArgs over the
 * request and checks every argument on the calling thread, returning the argument error at once.
 * Only then does it hand the work to a background job whose lambda owns copies of the checked
 * values. File commands turn their Result into a JSON or byte answer. Names not matched here go on
 * to handle_account, and a name neither knows answers nothing. The exit request and event emitter
 * are set through set_exit_request and set_event_emitter and read by the commands.
 */
#include "commands.h"

#include <string>

#include "account_listener.h"
#include "account_secrets.h"
#include "args.h"
#include "device_name.h"
#include "font_stack.h"
#include "files/file_commands.h"
#include "files/own_files.h"

namespace tq {

bool document_dirty = false;
bool exit_permitted = false;

namespace {

std::function<void(int)> g_exit_request;
EventEmitter g_emit;

// Dumps compactly and replaces invalid UTF-8 instead of throwing, so a value such as a non-UTF-8
// path still gives an answer.
hostkit::InvokeAnswer json_answer(const files::json& value) {
  return hostkit::InvokeAnswer::value(value.dump(-1, ' ', false, files::json::error_handler_t::replace));
}

hostkit::InvokeAnswer result_answer(const files::Result<files::json>& r) {
  if (!r.ok()) return hostkit::InvokeAnswer::error(r.error());
  return json_answer(r.value());
}

hostkit::InvokeAnswer arg_error(const CommandArgs& args) { return hostkit::InvokeAnswer::error(args.error()); }

// The optional `expect` of a read: a file status as `file_stat` answers it.
// Nothing without one; the argument error when it is not such a status.
std::optional<hostkit::InvokeAnswer> expected_stat(CommandArgs& args, const std::string& command,
                                                   std::optional<files::ExpectedStat>& out) {
  if (!args.has("expect")) return std::nullopt;
  auto value = args.object("expect");
  if (!value) return arg_error(args);
  const auto& v = *value;
  // mtime_ms may be any number, but size must be a non-negative integer, so a size of -1 or 2.5 is
  // refused with this one error.
  if (!v.contains("mtime_ms") || !v["mtime_ms"].is_number() || !v.contains("size") || !v["size"].is_number_integer() ||
      v["size"].get<std::int64_t>() < 0)
    return hostkit::InvokeAnswer::error(hostkit::arg_error(command, "expect", "expected a map of mtime_ms and size"));
  // ino and dev start empty and are filled below only when the page sent them.
  out = files::ExpectedStat{v["mtime_ms"].get<double>(), v["size"].get<std::uint64_t>(), std::nullopt, std::nullopt};
  // The file's identity, when the page has it.
  const auto number = [&v](const char* key, std::optional<double>& into) {
    // An absent key leaves the field empty; a present non-number fails the whole expect.
    if (!v.contains(key)) return true;
    if (!v[key].is_number()) return false;
    into = v[key].get<double>();
    return true;
  };
  if (!number("ino", out->ino) || !number("dev", out->dev))
    return hostkit::InvokeAnswer::error(hostkit::arg_error(command, "expect", "expected numbers for ino and dev"));
  return std::nullopt;
}

// A file sent to the page as it is read.
class FileAnswer : public hostkit::ByteReader {
 public:
  // Holds the shared reader, so the open file lives as long as the answer streaming it.
  explicit FileAnswer(std::shared_ptr<files::FileReader> file) : file_(std::move(file)) {}
  std::uint64_t size() const override { return file_->size(); }
  std::optional<std::size_t> read(unsigned char* into, std::size_t count, std::string& error) override {
    return file_->read(into, count, error);
  }

 private:
  std::shared_ptr<files::FileReader> file_;
};

// A request's body written to a file as it is read.
class BodySource : public files::ByteSource {
 public:
  // Hands each piece of the request's body straight to the file writer, keeping the stream alive
  // while the write runs.
  explicit BodySource(std::shared_ptr<hostkit::ByteStream> body) : body_(std::move(body)) {}
  bool next(std::span<const std::uint8_t>& piece, std::string& error) override { return body_->next(piece, error); }

 private:
  std::shared_ptr<hostkit::ByteStream> body_;
};

// Shapes an account result the way result_answer shapes a file result, wrapping the value in JSON
// first.
template <class T>
hostkit::InvokeAnswer account_answer(const account::Result<T>& r) {
  if (!r.ok()) return hostkit::InvokeAnswer::error(r.error());
  return json_answer(files::json(r.value()));
}

// The secret commands talk to the Secret Service, which may wait on an unlock
// prompt until the call's deadline (two minutes): they answer from worker
// threads of their own queue, so that they never hold back the file commands.
const std::string secrets_queue = "secrets";

// Answers nothing for a name outside the account commands, which handle_invoke passes on as the
// not-found case.
std::optional<hostkit::InvokeAnswer> handle_account(const std::string& name, CommandArgs& args) {
  if (name == "tq_account_listen") {
    // The sign-in's state, when given, is the only one that ends the listener.
    std::optional<std::string> state;
    if (args.has("state")) {
      state = args.text("state");
      if (!state) return arg_error(args);
    }
    // The emitter is copied into the listener's callback, so a later set_event_emitter doesn't
    // change where an already started listener sends.
    auto emit = g_emit;
    return account_answer(account::start_account_listener(
        [emit](const files::json& payload) {
          if (emit) emit("tq-account-callback", payload);
        },
        std::move(state)));
  }
  if (name == "tq_account_device_name") return json_answer(account::device_name());
  if (name == "tq_account_get_secret") {
    auto app_id = args.text("appId");
    if (!app_id) return arg_error(args);
    // A found secret answers as a JSON string and an absent one as null, so the page can tell no
    // secret from a failure.
    return hostkit::InvokeAnswer::in_background(
        [id = *app_id] {
          auto r = account::get_secret(id);
          if (!r.ok()) return hostkit::InvokeAnswer::error(r.error());
          return r.value() ? json_answer(*r.value()) : hostkit::InvokeAnswer::null();
        },
        secrets_queue);
  }
  if (name == "tq_account_set_secret") {
    auto app_id = args.text("appId");
    if (!app_id) return arg_error(args);
    auto value = args.text("value");
    if (!value) return arg_error(args);
    return hostkit::InvokeAnswer::in_background(
        [id = *app_id, text = *value] { return account_answer(account::set_secret(id, text)); }, secrets_queue);
  }
  if (name == "tq_account_delete_secret") {
    auto app_id = args.text("appId");
    if (!app_id) return arg_error(args);
    return hostkit::InvokeAnswer::in_background([id = *app_id] { return account_answer(account::delete_secret(id)); },
                                                secrets_queue);
  }
  return std::nullopt;
}

}  // namespace

void set_exit_request(std::function<void(int)> request) { g_exit_request = std::move(request); }

const std::set<std::string>& command_names() {
  // Built once on first use; a function-local static is initialised only once, even under
  // concurrent calls.
  static const std::set<std::string> names = {
      "read_file_bytes",   "write_file_bytes",  "file_stat",          "read_file_if_exists",   "remove_file_quiet",
      "app_data_file",     "get_recent_files",  "add_recent_file",    "tq_apps_default_roots", "set_document_dirty",
      "permit_exit",       "allow_app_exit",    "tq_account_listen",  "tq_account_device_name", "tq_account_get_secret",
      "tq_account_set_secret", "tq_account_delete_secret", "distinct_font_families", "repair_unfinished_save",
      "write_own_file",    "remove_own_file"};
  return names;
}
void set_event_emitter(EventEmitter emit) { g_emit = std::move(emit); }

std::optional<hostkit::InvokeAnswer> handle_invoke(const hostkit::InvokeRequest& request) {
  const std::string& name = request.name;
  CommandArgs args(request);

  using hostkit::InvokeAnswer;
  // The fontconfig lookups run in the background on the default queue, not the secrets queue.
  if (name == "distinct_font_families") {
    auto families = args.texts("families");
    if (!families) return arg_error(args);
    return InvokeAnswer::in_background([stack = std::move(*families)] {
      return json_answer(files::json(distinct_font_families(stack)));
    });
  }

  // The file commands wait on the file system: they run on a worker thread.
  if (name == "read_file_bytes") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    std::optional<files::ExpectedStat> expect;
    // A malformed expect answers its argument error before any file is opened.
    if (auto refused = expected_stat(args, name, expect)) return refused;
    // When the caller can take a byte reader, the file is opened here and streamed through
    // FileAnswer instead of being read whole into a byte list.
    if (request.takes_byte_reader) {
      return InvokeAnswer::in_background([p = *path, expect] {
        auto r = files::open_file_bytes(p, expect);
        if (!r.ok()) return InvokeAnswer::error(r.error());
        return InvokeAnswer::byte_reader(std::make_shared<FileAnswer>(std::move(r.value())));
      });
    }
    return InvokeAnswer::in_background([p = *path, expect] {
      auto r = files::read_file_bytes_raw(p, expect);
      if (!r.ok()) return InvokeAnswer::error(r.error());
      return InvokeAnswer::byte_list(std::move(r.value()));
    });
  }
  if (name == "write_file_bytes") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    // A body streamed beside the arguments wins. Only without one is contents read as a JSON array
    // of bytes, and a failure there gives the argument error.
    if (auto body = args.byte_stream("contents")) {
      return InvokeAnswer::in_background([p = *path, body] {
        BodySource source(body);
        return result_answer(files::write_file_bytes(p, source));
      });
    }
    auto contents = args.byte_buffer("contents");
    if (!contents) return arg_error(args);
    return InvokeAnswer::in_background([p = *path, contents] { return result_answer(files::write_file_bytes(p, *contents)); });
  }
  if (name == "repair_unfinished_save") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    return InvokeAnswer::in_background([p = *path] { return json_answer(files::repair_unfinished_save(p)); });
  }
  if (name == "file_stat") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    return InvokeAnswer::in_background([p = *path] { return json_answer(files::file_stat(p)); });
  }
  if (name == "read_file_if_exists") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    return InvokeAnswer::in_background([p = *path] {
      auto bytes = files::read_file_if_exists_raw(p);
      // A missing file answers null rather than an error.
      return bytes ? InvokeAnswer::byte_list(std::move(*bytes)) : InvokeAnswer::null();
    });
  }
  if (name == "remove_file_quiet") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    return InvokeAnswer::in_background([p = *path] { return json_answer(files::remove_file_quiet(p)); });
  }
  if (name == "write_own_file") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    auto contents = args.byte_buffer("contents");
    if (!contents) return arg_error(args);
    return InvokeAnswer::in_background([p = *path, contents] { return result_answer(files::write_own_file(p, *contents)); });
  }
  if (name == "remove_own_file") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    return InvokeAnswer::in_background([p = *path] { return json_answer(files::remove_own_file(p)); });
  }
  if (name == "app_data_file") {
    auto file = args.text("name");
    if (!file) return arg_error(args);
    return InvokeAnswer::in_background([f = *file] { return result_answer(files::app_data_file(f)); });
  }
  if (name == "get_recent_files") return InvokeAnswer::in_background([] { return result_answer(files::get_recent_files()); });
  if (name == "add_recent_file") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    return InvokeAnswer::in_background([p = *path] { return result_answer(files::add_recent_file(p)); });
  }
  if (name == "tq_apps_default_roots")
    return InvokeAnswer::in_background([] { return json_answer(files::tq_apps_default_roots()); });
  // Unlike the file commands, these flag commands run at once on the thread handling the invoke,
  // with no background job.
  if (name == "set_document_dirty") {
    auto dirty = args.boolean("dirty");
    if (!dirty) return arg_error(args);
    document_dirty = *dirty;
    return hostkit::InvokeAnswer::null();
  }
  if (name == "permit_exit") {
    exit_permitted = true;
    return hostkit::InvokeAnswer::null();
  }
  if (name == "allow_app_exit") {
    // Sets the flag before asking to exit, so whatever the exit request starts sees exit
    // permitted. With no requester set, only the flag changes.
    exit_permitted = true;
    if (g_exit_request) g_exit_request(0);
    return hostkit::InvokeAnswer::null();
  }
  // Last in line, after every non-account command has been tried.
  return handle_account(name, args);
}

}  // namespace tq
