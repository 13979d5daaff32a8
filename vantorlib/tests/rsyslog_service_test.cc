// The library writing to syslog through an rsyslogd of the test's own (its
// configuration, its socket, its file), and a record's way from a local
// rsyslogd to a central one over plain TCP.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "contract/vantorlib.h"
#include "vantorlib/tests/support/log_service.h"
#include "vantorlib/tests/support/record_reader.h"

namespace {

using log_service::Create;
using log_service::Write;
using record_reader::ParseRecord;
using Fields = std::map<std::string, std::string>;

// What the tests read back: rsyslog's own parse of each record, one JSON
// object a line.
const char kRecordTemplate[] = R"(
template(name="record" type="list") {
  constant(value="{\"programname\":\"") property(name="programname" format="json")
  constant(value="\",\"procid\":\"") property(name="procid" format="json")
  constant(value="\",\"severity\":\"") property(name="syslogseverity" format="json")
  constant(value="\",\"facility\":\"") property(name="syslogfacility" format="json")
  constant(value="\",\"msgid\":\"") property(name="msgid" format="json")
  constant(value="\",\"sd\":\"") property(name="structured-data" format="json")
  constant(value="\",\"msg\":\"") property(name="msg" format="json")
  constant(value="\"}\n")
}
)";

const char kGlobal[] = R"(
global(workDirectory="@DIR@" maxMessageSize="256k"
       parser.escapeControlCharactersOnReceive="off")
)";

// A local rsyslogd as a machine without journald has it, but listening on
// a socket of its own in place of /dev/log.  RFC 5424 messages need the
// regular parsers rather than the socket's special one.
const std::string kLocal = std::string(kGlobal) + kRecordTemplate + R"(
module(load="imuxsock" SysSock.Use="off")
input(type="imuxsock" Socket="@DIR@/log" UseSpecialParser="off" RateLimit.Interval="0")
*.* action(type="omfile" file="@DIR@/records.jsonl" template="record")
)";

// A stock rsyslogd's /dev/log input, with its default parser for the
// socket, on a socket of its own.
const std::string kStock = std::string(kGlobal) + kRecordTemplate + R"(
module(load="imuxsock" SysSock.Use="off")
input(type="imuxsock" Socket="@DIR@/log" RateLimit.Interval="0")
*.* action(type="omfile" file="@DIR@/records.jsonl" template="record")
)";

// The record, with the identifier that every RFC 5424 record carries last
// in its structured data taken out into "record_id", so that the rest
// compares as fixed text.  A record without a well-formed identifier keeps
// its structured data whole, and so compares unequal.
Fields Parsed(const std::string& line) {
  auto fields = ParseRecord(line);
  EXPECT_TRUE(fields) << line.substr(0, 300);
  Fields r = fields.value_or(Fields{});
  static const std::regex kId(R"re(^(\[.*) record-id="([0-9a-f]{32})"\]$)re");
  std::smatch m;
  std::string sd = r["sd"];
  if (std::regex_match(sd, m, kId)) {
    r["record_id"] = m[2];
    r["sd"] = m[1].str() + "]";
  }
  return r;
}

std::string StructuredData(const std::string& source, const char* type, bool registered) {
  return "[vantor@32473 source=\"" + source + "\" type=\"" + type + "\" registered=\"" +
         (registered ? "true" : "false") + "\"]";
}

class RsyslogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(log_service::LibraryLoaded());
    if (!local_.unavailable().empty()) GTEST_SKIP() << local_.unavailable();
    ASSERT_TRUE(local_.failed().empty()) << local_.failed();
    setenv("VANTORLIB_DESTINATION", ("syslog:" + local_.folder() + "/log").c_str(), 1);
    setenv("VANTORLIB_HOME", registry_.path().c_str(), 1);
    setenv("VANTORLIB_SYSLOG_FORMAT", "rfc5424", 1);
  }
  void TearDown() override {
    unsetenv("VANTORLIB_DESTINATION");
    unsetenv("VANTORLIB_HOME");
    unsetenv("VANTORLIB_SYSLOG_FORMAT");
  }

  log_service::Rsyslogd local_{kLocal, {"log"}};
  log_service::TemporaryFolder registry_;
};

