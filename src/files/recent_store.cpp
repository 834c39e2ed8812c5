// The recent-files store: "recent-files.json" in the application's data
// folder, a JSON array of {"path", "name"} entries, newest first.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <system_error>

#include "file_commands.h"
#include "file_io.h"

namespace tq::files {
namespace fs = std::filesystem;

namespace {

constexpr char kStoreName[] = "recent-files.json";
constexpr int kMaxDepth = 128;

// Reads the store's text. Accepts one JSON array whose elements are objects
// holding "path" and "name" exactly once each as strings (other members are
// skipped), or arrays of exactly two strings. Errors name the place as
// "<message> at line <N> column <M>", the column counting bytes of the line.
class StoreReader {
 public:
  explicit StoreReader(const std::string& text) : s_(text) {}

  bool read(std::vector<RecentFile>& out) {
    skip_ws();
    if (eof()) return fail("EOF while parsing a value");
    if (peek() != '[') {
      bump();
      return fail("invalid type: expected a list of recent files");
    }
    bump();
    skip_ws();
    if (!eof() && peek() == ']') {
      bump();
    } else {
      for (;;) {
        RecentFile entry;
        if (!read_entry(entry)) return false;
        // The system would take such a path up to the NUL: it would name
        // another file than the one listed.
        if (entry.path.find('\0') != std::string::npos) return fail("the path of an entry holds a NUL character");
        out.push_back(std::move(entry));
        skip_ws();
        if (eof()) return fail("EOF while parsing a list");
        const char c = peek();
        bump();
        if (c == ']') break;
        if (c != ',') return fail("expected `,` or `]`");
        skip_ws();
        if (!eof() && peek() == ']') {
          bump();
          return fail("trailing comma");
        }
      }
    }
    skip_ws();
    if (!eof()) {
      bump();
      return fail("trailing characters");
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool eof() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }
  void bump() {
    if (s_[i_] == '\n') {
      ++line_;
      col_ = 0;
    } else {
      ++col_;
    }
    ++i_;
  }
  void skip_ws() {
    while (!eof() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) bump();
  }
  bool fail(const std::string& message) {
    error_ = message + " at line " + std::to_string(line_) + " column " + std::to_string(col_);
    return false;
  }
  bool expect(char c, const char* message) {
    skip_ws();
    if (eof()) return fail("EOF while parsing a value");
    const char got = peek();
    bump();
    return got == c || fail(message);
  }

  bool read_entry(RecentFile& entry) {
    skip_ws();
    if (eof()) return fail("EOF while parsing a value");
    if (peek() == '[') {
      bump();
      skip_ws();
      if (eof()) return fail("EOF while parsing a list");
      if (peek() == ']') {
        bump();
        return fail("invalid length 0, expected a path and a name");
      }
      if (!read_text(entry.path, "path")) return false;
      skip_ws();
      if (!eof() && peek() == ']') {
        bump();
        return fail("invalid length 1, expected a path and a name");
      }
      if (!expect(',', "expected `,` or `]`")) return false;
      skip_ws();
      if (!read_text(entry.name, "name")) return false;
      skip_ws();
      if (!eof() && peek() == ',') {
        bump();
        return fail("invalid length, expected a path and a name");
      }
      return expect(']', "expected `,` or `]`");
    }
    if (peek() != '{') {
      bump();
      return fail("invalid type: expected an entry with `path` and `name`");
    }
    bump();
    bool has_path = false, has_name = false;
    skip_ws();
    if (!eof() && peek() == '}') {
      bump();
    } else {
      for (;;) {
        skip_ws();
        if (eof()) return fail("EOF while parsing an object");
        if (peek() != '"') {
          bump();
          return fail("key must be a string");
        }
        std::string key;
        if (!read_string(key)) return false;
        if (!expect(':', "expected `:`")) return false;
        if (key == "path" || key == "name") {
          bool& seen = key == "path" ? has_path : has_name;
          if (seen) return fail("duplicate field `" + key + "`");
          seen = true;
          skip_ws();
          if (!read_text(key == "path" ? entry.path : entry.name, key)) return false;
        } else if (!skip_value(1)) {
          return false;
        }
        skip_ws();
        if (eof()) return fail("EOF while parsing an object");
        const char c = peek();
        bump();
        if (c == '}') break;
        if (c != ',') return fail("expected `,` or `}`");
        skip_ws();
        if (!eof() && peek() == '}') {
          bump();
          return fail("trailing comma");
        }
      }
    }
    if (!has_path) return fail("missing field `path`");
    if (!has_name) return fail("missing field `name`");
    return true;
  }

  // A string value for the member `what`.
  bool read_text(std::string& out, const std::string& what) {
    if (eof()) return fail("EOF while parsing a value");
    if (peek() != '"') {
      bump();
      return fail("invalid type: expected a string for `" + what + "`");
    }
    return read_string(out);
  }

  bool read_hex4(unsigned& value) {
    value = 0;
    for (int k = 0; k < 4; ++k) {
      if (eof()) return fail("EOF while parsing a string");
      const char c = peek();
      bump();
      unsigned digit;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return fail("invalid escape");
      value = value * 16 + digit;
    }
    return true;
  }

  static void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // At an opening quotation mark: reads the string with its escapes.
  bool read_string(std::string& out) {
    bump();
    for (;;) {
      if (eof()) return fail("EOF while parsing a string");
      const char c = peek();
      if (c == '"') {
        bump();
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        bump();
        return fail("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c != '\\') {
        out += c;
        bump();
        continue;
      }
      bump();
      if (eof()) return fail("EOF while parsing a string");
      const char e = peek();
      bump();
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp;
          if (!read_hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (eof() || peek() != '\\') return fail("lone leading surrogate in hex escape");
            bump();
            if (eof() || peek() != 'u') return fail("lone leading surrogate in hex escape");
            bump();
            unsigned low;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          put_utf8(out, cp);
          break;
        }
        default:
          return fail("invalid escape");
      }
    }
  }

  bool skip_digits() {
    if (eof() || peek() < '0' || peek() > '9') {
      if (!eof()) bump();
      return fail("invalid number");
    }
    while (!eof() && peek() >= '0' && peek() <= '9') bump();
    return true;
  }

  bool skip_number() {
    if (peek() == '-') bump();
    if (eof()) return fail("EOF while parsing a value");
    if (peek() == '0') {
      bump();
    } else if (!skip_digits()) {
      return false;
    }
    if (!eof() && peek() == '.') {
      bump();
      if (!skip_digits()) return false;
    }
    if (!eof() && (peek() == 'e' || peek() == 'E')) {
      bump();
      if (!eof() && (peek() == '+' || peek() == '-')) bump();
      if (!skip_digits()) return false;
    }
    return true;
  }

  bool skip_literal(const char* word) {
    for (const char* p = word; *p; ++p) {
      if (eof()) return fail("EOF while parsing a value");
      const char c = peek();
      bump();
      if (c != *p) return fail("expected ident");
    }
    return true;
  }

  // Any JSON value, checked and dropped (members an entry does not use).
  bool skip_value(int depth) {
    if (depth > kMaxDepth) return fail("recursion limit exceeded");
    skip_ws();
    if (eof()) return fail("EOF while parsing a value");
    const char c = peek();
    if (c == '"') {
      std::string ignored;
      return read_string(ignored);
    }
    if (c == 't') return skip_literal("true");
    if (c == 'f') return skip_literal("false");
    if (c == 'n') return skip_literal("null");
    if (c == '-' || (c >= '0' && c <= '9')) return skip_number();
    if (c != '[' && c != '{') {
      bump();
      return fail("expected value");
    }
    const bool object = c == '{';
    const char close = object ? '}' : ']';
    bump();
    skip_ws();
    if (!eof() && peek() == close) {
      bump();
      return true;
    }
    for (;;) {
      skip_ws();
      if (object) {
        if (eof()) return fail("EOF while parsing an object");
        if (peek() != '"') {
          bump();
          return fail("key must be a string");
        }
        std::string ignored;
        if (!read_string(ignored)) return false;
        if (!expect(':', "expected `:`")) return false;
      }
      if (!skip_value(depth + 1)) return false;
      skip_ws();
      if (eof()) return fail(object ? "EOF while parsing an object" : "EOF while parsing a list");
      const char sep = peek();
      bump();
      if (sep == close) return true;
      if (sep != ',') return fail(object ? "expected `,` or `}`" : "expected `,` or `]`");
      skip_ws();
      if (!eof() && peek() == close) {
        bump();
        return fail("trailing comma");
      }
    }
  }

  const std::string& s_;
  std::size_t i_ = 0;
  std::size_t line_ = 1;
  std::size_t col_ = 0;
  std::string error_;
};

void append_quoted(std::string& out, const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// One member line of an entry: four spaces, "key": "value", an optional comma.
void write_recent_file_field(std::string& out, const char* key, const std::string& value, bool comma) {
  out += "    ";
  append_quoted(out, key);
  out += ": ";
  append_quoted(out, value);
  if (comma) out += ',';
  out += '\n';
}

}  // namespace

std::string format_recent_files(const std::vector<RecentFile>& list) {
  std::string out = "[\n";
  for (std::size_t k = 0; k < list.size(); ++k) {
    out += "  {\n";
    write_recent_file_field(out, "path", list[k].path, true);
    write_recent_file_field(out, "name", list[k].name, false);
    out += k + 1 < list.size() ? "  },\n" : "  }\n";
  }
  out += "]";
  return out;
}

std::string recent_file_name(const std::string& path) {
  // The last component, skipping empty and "." components; none when the
  // path ends in ".." or has no component at all.
  std::string last;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") last = part;
    start = end + 1;
  }
  if (last.empty() || last == "..") return path;
  return last;
}

Result<fs::path> recent_files_path(const Result<fs::path>& data_dir) {
  if (!data_dir.ok()) return Result<fs::path>::failure(data_dir.error());
  std::error_code ec;
  fs::create_directories(data_dir.value(), ec);
  if (ec) return Result<fs::path>::failure(ec.message());
  return Result<fs::path>::success(data_dir.value() / kStoreName);
}

namespace {

// A store read, and whether its failure means the store itself is damaged
// rather than out of reach for now.
struct StoreRead {
  Result<std::vector<RecentFile>> list = Result<std::vector<RecentFile>>::success({});
  bool damaged = false;
};

// Failures of reading that pass: the process or the machine is short of
// something, or the disk did not answer. Every other failure of an existing
// store (a folder, FIFO or device in its place, a link that leads nowhere or
// to itself, a file this user may not read, one over 64 MiB) means it cannot
// be read as a list.
bool passes(int err) {
  return err == EMFILE || err == ENFILE || err == ENOMEM || err == ENOBUFS || err == EAGAIN || err == EINTR ||
         err == EIO;
}

StoreRead read_store(const Result<fs::path>& data_dir) {
  using R = Result<std::vector<RecentFile>>;
  const auto store = recent_files_path(data_dir);
  if (!store.ok()) return {R::failure(store.error())};
  // Nothing in its place: no list yet. A link counts as there, wherever it
  // leads.
  struct stat st {};
  if (::lstat(store.value().c_str(), &st) != 0) return {R::success({})};
  auto read = detail::read_regular_file(store.value().string(), kMaxReadBytes);
  if (!read.ok) return {R::failure(read.error), !passes(read.err)};
  const std::string text(read.bytes.begin(), read.bytes.end());
  if (!detail::is_valid_utf8(text)) return {R::failure("stream did not contain valid UTF-8"), true};
  std::vector<RecentFile> list;
  StoreReader reader(text);
  if (!reader.read(list)) return {R::failure(reader.error()), true};
  return {R::success(std::move(list))};
}

// Moves a damaged store aside, under the first free name of
// "recent-files.json.damaged", "recent-files.json.damaged-2", …, so that
// nothing of it is lost; a link is moved itself, not what it leads to. True
// also when the store is gone meanwhile; false when it cannot be moved.
bool set_aside(const fs::path& store) {
  for (int n = 1; n <= 1000; ++n) {
    fs::path aside = store;
    aside += n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, store.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == ENOENT) return true;
    if (errno == EINVAL) {
      // A file system that cannot refuse to replace: look first.
      struct stat st {};
      if (::lstat(aside.c_str(), &st) != 0) return ::rename(store.c_str(), aside.c_str()) == 0;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

// Additions and repairs of the store, one at a time: each reads, changes and
// rewrites or moves the whole store.
std::mutex g_store_lock;

// The list in the store; a damaged store is set aside and the list starts
// empty.
Result<std::vector<RecentFile>> load_or_start_afresh(const Result<fs::path>& data_dir) {
  StoreRead read = read_store(data_dir);
  if (read.damaged && set_aside(recent_files_path(data_dir).value()))
    return Result<std::vector<RecentFile>>::success({});
  return std::move(read.list);
}

}  // namespace

Result<std::vector<RecentFile>> load_recent_files(const Result<fs::path>& data_dir) {
  return read_store(data_dir).list;
}

Result<json> respond_recent_files(const Result<std::vector<RecentFile>>& list) {
  if (!list.ok()) return Result<json>::failure(list.error());
  json out = json::array();
  for (const auto& entry : list.value()) {
    json item = json::object();
    item["path"] = entry.path;
    item["name"] = entry.name;
    out.push_back(std::move(item));
  }
  return Result<json>::success(std::move(out));
}

Result<json> get_recent_files() { return get_recent_files(app_data_dir()); }

Result<json> get_recent_files(const Result<fs::path>& data_dir) {
  const std::lock_guard<std::mutex> hold(g_store_lock);
  return respond_recent_files(load_or_start_afresh(data_dir));
}

Result<json> add_recent_file(const std::string& path) { return add_recent_file(path, app_data_dir()); }

Result<json> add_recent_file(const std::string& path, const Result<fs::path>& data_dir) {
  // A path cut at a NUL character would name another file than the one listed.
  if (path.find('\0') != std::string::npos)
    return Result<json>::failure("Could not add " + path + " to the recent files: the path holds a NUL character");
  const std::lock_guard<std::mutex> hold(g_store_lock);
  const RecentFile added{path, recent_file_name(path)};
  auto loaded = load_or_start_afresh(data_dir);
  if (!loaded.ok()) return Result<json>::failure(loaded.error());

  std::vector<RecentFile> list;
  list.reserve(kMaxRecentFiles);
  list.push_back(added);
  for (auto& entry : loaded.value()) {
    if (list.size() >= kMaxRecentFiles) break;
    if (entry.path != path) list.push_back(std::move(entry));
  }

  const auto store = recent_files_path(data_dir);
  if (!store.ok()) return Result<json>::failure(store.error());
  const std::string text = format_recent_files(list);
  const std::string error = detail::replace_file_contents(
      store.value().string(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
      unfinished_saves_dir(data_dir));
  if (!error.empty()) return Result<json>::failure(error);
  return respond_recent_files(Result<std::vector<RecentFile>>::success(std::move(list)));
}

}  // namespace tq::files
