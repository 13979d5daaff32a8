/*
 * Checks the record parsers against fixed texts, so that the library's tests can rely on a badly
 * written record being refused. The first test runs a table of lines through both the journalctl
 * and the strict parser, since each takes values that the other refuses. The second puts extra
 * bytes, mostly with a NUL among them, after or inside an object that parses, and expects no
 * result.
 */
#include "vantorlib/tests/support/record_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using record_reader::Member;
using Members = std::vector<Member>;

TEST(JournalReaderTest, JournalctlValuesAreReadOnlyWhereAsked) {
  const struct {
    const char* line;
    // What each parser must return; nullopt means refused, which differs from a member with an
    // empty value, as `[]` gives under journalctl. Members compare in order and with repeats, so
    // `{"A":"1","A":"2"}` must give both.
    std::optional<Members> journalctl, strict;
  } cases[] = {
      {R"({"MESSAGE":"Disk nearly full","_PID":"12"})",
       Members{{"MESSAGE", "Disk nearly full"}, {"_PID", "12"}},
       Members{{"MESSAGE", "Disk nearly full"}, {"_PID", "12"}}},
      {R"({"MESSAGE":"caf\u00e9"})", Members{{"MESSAGE", "caf\xc3\xa9"}},
       Members{{"MESSAGE", "caf\xc3\xa9"}}},
      {R"({"MESSAGE":[68,105,255,0]})", Members{{"MESSAGE", std::string("Di\xff\0", 4)}},
       std::nullopt},
      {R"({"MESSAGE":[]})", Members{{"MESSAGE", ""}}, std::nullopt},
      {R"({"_COMM":null})", Members{{"_COMM", "<null>"}}, std::nullopt},
      {R"({"N":12})", std::nullopt, Members{{"N", "12"}}},
      {R"({"N":-3,"R":true,"S":false})", std::nullopt,
       Members{{"N", "-3"}, {"R", "true"}, {"S", "false"}}},
      {R"({"A":"1","A":"2"})", Members{{"A", "1"}, {"A", "2"}}, Members{{"A", "1"}, {"A", "2"}}},
      {R"({"MESSAGE":[68,]})", std::nullopt, std::nullopt},
      {R"({"MESSAGE":[68)", std::nullopt, std::nullopt},
      {R"({"MESSAGE":nul})", std::nullopt, std::nullopt},
      {R"({"MESSAGE":"a"} )", std::nullopt, std::nullopt},
      // What no JSON consumer takes, or no record holds.
      {"{\"MESSAGE\":\"Caf\xe9\"}", std::nullopt, std::nullopt},
      {"{\"MESSAGE\":\"\xed\xa0\x80\"}", std::nullopt, std::nullopt},
      {R"({"MESSAGE":"\ud800"})", std::nullopt, std::nullopt},
      {R"({"MESSAGE":"a\x"})", std::nullopt, std::nullopt},
      {"{\"MESSAGE\":\"a\tb\"}", std::nullopt, std::nullopt},
      {R"({"N":012})", std::nullopt, std::nullopt},
      {R"({"N":1.5})", std::nullopt, std::nullopt},
      {R"({"MESSAGE":{"A":"b"}})", std::nullopt, std::nullopt},
      {R"({"MESSAGE":[[68]]})", std::nullopt, std::nullopt},
      {R"({"MESSAGE":[256]})", std::nullopt, std::nullopt},
      {"\xef\xbb\xbf{\"MESSAGE\":\"a\"}", std::nullopt, std::nullopt},
  };
  // `line` is a C string and ends at its first NUL, so texts that hold a NUL need the test below.
  for (const auto& c : cases) {
    EXPECT_EQ(record_reader::ParseJournalctlObject(c.line), c.journalctl) << c.line;
    EXPECT_EQ(record_reader::ParseObject(c.line), c.strict) << c.line;
  }
}

// The object is the whole text: whatever follows it, a NUL included (where
// a C string would end), makes the text no record, so that a line with a
// forged object after a right one fails the library's tests.
TEST(JournalReaderTest, NothingAfterTheObjectNotEvenANul) {
  using namespace std::string_literals;
  const std::string object = R"({"a":"b"})";
  // Without this, a parser that refused everything would pass all the checks that follow.
  ASSERT_EQ(record_reader::ParseObject(object), (Members{{"a", "b"}}));
  // The `s` suffix keeps the bytes from a NUL on: `"\0}"s` is two bytes, while a plain literal
  // would give an empty tail and leave the valid object.
  const std::string tails[] = {
      "\0{\"forged\":1}"s, "\0}"s, "\0\0}"s, "\0 }"s, "{\"forged\":1}"s, "}"s, " {\"c\":\"d\"}"s,
  };
  for (const std::string& tail : tails) {
    std::string text = object + tail;
    EXPECT_EQ(record_reader::ParseObject(text), std::nullopt) << text.size();
    EXPECT_EQ(record_reader::ParseJournalctlObject(text), std::nullopt) << text.size();
    EXPECT_EQ(record_reader::ParseRecord(text), std::nullopt) << text.size();
  }
  // Nor inside it, between its parts.
  for (const std::string& text : {"{\"a\":\"b\"\0}"s, "{\0\"a\":\"b\"}"s, "{\"a\":\0\"b\"}"s}) {
    // Without its NUL each text is the object accepted above, so only the NUL can cause the
    // refusal.
    EXPECT_EQ(record_reader::ParseObject(text), std::nullopt) << text.size();
    EXPECT_EQ(record_reader::ParseJournalctlObject(text), std::nullopt) << text.size();
  }
}

}  // namespace
