// The folders an application needs on the disk, checked as it starts.
//
// Its data folder ($XDG_DATA_HOME/<identifier>) holds the web view's storage
// and the application's own files; its cache folder ($XDG_CACHE_HOME/
// <identifier>) the web view's caches. The web view's sandbox also looks
// into the user's data, cache and configuration folders and the session's
// runtime folder as it starts its web process, and a folder there that this
// user cannot enter stops it. The files in the data folder must be this
// user's to read and write: the web view drops a store that it cannot open.
// A folder or file that cannot be used is named, with the reason, on standard
// error and in a dialog; the application then runs without its cache, or
// does not start without the others. Nothing is removed.
#pragma once

#include <stdexcept>
#include <string>

#include "config.h"

namespace hostkit {

struct AppFolders {
  std::string data;
  std::string cache;
};

// Thrown when the application cannot run: its message names every folder
// and file that cannot be used and why.
class FoldersUnusable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The application's data and cache folders, made where missing, once every
// folder it needs and every file in its data folder is checked. Those that
// cannot be used are shown in one dialog when there is a display, which the
// user closes before the application goes on. Throws FoldersUnusable, whose message the caller
// writes to standard error, when one that it cannot run without is among
// them; the others are written to standard error here.
AppFolders prepare_app_folders(const AppConfig& config);

}  // namespace hostkit
