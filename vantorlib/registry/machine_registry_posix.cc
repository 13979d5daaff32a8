#include "vantorlib/registry/machine_registry.h"

#include "vantorlib/common/descriptor.h"
#include "vantorlib/common/folder.h"
#include "vantorlib/common/status.h"
#include "vantorlib/registry/source_list.h"

namespace vantorlib {

namespace {

// Every user reads the list, whatever the umask of the one who made it;
// one that cannot be trusted or read lists nothing, so that records go on.
constexpr SourceListRules kRules{0644, true, true};

// The folder, open into `*registry` and checked: a real folder (not a
// link), owned by root or by the caller, that no one else may write into,
// so that no one else can swap its files.
Status OpenRegistryFolder(const std::string& path, Descriptor* registry) {
  return OpenTrustedFolder(path, FolderOwner::kCallerOrRoot, registry);
}

}  // namespace

// VANTORLIB_HOME, when set, holds this registry too, in place of the
// machine-wide folder that only root changes on a real machine: one folder
// of the caller's choosing then holds every registry the library keeps.
std::string MachineRegistryPath(const std::string& vantorlib_home) {
  return vantorlib_home.empty() ? kMachineRegistryFolder : vantorlib_home;
}

Status RegisterMachineSource(const std::string& folder, std::string_view name) {
  Descriptor registry;
  Status status = OpenRegistryFolder(folder, &registry);
  if (status == kPathNotFound) {
    // Only the folder itself is made, readable by all; a missing parent
    // stays missing.
    if ((status = MakeFolder(folder, 0755, false)) != kOk) return status;
    status = OpenRegistryFolder(folder, &registry);
  }
  if (status != kOk) return status;
  return AddSource(registry.get(), name, kRules);
}

Status IsMachineSourceRegistered(const std::string& folder, std::string_view name,
                                 bool* registered) {
  *registered = false;
  Descriptor registry;
  Status status = OpenRegistryFolder(folder, &registry);
  // A registry that is missing, cannot be trusted or may not be read lists
  // nothing: the record is written, as not registered.
  if (status == kPathNotFound || status == kAccessDenied) return kOk;
  if (status != kOk) return status;
  return FindSource(registry.get(), name, kRules, registered);
}

}  // namespace vantorlib
