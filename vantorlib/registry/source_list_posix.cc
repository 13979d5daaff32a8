#include "vantorlib/registry/source_list.h"

#include <string>

#include "vantorlib/common/locked_file.h"
#include "vantorlib/common/status.h"
#include "vantorlib/registry/line_list.h"

namespace vantorlib {

namespace {

constexpr char kSources[] = "sources";
constexpr char kLock[] = "sources.lock";

}  // namespace

int32_t FindSource(int folder, std::string_view name, const SourceListRules& rules, bool* listed) {
  *listed = false;
  LockedFile sources(folder, kSources, LockedFile::Access::kRead);
  int32_t status = sources.status();
  if (status == kOk) {
    std::string content;
    status = sources.ReadAll(&content);
    if (status == kOk) *listed = HasLine(content, name);
  }
  if (status == kPathNotFound || (status == kAccessDenied && rules.refused_lists_nothing))
    return kOk;
  return status;
}

int32_t AddSource(int folder, std::string_view name, const SourceListRules& rules) {
  // Looked up first, so that a name listed already is success for every
  // user, as registering an existing source is on Windows.
  bool listed = false;
  if (int32_t status = FindSource(folder, name, rules, &listed); status != kOk || listed)
    return status;
  // The list first, so that a list refused leaves nothing made.
  {
    LockedFile list(folder, kSources, LockedFile::Access::kAppendUnlocked, rules.file_mode);
    if (list.status() != kOk) return list.status();
  }
  // Read and append under the one lock, so that concurrent registrations
  // of different names all survive and one name is never listed twice.
  LockedFile lock(folder, kLock, LockedFile::Access::kLock, 0600);
  if (lock.status() != kOk) return lock.status();
  if (int32_t status = lock.KeepMode(0600); status != kOk) return status;
  // And under the list's own lock, which earlier releases take alone, so
  // that one of those registering at the same time never lists a name
  // twice, nor cuts away a line of this one's when its write fails; a lock
  // on it held only by those who may merely read it is not waited for.
  LockedFile sources(folder, kSources, LockedFile::Access::kLockBesideReaders, rules.file_mode);
  if (sources.status() != kOk) return sources.status();
  if (rules.keep_file_mode) {
    if (int32_t status = sources.KeepMode(rules.file_mode); status != kOk) return status;
  }
  std::string content;
  if (int32_t status = sources.ReadAll(&content); status != kOk) return status;
  // A last line without its line feed is a writer's that was killed:
  // ended here, it counts for readers too.
  if (!content.empty() && content.back() != '\n') {
    if (int32_t status = sources.Append(""); status != kOk) return status;
    content.push_back('\n');
  }
  if (!HasLine(content, name)) {
    std::string line(name);
    line.push_back('\n');
    if (int32_t status = sources.Append(line); status != kOk) return status;
  }
  if (int32_t status = sources.Close(); status != kOk) return status;
  return lock.Close();
}

}  // namespace vantorlib
