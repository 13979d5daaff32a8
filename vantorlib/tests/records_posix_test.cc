// The records the library writes: every field, the types and numbers it
// takes and refuses, names and texts byte for byte, the record's identifier.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "contract/vantorlib.h"
#include "tests/harness/case_name.h"
#include "vantorlib/tests/support/library_test.h"

namespace library_test {
namespace {

// The library stamps a record from CLOCK_REALTIME; time() reads a coarser
// clock that can still show the second before, so bracketing a write with
// time() fails now and then near a second's boundary.
time_t RealTimeSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Dropping the fraction matches a stamp parsed to whole seconds, so both bounds can be
  // inclusive: a write at 5.95 s, bracketed by 5.90 and 6.01, gives 5 <= 5 <= 6.
  return now.tv_sec;
}

TEST_F(LibraryTest, RecordCarriesEveryField) {
  time_t before = RealTimeSeconds();
  ASSERT_EQ(Create("Backup"), 0);
  ASSERT_EQ(Write("Backup", 3, VANTOR_TYPE_WARNING, "Disk nearly full"), 0);
  time_t after = RealTimeSeconds();

  Fields record = OnlyRecord();
  // The zeroed buffer with one byte held back keeps the name terminated even if gethostname cuts
  // it.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(record["host"], host);
  EXPECT_EQ(record["pid"], std::to_string(getpid()));
  EXPECT_EQ(record["source"], "Backup");
  EXPECT_EQ(record["registered"], "true");
  EXPECT_EQ(record["message_number"], "3");
  EXPECT_EQ(record["type"], "warning");
  EXPECT_EQ(record["message"], "Disk nearly full");
  EXPECT_TRUE(std::regex_match(record["record_id"], std::regex("[0-9a-f]{32}")))
      << record["record_id"];
  // Eight fields are checked above and the ninth is the time below, so an unexpected extra field,
  // such as a base64 copy of plain text, fails here.
  EXPECT_EQ(record.size(), 9u);

  const std::string& stamp = record["time"];
  ASSERT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
      << stamp;
  // strptime stops after the seconds and leaves the milliseconds and Z unread. timegm takes the
  // fields as UTC; mktime would shift them by the machine's time zone.
  tm utc{};
  strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%S", &utc);
  time_t written = timegm(&utc);
  EXPECT_GE(written, before);
  EXPECT_LE(written, after);

  // Exactly 0700 is required: a missing owner bit fails as surely as an extra bit for group or
  // others.
  EXPECT_EQ(fs::status(home_).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(LibraryTest, TypesAndNumbersAsPassed) {
  const std::pair<int32_t, const char*> types[] = {{VANTOR_TYPE_ERROR, "error"},
                                                   {VANTOR_TYPE_WARNING, "warning"},
                                                   {VANTOR_TYPE_INFORMATION, "information"}};
  for (auto [code, name] : types) {
    for (int32_t number = VANTOR_MESSAGE_MIN; number <= VANTOR_MESSAGE_MAX; ++number)
      ASSERT_EQ(Write("Backup", number, code, "text"), 0);
  }
  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 15u);
  for (size_t i = 0; i < lines.size(); ++i) {
    auto record = ParseRecord(lines[i]);
    ASSERT_TRUE(record) << lines[i];
    EXPECT_EQ((*record)["type"], types[i / 5].second);
    EXPECT_EQ((*record)["message_number"], std::to_string(i % 5 + 1));
  }
}

TEST_F(LibraryTest, SourceNeverRegisteredIsWrittenAndMarked) {
  // With another name registered first, the false mark has to come from looking up the name, not
  // from an empty registry.
  ASSERT_EQ(Create("Other"), 0);
  ASSERT_EQ(Write("Never", 1, VANTOR_TYPE_ERROR, "text"), 0);
  Fields record = OnlyRecord();
  EXPECT_EQ(record["source"], "Never");
  EXPECT_EQ(record["registered"], "false");
}

TEST_F(LibraryTest, RegisteringAgainSucceedsAndListsTheNameOnce) {
  ASSERT_EQ(Create("Backup"), 0);
  // A second name in between means the repeat must be found among earlier lines, not just the last
  // one, and that first registration sets the order.
  ASSERT_EQ(Create("Backup Two"), 0);
  ASSERT_EQ(Create("Backup"), 0);
  EXPECT_EQ(ReadLines(home_ / "sources"), (std::vector<std::string>{"Backup", "Backup Two"}));
  // A name that only begins like a registered one is not registered.
  ASSERT_EQ(Write("Back", 1, VANTOR_TYPE_ERROR, "text"), 0);
  EXPECT_EQ(OnlyRecord()["registered"], "false");
}

TEST_F(LibraryTest, RefusedNumbersAndTypesWriteNothing) {
  // Each pair breaks one rule at a time: a number outside 1 to 5 with an accepted type, or an
  // accepted number with a refused type.
  const std::pair<int32_t, int32_t> refused[] = {{0, 2}, {6, 2}, {-1, 2}, {INT32_MIN, 2}, {1, 0},
                                                 {1, 3}, {1, 5}, {1, 8},  {1, -1}};
  for (auto [number, type] : refused)
    EXPECT_EQ(Write("Backup", number, type, "text"), 87) << number << " " << type;
  // A refusal must come before the journal is opened, since even an empty file fails here.
  EXPECT_FALSE(fs::exists(home_ / "journal.jsonl"));
}

struct RoundTrip {
  const char* what;
  std::string bytes;
  // Chooses the expected form: the plain field alone, or a readable plain field with the exact
  // bytes in base64 beside it.
  bool utf8;
};

// The bytes serve as both source and message. Unescaped, the first case would close its string and
// start a second journal line. The UTF-8 literal is split before "e" because a hex escape takes
// every hex digit that follows. The cut-off sequence is the first two of the euro sign's three
// bytes.
const RoundTrip kRoundTrips[] = {
    {"forged second record", "x\"}\n{\"source\":\"root\",\"registered\":true}", true},
    {"carriage return and tab", "a\rb\tc", true},
    {"escape sequence", "\x1b[31mred\x1b[0m", true},
    {"backslashes", "\\\\server\\share\\", true},
    {"UTF-8",
     "Gr\xc3\xbc\xc3\x9f"
     "e \xe2\x82\xac \xf0\x9f\x93\x80",
     true},
    {"ANSI bytes", "Caf\xe9 \x80 \xff", false},
    {"cut-off sequence", "ab\xe2\x82", false},
    {"invalid byte before a quote and a line feed", "\xfe\"\n", false},
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.what; }

class RoundTripTest : public LibraryTest, public testing::WithParamInterface<RoundTrip> {};

TEST_P(RoundTripTest, SourceAndMessageComeBackByteForByte) {
  const RoundTrip& c = GetParam();
  ASSERT_EQ(Write(c.bytes, 2, VANTOR_TYPE_WARNING, c.bytes), 0);
  Fields record = OnlyRecord();
  for (std::string key : {"source", "message"}) {
    if (c.utf8) {
      EXPECT_EQ(record[key], c.bytes) << key;
      EXPECT_EQ(record.count(key + "_base64"), 0u) << key;
    } else {
      // Invalid bytes cannot stand in the plain field, which shows a replacement character
      // instead, so only the base64 copy can be compared exactly.
      EXPECT_EQ(DecodeBase64(record[key + "_base64"]), c.bytes) << key;
      EXPECT_NE(record[key].find("\xef\xbf\xbd"), std::string::npos) << key;  // U+FFFD
    }
  }
  EXPECT_EQ(record["registered"], "false");
}

INSTANTIATE_TEST_SUITE_P(Table, RoundTripTest, testing::ValuesIn(kRoundTrips),
                         harness::DescriptionName<RoundTrip>);

// getrandom refused, as seccomp filters in some containers refuse it.
bool RefuseGetrandom() {
  // Loads the system call's number and compares it with getrandom's. A match skips nothing and
  // returns ENOSYS; any other number skips one instruction and is allowed.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  // Without CAP_SYS_ADMIN the kernel accepts a filter only once no_new_privs is set, hence the
  // order. A filter cannot be taken off again, so call this only in a child process.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Without getrandom the identifier comes from /dev/urandom, and only from
// the real device: a file mounted over it would give every record the same
// one.  A record in syslog's local form carries none, so never fails for it.
TEST_F(LibraryTest, RecordIdentifierWithoutGetrandomComesOnlyFromTheRealDevice) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting over /dev/urandom needs root";
  const std::string zeros = (root_ / "zeros").string();
  // An identifier read from this file would be 32 zero digits, the value the real-device case
  // rules out.
  std::ofstream(zeros) << std::string(4096, '\0');
  const std::string socket_path = (root_ / "log").string();
  // The test itself plays the syslog daemon. Datagrams queue in the bound socket, so the child can
  // send and exit before anything is received.
  int syslog = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(syslog, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(syslog, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const struct {
    const char* what;
    bool planted;
    bool local_syslog;
    int status;
  } cases[] = {
      {"the real device", false, false, 0},
      {"a file mounted over the device", true, false, 31},
      {"a file over the device, syslog's local form", true, true, 0},
  };
  for (const auto& c : cases) {
    // A fresh home for each case keeps an earlier case's record out of the journal checks below.
    fs::remove_all(home_);
    if (c.local_syslog) {
      setenv("VANTORLIB_DESTINATION", ("syslog:" + socket_path).c_str(), 1);
    } else {
      unsetenv("VANTORLIB_DESTINATION");
    }
    // The mount namespace and the filter end with the child, so the next case starts with the real
    // device and a working getrandom. Results 100 to 102 tell which preparation step failed, apart
    // from the library's own 0 and 31.
    int status = InChild([&] {
      // Making every mount private has to precede the bind mount; with shared propagation the
      // planted file would also appear over the device outside the child.
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        return 100;
      if (c.planted && mount(zeros.c_str(), "/dev/urandom", nullptr, MS_BIND, nullptr) != 0)
        return 101;
      if (!RefuseGetrandom()) return 102;
      return Write("Backup", 3, VANTOR_TYPE_WARNING, "text") & 0xff;
    });
    EXPECT_EQ(status, c.status) << c.what;
    char datagram[512];
    // Cases that send no datagram would block here forever without MSG_DONTWAIT; with it recv
    // returns -1.
    ssize_t got = recv(syslog, datagram, sizeof datagram, MSG_DONTWAIT);
    if (c.local_syslog) {
      // This must stop the test on failure, because a negative length below would turn into a huge
      // string size.
      ASSERT_GT(got, 0) << c.what;
      EXPECT_TRUE(std::string(datagram, got).ends_with("]: text")) << c.what;
    } else if (c.status == 0) {
      Fields record = OnlyRecord();
      EXPECT_TRUE(std::regex_match(record["record_id"], std::regex("[0-9a-f]{32}")));
      EXPECT_NE(record["record_id"], std::string(32, '0'));
    } else {
      // Failing to get an identifier must leave no line behind, not one with a weak or missing
      // identifier.
      EXPECT_TRUE(Journal().empty()) << c.what;
    }
  }
  unsetenv("VANTORLIB_DESTINATION");
  close(syslog);
}

TEST_F(LibraryTest, RefusedNamesCreateNothing) {
  // Besides path-like names and control characters, the list holds a name of 256 bytes, one more
  // than the longest accepted.
  const std::string refused[] = {"",     ".",    "..",   "a/b",   "../escape",
                                 "/etc", "a\nb", "a\tb", "a\x7f", std::string(256, 'x')};
  for (const std::string& name : refused) EXPECT_EQ(Create(name), 87) << name;
  EXPECT_TRUE(fs::is_empty(root_)) << "not even the home folder is made";
}

TEST_F(LibraryTest, LongestNameIsRegistered) {
  ASSERT_EQ(Create(std::string(255, 'n')), 0);
  EXPECT_EQ(ReadLines(home_ / "sources"), std::vector<std::string>{std::string(255, 'n')});
}

TEST_F(LibraryTest, DestinationSettingThatNamesNothingWritesNothing) {
  // The last two have a known prefix but no usable path: one is empty, the other not absolute.
  for (const char* setting : {"journald", "File", "syslog:", "journal:relative/socket"}) {
    setenv("VANTORLIB_DESTINATION", setting, 1);
    EXPECT_EQ(Create("Backup"), 10) << setting;
    EXPECT_EQ(Write("Backup", 1, 2, "text"), 10) << setting;
  }
  // The environment outlives the test, so a setting left here would reach later tests in the same
  // process.
  unsetenv("VANTORLIB_DESTINATION");
  // A bad setting must not fall back to the default files: neither registry nor journal may
  // appear.
  EXPECT_TRUE(fs::is_empty(root_));
}

}  // namespace
}  // namespace library_test
