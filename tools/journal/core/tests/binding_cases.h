// A library or routine that cannot be bound, one table for both windows:
// the click that needs it shows a report naming what is missing, the
// program ends with failure once the report is closed, and the clicks
// before it did what they do.  The texts typed first are always "Backup"
// and "Disk nearly full".
#ifndef VANTOR_TOOLS_JOURNAL_CORE_TESTS_BINDING_CASES_H_
#define VANTOR_TOOLS_JOURNAL_CORE_TESTS_BINDING_CASES_H_

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/sandbox.h"
#include "tools/journal/core/tests/click_cases.h"

namespace journal_test {

struct BindingCase {
  const char* what;
  harness::TestLibrary library;
  std::vector<Click> clicks;  // the last one fails to bind
  std::u16string_view named;  // what the report names
  std::u16string status;      // the status line when the report shows
  std::vector<ExpectedCall> calls;
  // Why the row says nothing of the Linux window; it is skipped there.
  const char* not_on_linux = nullptr;
};

inline void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.what; }

inline const std::vector<BindingCase>& BindingCases() {
  using harness::TestLibrary;
  static const std::vector<BindingCase> cases = {
      {"no library, Create Source",
       TestLibrary::kNone,
       {Click::kCreateSource},
       u"vantorlib.dll",
       u"Ready",
       {}},
      {"no library, Log event",
       TestLibrary::kNone,
       {Click::kLogEvent},
       u"vantorlib.dll",
       u"Ready",
       {}},
      {"library only in the working directory is not loaded",
       TestLibrary::kInWorkingDirectoryOnly,
       {Click::kCreateSource},
       u"vantorlib.dll",
       u"Ready",
       {},
       "the Linux window's tests hand it the sandbox's library by its path, so the working "
       "directory plays no part there"},
      {"no CreateNewEventSource",
       TestLibrary::kWithoutCreate,
       {Click::kLogEvent, Click::kCreateSource},
       u"CreateNewEventSource",
       std::u16string(kWritten),
       {Loaded(), Written(u"Backup", 1, 2, u"Disk nearly full")}},
      {"CreateNewEventSource missing",
       TestLibrary::kWithoutCreate,
       {Click::kCreateSource},
       u"CreateNewEventSource",
       u"Ready",
       {Loaded()}},
      {"no WriteJournalRecord",
       TestLibrary::kWithoutWrite,
       {Click::kCreateSource, Click::kLogEvent},
       u"WriteJournalRecord",
       u"Source < \u2068Backup\u2069> Created OK",
       {Loaded(), Created(u"Backup")}},
      {"WriteJournalRecord missing only when first called",
       TestLibrary::kWithoutWrite,
       {Click::kCreateSource, Click::kLogEvent},
       u"WriteJournalRecord",
       u"Source < \u2068Backup\u2069> Created OK",
       {Loaded(), Created(u"Backup")}},
  };
  return cases;
}

}  // namespace journal_test

#endif  // VANTOR_TOOLS_JOURNAL_CORE_TESTS_BINDING_CASES_H_
