#include "vantorlib/machine_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vantorlib/line_list.h"
#include "vantorlib/locked_file.h"
#include "vantorlib/status.h"

namespace vantorlib {

namespace {

constexpr char kSources[] = "sources";

// Trusted: a real folder (not a link), owned by root or by the caller, that
// no one else may write into, so that no one else can swap its file.
int32_t CheckFolder(const std::string& folder) {
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) return StatusFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return S_ISLNK(st.st_mode) ? kAccessDenied : kPathNotFound;
  if ((st.st_uid != 0 && st.st_uid != geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH)))
    return kAccessDenied;
  return kOk;
}

// The folder, open without following a link; run after CheckFolder, so a
// failure here is a folder swapped meanwhile.
class OpenFolder {
 public:
  explicit OpenFolder(const std::string& folder)
      : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
    if (fd_ < 0)
      status_ = errno == ELOOP || errno == ENOTDIR ? kAccessDenied : StatusFromErrno(errno);
  }
  ~OpenFolder() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  int fd() const { return fd_; }
  int32_t status() const { return status_; }

 private:
  int fd_;
  int32_t status_ = kOk;
};

}  // namespace

int32_t RegisterMachineSource(const std::string& folder, std::string_view name) {
  if (mkdir(folder.c_str(), 0755) == 0) {
    // Readable by all whatever the umask.
    if (chmod(folder.c_str(), 0755) != 0) return StatusFromErrno(errno);
  } else if (errno != EEXIST) {
    return StatusFromErrno(errno);
  }
  if (int32_t status = CheckFolder(folder); status != kOk) return status;
  OpenFolder open_folder(folder);
  if (open_folder.status() != kOk) return open_folder.status();
  // Read and append under one lock, as the file destination's registry.
  LockedFile sources(open_folder.fd(), kSources, LockedFile::Access::kAppend, 0644);
  if (sources.status() != kOk) return sources.status();
  if (int32_t status = sources.KeepMode(0644); status != kOk) return status;
  std::string content;
  if (int32_t status = sources.ReadAll(&content); status != kOk) return status;
  if (HasLine(content, name)) return kOk;
  std::string line(name);
  line.push_back('\n');
  if (int32_t status = sources.Append(line); status != kOk) return status;
  return sources.Close();
}

int32_t IsMachineSourceRegistered(const std::string& folder, std::string_view name,
                                  bool* registered) {
  *registered = false;
  int32_t status = CheckFolder(folder);
  if (status == kPathNotFound && access(folder.c_str(), F_OK) != 0) return kOk;
  if (status != kOk) return status;
  OpenFolder open_folder(folder);
  if (open_folder.status() != kOk) return open_folder.status();
  LockedFile sources(open_folder.fd(), kSources, LockedFile::Access::kRead);
  if (sources.status() == kPathNotFound) return kOk;
  if (sources.status() != kOk) return sources.status();
  std::string content;
  if (int32_t status = sources.ReadAll(&content); status != kOk) return status;
  *registered = HasLine(content, name);
  return kOk;
}

}  // namespace vantorlib
