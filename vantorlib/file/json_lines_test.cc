/*
 * Pins the JSON line format from its smallest part outward: a table of byte strings through
 * TextField, fixed vectors for Base64, then whole lines from EncodeRecord. Expected texts are
 * spelled out rather than computed, so a change in escaping, field order or spacing fails here.
 * The rows of the table feed a single parameterized test.
 */
#include "vantorlib/file/json_lines.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/harness/case_name.h"
#include "vantorlib/tests/support/sample_record.h"

namespace {

using vantorlib::Base64;
using vantorlib::EncodeRecord;
using vantorlib::Record;
using vantorlib::TextField;

struct Case {
  const char* what;
  // A string rather than a pointer, because one row holds a NUL byte and has to give its length
  // explicitly.
  std::string bytes;
  std::string field;  // TextField("k", bytes)
};

const Case kCases[] = {
    {"plain", "Disk nearly full", R"("k":"Disk nearly full")"},
    {"empty", "", R"("k":"")"},
    {"quote", "say \"hi\"", R"("k":"say \"hi\"")"},
    {"backslash", "C:\\temp\\", R"("k":"C:\\temp\\")"},
    {"forged record", "x\"}\n{\"source\":\"root", R"("k":"x\"}\n{\"source\":\"root")"},
    {"line ends", "a\r\nb", R"("k":"a\r\nb")"},
    {"tab", "a\tb", R"("k":"a\tb")"},
    {"other controls", std::string("\x01\x1b\x1f\x7f", 4), R"("k":"\u0001\u001b\u001f\u007f")"},
    {"NUL inside", std::string("a\0b", 3), R"("k":"a\u0000b")"},
    {"slash stays", "a/b", R"("k":"a/b")"},
    {"two-byte", "Caf\xc3\xa9", "\"k\":\"Caf\xc3\xa9\""},
    {"three-byte", "\xe2\x82\xac", "\"k\":\"\xe2\x82\xac\""},
    {"four-byte, the last code point", "\xf4\x8f\xbf\xbf", "\"k\":\"\xf4\x8f\xbf\xbf\""},
    {"line separator is valid text", "\xe2\x80\xa8", "\"k\":\"\xe2\x80\xa8\""},
    // Not UTF-8: a readable text and the raw bytes beside it.
    {"ANSI byte", "Caf\xe9", R"("k":"Caf\ufffd","k_base64":"Q2Fm6Q==")"},
    {"lone continuation", "\x80", R"("k":"\ufffd","k_base64":"gA==")"},
    {"overlong slash", "\xc0\xaf", R"("k":"\ufffd\ufffd","k_base64":"wK8=")"},
    {"overlong three-byte", "\xe0\x80\xaf", R"("k":"\ufffd\ufffd\ufffd","k_base64":"4ICv")"},
    {"surrogate", "\xed\xa0\x80", R"("k":"\ufffd\ufffd\ufffd","k_base64":"7aCA")"},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80",
     R"("k":"\ufffd\ufffd\ufffd\ufffd","k_base64":"9JCAgA==")"},
    {"cut off at the end", "ab\xe2\x82", R"("k":"ab\ufffd\ufffd","k_base64":"YWLigg==")"},
    {"invalid byte then a quote", "\xff\"", R"("k":"\ufffd\"","k_base64":"/yI=")"},
};

// GoogleTest finds this through the namespace of Case, so it has to stay beside the struct; a
// failure then names the row instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class TextFieldTest : public testing::TestWithParam<Case> {};

TEST_P(TextFieldTest, Encodes) { EXPECT_EQ(TextField("k", GetParam().bytes), GetParam().field); }

INSTANTIATE_TEST_SUITE_P(Table, TextFieldTest, testing::ValuesIn(kCases),
                         harness::DescriptionName<Case>);

TEST(Base64Test, StandardVectors) {
  // RFC 4648, section 10.
  EXPECT_EQ(Base64(""), "");
  // Lengths one to six pass through each padding case twice: two signs, one sign, none.
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64("foob"), "Zm9vYg==");
  EXPECT_EQ(Base64("fooba"), "Zm9vYmE=");
  EXPECT_EQ(Base64("foobar"), "Zm9vYmFy");
  // Splits into the digits 62, 63, 63, 62, the last two of the alphabet, and uses bytes that would
  // spoil the group if they were sign-extended.
  EXPECT_EQ(Base64("\xfb\xff\xfe"), "+//+");
}

TEST(EncodeRecordTest, OneLineWithEveryField) {
  // The 3 is the message number and the 2 after it the event type, which comes out as "warning".
  Record record{"2026-12-22T10:37:52.123Z", "box", 4321, "Backup", true, 3, 2, "Disk nearly full",
                VANTOR_SAMPLE_RECORD_ID};
  EXPECT_EQ(EncodeRecord(record),
            R"({"time":"2026-12-22T10:37:52.123Z","host":"box","pid":4321,"source":"Backup",)"
            R"("registered":true,"message_number":3,"type":"warning",)"
            R"("message":"Disk nearly full","record_id":")" VANTOR_SAMPLE_RECORD_ID R"("})"
            "\n");
}

TEST(EncodeRecordTest, TypesAndUnregisteredSource) {
  // The single byte ff is not UTF-8, so source_base64 has to appear directly after source and
  // before registered.
  Record record{"t", "h", 1, "\xff", false, 1, 1, "m", "id"};
  EXPECT_EQ(
      EncodeRecord(record),
      R"({"time":"t","host":"h","pid":1,"source":"\ufffd","source_base64":"/w==",)"
      R"("registered":false,"message_number":1,"type":"error","message":"m","record_id":"id"})"
      "\n");
  // Only the type changes, so looking for that one field is enough.
  record.event_type = 4;
  EXPECT_NE(EncodeRecord(record).find(R"("type":"information")"), std::string::npos);
}

}  // namespace
