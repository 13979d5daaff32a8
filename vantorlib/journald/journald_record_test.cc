/*
 * Pins the bytes handed to journald at two levels: EncodeJournaldFields with hand-made fields,
 * then EncodeJournaldRecord with a whole record. It also checks the table behind MessageId, both
 * inside and outside its range. Expected values that contain NUL bytes are literals with the s
 * suffix, since a plain literal would end at the first NUL.
 */
#include "vantorlib/journald/journald_record.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "contract/vantorlib.h"
#include "vantorlib/journald/journald_native.h"
#include "vantorlib/tests/support/sample_record.h"

namespace {

using namespace vantorlib;
using namespace std::string_literals;

TEST(JournalFieldsTest, PlainValuesAsTextAndLineBreaksWithTheirLength) {
  // The length counts the value alone, not the line feed that closes the field: 300 letters and a
  // line feed make 301, or 0x012d, stored low byte first as 2d 01.
  const struct {
    const char* what;
    std::string value;
    std::string encoded;
  } cases[] = {
      {"plain", "Disk full", "MESSAGE=Disk full\n"},
      {"empty", "", "MESSAGE=\n"},
      {"equals sign and NUL stay", "a=b\0c"s, "MESSAGE=a=b\0c\n"s},
      {"one line feed", "a\nb", "MESSAGE\n\x03\0\0\0\0\0\0\0a\nb\n"s},
      {"only a line feed", "\n", "MESSAGE\n\x01\0\0\0\0\0\0\0\n\n"s},
      {"length above one byte", std::string(300, 'x') + "\n",
       "MESSAGE\n\x2d\x01\0\0\0\0\0\0"s + std::string(300, 'x') + "\n\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EncodeJournaldFields({{"MESSAGE", c.value}}), c.encoded) << c.what;
  EXPECT_EQ(EncodeJournaldFields({{"A", "1"}, {"B", "x\ny"}, {"C", "3"}}),
            "A=1\nB\n\x03\0\0\0\0\0\0\0x\ny\nC=3\n"s);
}

TEST(JournalRecordTest, CarriesEveryField) {
  // Time and host are left empty because no journald field carries them. The message has a line
  // feed, so it takes the form with a length, here 9.
  Record record{"",
                "",
                4242,
                "Backup Two",
                true,
                3,
                VANTOR_TYPE_WARNING,
                "Disk\nfull",
                VANTOR_SAMPLE_RECORD_ID};
  EXPECT_EQ(EncodeJournaldRecord(record),
            "MESSAGE\n\x09\0\0\0\0\0\0\0Disk\nfull\n"
            "PRIORITY=4\nSYSLOG_FACILITY=1\nSYSLOG_IDENTIFIER=Backup Two\nSYSLOG_PID=4242\n"
            "MESSAGE_ID=9bd97859d50e6d273ed03fb89f8fc9b0\nVANTOR_SOURCE=Backup Two\n"
            "VANTOR_MESSAGE_NUMBER=3\nVANTOR_TYPE=warning\nVANTOR_REGISTERED=true\n"
            "VANTOR_RECORD_ID=" VANTOR_SAMPLE_RECORD_ID "\n"s);
}

TEST(MessageIdTest, OnePerNumberEachA128BitId) {
  std::set<std::string_view> seen;
  for (int32_t number = VANTOR_MESSAGE_MIN; number <= VANTOR_MESSAGE_MAX; ++number) {
    std::string_view id = MessageId(number);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string_view::npos) << id;
    seen.insert(id);
  }
  // A set drops duplicates, so an id used for two numbers would leave fewer than five.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(MessageId(0), "");
  EXPECT_EQ(MessageId(6), "");
}

}  // namespace
