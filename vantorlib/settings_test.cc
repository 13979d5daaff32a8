/*
 * Checks how environment text becomes settings, without touching the process's real environment.
 * SettingsTest runs once for each row of kCases: the row's map answers the lookups that
 * SettingsFrom makes, and the result is compared with a default Settings that the row's `expected`
 * has altered. The ParseSetting tests call the parser directly, where they can choose the fallback
 * and the limit themselves. No test leaves state behind for another.
 */
#include "vantorlib/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "tests/harness/case_name.h"

namespace {

using vantorlib::ParseSetting;
using vantorlib::Settings;
using vantorlib::SettingsFrom;
using vantorlib::SyslogFormat;
using Variables = std::map<std::string, std::string>;

struct Case {
  const char* what;
  Variables variables;  // only these are set
  // The fields that differ from the defaults of an empty environment.
  std::function<void(Settings*)> expected;
};

// A row whose `expected` does nothing claims that its variables count as unset. The syslog rows
// show that the match is exact: another case, a blank or a colon at the end gives kUnknown, and
// only an empty value falls back to kLocal.
const Case kCases[] = {
    {"nothing set", {}, [](Settings*) {}},
    {"absolute folders",
     {{"VANTORLIB_HOME", "/srv/vantor"}, {"XDG_STATE_HOME", "/state"}, {"HOME", "/home/u"}},
     [](Settings* s) {
       s->vantorlib_home = "/srv/vantor";
       s->state_home = "/state";
       s->user_home = "/home/u";
     }},
    {"empty folders are unset",
     {{"VANTORLIB_HOME", ""}, {"XDG_STATE_HOME", ""}, {"HOME", ""}},
     [](Settings*) {}},
    {"relative folders are unset",
     {{"VANTORLIB_HOME", "reg"}, {"XDG_STATE_HOME", "./state"}, {"HOME", "home/u"}},
     [](Settings*) {}},
    {"a relative own folder leaves the others",
     {{"VANTORLIB_HOME", "reg"}, {"HOME", "/home/u"}},
     [](Settings* s) { s->user_home = "/home/u"; }},
    {"destination as given",
     {{"VANTORLIB_DESTINATION", "syslog:/run/x"}},
     [](Settings* s) { s->destination = "syslog:/run/x"; }},
    {"destination empty", {{"VANTORLIB_DESTINATION", ""}}, [](Settings*) {}},
    {"rotation numbers",
     {{"VANTORLIB_JOURNAL_MAX_BYTES", "4096"}, {"VANTORLIB_JOURNAL_KEEP", "3"}},
     [](Settings* s) {
       s->rotation = {4096, 3};
     }},
    {"empty rotation numbers mean the defaults",
     {{"VANTORLIB_JOURNAL_MAX_BYTES", ""}, {"VANTORLIB_JOURNAL_KEEP", ""}},
     [](Settings*) {}},
    {"bad rotation numbers mean the defaults",
     {{"VANTORLIB_JOURNAL_MAX_BYTES", "10k"}, {"VANTORLIB_JOURNAL_KEEP", "-3"}},
     [](Settings*) {}},
    {"zero means the default",
     {{"VANTORLIB_JOURNAL_MAX_BYTES", "0"}, {"VANTORLIB_JOURNAL_KEEP", "0"}},
     [](Settings*) {}},
    {"rotation numbers past the most mean the most",
     {{"VANTORLIB_JOURNAL_MAX_BYTES", "99999999999999999999"}, {"VANTORLIB_JOURNAL_KEEP", "1001"}},
     [](Settings* s) {
       // The first number has 20 digits and is beyond even an unsigned 64-bit value, so it must be
       // capped while it is being read. The second is just one past kLargestKeep.
       s->rotation = {vantorlib::kLargestMaxBytes, vantorlib::kLargestKeep};
     }},
    {"syslog format empty", {{"VANTORLIB_SYSLOG_FORMAT", ""}}, [](Settings*) {}},
    {"syslog format local", {{"VANTORLIB_SYSLOG_FORMAT", "local"}}, [](Settings*) {}},
    {"syslog format rfc5424",
     {{"VANTORLIB_SYSLOG_FORMAT", "rfc5424"}},
     [](Settings* s) { s->syslog_format = SyslogFormat::kRfc5424; }},
    {"syslog format in capitals is unknown",
     {{"VANTORLIB_SYSLOG_FORMAT", "RFC5424"}},
     [](Settings* s) { s->syslog_format = SyslogFormat::kUnknown; }},
    {"syslog format of another name is unknown",
     {{"VANTORLIB_SYSLOG_FORMAT", "rfc3164"}},
     [](Settings* s) { s->syslog_format = SyslogFormat::kUnknown; }},
    {"syslog format with a blank after it is unknown",
     {{"VANTORLIB_SYSLOG_FORMAT", "local "}},
     [](Settings* s) { s->syslog_format = SyslogFormat::kUnknown; }},
    {"syslog format of a bare number is unknown",
     {{"VANTORLIB_SYSLOG_FORMAT", "5424"}},
     [](Settings* s) { s->syslog_format = SyslogFormat::kUnknown; }},
    {"syslog format with a colon after it is unknown",
     {{"VANTORLIB_SYSLOG_FORMAT", "rfc5424:"}},
     [](Settings* s) { s->syslog_format = SyslogFormat::kUnknown; }},
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would show the row as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class SettingsTest : public testing::TestWithParam<Case> {};

TEST_P(SettingsTest, ReadAsDocumented) {
  const Case& c = GetParam();
  Settings got = SettingsFrom([&](const char* name) -> const char* {
    auto found = c.variables.find(name);
    // Null for a name that is not in the map, but "" for one that is there with an empty value, so
    // both kinds of unset reach SettingsFrom. The pointer stays valid because the row outlives the
    // call.
    return found == c.variables.end() ? nullptr : found->second.c_str();
  });
  // Starts from the initializers in Settings, so the row with nothing set also proves that they
  // agree with the fallbacks SettingsFrom uses.
  Settings expected;
  c.expected(&expected);
  // The fields are compared one by one, so a field added to Settings goes unchecked until it has a
  // line here.
  EXPECT_EQ(got.vantorlib_home, expected.vantorlib_home);
  EXPECT_EQ(got.state_home, expected.state_home);
  EXPECT_EQ(got.user_home, expected.user_home);
  EXPECT_EQ(got.destination, expected.destination);
  EXPECT_EQ(got.rotation.max_bytes, expected.rotation.max_bytes);
  EXPECT_EQ(got.rotation.keep, expected.rotation.keep);
  EXPECT_EQ(got.syslog_format, expected.syslog_format);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsTest, testing::ValuesIn(kCases),
                         harness::DescriptionName<Case>);

struct NumberCase {
  const char* text;
  uint64_t expected;
};

TEST(ParseSettingTest, ValuesFallbacksAndCaps) {
  // 77 is no other row's expected value, so a result of 77 can only be the fallback, just as 1000
  // for "1001" can only be the cap.
  constexpr uint64_t kFallback = 77, kLargest = 1000;
  const NumberCase cases[] = {
      {nullptr, kFallback},
      {"", kFallback},
      {"0", kFallback},
      {"000", kFallback},
      {"-5", kFallback},
      {"+5", kFallback},
      {" 5", kFallback},
      {"5 ", kFallback},
      {"5k", kFallback},
      {"abc", kFallback},
      {"0x10", kFallback},
      {"1.5", kFallback},
      {"1", 1},
      {"007", 7},
      {"999", 999},
      {"1000", 1000},
      {"1001", kLargest},
      {"99999999999999999999999999", kLargest},
  };
  for (const NumberCase& c : cases)
    EXPECT_EQ(ParseSetting(c.text, kFallback, kLargest), c.expected) << (c.text ? c.text : "unset");
}

TEST(ParseSettingTest, LargestValueOfItsTypeNeverWrapsAround) {
  EXPECT_EQ(ParseSetting("9223372036854775807", 1, INT64_MAX), uint64_t{INT64_MAX});
  // One past the limit, caught at the last digit: `value` is 922337203685477580 by then, and
  // (INT64_MAX - 8) / 10 is 922337203685477579, which is less.
  EXPECT_EQ(ParseSetting("9223372036854775808", 1, INT64_MAX), uint64_t{INT64_MAX});
  // Two to the power of 64: unchecked arithmetic would wrap around to 0, and 0 would give the
  // fallback 1.
  EXPECT_EQ(ParseSetting("18446744073709551616", 1, UINT64_MAX), UINT64_MAX);
}

// A limit below 10: a single digit larger than it is held to it too.
TEST(ParseSettingTest, ASmallLimitHoldsEveryDigit) {
  // With the limit 3, "39" reads the 3 and goes over at the 9, while the zero in "03" changes
  // nothing. "0" is within the limit but still means the fallback, 2.
  const NumberCase cases[] = {{"1", 1},  {"3", 3}, {"4", 3}, {"9", 3},
                              {"39", 3}, {"0", 2}, {"03", 3}};
  for (const NumberCase& c : cases) EXPECT_EQ(ParseSetting(c.text, 2, 3), c.expected) << c.text;
  EXPECT_EQ(ParseSetting("5", 1, 1), 1u);
  EXPECT_EQ(ParseSetting("9", 9, 9), 9u);
}

}  // namespace
