// Where the file destination keeps its registry of sources and its journal,
// and the check that the folder is the caller's own before anything in it
// is opened.
#ifndef VANTOR_VANTORLIB_FILE_HOME_FOLDER_H_
#define VANTOR_VANTORLIB_FILE_HOME_FOLDER_H_

#include <cstdint>
#include <string>

#include "vantorlib/common/descriptor.h"
#include "vantorlib/common/status.h"
#include "vantorlib/settings.h"

namespace vantorlib {

// $VANTORLIB_HOME, else $XDG_STATE_HOME/vantor, else $HOME/.local/state/vantor,
// else the password database's home with the same suffix; "" when not even
// a home directory is known.  The settings hold only absolute paths, so the
// journal never follows the current directory.
std::string HomeFolderPath(const Settings& settings);

// The home folder that `settings` give, made when missing (with any missing
// parent, each mode 0700, but never inside a folder of another user than
// the caller or root: kAccessDenied), then open into `*folder` once it
// has passed the check: not a symbolic link, owned by the caller, writable
// by nobody else (as ssh asks of ~/.ssh).  Folders that exist are left
// exactly as they are.  Fails with kAccessDenied for a folder that fails
// the check, kPathNotFound for one that is a file or not even a home
// directory known.
Status OpenHomeFolder(const Settings& settings, Descriptor* folder);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_FILE_HOME_FOLDER_H_
