#include "app_folders.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <utility>
#include <vector>

namespace hostkit {

namespace {

namespace fs = std::filesystem;

// A folder, or a file in the data folder, that cannot be used.
struct FolderProblem {
  std::string what;    // "the data folder", "the user's configuration folder", "the data folder's file", ...
  std::string path;
  std::string reason;  // "Permission denied (it belongs to root, mode 0700)"
  bool fatal;          // the application cannot run without it
  bool file = false;   // a file, not a folder
};

// Subfolders deeper than this inside the data folder are not looked at.
constexpr int kMaxDepth = 16;

std::string folder_under(const char* variable, const char* under_home, const std::string& name) {
  const char* xdg = g_getenv(variable);
  std::string base = (xdg && g_path_is_absolute(xdg)) ? xdg : std::string(g_get_home_dir()) + under_home;
  return base + "/" + name;
}

std::string user_name(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw{};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return "user " + std::to_string(uid);
}

// "it belongs to root, mode 0700"
std::string owner_text(const struct stat& st) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return "it belongs to " + user_name(st.st_uid) + ", mode " + mode;
}

// "it is a link to <where it leads>, which does not exist" when `path` is a
// symbolic link that leads nowhere; "" otherwise.
std::string dangling_link_reason(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || ::stat(path.c_str(), &st) == 0) return "";
  const int err = errno;
  std::error_code ec;
  fs::path target = fs::read_symlink(path, ec);
  if (ec) return "";
  if (target.is_relative()) target = (fs::path(path).parent_path() / target).lexically_normal();
  return "it is a link to " + target.string() + (err == ENOENT ? ", which does not exist" : ": " + std::string(std::strerror(err)));
}

// Why the folder at `path` cannot be used with `access_mode` (X_OK: entered,
// R_OK | W_OK | X_OK: used); "" when it can. `missing` is set instead when
// there is nothing at the path.
std::string folder_reason(const std::string& path, int access_mode, bool* missing = nullptr) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT && missing) {
      *missing = true;
      return "";
    }
    return std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (::faccessat(AT_FDCWD, path.c_str(), access_mode, AT_EACCESS) != 0) {
    std::string reason = std::strerror(errno);
    return reason + " (" + owner_text(st) + ")";
  }
  return "";
}

// Makes the folder with the folders above it when it is missing; "" or why
// it cannot be made.
std::string make_folder(const std::string& path) {
  // A link to nowhere is not a folder to make; say where it leads.
  if (auto reason = dangling_link_reason(path); !reason.empty()) return reason;
  if (g_mkdir_with_parents(path.c_str(), 0700) == 0) return "";
  std::string reason = std::string("it cannot be made: ") + std::strerror(errno);
  struct stat parent{};
  const std::string above = fs::path(path).parent_path().string();
  if (::stat(above.c_str(), &parent) == 0) reason += " (the folder it goes in, " + above + ": " + owner_text(parent) + ")";
  return reason;
}

// Why this user cannot read and write the file at `path` (links followed);
// "" when it can, and for anything that is not a file.
std::string file_reason(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
    std::string reason = std::strerror(errno);
    return reason + " (" + owner_text(st) + ")";
  }
  return "";
}

// Every folder inside `folder`, at any depth and without following links,
// that this user cannot use, and every file there that this user cannot read
// and write: the web view's storage (its database with the journal files
// beside it) and the application's own files, which a run under sudo can
// leave owned by root. The web view would otherwise drop a store it cannot
// open and start afresh. A folder that cannot be used is not looked into.
void check_contents(const std::string& folder, int depth, std::vector<FolderProblem>* problems) {
  if (depth > kMaxDepth) return;
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    std::error_code type_ec;
    const std::string path = entry.path().string();
    if (entry.symlink_status(type_ec).type() != fs::file_type::directory) {
      if (auto reason = file_reason(path); !reason.empty())
        problems->push_back({"the data folder's file", path, reason, true, true});
      continue;
    }
    if (auto reason = folder_reason(path, R_OK | W_OK | X_OK); !reason.empty()) {
      problems->push_back({"the data folder's subfolder", path, reason, true});
      continue;
    }
    check_contents(path, depth + 1, problems);
  }
}

