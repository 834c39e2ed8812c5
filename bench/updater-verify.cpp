// Peak memory of the updater's verification of one package, against
// `minisign -V` of the same file. Each runs in a child process: its peak
// resident size comes from wait4, its peak anonymous (private) resident size
// is sampled from /proc every millisecond while it runs.
//
//   updater-verify PUBLIC_KEY_FILE SIGNATURE_FILE PACKAGE VERSION
//
// Prints one line per run:
//   <updater|minisign> <ok|failed> rss=<bytes> anon=<bytes> seconds=<s>
// Built and run by bench/updater-memory.mjs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "updater/updater.h"

namespace {

std::string read_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A field of /proc/PID/status in bytes ("RssAnon:  1234 kB"), or 0.
unsigned long long status_field(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  return 0;
}

void measure(const char* who, const std::function<void()>& child) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    child();
    _exit(127);
  }
  unsigned long long anon = 0;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    anon = std::max(anon, status_field(pid, "RssAnon"));
    usleep(1000);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::printf("%s %s rss=%llu anon=%llu seconds=%.3f\n", who, ok ? "ok" : "failed",
              static_cast<unsigned long long>(usage.ru_maxrss) * 1024, anon, seconds);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: updater-verify PUBLIC_KEY_FILE SIGNATURE_FILE PACKAGE VERSION\n");
    return 2;
  }
  const char *pub = argv[1], *sig = argv[2], *package = argv[3];
  hostkit::updater::UpdaterSettings settings;
  settings.pubkey = read_text(pub);
  hostkit::updater::Release release;
  release.version = argv[4];
  release.signature = read_text(sig);

  measure("updater", [&] {
    std::string error = hostkit::updater::verify_package(settings, release, package);
    if (!error.empty()) std::fprintf(stderr, "updater: %s\n", error.c_str());
    _exit(error.empty() ? 0 : 1);
  });
  measure("minisign", [&] {
    execlp("minisign", "minisign", "-V", "-q", "-p", pub, "-x", sig, "-m", package, static_cast<char*>(nullptr));
  });
  return 0;
}
