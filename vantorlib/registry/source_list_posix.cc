#include "vantorlib/registry/source_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "vantorlib/common/locked_file.h"
#include "vantorlib/common/status.h"
#include "vantorlib/registry/line_list.h"
#include "vantorlib/registry/source_index.h"

namespace vantorlib {

namespace {

constexpr char kSources[] = "sources";
constexpr char kLock[] = "sources.lock";

// What a lookup leaves for the list's owner to do about its index.
enum class IndexWanted {
  kNone,
  kMade,     // a large list without an index that may be used
  kChecked,  // an index that could not say what is not listed
};

// FindSource, telling besides what the index wants; `info`, the list's
// fstat then.
Status LookUp(int folder, std::string_view name, const SourceListRules& rules, bool* listed,
              IndexWanted* wanted, struct stat* info) {
  *listed = false;
  *wanted = IndexWanted::kNone;
  LockedFile sources(folder, kSources, LockedFile::Access::kReadWithoutLock);
  Status status = sources.status();
  if (status == kOk) {
    IndexAnswer answer = IndexAnswer::kNoIndex;
    if (fstat(sources.fd(), info) != 0) {
      status = StatusFromErrno(errno);
    } else if (static_cast<uint64_t>(info->st_size) >= kIndexedFrom &&
               (answer = LookUpInIndex(folder, sources.fd(), *info, name)) !=
                   IndexAnswer::kNoIndex &&
               answer != IndexAnswer::kUnsure) {
      *listed = answer == IndexAnswer::kListed;
    } else {
      if (static_cast<uint64_t>(info->st_size) >= kIndexedFrom)
        *wanted = answer == IndexAnswer::kUnsure ? IndexWanted::kChecked : IndexWanted::kMade;
      status = ScanForLine(sources.fd(), static_cast<uint64_t>(info->st_size), name, listed);
    }
  }
  if (status == kPathNotFound || (status == kAccessDenied && rules.refused_lists_nothing))
    return kOk;
  return status;
}

// Whether the list ends with a whole line: a last line a killed writer
// left may be the very name being registered.
bool EndsWhole(const LockedFile& sources, const struct stat& info) {
  char last = 0;
  ssize_t n;
  do {
    n = pread(sources.fd(), &last, 1, info.st_size - 1);
  } while (n < 0 && errno == EINTR);
  return n == 1 && last == '\n';
}

// The index made again from the list as it is, which only a writer that
// takes no lock (an earlier release) can change meanwhile.  Best effort.
void RemakeIndex(int folder, const LockedFile& sources, unsigned mode) {
  struct stat info;
  if (fstat(sources.fd(), &info) == 0) WriteIndex(folder, sources.fd(), info, mode);
}

// Whether the caller owns the folder, and so may make the index in it.
bool OwnsFolder(int folder) {
  struct stat info;
  return fstat(folder, &info) == 0 && info.st_uid == geteuid();
}

}  // namespace

Status FindSource(int folder, std::string_view name, const SourceListRules& rules, bool* listed) {
  IndexWanted wanted;
  struct stat seen;
  Status status = LookUp(folder, name, rules, listed, &wanted, &seen);
  // An index that could not say the name is not listed is checked again by
  // its owner once the file system's clock has moved on, if no writer is
  // at work: the lookups after it need not read the list.
  if (status == kOk && wanted == IndexWanted::kChecked && OwnsFolder(folder)) {
    LockedFile lock(folder, kLock, LockedFile::Access::kLockIfFree, 0600);
    if (lock.status() == kOk && lock.KeepMode(0600) == kOk) {
      LockedFile sources(folder, kSources, LockedFile::Access::kReadWithoutLock);
      struct stat info;
      if (sources.status() == kOk && fstat(sources.fd(), &info) == 0 &&
          info.st_ino == seen.st_ino && info.st_dev == seen.st_dev)
        WriteIndex(folder, sources.fd(), seen, rules.file_mode, true);
    }
  }
  return status;
}

Status AddSource(int folder, std::string_view name, const SourceListRules& rules) {
  // Looked up first, so that a name listed already is success for every
  // user, as registering an existing source is on Windows.  Its owner
  // goes on to make the index that a large list lacks, and the name stays
  // a success whatever becomes of that.
  bool listed = false;
  IndexWanted wanted;
  struct stat seen;
  if (Status status = LookUp(folder, name, rules, &listed, &wanted, &seen);
      status != kOk || (listed && !(wanted != IndexWanted::kNone && OwnsFolder(folder))))
    return status;
  auto failed = [listed](Status status) { return listed ? kOk : status; };
  // The list first, so that a list refused leaves nothing made.
  {
    LockedFile list(folder, kSources, LockedFile::Access::kAppendWithoutLock, rules.file_mode);
    if (list.status() != kOk) return failed(list.status());
  }
  // Read and append under the one lock, so that concurrent registrations
  // of different names all survive and one name is never listed twice.
  // Only to make the index, never waited for: the next caller makes it.
  // One time for both waits, so that the call ends within it.
  const LockDeadline deadline(LockedFile::kLockWaitSeconds);
  LockedFile lock(folder, kLock,
                  listed ? LockedFile::Access::kLockIfFree : LockedFile::Access::kLock, 0600,
                  deadline);
  if (lock.status() != kOk) return failed(lock.status());
  if (Status status = lock.KeepMode(0600); status != kOk) return failed(status);
  // And under the list's own lock, which earlier releases take alone, so
  // that one of those registering at the same time never lists a name
  // twice, nor cuts away a line of this one's when its write fails; a lock
  // on it held only by those who may merely read it is not waited for.
  // Making the index of a listed name takes none: it changes nothing in
  // the list, and an index made from a list that changed meanwhile is
  // never trusted.
  LockedFile sources(
      folder, kSources,
      listed ? LockedFile::Access::kAppendWithoutLock : LockedFile::Access::kLockBesideReaders,
      rules.file_mode, deadline);
  if (sources.status() != kOk) return failed(sources.status());
  if (rules.keep_file_mode && !listed) {
    if (Status status = sources.KeepMode(rules.file_mode); status != kOk) return failed(status);
  }
  struct stat before, after;
  if (fstat(sources.fd(), &before) != 0) return failed(StatusFromErrno(errno));
  // An index of the list as it is answers under the lock too, and takes
  // the new name, so that a registration never reads a large list whole.
  if (!listed && static_cast<uint64_t>(before.st_size) >= kIndexedFrom &&
      EndsWhole(sources, before)) {
    IndexAnswer answer = LookUpInIndex(folder, sources.fd(), before, name);
    // Where the index cannot say, the list does, and the index still takes
    // the name.
    if (answer == IndexAnswer::kUnsure) {
      bool found = false;
      if (Status status =
              ScanForLine(sources.fd(), static_cast<uint64_t>(before.st_size), name, &found);
          status != kOk)
        return status;
      answer = found ? IndexAnswer::kListed : IndexAnswer::kNotListed;
    }
    if (answer == IndexAnswer::kListed) {
      if (Status status = sources.Close(); status != kOk) return status;
      return lock.Close();
    }
    if (answer == IndexAnswer::kNotListed) {
      std::string line(name);
      line.push_back('\n');
      if (Status status = sources.Append(line); status != kOk) return status;
      if (fstat(sources.fd(), &after) == 0 && !AddToIndex(folder, sources.fd(), before, after))
        RemakeIndex(folder, sources, rules.file_mode);
      if (Status status = sources.Close(); status != kOk) return status;
      return lock.Close();
    }
  }
  if (listed) {
    // Only to make the index, which reads the list itself.
    if (static_cast<uint64_t>(before.st_size) >= kIndexedFrom)
      WriteIndex(folder, sources.fd(), before, rules.file_mode, wanted == IndexWanted::kChecked);
    return failed(lock.Close());
  }
  std::string content;
  if (Status status = sources.ReadAll(&content); status != kOk) return status;
  // A last line without its line feed is a writer's that was killed:
  // ended here, it counts for readers too.
  if (!content.empty() && content.back() != '\n') {
    if (Status status = sources.Append(""); status != kOk) return status;
    content.push_back('\n');
  }
  if (!HasLine(content, name)) {
    std::string line(name);
    line.push_back('\n');
    if (Status status = sources.Append(line); status != kOk) return status;
    content += line;
  }
  // Made from what is in the list now.
  if (content.size() >= kIndexedFrom) RemakeIndex(folder, sources, rules.file_mode);
  if (Status status = sources.Close(); status != kOk) return status;
  return lock.Close();
}

}  // namespace vantorlib
