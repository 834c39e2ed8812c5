// The updater plugin: the page's operations check, download, install and
// download_and_install over the toolkit-free updater. Each runs on a thread
// of its own; progress and the answer go back to the main thread in order.
//
//   check {}                                  -> null | {id, version, currentVersion, notes, pubDate}
//   download {id, progress?}                  -> null (the package is downloaded and verified)
//   install {id}                              -> null (the downloaded package is installed)
//   download_and_install {id, progress?}      -> null
//
// `progress` names an event that receives {"event": "Started", "contentLength": n | null},
// {"event": "Progress", "chunkLength": n} and {"event": "Finished"}.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "hostkit.h"
#include "main_thread.h"
#include "updater/install.h"
#include "updater/updater.h"

namespace hostkit {

namespace {

using json = nlohmann::json;
using Call = std::shared_ptr<OpCall>;
namespace up = updater;

TestUpdaterSettings g_test_updater;

std::string running_executable() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = 0;
  return path;
}

struct UpdaterState {
  std::string executable = running_executable();
  std::mutex mutex;
  long next_id = 1;
  std::map<long, up::Release> releases;        // answered by check, by id
  std::map<long, up::DownloadFile> downloads;  // verified packages waiting for install, by id
  std::atomic<bool> busy{false};
};

up::UpdaterSettings settings_for(const Call& call, const UpdaterState& state) {
  up::UpdaterSettings s;
  const AppConfig& config = call->app().config();
  s.current_version = config.version;
  s.executable = state.executable;
  const json& plugin = config.plugins.contains("updater") ? config.plugins["updater"] : json::object();
  if (plugin.contains("endpoints") && plugin["endpoints"].is_array())
    for (const auto& e : plugin["endpoints"])
      if (e.is_string()) s.endpoints.push_back(e.get<std::string>());
  if (plugin.contains("pubkey") && plugin["pubkey"].is_string()) s.pubkey = plugin["pubkey"].get<std::string>();
  if (!g_test_updater.endpoint.empty()) s.endpoints = {g_test_updater.endpoint};
  if (!g_test_updater.pubkey.empty()) s.pubkey = g_test_updater.pubkey;
  s.http.ca_file = g_test_updater.ca_file;
  return s;
}

// Texts for the page start with a capital and end with a full stop.
std::string sentence(std::string text) {
  if (text.empty()) return "The update could not be installed.";
  text[0] = static_cast<char>(g_ascii_toupper(text[0]));
  if (text.back() != '.') text += '.';
  return text;
}

void answer(const Call& call, const std::string& error) {
  run_on_main_thread([call, error] {
    if (error.empty()) call->resolve(nullptr);
    else call->reject(sentence(error));
  });
}

// Sends progress events to the page, joining pieces that arrive within a
// tenth of a second into one.
class ProgressSender {
 public:
  ProgressSender(AppHandle app, std::string event) : app_(std::move(app)), event_(std::move(event)) {}

  up::InstallProgress observer() {
    up::InstallProgress p;
    if (event_.empty()) return p;
    p.started = [this](std::optional<std::uint64_t> length) {
      app_.emit(event_, {{"event", "Started"}, {"contentLength", length ? json(*length) : json(nullptr)}});
      last_ = std::chrono::steady_clock::now();
    };
    p.received = [this](std::size_t bytes) {
      pending_ += bytes;
      auto now = std::chrono::steady_clock::now();
      if (now - last_ >= std::chrono::milliseconds(100)) flush(now);
    };
    p.finished = [this] {
      flush(std::chrono::steady_clock::now());
      app_.emit(event_, {{"event", "Finished"}});
    };
    return p;
  }

 private:
  void flush(std::chrono::steady_clock::time_point now) {
    if (pending_ > 0) app_.emit(event_, {{"event", "Progress"}, {"chunkLength", pending_}});
    pending_ = 0;
    last_ = now;
  }

