// The library writing into a systemd-journald of the test's own, read back
// with journalctl: every field, each type, texts that the native protocol
// must carry whole, and many writers at once.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "contract/vantorlib.h"
#include "vantorlib/tests/support/log_service.h"

namespace {

using log_service::Create;
using log_service::Entry;
using log_service::Write;

class JournaldTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(log_service::LibraryLoaded());
    if (!journald_.unavailable().empty()) GTEST_SKIP() << journald_.unavailable();
    ASSERT_TRUE(journald_.failed().empty()) << journald_.failed();
    setenv("VANTORLIB_DESTINATION", ("journal:" + journald_.socket()).c_str(), 1);
    // The registry of the test's own, in place of the machine's.
    setenv("VANTORLIB_HOME", registry_.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VANTORLIB_DESTINATION");
    unsetenv("VANTORLIB_HOME");
  }

  log_service::Journald journald_;
  log_service::TemporaryFolder registry_;
};

TEST_F(JournaldTest, RecordCarriesEveryField) {
  // Registered first, which is why VANTOR_REGISTERED is "true" below; tests that skip this step
  // expect "false".
  ASSERT_EQ(Create("Backup"), 0);
  ASSERT_EQ(Write("Backup", 3, VANTOR_TYPE_WARNING, "Disk nearly full"), 0);
  // journald stores what it receives in its own time, so the record has to be waited for.
  auto records = journald_.WaitForRecords(1);
  ASSERT_EQ(records.size(), 1u);
  Entry& r = records[0];
  EXPECT_EQ(r["MESSAGE"], "Disk nearly full");
  EXPECT_EQ(r["PRIORITY"], "4");
  EXPECT_EQ(r["SYSLOG_IDENTIFIER"], "Backup");
  EXPECT_EQ(r["SYSLOG_PID"], std::to_string(getpid()));
  // Fields with a leading underscore are added by journald about the sender, while SYSLOG_PID is
  // what the library wrote; for a direct write the two agree.
  EXPECT_EQ(r["_PID"], std::to_string(getpid()));
  EXPECT_EQ(r["_TRANSPORT"], "journal");
  EXPECT_EQ(r["MESSAGE_ID"], "9bd97859d50e6d273ed03fb89f8fc9b0");
  EXPECT_EQ(r["VANTOR_SOURCE"], "Backup");
  EXPECT_EQ(r["VANTOR_MESSAGE_NUMBER"], "3");
  EXPECT_EQ(r["VANTOR_TYPE"], "warning");
  EXPECT_EQ(r["VANTOR_REGISTERED"], "true");
}

TEST_F(JournaldTest, EachTypeAndNumberAndAnUnregisteredSource) {
  const struct {
    int32_t type;
    const char* priority;
    const char* word;
  } types[] = {{VANTOR_TYPE_ERROR, "3", "error"},
               {VANTOR_TYPE_WARNING, "4", "warning"},
               {VANTOR_TYPE_INFORMATION, "6", "information"}};
  const char* ids[] = {"31c3cc84626ed4892a7140a2ff6eaa93", "72ace3bd9870e6fbdbbf3f0c0a899eb4",
                       "9bd97859d50e6d273ed03fb89f8fc9b0", "1801386c1e7658973fb9551f1f775275",
                       "14d8e95b5b5ce14d61059501b6c02c17"};
  for (const auto& t : types)
    for (int32_t number = 1; number <= 5; ++number)
      ASSERT_EQ(Write("Never", number, t.type, "text"), 0);
  auto records = journald_.WaitForRecords(15);
  ASSERT_EQ(records.size(), 15u);
  std::set<std::string> record_ids;
  for (size_t i = 0; i < records.size(); ++i) {
    Entry& r = records[i];
    EXPECT_EQ(r["PRIORITY"], types[i / 5].priority) << i;
    EXPECT_EQ(r["VANTOR_TYPE"], types[i / 5].word) << i;
    EXPECT_EQ(r["VANTOR_MESSAGE_NUMBER"], std::to_string(i % 5 + 1)) << i;
    EXPECT_EQ(r["MESSAGE_ID"], ids[i % 5]) << i;
    EXPECT_EQ(r["VANTOR_REGISTERED"], "false") << i;
    EXPECT_EQ(r["VANTOR_RECORD_ID"].size(), 32u) << i;
    record_ids.insert(r["VANTOR_RECORD_ID"]);
  }
  // Each record its own identifier, even with every other field the same.
  EXPECT_EQ(record_ids.size(), records.size());
}

// journald's native protocol sends a value with a line feed in it with an explicit length instead
// of as NAME=value, and lets an entry too big for a datagram be passed as a file descriptor. The
// rows are chosen to need both, for the source as well as the text.
TEST_F(JournaldTest, TextsArriveWhole) {
  const struct {
    const char* what;
    std::string source, text;
  } cases[] = {
      {"line breaks", "Backup", "first line\nsecond line\r\nthird\n"},
      {"only a line feed", "Backup", "\n"},
      {"bytes that are not UTF-8", "Caf\xe9", "Caf\xe9 \x80\xff"},
      {"a line feed in the source", "Back\nup", "text"},
      {"128 KiB in one argument", "Backup", std::string(128 * 1024, 'x') + "\nend"},
      {"more than one datagram holds", "Backup", std::string(3 << 20, 'y')},
  };
  for (const auto& c : cases)
    ASSERT_EQ(Write(c.source, 2, VANTOR_TYPE_WARNING, c.text), 0) << c.what;
  auto records = journald_.WaitForRecords(std::size(cases));
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < records.size(); ++i) {
    // Compared inside EXPECT_TRUE so that a failure reports a size and does not print 3 MiB of
    // text.
    EXPECT_TRUE(records[i]["MESSAGE"] == cases[i].text)
        << cases[i].what << ": " << records[i]["MESSAGE"].size() << " bytes";
    EXPECT_TRUE(records[i]["VANTOR_SOURCE"] == cases[i].source) << cases[i].what;
  }
}

