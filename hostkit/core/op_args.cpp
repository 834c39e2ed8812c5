/*
 * Checks the arguments of each operation before anything acts on them. Each reader wraps the JSON
 * in an ArgReader, copies its members into a plain struct (falling back through value_or where a
 * getter gives nothing), and adds its own range or variant checks through fail. Every reader ends
 * in done, which answers the reader's error text in place of the struct once any read or check has
 * failed. The dialog readers first pick where the options live with options_of, and the message
 * dialog can look one level further out.
 */
#include "op_args.h"

#include <climits>

#include "arg_reader.h"

namespace hostkit::op_args {

namespace {

using json = nlohmann::json;

// Answers the value only while the reader holds no failure, and otherwise its error text, so a
// partly filled struct is never handed on.
template <class T>
Read<T> done(ArgReader& r, T value) {
  if (!r.ok()) return ArgError{r.error()};
  return value;
}

// The options of a dialog: the "options" member when there is one, else the
// arguments themselves.
const json& options_of(const json& args) {
  // A null "options" counts as absent, so {"options": null, "title": "x"} reads the options from
  // the arguments themselves.
  if (args.is_object()) {
    auto it = args.find("options");
    if (it != args.end() && !it->is_null()) return *it;
  }
  return args;
}

}  // namespace

Read<Listener> listener(const std::string& op, const json& args) {
  ArgReader r(op, args);
  Listener out;
  out.event = r.text("event").value_or("");
  const auto id = r.integer("id");
  // The id is read as a wider integer and refused outside long's range, with the value in the
  // text; done then discards the cast result.
  if (id && (*id < LONG_MIN || *id > LONG_MAX)) r.fail("id", "invalid value: integer `" + std::to_string(*id) + "`, expected a listener id");
  out.id = static_cast<long>(id.value_or(0));
  return done(r, std::move(out));
}

Read<Emit> emit(const std::string& op, const json& args, bool with_target) {
  ArgReader r(op, args);
  Emit out;
  if (with_target) out.target = r.text("target").value_or("");
  out.event = r.text("event").value_or("");
  // The payload is taken only while the reader still holds no failure from the event or target
  // reads.
  if (r.ok()) out.payload = r.any("payload");
  return done(r, std::move(out));
}

Read<Pair> pair(const std::string& op, const json& args, const char* a_key, const char* b_key) {
  const json* inner = &args;
  // Descends through each wrapper in this order, only where it is an object: {"value": {"size":
  // {"width": 1}}} ends at the innermost object, and {"position": {"x": 1, "y": 2}} at the
  // position object.
  for (const char* wrapper : {"value", "size", "position"}) {
    if (inner->is_object()) {
      auto it = inner->find(wrapper);
      if (it != inner->end() && it->is_object()) inner = &*it;
    }
  }
  ArgReader r(op, *inner);
  Pair out;
  out.a = r.number(a_key).value_or(0);
  out.b = r.number(b_key).value_or(0);
  // A missing type means logical pixels; only "Physical" sets physical, and any name other than
  // the two is refused.
  const auto type = r.optional_text("type");
  if (type && *type != "Physical" && *type != "Logical") r.fail("type", "unknown variant `" + *type + "`, expected `Logical` or `Physical`");
  out.physical = type && *type == "Physical";
  return done(r, out);
}

Read<std::string> title(const std::string& op, const json& args) {
  ArgReader r(op, args);
  // "title" is read only when there is no "value" member; when both are present, "value" wins.
  if (args.is_object() && !args.contains("value") && args.contains("title")) return done(r, r.text("title").value_or(""));
  return done(r, r.text("value").value_or(""));
}

Read<bool> flag(const std::string& op, const json& args, bool fallback) {
  ArgReader r(op, args);
  return done(r, r.optional_boolean("value").value_or(fallback));
}

Read<double> number(const std::string& op, const json& args) {
  ArgReader r(op, args);
  return done(r, r.number("value").value_or(0));
}

Read<int> exit_code(const std::string& op, const json& args) {
  ArgReader r(op, args);
  const auto code = r.optional_integer("code");
  // The code is optional (0 when missing); a whole number outside int's range is refused rather
  // than truncated.
  if (code && (*code < INT_MIN || *code > INT_MAX)) r.fail("code", "invalid value: integer `" + std::to_string(*code) + "`, expected i32");
  return done(r, static_cast<int>(code.value_or(0)));
}

Read<std::string> text(const std::string& op, const json& args, const char* key) {
  ArgReader r(op, args);
  return done(r, r.text(key).value_or(""));
}

Read<Print> print(const std::string& op, const json& args) {
  ArgReader r(op, args);
  Print out;
  out.orientation = r.optional_text("orientation");
  // Orientation is optional, but a given one must be exactly one of the two lower-case names.
  if (out.orientation && *out.orientation != "portrait" && *out.orientation != "landscape")
    r.fail("orientation", "unknown variant `" + *out.orientation + "`, expected `portrait` or `landscape`");
  out.default_path = r.optional_text("defaultPath");
  return done(r, std::move(out));
}

Read<std::optional<std::string>> theme(const std::string& op, const json& args) {
  ArgReader r(op, args);
  auto value = r.optional_text("value");
  if (value && *value != "light" && *value != "dark")
    r.fail("value", "unknown variant `" + *value + "`, expected `light` or `dark`");
  return done(r, std::move(value));
}

Read<FileDialog> file_dialog(const std::string& op, const json& args) {
  const json& opts = options_of(args);
  ArgReader r(op, opts);
  // Options that are neither an object nor null are refused at once, before any member is read.
  if (!opts.is_object() && !opts.is_null()) {
    r.fail_type("options", opts, "a map");
    return ArgError{r.error()};
  }
  FileDialog out;
  out.title = r.optional_text("title");
  out.default_path = r.optional_text("defaultPath");
  out.directory = r.optional_boolean("directory").value_or(false);
  out.multiple = r.optional_boolean("multiple").value_or(false);
  if (const json* filters = r.optional_sequence("filters")) {
    // The loop also ends once the reader has failed, so a bad name stops further filters after the
    // current one is appended.
    for (std::size_t i = 0; i < filters->size() && r.ok(); ++i) {
      const json& f = (*filters)[i];
      // Error paths name the element, such as "filters[2].name" or "filters[2].extensions[0]".
      const std::string at = "filters[" + std::to_string(i) + "]";
      if (!f.is_object()) {
        r.fail_type(at, f, "a map");
        break;
      }
      Filter filter;
      auto name = f.find("name");
      // A null name or extensions list counts as absent, leaving an empty name or an empty list.
      if (name != f.end() && !name->is_null()) {
        if (!name->is_string()) r.fail_type(at + ".name", *name, "a string");
        else filter.name = name->get<std::string>();
      }
      auto extensions = f.find("extensions");
      if (extensions != f.end() && !extensions->is_null()) {
        if (!extensions->is_array()) {
          r.fail_type(at + ".extensions", *extensions, "a sequence");
        } else {
          for (std::size_t k = 0; k < extensions->size(); ++k) {
            const json& e = (*extensions)[k];
            if (!e.is_string()) {
              r.fail_type(at + ".extensions[" + std::to_string(k) + "]", e, "a string");
              // Only the first non-text extension of a filter is reported; the extensions before
              // it are kept.
              break;
            }
            filter.extensions.push_back(e.get<std::string>());
          }
        }
      }
      out.filters.push_back(std::move(filter));
    }
  }
  return done(r, std::move(out));
}

Read<MessageDialog> message_dialog(const std::string& op, const json& args) {
  const json& opts = options_of(args);
  ArgReader r(op, opts);
  if (!opts.is_object() && !opts.is_null()) {
    r.fail_type("options", opts, "a map");
    return ArgError{r.error()};
  }
  MessageDialog out;
  auto message = r.optional_text("message");
  // The outer arguments are searched only when the options came from an "options" member (the
  // addresses differ) and that member held no message and no error.
  if (!message && r.ok() && &opts != &args) {
    // The message may also sit beside the options.
    ArgReader outer(op, args);
    message = outer.optional_text("message");
    if (!outer.ok()) return ArgError{outer.error()};
  }
  out.message = message.value_or("");
  out.title = r.optional_text("title");
  const auto kind = r.optional_text("kind");
  // Any other kind, unknown ones included, keeps the default "info" without an error.
  if (kind && (*kind == "warning" || *kind == "error")) out.kind = *kind;
  return done(r, std::move(out));
}

}  // namespace hostkit::op_args
