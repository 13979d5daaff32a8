// What reaches the system's event log from the Windows window beside the
// bundled library, as Wine's trace of its calls shows: one record with the
// chosen type and number, the texts in the ANSI code page, code page 932's
// double-byte text among them.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/case_name.h"
#include "tests/harness/event_log_trace.h"
#include "tools/journal/win32/tests/support/running_journal.h"

namespace journal_win32_test {
namespace {

using harness::TestLibrary;

using Button = journal_test::Click;
using B = Button;

// Converts in two passes: the first call only measures, the second fills a buffer of that size.
// The length is passed explicitly, so the count includes no terminating null and the string holds
// exactly the converted bytes. Empty text gives an empty string.
std::string Ansi(std::u16string_view text) {
  std::wstring wide(text.begin(), text.end());
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), n,
                      nullptr, nullptr);
  return ansi;
}

// Casts each UTF-16 unit to one byte, so the result is right for ASCII text only; other text needs
// Ansi.
std::string Narrow(std::u16string_view ascii) { return std::string(ascii.begin(), ascii.end()); }

// Appends whole copies of the unit until the text is long enough, then trims the excess. The
// length counts UTF-16 units, and the unit must not be empty, or the loop would not end.
std::u16string Repeat(std::u16string_view unit, size_t length) {
  std::u16string text;
  while (text.size() < length) text += unit;
  text.resize(length);
  return text;
}

// Has to stand above kEventLogCases, which reads it while being initialised at start-up. Its first
// 64 characters are six whole runs of the digits and then "0123".
const std::u16string k70 = Repeat(u"0123456789", 70);
const char16_t kAccented[] = u"Caf\u00e9 No\u00ebl";

// The fields down to the clicks drive the window; those after them say what must arrive in the
// event log.
struct EventLogCase {
  const char* what;
  std::u16string source, desc;        // typed; a line feed in the description is the Enter key
  // The defaults are the positions the window opens with, number 1 and WARNING.
  int event_id = 0, event_level = 1;  // positions chosen in the lists
  std::vector<Button> clicks;
  std::string source_bytes;  // what RegisterEventSourceA gets
  // The number is the list position plus one, so position 4 gives 5. The severity positions 0, 1
  // and 2 give the types 1, 2 and 4, the Windows values for error, warning and information.
  uint32_t type = 0, number = 0;
  std::u16string text;  // the string as the event log has it
};

// GoogleTest finds this by argument-dependent lookup and prints the description in place of the
// raw bytes of the struct.
void PrintTo(const EventLogCase& c, std::ostream* os) { *os << c.what; }

const EventLogCase kEventLogCases[] = {
    {"untouched lists give number 1 and a warning",
     u"Backup",
     u"Disk nearly full",
     0,
     1,
     {B::kLogEvent},
     "Backup",
     2,
     1,
     u"Disk nearly full"},
    {"STOP gives an error, the fifth number 5",
     u"Backup",
     u"Disk nearly full",
     4,
     0,
     {B::kLogEvent},
     "Backup",
     1,
     5,
     u"Disk nearly full"},
    {"INFORMATION and the third number",
     u"Backup",
     u"Disk nearly full",
     2,
     2,
     {B::kLogEvent},
     "Backup",
     4,
     3,
     u"Disk nearly full"},
    {"second number",
     u"Backup",
     u"Disk nearly full",
     1,
     1,
     {B::kLogEvent},
     "Backup",
     2,
     2,
     u"Disk nearly full"},
    {"fourth number",
     u"Backup",
     u"Disk nearly full",
     3,
     2,
     {B::kLogEvent},
     "Backup",
     4,
     4,
     u"Disk nearly full"},
    {"a typed line break",
     u"Backup",
     u"12345\n67890",
     0,
     1,
     {B::kLogEvent},
     "Backup",
     2,
     1,
     u"12345\r\n67890"},
    {"outside ASCII in the ANSI code page",
     kAccented,
     u"Caf\u00e9 au lait \u00e0 No\u00ebl",
     0,
     1,
     {B::kLogEvent},
     Ansi(kAccented),
     2,
     1,
     u"Caf\u00e9 au lait \u00e0 No\u00ebl"},
    {"the source cut to 64 characters",
     k70,
     u"Disk nearly full",
     0,
     1,
     {B::kLogEvent},
     Narrow(k70.substr(0, 64)),
     2,
     1,
     u"Disk nearly full"},
    {"Create Source reaches no event log",
     u"VantorJournalSource",
     u"Disk nearly full",
     0,
     1,
     {B::kCreateSource, B::kLogEvent},
     "VantorJournalSource",
     2,
     1,
     u"Disk nearly full"},
};

class JournalEventLogTest : public ::testing::TestWithParam<EventLogCase> {};

// A skip or a failed assertion returns from this function only, not from the test that called it,
// so callers do nothing after the call.
void ExpectOneRecord(const EventLogCase& c) {
  harness::EventLogTrace trace;
  if (!trace.unavailable().empty()) GTEST_SKIP() << trace.unavailable();
  harness::RegisteredSource registered(c.source_bytes);
  harness::Sandbox sandbox("journal", TestLibrary::kBundled);
  RunningJournal journal(sandbox);
  journal.TypeInto(journal.source_name, c.source);
  journal.TypeInto(journal.event_desc, c.desc);
  // Lists already at the wanted position are left alone, so the default cases also cover untouched
  // lists.
  if (c.event_id != 0) journal.Choose(journal.event_id, c.event_id);
  if (c.event_level != 1) journal.Choose(journal.event_level, c.event_level);
  for (Button button : c.clicks) EXPECT_FALSE(journal.ClickAndWait(button));
  EXPECT_EQ(TextOf(journal.status_bar), L"Event Log Record written OK");
  // The program has ended before the trace is read, so no later call of its own can be missed.
  std::optional<uint32_t> exit_code = journal.ClickExitAndWait();
  ASSERT_TRUE(exit_code) << "the program did not end";
  EXPECT_EQ(*exit_code, 0u);
  EXPECT_EQ(trace.CallsOf(journal.process().id()),
            harness::OneRecordCalls(c.source_bytes, c.type, c.number, c.text));
}

TEST_P(JournalEventLogTest, LogEventReportsOneRecordAndDeregisters) { ExpectOneRecord(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, JournalEventLogTest, ::testing::ValuesIn(kEventLogCases),
                         harness::DescriptionName<EventLogCase>);

TEST(JournalEventLog, DoubleByteTextInCodePage932) {
  // Run alone with LC_ALL=ja_JP.UTF-8: the typed text goes over in code
  // page 932, and its last character, 0x95 0x5C, ends in a backslash byte.
  if (GetACP() != 932) GTEST_SKIP() << "ANSI code page is " << GetACP();
  // Eleven characters, just over the ten that are refused, as the five of the source name are just
  // over four.
  const std::u16string text = u"\u65E5\u672C\u8A9E\u306E\u8868\u3067\u3059\u3002\u8868\u3068\u8868";
  ExpectOneRecord({"code page 932",
                   u"\u65E5\u672C\u8868\u8868\u8868",
                   text,
                   2,
                   2,
                   {B::kLogEvent},
                   "\x93\xFA\x96\x7B\x95\x5C\x95\x5C\x95\x5C",
                   4,
                   3,
                   text});
}

}  // namespace
}  // namespace journal_win32_test
