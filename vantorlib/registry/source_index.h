// Looking a name up in a registry of sources without reading all of it.
// A large "sources" file is read in pieces and searched with the C
// library's own routines; beside it, "sources.index" is a hash table of
// the offsets of its whole lines, so that a lookup reads a few bytes of
// each file however many names are listed.
//
// The index is derived data, never trusted over "sources": it is used only
// while it was made from the very file that is there now, of the same
// identity, size and change time, and a name it points to counts only once
// "sources" holds that very line at that offset.  A name it does not hold
// is not listed only while the index was checked against the list after
// the list last changed, by the file system's own clock: a change in place
// within the same tick would leave the list's times as they were.
// Otherwise the list is read as a whole, and a writer makes the index again.  Earlier releases
// never look at it, and a registry without one answers as before.
#ifndef VANTOR_VANTORLIB_REGISTRY_SOURCE_INDEX_H_
#define VANTOR_VANTORLIB_REGISTRY_SOURCE_INDEX_H_

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "vantorlib/common/status.h"

namespace vantorlib {

// Lists smaller than this are read whole: as fast as the index, and no
// second file to keep.
inline constexpr uint64_t kIndexedFrom = 64 * 1024;

enum class IndexAnswer {
  kListed,
  kNotListed,
  // Not in the index, which may not say so: the list may have changed in
  // the very tick of the file system's clock that the index was last
  // written in, or the name's run of slots is longer than any made here.
  // The list answers, and the index's owner makes it again.
  kUnsure,
  kNoIndex,  // missing, made from another state of "sources", or not sound
};

// Whether the index beside the open "sources" (`sources_fd`, whose fstat
// is `sources`) lists `name`, checked against "sources" itself.
IndexAnswer LookUpInIndex(int folder, int sources_fd, const struct stat& sources,
                          std::string_view name);

// Whether a whole line of the open "sources", read from its start in
// pieces, is `name`.
Status ScanForLine(int sources_fd, uint64_t size, std::string_view name, bool* listed);

// Adds to the index the lines that a writer has appended to the open
// "sources" since its fstat was `before`; it is now `after`.  Called under
// the writers' lock.  False when there is no index of `before` (nor of
// "sources" now, then) or it has no room left: then WriteIndex() makes it.
bool AddToIndex(int folder, int sources_fd, const struct stat& before, const struct stat& after);

// Makes the index of the open "sources", as it is when read now, and puts
// it in place of any other, readable as `mode` says; `only_to_check`, only
// when the list has not changed in this tick of the file system's clock
// since its fstat was `sources`, which an index made now could not tell.
// Called under the writers' lock.  Best effort: without an index, lookups
// read the list.
void WriteIndex(int folder, int sources_fd, const struct stat& sources, unsigned mode,
                bool only_to_check = false);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_REGISTRY_SOURCE_INDEX_H_
