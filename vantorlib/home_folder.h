// Where the library keeps its registry of sources and its journal on
// systems without an event log of their own.
#ifndef VANTOR_VANTORLIB_HOME_FOLDER_H_
#define VANTOR_VANTORLIB_HOME_FOLDER_H_

#include <cstdint>
#include <string>

namespace vantorlib {

// $VANTORLIB_HOME, else $XDG_STATE_HOME/vantor, else ~/.local/state/vantor;
// "" when not even a home directory is known.  Empty variables count as
// unset, and so does a relative XDG_STATE_HOME, as XDG asks.
std::string HomeFolderPath();

// Creates the folder, and any missing parent, with mode 0700.  A status.
int32_t MakeHomeFolder(const std::string& path);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_HOME_FOLDER_H_
