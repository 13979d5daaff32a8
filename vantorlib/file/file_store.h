// The files in the home folder: "sources", the registry of sources, one
// name a line, and "sources.lock", its writers' lock (source_list.h);
// "journal.jsonl", the records, one JSON object a line; and
// "journal.jsonl.1" onwards, the journals rotated away, newest first.
#ifndef VANTOR_VANTORLIB_FILE_FILE_STORE_H_
#define VANTOR_VANTORLIB_FILE_FILE_STORE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "vantorlib/file/home_folder.h"
#include "vantorlib/file/rotation_settings.h"

namespace vantorlib {

// Each takes the home folder open and checked, once for a whole call.

// Adds `name` unless it is there already, which is success too, even
// where the registry may not be written.  A status.
int32_t RegisterSource(const HomeFolder& home, std::string_view name);

// Whether `name` was registered.  A status.
int32_t IsSourceRegistered(const HomeFolder& home, std::string_view name, bool* registered);

// Appends one encoded record, rotating the journal first when the record
// would take it past the size limit of `rotation`.  A status: kOk only once
// all of it is written.
int32_t AppendRecord(const HomeFolder& home, std::string_view line,
                     const RotationSettings& rotation);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_FILE_FILE_STORE_H_