TEST_F(JournaldTest, PostRecordFromTheReadme) {
  // The real tool, as a user runs it, found by journalctl's own -t.
  std::string command = "'" POST_RECORD_FILE "' Backup 3 W 'Disk nearly full'";
  // The tool inherits this process's environment, so it writes to the test's journald and looks in
  // the test's registry.
  ASSERT_EQ(system(command.c_str()), 0);
  auto records = journald_.WaitForRecords(1, "-t Backup");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["MESSAGE"], "Disk nearly full");
  // Written by PostRecord's process, not the test's.  (_COMM is missing
  // when journald looks the process up after it has ended.)
  EXPECT_EQ(records[0]["SYSLOG_PID"], records[0]["_PID"]);
  // Without this the test would also pass if the record had come from the test process itself.
  EXPECT_NE(records[0]["_PID"], std::to_string(getpid()));
  EXPECT_EQ(records[0]["VANTOR_REGISTERED"], "false");
}

TEST_F(JournaldTest, SyslogSocketOfTheJournalReadsTheLocalForm) {
  // journald's own /dev/log, as on a machine whose syslog goes there.
  setenv("VANTORLIB_DESTINATION", ("syslog:" + journald_.dev_log()).c_str(), 1);
  ASSERT_EQ(Write("Backup", 3, VANTOR_TYPE_WARNING, "Disk nearly full"), 0);
  // ':', ' ' and '[' become three underscores and ']' one more, which gives "Nightly___Backup_"
  // below.
  ASSERT_EQ(Write("Nightly: [Backup]", 1, VANTOR_TYPE_ERROR, "second"), 0);
  auto records = journald_.WaitForRecords(2, "_TRANSPORT=syslog", "SYSLOG_IDENTIFIER");
  ASSERT_EQ(records.size(), 2u);
  const struct {
    const char *identifier, *priority, *message;
  } expected[] = {{"Backup", "4", "Disk nearly full"}, {"Nightly___Backup_", "3", "second"}};
  for (size_t i = 0; i < records.size(); ++i) {
    Entry& r = records[i];
    EXPECT_EQ(r["_TRANSPORT"], "syslog") << i;
    EXPECT_EQ(r["SYSLOG_IDENTIFIER"], expected[i].identifier) << i;
    EXPECT_EQ(r["SYSLOG_PID"], std::to_string(getpid())) << i;
    // journald splits the number in front of the message: 12 is 1 * 8 + 4, so facility 1 and
    // priority 4, and 11 gives priority 3.
    EXPECT_EQ(r["SYSLOG_FACILITY"], "1") << i;
    EXPECT_EQ(r["PRIORITY"], expected[i].priority) << i;
    EXPECT_EQ(r["MESSAGE"], expected[i].message) << i;
  }
}

TEST_F(JournaldTest, ServiceGoneIsAStatus) {
  // Nothing creates this socket in the new folder, so the write has no one to reach and must say
  // so in its result.
  setenv("VANTORLIB_DESTINATION", ("journal:" + registry_.path() + "/no-socket").c_str(), 1);
  EXPECT_EQ(Write("Backup", 1, VANTOR_TYPE_ERROR, "text"), 1062);
}

// Two counts are needed. Were one of the 16 * 500 = 8000 records lost and another doubled, there
// would still be 8000 records but only 7999 different pairs of source and message.
TEST_F(JournaldTest, ManyProcessesAtOnceLoseAndDoubleNothing) {
  constexpr int kProcesses = 16, kRecords = 500;
  for (int status : loaded_library::WritersAtOnce(kProcesses, kRecords)) EXPECT_EQ(status, 0);
  auto records = journald_.WaitForRecords(kProcesses * kRecords);
  // Not an ASSERT, so that the pairs are still counted when the total is wrong.
  EXPECT_EQ(records.size(), size_t{kProcesses * kRecords});
  std::set<std::pair<std::string, std::string>> seen;
  for (Entry& r : records) {
    EXPECT_EQ(r["VANTOR_REGISTERED"], "true");
    seen.emplace(r["VANTOR_SOURCE"], r["MESSAGE"]);
  }
  EXPECT_EQ(seen.size(), size_t{kProcesses * kRecords});
}

// A journald that is there but ignores a line of the test's configuration
// fails the tests that need it, in its own words, rather than skipping them
// or letting them run with a setting missing.
TEST(JournaldStartTest, ConfigurationItIgnoresIsAFailureInItsOwnWords) {
  log_service::Journald journald("NoSuchSetting=1\n");
  if (!journald.unavailable().empty()) GTEST_SKIP() << journald.unavailable();
  EXPECT_NE(journald.failed().find("refused its configuration"), std::string::npos)
      << journald.failed();
  EXPECT_NE(journald.failed().find("NoSuchSetting"), std::string::npos) << journald.failed();
}

}  // namespace
