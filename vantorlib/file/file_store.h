// The file destination and the files it keeps in the home folder:
// "sources", the registry of sources, one name a line, "sources.lock", its
// writers' lock, and "sources.index", the index of a large one
// (registry/source_list.h, registry/source_index.h); "journal.jsonl", the records,
// one JSON object a line, and "journal.lock", its writers' lock, which
// only the folder's owner opens; and "journal.jsonl.1" onwards, the
// journals rotated away, newest first.
#ifndef VANTOR_VANTORLIB_FILE_FILE_STORE_H_
#define VANTOR_VANTORLIB_FILE_FILE_STORE_H_

#include <cstdint>
#include <string_view>

#include "vantorlib/common/record.h"
#include "vantorlib/common/status.h"
#include "vantorlib/settings.h"

namespace vantorlib {

// Each finds the home folder that `settings` give, makes it when missing
// and checks it, once for a whole call.

// Adds `name` unless it is there already, which is success too, even
// where the registry may not be written.
Status RegisterFileSource(const Settings& settings, std::string_view name);

// Appends a record whose values are checked already and that is stamped
// with the time, the host and the process (common/record_stamp.h), with
// whether its source is registered; the
// journal is rotated first when the record would take it past the size
// limit of the settings.  kOk only once all of it is written.
Status WriteFileRecord(const Settings& settings, Record record);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_FILE_FILE_STORE_H_
