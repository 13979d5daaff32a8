/*
 * Checks the argument count, then the message number, then the type letter, stopping with a
 * message at the first failure; only then is the library bound and the record written, so refused
 * arguments load nothing.
 */
#include "tools/post-record/post_record.h"

#include "contract/vantorlib.h"
#include "tools/common/binding.h"
#include "tools/common/messages.h"
#include "tools/common/record_values.h"

namespace {
constexpr char kSyntax[] =
    "syntax: \tPostRecord \"SOURCENAME\" \"Msg No\" \"type\" \"UserMessage\"\n";
}  // namespace

int32_t RunPostRecord(std::vector<std::string> args, platform::LibraryLoader& loader, FILE* out) {
  if (args.size() != 5) {
    fputs(kSyntax, out);
    return 1;
  }
  std::optional<int32_t> number = record_values::MessageNumberFromText(args[2].c_str());
  if (!number) {
    fputs(messages::kMessageNumberRefused, out);
    return 1;
  }
  // For an empty type word, [0] yields the null character, which is refused like an unknown
  // letter.
  std::optional<int32_t> type = record_values::EventTypeFromLetter(args[3][0]);
  if (!type) {
    fputs(messages::kSeverityRefused, out);
    return 1;
  }

  Binding library(loader, out);
  if (!library.Load()) return 1;
  auto write = library.Resolve<WriteJournalRecordFn>(VANTOR_WRITE_RECORD_EXPORT);
  if (!write) return 1;
  int32_t status = write(args[1].data(), *number, *type, args[4].data());
  // A nonzero status is both printed and returned: 5 prints <5> and the run returns 5.
  if (status != 0) fprintf(out, messages::kCallFailed, static_cast<int>(status));
  library.Release();
  return status;
}
