// The one place a record gets its time, host and process: each destination's
// kind is stamped with exactly what its service does not add itself.
#include "vantorlib/common/record_stamp.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "tests/harness/case_name.h"

namespace {

using vantorlib::Record;
using vantorlib::StampKind;
using vantorlib::StampRecord;
using vantorlib::StampTexts;

std::string ThisHost() {
  char name[256] = {};
  return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

std::string UtcDate(time_t when) {
  tm utc{};
  gmtime_r(&when, &utc);
  char text[16];
  strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

struct Case {
  const char* what;
  StampKind kind;
  const char* time_pattern;  // "" for no time at all
  bool host;
};

const Case kCases[] = {
    {"journald adds time and host itself", StampKind::kProcess, "", false},
    {"syslog local form, whose daemon adds the host", StampKind::kLocalTime,
     "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] "
     "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]",
     false},
    {"file and RFC 5424", StampKind::kUtcTimeAndHost,
     "[0-9]{4}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3}Z", true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class RecordStampTest : public testing::TestWithParam<Case> {};

TEST_P(RecordStampTest, StampsWhatTheServiceLeavesOut) {
  const Case& c = GetParam();
  Record record;
  record.source = "Backup";
  StampTexts texts;
  // From the clock the stamp reads: time()'s coarser one can lag a second.
  timespec before_now{}, after_now{};
  clock_gettime(CLOCK_REALTIME, &before_now);
  StampRecord(c.kind, &texts, &record);
  clock_gettime(CLOCK_REALTIME, &after_now);
  time_t before = before_now.tv_sec, after = after_now.tv_sec;
  EXPECT_EQ(record.pid, getpid());
  EXPECT_EQ(record.source, "Backup");
  std::string stamped(record.time);
  if (*c.time_pattern == '\0') {
    EXPECT_EQ(stamped, "");
  } else {
    EXPECT_TRUE(std::regex_match(stamped, std::regex(c.time_pattern))) << stamped;
    // The record's view is of the texts, which outlive the call.
    EXPECT_EQ(record.time.data(), texts.time.data());
  }
  if (c.kind == StampKind::kUtcTimeAndHost) {
    std::string day = stamped.substr(0, 10);
    EXPECT_TRUE(day == UtcDate(before) || day == UtcDate(after)) << stamped;
  }
  EXPECT_EQ(std::string(record.host), c.host ? ThisHost() : "");
}

INSTANTIATE_TEST_SUITE_P(Table, RecordStampTest, testing::ValuesIn(kCases),
                         harness::DescriptionName<Case>);

}  // namespace
