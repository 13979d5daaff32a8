// A registry of sources: a "sources" file of one name a line in a folder
// already open and checked, the same for the file destination's home folder
// and the machine-wide registry; what differs between the two comes in as
// rules.  The file only ever gains whole lines, so looking a name up reads
// it without a lock, and a writer locks "sources.lock", a file that only
// the folder's owner can open, so that no one who may merely read the list
// can make anyone wait.  A large list has an index beside it, which
// writers keep and lookups check against the list (registry/source_index.h);
// the list's owner, finding that its index cannot say a name is not
// listed, checks the index again, if no writer holds the lock.
#ifndef VANTOR_VANTORLIB_REGISTRY_SOURCE_LIST_H_
#define VANTOR_VANTORLIB_REGISTRY_SOURCE_LIST_H_

#include <cstdint>
#include <string_view>

#include "vantorlib/common/status.h"

namespace vantorlib {

struct SourceListRules {
  unsigned file_mode;   // of "sources" (the lock file is always 0600)
  bool keep_file_mode;  // given back whatever the umask took away
  // A list that cannot be trusted or read (a link or no regular file in
  // place of "sources", no right to read it) lists nothing, rather than
  // being a status.
  bool refused_lists_nothing;
};

// Whether `name` is listed, without a lock; a last line without its line
// feed is a writer's that is not done, and does not count.  A missing list
// lists nothing.
Status FindSource(int folder, std::string_view name, const SourceListRules& rules, bool* listed);

// Adds `name` unless it is listed, which is success too, and needs no right
// to write.  Fails with kTimeout when the writers' lock stayed taken for
// LockedFile::kLockWaitSeconds.
Status AddSource(int folder, std::string_view name, const SourceListRules& rules);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_REGISTRY_SOURCE_LIST_H_