TEST_F(RsyslogTest, ProgramPidSeverityNumberAndText) {
  ASSERT_EQ(Create("Backup"), 0);
  const struct {
    const char* source;
    int32_t number, type;
    std::string text;
    const char* severity;
    const char* word;
    bool registered;
  } cases[] = {
      {"Backup", 3, VANTOR_TYPE_WARNING, "Disk nearly full", "4", "warning", true},
      {"Backup", 1, VANTOR_TYPE_ERROR, "first line\nsecond line", "3", "error", true},
      {"Never", 5, VANTOR_TYPE_INFORMATION, "quotes \" and ] kept", "6", "information", false},
      {"Backup", 2, VANTOR_TYPE_WARNING, std::string(100 * 1024, 'x'), "4", "warning", true},
  };
  for (const auto& c : cases) ASSERT_EQ(Write(c.source, c.number, c.type, c.text), 0);
  auto lines = local_.WaitForLines("records.jsonl", std::size(cases));
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& c = cases[i];
    Fields r = Parsed(lines[i]);
    EXPECT_EQ(r["programname"], c.source) << i;
    EXPECT_EQ(r["procid"], std::to_string(getpid())) << i;
    EXPECT_EQ(r["severity"], c.severity) << i;
    EXPECT_EQ(r["facility"], "1") << i;
    EXPECT_EQ(r["msgid"], std::to_string(c.number)) << i;
    EXPECT_EQ(r["sd"], StructuredData(c.source, c.word, c.registered)) << i;
    EXPECT_TRUE(r["msg"] == c.text) << i << ": " << r["msg"].size() << " bytes";
  }
}

TEST_F(RsyslogTest, SourceWithBlanksKeepsItsExactNameInTheStructuredData) {
  ASSERT_EQ(Write("Nightly Backup", 2, VANTOR_TYPE_WARNING, "text"), 0);
  auto lines = local_.WaitForLines("records.jsonl", 1);
  ASSERT_EQ(lines.size(), 1u);
  Fields r = Parsed(lines[0]);
  EXPECT_EQ(r["programname"], "Nightly_Backup");
  EXPECT_EQ(r["sd"], StructuredData("Nightly Backup", "warning", false));
}

TEST_F(RsyslogTest, ServiceGoneIsAStatus) {
  setenv("VANTORLIB_DESTINATION", ("syslog:" + registry_.path() + "/no-socket").c_str(), 1);
  EXPECT_EQ(Write("Backup", 1, VANTOR_TYPE_ERROR, "text"), 1062);
}

TEST_F(RsyslogTest, FormatThatNamesNothingSendsNothing) {
  for (const char* setting : {"RFC5424", "rfc3164", "json"}) {
    setenv("VANTORLIB_SYSLOG_FORMAT", setting, 1);
    EXPECT_EQ(Write("Backup", 1, VANTOR_TYPE_ERROR, setting), 10) << setting;
  }
  setenv("VANTORLIB_SYSLOG_FORMAT", "local", 1);
  ASSERT_EQ(Write("Backup", 1, VANTOR_TYPE_ERROR, "after"), 0);
  auto lines = local_.WaitForLines("records.jsonl", 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Parsed(lines[0])["msg"], " after");  // the blank after the tag, as below
}

// A machine's rsyslogd as installed, and the library as installed: the
// local form, read by the socket's own parser.
TEST(StockRsyslogTest, FilesTheRecordUnderTheSourceWithPidSeverityAndText) {
  ASSERT_TRUE(log_service::LibraryLoaded());
  log_service::Rsyslogd stock(kStock, {"log"});
  if (!stock.unavailable().empty()) GTEST_SKIP() << stock.unavailable();
  ASSERT_TRUE(stock.failed().empty()) << stock.failed();
  log_service::TemporaryFolder registry;
  setenv("VANTORLIB_DESTINATION", ("syslog:" + stock.folder() + "/log").c_str(), 1);
  setenv("VANTORLIB_HOME", registry.path().c_str(), 1);
  unsetenv("VANTORLIB_SYSLOG_FORMAT");
  const struct {
    const char* source;
    int32_t type;
    const char *text, *programname, *severity;
  } cases[] = {
      {"Backup", VANTOR_TYPE_WARNING, "Disk nearly full", "Backup", "4"},
      {"Backup", VANTOR_TYPE_ERROR, "first line\nsecond: [line]", "Backup", "3"},
      {"Nightly Backup: [2]", VANTOR_TYPE_INFORMATION, "text", "Nightly_Backup___2_", "6"},
  };
  for (const auto& c : cases) EXPECT_EQ(Write(c.source, 2, c.type, c.text), 0) << c.source;
  unsetenv("VANTORLIB_DESTINATION");
  unsetenv("VANTORLIB_HOME");
  auto lines = stock.WaitForLines("records.jsonl", std::size(cases));
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    Fields r = Parsed(lines[i]);
    EXPECT_EQ(r["programname"], cases[i].programname) << i;
    EXPECT_EQ(r["procid"], std::to_string(getpid())) << i;
    EXPECT_EQ(r["severity"], cases[i].severity) << i;
    EXPECT_EQ(r["facility"], "1") << i;
    // rsyslog keeps the blank after the tag's colon in the text of any
    // message in this form, logger's too; its file format writes it once.
    EXPECT_EQ(r["msg"], " " + std::string(cases[i].text)) << i;
  }
}