  AppHandle app_;
  std::string event_;
  std::size_t pending_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

std::optional<long> id_arg(const Call& call) {
  const json& a = call->args();
  if (!a.is_object() || !a.contains("id") || !a["id"].is_number_integer()) return std::nullopt;
  return a["id"].get<long>();
}

std::string progress_arg(const Call& call) {
  const json& a = call->args();
  if (a.is_object() && a.contains("progress") && a["progress"].is_string()) return a["progress"].get<std::string>();
  return "";
}

// Starts `work` on a thread of its own unless another download or
// installation is under way.
void run_exclusive(const std::shared_ptr<UpdaterState>& state, const Call& call,
                   std::function<std::string()> work) {
  if (state->busy.exchange(true)) return call->reject("An update is already being installed.");
  std::thread([state, call, work = std::move(work)] {
    std::string error = work();
    state->busy = false;
    answer(call, error);
  }).detach();
}

}  // namespace

void set_test_updater(TestUpdaterSettings settings) { g_test_updater = std::move(settings); }

namespace plugins {

Plugin updater() {
  auto state = std::make_shared<UpdaterState>();
  Plugin p{"updater", {}};
  // Downloads and staging folders that a killed or crashed run left in the
  // temporary folder and beside the executable go at start, off the main
  // thread: removing large files takes a moment.
  std::thread([executable = state->executable] {
    up::remove_stale_downloads();
    if (!executable.empty()) up::remove_stale_staging(executable);
  }).detach();

  p.ops.emplace_back("plugin:updater|check", [state](Call call) {
    up::UpdaterSettings settings = settings_for(call, *state);
    std::thread([state, call, settings] {
      std::string error;
      auto release = up::check_for_update(settings, &error);
      run_on_main_thread([state, call, settings, release, error] {
        if (!release) {
          if (error.empty()) call->resolve(nullptr);
          else call->reject(sentence(error));
          return;
        }
        long id;
        {
          std::lock_guard lock(state->mutex);
          id = state->next_id++;
          state->releases[id] = *release;
        }
        call->resolve({{"id", id},
                       {"version", release->version},
                       {"currentVersion", settings.current_version},
                       {"notes", release->notes},
                       {"pubDate", release->pub_date}});
      });
    }).detach();
  });

  auto release_of = [state](const Call& call) -> std::optional<up::Release> {
    auto id = id_arg(call);
    std::lock_guard lock(state->mutex);
    auto it = id ? state->releases.find(*id) : state->releases.end();
    if (it == state->releases.end()) return std::nullopt;
    return it->second;
  };

  p.ops.emplace_back("plugin:updater|download_and_install", [state, release_of](Call call) {
    auto release = release_of(call);
    if (!release) return call->reject("No such update: check for updates first.");
    up::UpdaterSettings settings = settings_for(call, *state);
    auto sender = std::make_shared<ProgressSender>(call->app(), progress_arg(call));
    run_exclusive(state, call, [settings, release, sender] {
      return up::download_and_install(settings, *release, sender->observer());
    });
  });

  p.ops.emplace_back("plugin:updater|download", [state, release_of](Call call) {
    auto release = release_of(call);
    if (!release) return call->reject("No such update: check for updates first.");
    long id = *id_arg(call);
    up::UpdaterSettings settings = settings_for(call, *state);
    auto sender = std::make_shared<ProgressSender>(call->app(), progress_arg(call));
    run_exclusive(state, call, [state, id, settings, release, sender] {
      up::DownloadFile package;
      std::string error = up::download_update(settings, *release, sender->observer(), &package);
      if (!error.empty()) return error;
      std::lock_guard lock(state->mutex);
      state->downloads[id] = std::move(package);  // replaces (and removes) an earlier download of it
      return std::string();
    });
  });

  p.ops.emplace_back("plugin:updater|install", [state, release_of](Call call) {
    auto release = release_of(call);
    if (!release) return call->reject("No such update: check for updates first.");
    long id = *id_arg(call);
    std::string path;
    {
      std::lock_guard lock(state->mutex);
      auto it = state->downloads.find(id);
      if (it == state->downloads.end()) return call->reject("The update has not been downloaded yet.");
      path = it->second.path();
    }
    up::UpdaterSettings settings = settings_for(call, *state);
    run_exclusive(state, call, [state, id, settings, release, path] {
      std::string error = up::install_update(settings, *release, path);
      std::lock_guard lock(state->mutex);
      state->downloads.erase(id);  // removes the file
      return error;
    });
  });
  return p;
}

}  // namespace plugins

}  // namespace hostkit
