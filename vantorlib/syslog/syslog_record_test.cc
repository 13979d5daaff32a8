/*
 * Pins down, byte for byte, the message that EncodeSyslogRecord makes of a record. Each test has a
 * table for one format, with records beside the whole text expected, and compares for exact
 * equality, so that one blank or quote too many fails. Many rows are about the source name,
 * because it is treated differently in the header, in the tag and in the structured data. The
 * message text is expected unchanged in both formats.
 */
#include "vantorlib/syslog/syslog_record.h"

#include <gtest/gtest.h>

#include <string>

#include "contract/vantorlib.h"
#include "vantorlib/tests/support/sample_record.h"

namespace {

using namespace vantorlib;
using namespace std::string_literals;

// The number in angle brackets is the facility times 8 plus the severity: the user facility, 1,
// gives 8, so a warning (4) is 12, an error (3) is 11 and information (6) is 14. A source appears
// twice in a message: 60 bytes of name are cut to 48 in the header but stay whole in the
// structured data, and only there do a quote, a backslash and "]" get a backslash.
TEST(SyslogRecordTest, HeaderStructuredDataAndText) {
  const std::string time = "2026-12-22T10:48:07.009Z", long_name(60, 'n');
  const std::string id = VANTOR_SAMPLE_RECORD_ID;
  // Records are filled by position: time, host, process id, source, registered, message number,
  // type, text, identifier. A change to the order of Record's fields has to be made in these rows
  // too.
  const struct {
    const char* what;
    Record record;
    std::string encoded;
  } cases[] = {
      {"warning",
       {time, "vm", 16011, "Backup", true, 3, VANTOR_TYPE_WARNING, "Disk nearly full", id},
       "<12>1 2026-12-22T10:48:07.009Z vm Backup 16011 3 "
       "[vantor@32473 source=\"Backup\" type=\"warning\" registered=\"true\" "
       "record-id=\"" VANTOR_SAMPLE_RECORD_ID "\"] Disk nearly full"},
      {"error, not registered",
       {time, "vm", 1, "Backup", false, 1, VANTOR_TYPE_ERROR, "x", id},
       "<11>1 2026-12-22T10:48:07.009Z vm Backup 1 1 "
       "[vantor@32473 source=\"Backup\" type=\"error\" registered=\"false\" "
       "record-id=\"" VANTOR_SAMPLE_RECORD_ID "\"] x"},
      {"information, text kept whole",
       {time, "vm", 1, "Backup", false, 5, VANTOR_TYPE_INFORMATION, "a\nb] \"c\"\xff", id},
       "<14>1 2026-12-22T10:48:07.009Z vm Backup 1 5 "
       "[vantor@32473 source=\"Backup\" type=\"information\" registered=\"false\" "
       "record-id=\"" VANTOR_SAMPLE_RECORD_ID "\"] "
       "a\nb] \"c\"\xff"},
      {"blanks and bytes beyond ASCII in the name",
       {time, "vm", 1, "Sauvegarde \xc3\xa9t\xc3\xa9", false, 2, VANTOR_TYPE_WARNING, "x", id},
       "<12>1 2026-12-22T10:48:07.009Z vm Sauvegarde___t__ 1 2 "
       "[vantor@32473 source=\"Sauvegarde \xc3\xa9t\xc3\xa9\" type=\"warning\" "
       "registered=\"false\" record-id=\"" VANTOR_SAMPLE_RECORD_ID "\"] x"},
      {"structured data escaped",
       {time, "vm", 1, "a]b\"c\\d", false, 2, VANTOR_TYPE_WARNING, "x", id},
       "<12>1 2026-12-22T10:48:07.009Z vm a]b\"c\\d 1 2 "
       "[vantor@32473 source=\"a\\]b\\\"c\\\\d\" type=\"warning\" registered=\"false\" "
       "record-id=\"" VANTOR_SAMPLE_RECORD_ID "\"] x"},
      {"long name cut to 48, empty host is nil",
       {time, "", 1, long_name, false, 2, VANTOR_TYPE_WARNING, "", id},
       "<12>1 2026-12-22T10:48:07.009Z - " + std::string(48, 'n') +
           " 1 2 "
           "[vantor@32473 source=\"" +
           std::string(60, 'n') +
           "\" type=\"warning\" registered=\"false\" "
           "record-id=\"" VANTOR_SAMPLE_RECORD_ID "\"] "},
      {"empty name is nil",
       {time, "vm", 1, "", false, 2, VANTOR_TYPE_WARNING, "x", id},
       "<12>1 2026-12-22T10:48:07.009Z vm - 1 2 "
       "[vantor@32473 source=\"\" type=\"warning\" registered=\"false\" "
       "record-id=\"" VANTOR_SAMPLE_RECORD_ID "\"] x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EncodeSyslogRecord(c.record, SyslogFormat::kRfc5424), c.encoded) << c.what;
}

// The tag is made in two steps: for "a:b[c]d\te" HeaderField replaces the tab, then Tag replaces
// ":", "[" and "]", which gives a_b_c_d_e. An empty source is already "-" after the first step,
// and the second leaves that alone.
TEST(SyslogRecordTest, LocalFormHasTheSourceAsItsTag) {
  // The day is padded with a blank. The encoder copies the time as it is given, so both blanks
  // must come out again.
  const std::string time = "Dec  4 07:15:41", long_name(60, 'n');
  // The local form has no place for the identifier: it is left out.
  const std::string id = VANTOR_SAMPLE_RECORD_ID;
  // The registered flag and the message number differ between rows but show nowhere in the
  // expected text; the type shows only through the priority.
  const struct {
    const char* what;
    Record record;
    std::string encoded;
  } cases[] = {
      {"warning",
       {time, "", 1939, "Backup", true, 3, VANTOR_TYPE_WARNING, "Disk nearly full", id},
       "<12>Dec  4 07:15:41 Backup[1939]: Disk nearly full"},
      {"error, text kept whole",
       {time, "", 1, "Backup", false, 1, VANTOR_TYPE_ERROR, "a\nb: [c] \xff", id},
       "<11>Dec  4 07:15:41 Backup[1]: a\nb: [c] \xff"},
      {"information",
       {time, "", 1, "Backup", false, 5, VANTOR_TYPE_INFORMATION, "", id},
       "<14>Dec  4 07:15:41 Backup[1]: "},
      {"blanks and bytes beyond ASCII in the name",
       {time, "", 1, "Sauvegarde \xc3\xa9t\xc3\xa9", false, 2, VANTOR_TYPE_WARNING, "x", id},
       "<12>Dec  4 07:15:41 Sauvegarde___t__[1]: x"},
      {"bytes that would end the tag",
       {time, "", 1, "a:b[c]d\te", false, 2, VANTOR_TYPE_WARNING, "x", id},
       "<12>Dec  4 07:15:41 a_b_c_d_e[1]: x"},
      {"long name cut to 48",
       {time, "", 1, long_name, false, 2, VANTOR_TYPE_WARNING, "x", id},
       "<12>Dec  4 07:15:41 " + std::string(48, 'n') + "[1]: x"},
      {"empty name",
       {time, "", 1, "", false, 2, VANTOR_TYPE_WARNING, "x", id},
       "<12>Dec  4 07:15:41 -[1]: x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EncodeSyslogRecord(c.record, SyslogFormat::kLocal), c.encoded) << c.what;
}

}  // namespace
