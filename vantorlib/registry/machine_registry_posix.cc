#include "vantorlib/registry/machine_registry.h"

#include <unistd.h>

#include "vantorlib/common/folder.h"
#include "vantorlib/common/status.h"
#include "vantorlib/registry/source_list.h"

namespace vantorlib {

namespace {

// Every user reads the list, whatever the umask of the one who made it;
// one that cannot be trusted or read lists nothing, so that records go on.
constexpr SourceListRules kRules{0644, true, true};

// The folder, open and checked: a real folder (not a link), owned by root
// or by the caller, that no one else may write into, so that no one else
// can swap its files.
class RegistryFolder {
 public:
  explicit RegistryFolder(const std::string& path)
      : status_(OpenTrustedFolder(path, FolderOwner::kCallerOrRoot, &fd_)) {}
  ~RegistryFolder() {
    if (fd_ >= 0) close(fd_);
  }
  RegistryFolder(const RegistryFolder&) = delete;
  RegistryFolder& operator=(const RegistryFolder&) = delete;
  int fd() const { return fd_; }
  int32_t status() const { return status_; }

 private:
  int fd_ = -1;
  int32_t status_;
};

}  // namespace

int32_t RegisterMachineSource(const std::string& folder, std::string_view name) {
  {
    RegistryFolder registry(folder);
    if (registry.status() != kPathNotFound) {
      if (registry.status() != kOk) return registry.status();
      return AddSource(registry.fd(), name, kRules);
    }
  }
  // Only the folder itself is made, readable by all; a missing parent
  // stays missing.
  if (int32_t status = MakeFolder(folder, 0755, false); status != kOk) return status;
  RegistryFolder registry(folder);
  if (registry.status() != kOk) return registry.status();
  return AddSource(registry.fd(), name, kRules);
}

int32_t IsMachineSourceRegistered(const std::string& folder, std::string_view name,
                                  bool* registered) {
  *registered = false;
  RegistryFolder registry(folder);
  // A registry that is missing, cannot be trusted or may not be read lists
  // nothing: the record is written, as not registered.
  if (registry.status() == kPathNotFound || registry.status() == kAccessDenied) return kOk;
  if (registry.status() != kOk) return registry.status();
  return FindSource(registry.fd(), name, kRules, registered);
}

}  // namespace vantorlib