// An rsyslogd that is there but refuses a directive of the test's
// configuration fails the tests that need it, in its own words, rather than
// skipping them or running without it.
TEST(RsyslogStartTest, ConfigurationItRefusesIsAFailureInItsOwnWords) {
  log_service::Rsyslogd refused(
      kLocal + R"(*.* action(type="omfile" file="@DIR@/other" noSuchParameter="x"))" + "\n",
      {"log"});
  if (!refused.unavailable().empty()) GTEST_SKIP() << refused.unavailable();
  EXPECT_NE(refused.failed().find("refused the test's configuration"), std::string::npos)
      << refused.failed();
  EXPECT_NE(refused.failed().find("noSuchParameter"), std::string::npos) << refused.failed();
}

TEST_F(RsyslogTest, ManyProcessesAtOnceLoseAndDoubleNothing) {
  constexpr int kProcesses = 16, kRecords = 500;
  for (int status : loaded_library::WritersAtOnce(kProcesses, kRecords)) EXPECT_EQ(status, 0);
  auto lines = local_.WaitForLines("records.jsonl", kProcesses * kRecords);
  EXPECT_EQ(lines.size(), size_t{kProcesses * kRecords});
  std::set<std::pair<std::string, std::string>> seen;
  std::set<std::string> ids;
  for (const std::string& line : lines) {
    Fields r = Parsed(line);
    EXPECT_EQ(r["sd"], StructuredData(r["programname"], "information", true));
    seen.emplace(r["programname"], r["msg"]);
    ids.insert(r["record_id"]);
  }
  EXPECT_EQ(seen.size(), size_t{kProcesses * kRecords});
  // Processes that write at the same moment never share an identifier.
  EXPECT_EQ(ids.size(), size_t{kProcesses * kRecords});
}

// Plain TCP forwarding with an inline configuration: a local rsyslogd's
// omfwd, in RFC 5424 with octet counting so that line breaks survive, to a
// central rsyslogd's imtcp that keeps the records.  What rsyslog makes of
// the library's record on the way, not the shipped files: those, RELP over
// TLS, are what scripts/fleet and the fleet test run.
TEST(RsyslogForwardingTest, RecordArrivesWholeAtTheCentralCollector) {
  ASSERT_TRUE(log_service::LibraryLoaded());
  int port = log_service::FreeTcpPort();
  std::string central_conf = std::string(kGlobal) + kRecordTemplate + R"(
module(load="imtcp")
input(type="imtcp" address="127.0.0.1" port=")" +
                             std::to_string(port) + R"(")
*.* action(type="omfile" file="@DIR@/central.jsonl" template="record")
)";
  log_service::Rsyslogd central(central_conf, {}, port);
  if (!central.unavailable().empty()) GTEST_SKIP() << central.unavailable();
  ASSERT_TRUE(central.failed().empty()) << central.failed();
  std::string local_conf = std::string(kGlobal) + R"(
module(load="imuxsock" SysSock.Use="off")
input(type="imuxsock" Socket="@DIR@/log" UseSpecialParser="off" RateLimit.Interval="0")
*.* action(type="omfwd" target="127.0.0.1" port=")" +
                           std::to_string(port) + R"("
           protocol="tcp" TCP_Framing="octet-counted"
           template="RSYSLOG_SyslogProtocol23Format"
           queue.type="LinkedList" action.resumeRetryCount="-1")
)";
  log_service::Rsyslogd local(local_conf, {"log"});
  if (!local.unavailable().empty()) GTEST_SKIP() << local.unavailable();
  ASSERT_TRUE(local.failed().empty()) << local.failed();
  log_service::TemporaryFolder registry;
  setenv("VANTORLIB_DESTINATION", ("syslog:" + local.folder() + "/log").c_str(), 1);
  setenv("VANTORLIB_HOME", registry.path().c_str(), 1);
  setenv("VANTORLIB_SYSLOG_FORMAT", "rfc5424", 1);
  EXPECT_EQ(Create("Backup"), 0);
  const std::string text = "Disk nearly full\nsecond line";
  EXPECT_EQ(Write("Backup", 3, VANTOR_TYPE_WARNING, text), 0);
  unsetenv("VANTORLIB_DESTINATION");
  unsetenv("VANTORLIB_HOME");
  unsetenv("VANTORLIB_SYSLOG_FORMAT");

  auto lines = central.WaitForLines("central.jsonl", 1);
  ASSERT_EQ(lines.size(), 1u);
  Fields r = Parsed(lines[0]);
  EXPECT_EQ(r["programname"], "Backup");
  EXPECT_EQ(r["procid"], std::to_string(getpid()));
  EXPECT_EQ(r["severity"], "4");
  EXPECT_EQ(r["msgid"], "3");
  EXPECT_EQ(r["sd"], StructuredData("Backup", "warning", true));
  EXPECT_EQ(r["msg"], text);
}

}  // namespace
