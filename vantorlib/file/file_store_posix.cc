#include "vantorlib/file/file_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vantorlib/common/locked_file.h"
#include "vantorlib/common/status.h"
#include "vantorlib/file/home_folder.h"
#include "vantorlib/file/json_lines.h"
#include "vantorlib/registry/source_list.h"

namespace vantorlib {

namespace {

// The home folder is the caller's alone: anything amiss in it is a status.
constexpr SourceListRules kRules{0600, false, false};
constexpr char kJournal[] = "journal.jsonl";
// The journal's writers lock a file of their own, which only the folder's
// owner opens, so that a log shipper that may read the journal cannot make
// every writer wait.  They lock the journal too, as earlier releases did
// alone, so that a program that still has one of those loaded never
// rotates or writes at the same time; a lock on it held only by those who
// may merely read it is not waited for.
constexpr char kJournalLock[] = "journal.lock";

std::string OldJournal(uint64_t number) {
  return std::string(kJournal) + "." + std::to_string(number);
}

// Called under the journal's lock: every old file moves up one, the oldest
// goes when all `keep` are there, and the journal becomes "journal.jsonl.1".
// The next writer begins a new journal.
//
// A writer killed between two of these steps leaves a gap in the numbers,
// with older files above it and newer ones below.  Only the files below
// the first gap move, into it, and nothing is removed while there is one:
// so no kill at any step costs an old file that should be kept, and the
// next rotation closes the gap.
Status Rotate(int folder, uint64_t keep) {
  uint64_t gap = 1;
  for (struct stat st; gap <= keep; ++gap) {
    if (fstatat(folder, OldJournal(gap).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (errno != ENOENT) return StatusFromErrno(errno);
    break;
  }
  if (gap > keep) {
    gap = keep;
    if (unlinkat(folder, OldJournal(keep).c_str(), 0) != 0 && errno != ENOENT)
      return StatusFromErrno(errno);
  }
  for (uint64_t n = gap - 1; n >= 1; --n) {
    if (renameat(folder, OldJournal(n).c_str(), folder, OldJournal(n + 1).c_str()) != 0 &&
        errno != ENOENT)
      return StatusFromErrno(errno);
  }
  if (renameat(folder, kJournal, folder, OldJournal(1).c_str()) != 0) return StatusFromErrno(errno);
  return kOk;
}

Status IsSourceRegistered(const Descriptor& folder, std::string_view name, bool* registered) {
  // Only read: a registry that is missing, or may not be written, still
  // answers.
  return FindSource(folder.get(), name, kRules, registered);
}

Status AppendRecord(const Descriptor& folder, std::string_view line,
                    const RotationSettings& settings) {
  // In a home folder that its owner may not write, where the lock cannot
  // be made, the journal's own lock serves, as it did before there was one.
  // One time for every wait of the call: for the lock, then for the
  // journal's, and again for each journal a rotation leaves.
  const LockDeadline deadline(LockedFile::kLockWaitSeconds);
  LockedFile lock(folder.get(), kJournalLock, LockedFile::Access::kLock, 0600, deadline);
  bool locked = lock.status() == kOk;
  if (!locked && lock.status() != kAccessDenied) return lock.status();
  if (locked) {
    if (Status status = lock.KeepMode(0600); status != kOk) return status;
  }
  for (;;) {
    LockedFile journal(folder.get(), kJournal,
                       locked ? LockedFile::Access::kLockBesideReaders : LockedFile::Access::kLock,
                       0600, deadline);
    if (journal.status() != kOk) return journal.status();
    // A writer that took the journal's own lock alone, as earlier
    // versions do, may have rotated it meanwhile: a file renamed away is
    // never written, the new one is.
    bool current = false;
    if (Status status = journal.IsAt(folder.get(), kJournal, &current); status != kOk)
      return status;
    if (!current) continue;
    uint64_t size = 0;
    if (Status status = journal.Size(&size); status != kOk) return status;
    // An empty journal takes a record of any size, so that a limit smaller
    // than one record still stores it.
    if (size > 0 && (size >= settings.max_bytes || line.size() > settings.max_bytes - size)) {
      if (Status status = Rotate(folder.get(), settings.keep); status != kOk) return status;
      continue;
    }
    if (Status status = journal.Append(line); status != kOk) return status;
    if (Status status = journal.Close(); status != kOk) return status;
    return lock.Close();
  }
}

}  // namespace

Status RegisterFileSource(const Settings& settings, std::string_view name) {
  Descriptor home;
  if (Status status = OpenHomeFolder(settings, &home); status != kOk) return status;
  return AddSource(home.get(), name, kRules);
}

Status WriteFileRecord(const Settings& settings, Record record) {
  Descriptor home;
  if (Status status = OpenHomeFolder(settings, &home); status != kOk) return status;
  if (Status status = IsSourceRegistered(home, record.source, &record.registered); status != kOk)
    return status;
  return AppendRecord(home, EncodeRecord(record), settings.rotation);
}

}  // namespace vantorlib