bool inside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(g_ascii_toupper(text[0]));
  return text;
}

void show_dialog(const std::string& product, const std::vector<FolderProblem>& problems, bool fatal) {
  std::string primary = fatal ? product + " cannot start" : product + " runs without its cache";
  std::string secondary;
  for (const auto& p : problems) secondary += capitalised(p.what) + " cannot be used:\n" + p.path + "\n" + p.reason + ".\n\n";
  const auto files = std::count_if(problems.begin(), problems.end(), [](const FolderProblem& p) { return p.file; });
  const auto others = static_cast<long>(problems.size()) - files;
  const std::string folders = others > 0 && files > 0 ? "these folders and files"
                              : files > 1             ? "these files"
                              : files == 1            ? "the file"
                              : others > 1            ? "these folders"
                                                      : "the folder";
  secondary += fatal ? "Start " + product + " again once this user can use " + folders + "."
                     : product + " works as usual, but keeps nothing in its cache until this user can use " + folders + ".";
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, fatal ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_NONE, "%s", primary.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), fatal ? "_Quit" : "_Continue", GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), product.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// What stands in the way of each folder the application needs, made first
// where missing; empty when every one can be used.
std::vector<FolderProblem> check_app_folders(const AppFolders& folders) {
  std::vector<FolderProblem> problems;
  // The web view's sandbox looks for what it shares with the web process
  // (fonts, sound, the session bus, its own storage) in these folders; one
  // that is there but cannot be entered stops the web process from starting.
  const std::pair<const char*, std::string> bases[] = {
      {"the user's data folder", g_get_user_data_dir()},
      {"the user's cache folder", g_get_user_cache_dir()},
      {"the user's configuration folder", g_get_user_config_dir()},
      {"the session's runtime folder", g_get_user_runtime_dir()},
  };
  std::vector<std::string> refused;
  for (const auto& [what, path] : bases) {
    // Without XDG_RUNTIME_DIR the runtime folder is the cache folder.
    if (std::find(refused.begin(), refused.end(), path) != refused.end()) continue;
    bool missing = false;
    if (auto reason = folder_reason(path, X_OK, &missing); !reason.empty()) {
      problems.push_back({what, path, reason, true});
      refused.push_back(path);
    }
  }
  auto under_refused = [&](const std::string& path) {
    for (const auto& r : refused)
      if (inside(path, r)) return true;
    return false;
  };

  // The application's own folders: this user must read, write and enter
  // them. Without its cache it still works; its data folder holds the web
  // view's storage, the recent files and the records of unfinished saves.
  if (!under_refused(folders.data)) {
    std::string reason = make_folder(folders.data);
    if (reason.empty()) reason = folder_reason(folders.data, R_OK | W_OK | X_OK);
    if (reason.empty()) check_contents(folders.data, 1, &problems);
    else problems.push_back({"the data folder", folders.data, reason, true});
  }
  if (!under_refused(folders.cache)) {
    std::string reason = make_folder(folders.cache);
    if (reason.empty()) reason = folder_reason(folders.cache, R_OK | W_OK | X_OK);
    if (!reason.empty()) problems.push_back({"the cache folder", folders.cache, reason, false});
  }
  return problems;
}

}  // namespace

AppFolders prepare_app_folders(const AppConfig& config) {
  AppFolders folders{folder_under("XDG_DATA_HOME", "/.local/share", config.identifier),
                     folder_under("XDG_CACHE_HOME", "/.cache", config.identifier)};
  std::vector<FolderProblem> problems = check_app_folders(folders);
  if (problems.empty()) return folders;
  bool fatal = false;
  std::string fatal_text;
  for (const auto& p : problems) {
    std::string line = p.what + " " + p.path + " cannot be used: " + p.reason;
    if (p.fatal) {
      fatal = true;
      fatal_text += (fatal_text.empty() ? "" : "; ") + line;
    } else {
      std::cerr << config.product_name << " runs without its cache: " << line << std::endl;
    }
  }
  if (gdk_display_get_default()) show_dialog(config.product_name, problems, fatal);
  if (fatal) throw FoldersUnusable(config.product_name + " cannot start: " + fatal_text);
  return folders;
}

}  // namespace hostkit
