// What typing, choosing and clicking do, one table for both windows: each
// view's test types and chooses a row's texts and positions the way a
// person does on that system, clicks, and compares the message boxes, the
// status line and the library's calls with the row.  The texts stand here
// as the window holds them; each view's test turns them into the bytes its
// library gets (UTF-8 in the Linux window's locale, the ANSI code page in
// the Windows one), so a row says the same thing of both windows.
#ifndef VANTOR_TOOLS_JOURNAL_CORE_TESTS_CLICK_CASES_H_
#define VANTOR_TOOLS_JOURNAL_CORE_TESTS_CLICK_CASES_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/journal/core/tests/grapheme_cases.h"

namespace journal_test {

enum class Click { kCreateSource, kLogEvent };

// A call of the library, its texts as the window held them.
struct ExpectedCall {
  enum class Kind { kLoad, kCreate, kWrite } kind;
  std::u16string source = {};
  int32_t number = 0, type = 0;
  std::u16string text = {};
};

inline ExpectedCall Loaded() { return {ExpectedCall::Kind::kLoad}; }
inline ExpectedCall Created(std::u16string source) {
  return {ExpectedCall::Kind::kCreate, std::move(source)};
}
inline ExpectedCall Written(std::u16string source, int32_t number, int32_t type,
                            std::u16string text) {
  return {ExpectedCall::Kind::kWrite, std::move(source), number, type, std::move(text)};
}

// The Windows window's tests run a row of each group under a name of its
// own; the Linux window's run every row under one.
enum class Group { kClicks, kBeyondTheCodePage, kAsAPersonSeesThem };

struct ClickCase {
  const char* what;
  Group group;
  std::u16string source;  // typed into SourceName
  std::u16string desc;    // typed into EventDesc; a line feed is the Enter key
  int event_id = 0;       // positions chosen in the lists; these two are the start's
  int event_level = 1;
  std::vector<Click> clicks;
  std::vector<std::u16string_view> warnings;  // each click's message box; empty for none
  // The status line at the end: `status`, or, where `created` is set, the
  // line Create Source shows for that name.  The name shows as the window
  // passed it, and less a U+2069 at its start, which would close the
  // isolate around it.
  std::u16string status;
  std::u16string created = {};
  std::vector<ExpectedCall> calls;  // empty: not even a load
  int32_t create_status = 0, write_status = 0;
  // Why the row cannot hold in the Windows window; it is skipped there.
  const char* not_on_windows = nullptr;
};

inline void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

inline constexpr std::u16string_view kSourceShort = u"Source Name must be > 4 chars long";
inline constexpr std::u16string_view kDescShort = u"Event Description must be > 10 chars long";
inline constexpr std::u16string_view kSourceNul = u"Source Name must not contain a NUL character";
inline constexpr std::u16string_view kDescNul =
    u"Event Description must not contain a NUL character";
inline constexpr std::u16string_view kNoBox = u"";

inline constexpr std::u16string_view kWritten = u"Event Log Record written OK";

const std::vector<ClickCase>& ClickCases();

// The rows of one group, in the table's order.
std::vector<ClickCase> ClickCasesOf(Group group);

}  // namespace journal_test

#endif  // VANTOR_TOOLS_JOURNAL_CORE_TESTS_CLICK_CASES_H_
