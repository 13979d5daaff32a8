// Reading Wine's event-log trace: lines as Wine 8.0 prints them, with the
// escapes, the cut-off mark and other processes' lines that a real trace has.
#include "tests/harness/event_log_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/case_name.h"

namespace {

using harness::EventLogCall;
using harness::OneRecordCalls;

// The same number as the "00f4" that opens the trace lines below; the trace prints process ids in
// hexadecimal.
constexpr uint32_t kPid = 0xf4;

// The three lines of advapi32's notes and the event log's line for one
// record of process 00f4, as Wine prints them.
std::string Record(const std::string& source, const std::string& type_and_id,
                   const std::string& text_line, const std::string& handle = "CAFE4242") {
  // Reads back as three calls: register, report, deregister. The lines of the two W functions add
  // no call of their own, and `text_line` supplies the string of the report above it.
  // `type_and_id` goes unchanged into both ReportEvent lines, so it must hold type, category and
  // event id as the trace writes them, such as "0x0002,0x0000,0x00000003". The string count is
  // fixed at 1.
  return "00f4:00f8:fixme:advapi:RegisterEventSourceA ((null)," + source + "): stub\n" +
         "00f4:00f8:fixme:advapi:RegisterEventSourceW (L\"\",L\"x\"): stub\n" +
         "00f4:00f8:fixme:advapi:ReportEventA (" + handle + "," + type_and_id +
         ",00000000,0x0001,0x00000000,0070FDFC,00000000): stub\n" +
         "00f4:00f8:fixme:advapi:ReportEventW (" + handle + "," + type_and_id +
         ",00000000,0x0001,0x00000000,00817930,00000000): stub\n" + text_line + "\n" +
         "00f4:00f8:fixme:advapi:DeregisterEventSource (" + handle + ") stub\n";
}

std::vector<EventLogCall> Unreadable(const std::string& line) {
  // Only `function` is set. The other fields keep their defaults, so comparing with this also
  // shows that no half-read argument was kept.
  return {EventLogCall{"unreadable: " + line}};
}

struct Case {
  const char* what;
  std::string trace;
  std::vector<EventLogCall> calls;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Source and text are escaped differently. The source is a byte string, where the trace writes
// \xe9 for one byte; the text is UTF-16, where \00c0 is one unit in four hexadecimal digits
// without an x. Both use a backslash before quotes and backslashes. Event id 0x0000001f must come
// back as 31.
const Case kCases[] = {
    {"a warning record",
     Record("\"Backup\"", "0x0002,0x0000,0x00000003",
            "00f4:00f8:warn:eventlog:ReportEventW L\"Disk nearly full\""),
     OneRecordCalls("Backup", 2, 3, u"Disk nearly full")},
    {"numbers are hexadecimal",
     Record("\"B\"", "0x0004,0x0000,0x0000001f", "00f4:00f8:trace:eventlog:ReportEventW L\"x\""),
     OneRecordCalls("B", 4, 31, u"x")},
    {"an empty text is one empty string",
     Record("\"Backup\"", "0x0001,0x0000,0x00000001", "00f4:00f8:err:eventlog:ReportEventW L\"\""),
     OneRecordCalls("Backup", 1, 1, u"")},
    {"escaped bytes of the source and units of the text",
     Record("\"Sauvegarde \\xe9t\\xe9 \\\"q\\\" \\\\\"", "0x0004,0x0000,0x00000005",
            "00f4:00f8:trace:eventlog:ReportEventW L\"a\\00c0\\00ff\\\"b\\\\\\\" \\0001\\t\\007f "
            "\\65e5\\8a9e\\r\\n\""),
     OneRecordCalls("Sauvegarde \xe9t\xe9 \"q\" \\", 4, 5,
                    u"a\u00c0\u00ff\"b\\\" \u0001\t\u007f \u65e5\u8a9e\r\n")},
    {"lines of other processes and channels are left out",
     "00fc:0100:fixme:advapi:RegisterEventSourceA ((null),\"Other\"): stub\n"
     "00d0:trace:eventlog:ServiceMain starting Event Log Service\n"
     "00f4:00f8:fixme:hid:handle_IRP_MN_QUERY_ID Unhandled type 00000005\n" +
         Record("\"Backup\"", "0x0002,0x0000,0x00000003",
                "00f4:00f8:warn:eventlog:ReportEventW L\"x\"") +
         "00fc:0100:fixme:advapi:DeregisterEventSource (CAFE4242) stub\n",
     OneRecordCalls("Backup", 2, 3, u"x")},
};

class EventLogTraceTest : public testing::TestWithParam<Case> {};

TEST_P(EventLogTraceTest, ReadsTheCallsOfOneProcess) {
  const Case& c = GetParam();
  // Equality covers the order of the calls and every field of each, including `cut`, which must
  // stay false here.
  EXPECT_EQ(harness::ParseEventLogTrace(c.trace, kPid), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, EventLogTraceTest, testing::ValuesIn(kCases),
                         harness::CaseName<Case>);

TEST(EventLogTrace, EveryArgumentOfReportEventAIsKept) {
  std::vector<EventLogCall> calls = harness::ParseEventLogTrace(
      "00f4:00f8:fixme:advapi:ReportEventA (00000000,0x0010,0x0007,0x00010003,0012FF00,"
      "0x0002,0x00000040,0070FDFC,0012FE00): stub\n"
      "00f4:00f8:trace:eventlog:ReportEventW L\"one\"\n"
      "00f4:00f8:trace:eventlog:ReportEventW L\"two\"\n",
      kPid);
  // The trace gives the arguments in this order: handle, type, category, event id, user, string
  // count, data size, strings pointer, raw data. So 0x0002 is the count that matches the two text
  // lines, and 0x00000040 is 64 bytes of data. The user and raw data pointers are kept only as
  // "not null", and the strings pointer has no field.
  EventLogCall expected{"ReportEventA"};
  expected.handle = "null";
  expected.type = 0x10;
  expected.category = 7;
  expected.event_id = 0x10003;
  expected.user_sid = true;
  expected.strings = 2;
  expected.data_size = 0x40;
  expected.raw_data = true;
  expected.texts = {u"one", u"two"};
  EXPECT_EQ(calls, std::vector<EventLogCall>{expected});
}

TEST(EventLogTrace, HandlesAreNumberedByFirstAppearance) {
  std::string trace = Record("\"A\"", "0x0002,0x0000,0x00000001",
                             "00f4:00f8:warn:eventlog:ReportEventW L\"x\"", "CAFE4242") +
                      Record("\"B\"", "0x0002,0x0000,0x00000001",
                             "00f4:00f8:warn:eventlog:ReportEventW L\"y\"", "0000BEEF");
  std::vector<EventLogCall> calls = harness::ParseEventLogTrace(trace, kPid);
  // Stops the test here on a wrong count, since the indexes below would run past the end. Each
  // record gives three calls, so 1 and 2 are the first record's report and deregister, 4 and 5 the
  // second's. CAFE4242 appears first and becomes "#1"; 0000BEEF becomes "#2".
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[1].handle, "#1");
  EXPECT_EQ(calls[2].handle, "#1");
  EXPECT_EQ(calls[4].handle, "#2");
  EXPECT_EQ(calls[5].handle, "#2");
}

TEST(EventLogTrace, TextLongerThanTheTraceIsMarkedCut) {
  std::vector<EventLogCall> calls =
      harness::ParseEventLogTrace(Record("\"B\"", "0x0002,0x0000,0x00000002",
                                         "00f4:00f8:warn:eventlog:ReportEventW L\"aaaa\"..."),
                                  kPid);
  ASSERT_EQ(calls.size(), 3u);
  // The mark is the "..." after the closing quote; it sets the flag and is not part of the text.
  EXPECT_TRUE(calls[1].cut);
  EXPECT_EQ(calls[1].texts, std::vector<std::u16string>{u"aaaa"});
  // The expected record has the same text but `cut` false, so a shortened string cannot pass for a
  // complete one.
  EXPECT_NE(calls, OneRecordCalls("B", 2, 2, u"aaaa"));
}

TEST(EventLogTrace, CallsThatCannotBeReadAreKeptAsUnreadable) {
  // In turn: too few arguments, numbers without the 0x form, a quote that never closes, an escape
  // the trace does not use, and a string with no ReportEventA before it.
  const std::string lines[] = {
      "00f4:00f8:fixme:advapi:ReportEventA (CAFE4242,0x0002,0x0000): stub",
      "00f4:00f8:fixme:advapi:ReportEventA (CAFE4242,2,0,3,00000000,1,0,0070FDFC,00000000): stub",
      "00f4:00f8:fixme:advapi:RegisterEventSourceA ((null),\"unclosed): stub",
      "00f4:00f8:fixme:advapi:RegisterEventSourceA ((null),\"bad \\q\"): stub",
      "00f4:00f8:warn:eventlog:ReportEventW L\"text without its call\"",
  };
  // Each line is parsed as a trace of its own, so no line can supply the call that the last one
  // lacks.
  for (const std::string& line : lines)
    EXPECT_EQ(harness::ParseEventLogTrace(line + "\n", kPid), Unreadable(line)) << line;
}

}  // namespace
