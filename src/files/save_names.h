// The names under which saves hold a document's new content beside it until
// it takes the document's place:
//
//   "." + the document's name, cut to at most 200 bytes + "." + 12 random
//   letters and digits + ".tq-save"
//
// Each save draws a name of its own and creates its file exclusively, so that
// no other save (of this document, or of another whose name begins with the
// same 200 bytes), no leftover and no file that someone else put there stands
// in its way; a name found taken is drawn again.
//
// A save holds a lock (flock) on its file for as long as the file has that
// name. A file of this form beside a document that nobody holds was left by a
// save that was cut short between naming and renaming; the next save of the
// document removes it when it is this user's. Files of any other form, and
// other users' files, are never touched.
#pragma once

#include <string>

namespace tq::files::detail {

// A fresh name beside `target` for one save, which the saves of this process
// leave alone for as long as the object lives.
class SaveName {
 public:
  explicit SaveName(const std::string& target);
  ~SaveName();
  SaveName(const SaveName&) = delete;
  SaveName& operator=(const SaveName&) = delete;

  const std::string& path() const { return path_; }
  // Draws another name, when the last one was taken.
  void redraw();

 private:
  std::string folder_;
  std::string head_;  // "." + the cut name + "."
  std::string name_;  // the file name alone
  std::string path_;
};

// Draws the random part of a name: 12 letters and digits.
using RandomPart = std::string (*)();
// Puts `draw` in place of the random draw (nullptr: the random draw again),
// so that tests can meet a name that is taken; answers the one it replaces.
RandomPart replace_random_part(RandomPart draw);

// Whether the file open as `fd` is still the one that `path` names: false
// when the name was removed or given to another file meanwhile.
bool names_file(const std::string& path, int fd);

// Removes the files that saves of `target` left beside it when they were cut
// short: names of the form above for this document that no save holds and
// that belong to this user.
void remove_leftover_saves(const std::string& target);

}  // namespace tq::files::detail
