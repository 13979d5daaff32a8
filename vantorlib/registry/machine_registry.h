// The registry of sources when records go to the machine's log: one
// "sources" file in a folder that every user reads and only its owner, root
// on a real machine, changes.  The file destination keeps its own registry
// in its home folder instead (file/file_store.h).
#ifndef VANTOR_VANTORLIB_REGISTRY_MACHINE_REGISTRY_H_
#define VANTOR_VANTORLIB_REGISTRY_MACHINE_REGISTRY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "vantorlib/common/status.h"

namespace vantorlib {

inline constexpr char kMachineRegistryFolder[] = "/var/lib/vantor";

// The registry of journald and syslog: `vantorlib_home` (Settings'
// VANTORLIB_HOME), else the machine-wide folder.
std::string MachineRegistryPath(const std::string& vantorlib_home);

// Adds `name` unless it is listed, which is success too for every user;
// makes the folder (mode 0755) and the file (mode 0644) when missing.
// kAccessDenied for a caller who may not change them, as on Windows without
// administrator rights, and for a registry that cannot be trusted (a link,
// another user's, writable by others).
Status RegisterMachineSource(const std::string& folder, std::string_view name);

// Whether `name` is listed; a registry that does not exist, cannot be
// trusted or may not be read lists nothing, so that it never stops a
// record.
Status IsMachineSourceRegistered(const std::string& folder, std::string_view name,
                                 bool* registered);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_REGISTRY_MACHINE_REGISTRY_H_
