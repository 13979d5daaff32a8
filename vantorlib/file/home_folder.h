// Where the file destination keeps its registry of sources and its journal,
// and the check that the folder is the caller's own before anything in it
// is opened.
#ifndef VANTOR_VANTORLIB_FILE_HOME_FOLDER_H_
#define VANTOR_VANTORLIB_FILE_HOME_FOLDER_H_

#include <cstdint>
#include <string>

#include "vantorlib/settings.h"

namespace vantorlib {

// $VANTORLIB_HOME, else $XDG_STATE_HOME/vantor, else $HOME/.local/state/vantor,
// else the password database's home with the same suffix; "" when not even
// a home directory is known.  The settings hold only absolute paths, so the
// journal never follows the current directory.
std::string HomeFolderPath(const Settings& settings);

// Creates the folder, and any missing parent, with mode 0700, but never
// inside a folder of another user than the caller or root (kAccessDenied).
// Folders that exist are left exactly as they are.  A status.
int32_t MakeHomeFolder(const std::string& path);

// The home folder, open, once it has passed the check: not a symbolic link,
// owned by the caller, writable by nobody else (as ssh asks of ~/.ssh).
class HomeFolder {
 public:
  HomeFolder() = default;
  ~HomeFolder();
  HomeFolder(const HomeFolder&) = delete;
  HomeFolder& operator=(const HomeFolder&) = delete;

  // A status: kAccessDenied for a folder that fails the check,
  // kPathNotFound for one that is missing.
  int32_t Open(const std::string& path);

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_FILE_HOME_FOLDER_H_
