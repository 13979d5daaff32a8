// The built library, loaded as the tools load it, writing into a home
// folder of each test's own.
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "contract/vantorlib.h"
#include "tests/harness/case_name.h"
#include "vantorlib/tests/support/loaded_library.h"
#include "vantorlib/tests/support/record_reader.h"

namespace {

namespace fs = std::filesystem;
using record_reader::DecodeBase64;
using record_reader::FileBytes;
using record_reader::ParseRecord;
using record_reader::ReadLines;
using Fields = std::map<std::string, std::string>;

using loaded_library::Create;
using loaded_library::InProcesses;
using loaded_library::Loaded;
using loaded_library::Write;

// Runs `body` in a child process; its result, 0 to 255, is the exit status.
int InChild(const std::function<int()>& body) {
  return InProcesses(1, [&](int) { return body(); })[0];
}

class LibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Loaded().create, nullptr);
    ASSERT_NE(Loaded().write, nullptr);
    char pattern[] = "/tmp/vantorlib-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    home_ = root_ / "home";
    setenv("VANTORLIB_HOME", home_.c_str(), 1);
    unsetenv("VANTORLIB_JOURNAL_MAX_BYTES");
    unsetenv("VANTORLIB_JOURNAL_KEEP");
  }
  void TearDown() override {
    unsetenv("VANTORLIB_HOME");
    unsetenv("VANTORLIB_JOURNAL_MAX_BYTES");
    unsetenv("VANTORLIB_JOURNAL_KEEP");
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, ignored);
    if (fs::exists(home_)) fs::permissions(home_, fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }

  std::vector<std::string> Journal() const { return ReadLines(home_ / "journal.jsonl"); }

  // Every line of the old journals, oldest first, then of the current one.
  std::vector<std::string> History() const {
    std::vector<std::string> lines;
    for (int n = 1; fs::exists(home_ / ("journal.jsonl." + std::to_string(n))); ++n) {
      std::vector<std::string> old = ReadLines(home_ / ("journal.jsonl." + std::to_string(n)));
      lines.insert(lines.begin(), old.begin(), old.end());
    }
    std::vector<std::string> current = Journal();
    lines.insert(lines.end(), current.begin(), current.end());
    return lines;
  }

  // The one record in the journal, parsed.
  Fields OnlyRecord() const {
    std::vector<std::string> lines = Journal();
    EXPECT_EQ(lines.size(), 1u);
    if (lines.size() != 1) return {};
    auto fields = ParseRecord(lines[0]);
    EXPECT_TRUE(fields) << lines[0];
    return fields.value_or(Fields{});
  }

  fs::path root_, home_;
};

TEST_F(LibraryTest, RecordCarriesEveryField) {
  time_t before = time(nullptr);
  ASSERT_EQ(Create("Backup"), 0);
  ASSERT_EQ(Write("Backup", 3, VANTOR_TYPE_WARNING, "Disk nearly full"), 0);
  time_t after = time(nullptr);

  Fields record = OnlyRecord();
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
  EXPECT_EQ(record.size(), 9u);

  const std::string& stamp = record["time"];
  ASSERT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
      << stamp;
  tm utc{};
  strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%S", &utc);
  time_t written = timegm(&utc);
  EXPECT_GE(written, before);
  EXPECT_LE(written, after);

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
  ASSERT_EQ(Create("Other"), 0);
  ASSERT_EQ(Write("Never", 1, VANTOR_TYPE_ERROR, "text"), 0);
  Fields record = OnlyRecord();
  EXPECT_EQ(record["source"], "Never");
  EXPECT_EQ(record["registered"], "false");
}

TEST_F(LibraryTest, RegisteringAgainSucceedsAndListsTheNameOnce) {
  ASSERT_EQ(Create("Backup"), 0);
  ASSERT_EQ(Create("Backup Two"), 0);
  ASSERT_EQ(Create("Backup"), 0);
  EXPECT_EQ(ReadLines(home_ / "sources"), (std::vector<std::string>{"Backup", "Backup Two"}));
  // A name that only begins like a registered one is not registered.
  ASSERT_EQ(Write("Back", 1, VANTOR_TYPE_ERROR, "text"), 0);
  EXPECT_EQ(OnlyRecord()["registered"], "false");
}

TEST_F(LibraryTest, RefusedNumbersAndTypesWriteNothing) {
  const std::pair<int32_t, int32_t> refused[] = {{0, 2}, {6, 2}, {-1, 2}, {INT32_MIN, 2}, {1, 0},
                                                 {1, 3}, {1, 5}, {1, 8},  {1, -1}};
  for (auto [number, type] : refused)
    EXPECT_EQ(Write("Backup", number, type, "text"), 87) << number << " " << type;
  EXPECT_FALSE(fs::exists(home_ / "journal.jsonl"));
}

struct RoundTrip {
  const char* what;
  std::string bytes;
  bool utf8;
};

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
      EXPECT_EQ(DecodeBase64(record[key + "_base64"]), c.bytes) << key;
      EXPECT_NE(record[key].find("\xef\xbf\xbd"), std::string::npos) << key;  // U+FFFD
    }
  }
  EXPECT_EQ(record["registered"], "false");
}

INSTANTIATE_TEST_SUITE_P(Table, RoundTripTest, testing::ValuesIn(kRoundTrips),
                         harness::DescriptionName<RoundTrip>);

TEST_F(LibraryTest, ManyProcessesAtOnceLoseAndInterleaveNothing) {
  constexpr int kProcesses = 16, kRecords = 500;
  // Long records, so that interleaved writes would show.
  const std::string padding(2000, 'x');
  auto writer = [&](int p) {
    std::string source = "Writer " + std::to_string(p);
    // Every process registers the shared name too: it must be listed once.
    if (Create(source) != 0 || Create("Shared") != 0) return 1;
    for (int r = 0; r < kRecords; ++r) {
      if (Write(source, 1, VANTOR_TYPE_INFORMATION, std::to_string(r) + " " + padding) != 0)
        return 2;
    }
    return 0;
  };
  for (int status : InProcesses(kProcesses, writer)) EXPECT_EQ(status, 0);

  std::vector<std::string> lines = History();
  ASSERT_EQ(lines.size(), size_t{kProcesses * kRecords});
  std::set<std::pair<std::string, std::string>> seen;
  std::set<std::string> ids;
  for (const std::string& line : lines) {
    auto record = ParseRecord(line);
    ASSERT_TRUE(record) << line.substr(0, 200);
    EXPECT_EQ((*record)["registered"], "true");
    std::string text = (*record)["message"];
    EXPECT_EQ(text.substr(text.find(' ') + 1), padding);
    seen.emplace((*record)["source"], text.substr(0, text.find(' ')));
    ids.insert((*record)["record_id"]);
  }
  EXPECT_EQ(seen.size(), size_t{kProcesses * kRecords});
  // Forked from one parent, writing at the same moment, no two share one.
  EXPECT_EQ(ids.size(), size_t{kProcesses * kRecords});
  std::vector<std::string> sources = ReadLines(home_ / "sources");
  EXPECT_EQ(sources.size(), size_t{kProcesses + 1});
  EXPECT_EQ(std::set<std::string>(sources.begin(), sources.end()).size(), sources.size());
}

// getrandom refused, as seccomp filters in some containers refuse it.
bool RefuseGetrandom() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Without getrandom the identifier comes from /dev/urandom, and only from
// the real device: a file mounted over it would give every record the same
// one.  A record in syslog's local form carries none, so never fails for it.
TEST_F(LibraryTest, RecordIdentifierWithoutGetrandomComesOnlyFromTheRealDevice) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting over /dev/urandom needs root";
  const std::string zeros = (root_ / "zeros").string();
  std::ofstream(zeros) << std::string(4096, '\0');
  const std::string socket_path = (root_ / "log").string();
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
    fs::remove_all(home_);
    if (c.local_syslog) {
      setenv("VANTORLIB_DESTINATION", ("syslog:" + socket_path).c_str(), 1);
    } else {
      unsetenv("VANTORLIB_DESTINATION");
    }
    int status = InChild([&] {
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        return 100;
      if (c.planted && mount(zeros.c_str(), "/dev/urandom", nullptr, MS_BIND, nullptr) != 0)
        return 101;
      if (!RefuseGetrandom()) return 102;
      return Write("Backup", 3, VANTOR_TYPE_WARNING, "text") & 0xff;
    });
    EXPECT_EQ(status, c.status) << c.what;
    char datagram[512];
    ssize_t got = recv(syslog, datagram, sizeof datagram, MSG_DONTWAIT);
    if (c.local_syslog) {
      ASSERT_GT(got, 0) << c.what;
      EXPECT_TRUE(std::string(datagram, got).ends_with("]: text")) << c.what;
    } else if (c.status == 0) {
      Fields record = OnlyRecord();
      EXPECT_TRUE(std::regex_match(record["record_id"], std::regex("[0-9a-f]{32}")));
      EXPECT_NE(record["record_id"], std::string(32, '0'));
    } else {
      EXPECT_TRUE(Journal().empty()) << c.what;
    }
  }
  unsetenv("VANTORLIB_DESTINATION");
  close(syslog);
}

TEST_F(LibraryTest, RefusedNamesCreateNothing) {
  const std::string refused[] = {"",     ".",    "..",   "a/b",   "../escape",
                                 "/etc", "a\nb", "a\tb", "a\x7f", std::string(256, 'x')};
  for (const std::string& name : refused) EXPECT_EQ(Create(name), 87) << name;
  EXPECT_TRUE(fs::is_empty(root_)) << "not even the home folder is made";
}

TEST_F(LibraryTest, LongestNameIsRegistered) {
  ASSERT_EQ(Create(std::string(255, 'n')), 0);
  EXPECT_EQ(ReadLines(home_ / "sources"), std::vector<std::string>{std::string(255, 'n')});
}

// A process without the right to write where the home folder is: root
// drops to an ordinary user for it, as root may write anywhere.
int AsOrdinaryUser(const std::function<int()>& body) {
  return InChild([&] {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      return 99;
    return body();
  });
}

TEST_F(LibraryTest, UnwritableHomeFolderGivesAccessDenied) {
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(home_);
  fs::permissions(home_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  EXPECT_EQ(AsOrdinaryUser([] { return Create("Backup"); }), 5);
  EXPECT_EQ(AsOrdinaryUser([] { return Write("Backup", 1, 2, "text"); }), 5);
  EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(LibraryTest, HomeFolderThatCannotBeMadeGivesAccessDenied) {
  fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  EXPECT_EQ(AsOrdinaryUser([] { return Write("Backup", 1, 2, "text"); }), 5);
  EXPECT_FALSE(fs::exists(home_));
}

TEST_F(LibraryTest, HomeFolderThatIsAFileGivesPathNotFound) {
  { std::ofstream(home_.string()) << "not a folder"; }
  EXPECT_EQ(Create("Backup"), 3);
  EXPECT_EQ(Write("Backup", 1, 2, "text"), 3);
}

// Why a record was not written, in a child whose file system or limits the
// case sets up; the child's result is the status, or one of these:
constexpr int kCannotArrange = 77;  // the case cannot be set up here
constexpr int kLeftBehind = 78;     // the journal did not stay as it was
constexpr int kSignalChanged = 79;  // the caller's signal state changed

struct ShortWrite {
  const char* what;
  int32_t status;
  std::function<bool(const fs::path& home)> arrange;  // false: kCannotArrange
};

bool LimitFileSize(rlim_t bytes) {
  rlimit limit{bytes, bytes};
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

uintmax_t JournalSize(const fs::path& home) {
  std::error_code error;
  uintmax_t size = fs::file_size(home / "journal.jsonl", error);
  return error ? 0 : size;
}

// A tiny file system of the child's own, in a mount namespace of its own,
// so that nothing outside the child ever sees it.
bool TinyFileSystem(const fs::path& home) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  fs::create_directories(home);
  if (mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) return false;
  return Write("Backup", 1, 2, "first") == 0;
}

const ShortWrite kShortWrites[] = {
    {"file-size limit inside the record", 223,
     [](const fs::path& home) { return LimitFileSize(JournalSize(home) + 10); }},
    {"file-size limit below the journal", 223, [](const fs::path&) { return LimitFileSize(0); }},
    {"SIGXFSZ blocked and pending before", 223,
     [](const fs::path&) {
       sigset_t only;
       sigemptyset(&only);
       sigaddset(&only, SIGXFSZ);
       return sigprocmask(SIG_BLOCK, &only, nullptr) == 0 && raise(SIGXFSZ) == 0 &&
              LimitFileSize(0);
     }},
    {"disk full", 112, TinyFileSystem},
};

void PrintTo(const ShortWrite& c, std::ostream* os) { *os << c.what; }

class ShortWriteTest : public LibraryTest, public testing::WithParamInterface<ShortWrite> {};

TEST_P(ShortWriteTest, ReasonIsTheStatusAndNothingIsLeftBehind) {
  const ShortWrite& c = GetParam();
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  int status = InChild([&] {
    // SIGXFSZ keeps its default action, which would end the process.
    signal(SIGXFSZ, SIG_DFL);
    if (!c.arrange(home_)) return kCannotArrange;
    sigset_t mask_before, pending_before, mask_after, pending_after;
    sigprocmask(SIG_BLOCK, nullptr, &mask_before);
    sigpending(&pending_before);
    uintmax_t size = JournalSize(home_);
    int32_t written = Write("Backup", 1, 2, std::string(200000, 'y'));
    if (JournalSize(home_) != size) return kLeftBehind;
    sigprocmask(SIG_BLOCK, nullptr, &mask_after);
    sigpending(&pending_after);
    if (sigismember(&mask_after, SIGXFSZ) != sigismember(&mask_before, SIGXFSZ) ||
        sigismember(&pending_after, SIGXFSZ) != sigismember(&pending_before, SIGXFSZ))
      return kSignalChanged;
    return static_cast<int>(written);
  });
  if (status == kCannotArrange) GTEST_SKIP() << "cannot set up " << c.what << " here";
  EXPECT_EQ(status, c.status);
  std::vector<std::string> lines = Journal();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_TRUE(ParseRecord(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(Table, ShortWriteTest, testing::ValuesIn(kShortWrites),
                         harness::DescriptionName<ShortWrite>);

TEST_F(LibraryTest, RecordThatDoesNotFitLeavesNoTornLine) {
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  uintmax_t size = fs::file_size(home_ / "journal.jsonl");
  int status = InChild([size] {
    // The file may grow by a few bytes only: the next write falls short.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{size + 10, size + 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
    return static_cast<int>(Write("Backup", 1, 2, std::string(500, 'y')));
  });
  EXPECT_NE(status, 0);
  EXPECT_NE(status, 99);
  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(ParseRecord(lines[0])) << lines[0];
  // The journal goes on with whole records afterwards.
  ASSERT_EQ(Write("Backup", 1, 2, "third"), 0);
  EXPECT_EQ(Journal().size(), 2u);
}

TEST_F(LibraryTest, DestinationSettingThatNamesNothingWritesNothing) {
  for (const char* setting : {"journald", "File", "syslog:", "journal:relative/socket"}) {
    setenv("VANTORLIB_DESTINATION", setting, 1);
    EXPECT_EQ(Create("Backup"), 10) << setting;
    EXPECT_EQ(Write("Backup", 1, 2, "text"), 10) << setting;
  }
  unsetenv("VANTORLIB_DESTINATION");
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(LibraryTest, MachineWideSourcesOnlyTheirOwnerRegisters) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own the registry and become another user";
  // The machine's log as destination, with a registry folder like the
  // machine's: root's, readable by all.  No service listens at the socket.
  setenv("VANTORLIB_DESTINATION", ("journal:" + (root_ / "no-socket").string()).c_str(), 1);
  fs::permissions(root_, fs::perms(0755));
  ASSERT_EQ(Create("Backup"), 0);
  EXPECT_EQ(fs::status(home_).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(home_ / "sources").permissions() & fs::perms::all, fs::perms(0644));
  EXPECT_EQ(AsOrdinaryUser([] { return Create("Other"); }), 5);
  // A source registered already is success for every user, as on Windows,
  // so that Sampler, which registers before it writes, works for all.
  EXPECT_EQ(AsOrdinaryUser([] { return Create("Backup"); }), 0);
  EXPECT_EQ(ReadLines(home_ / "sources"), std::vector<std::string>{"Backup"});
  // Everyone reads it; the record then fails only for want of the service.
  EXPECT_EQ(AsOrdinaryUser([] { return Write("Backup", 1, 2, "text") == 1062 ? 0 : 1; }), 0);
  EXPECT_FALSE(fs::exists(home_ / "journal.jsonl"));
  unsetenv("VANTORLIB_DESTINATION");
}

#if defined(__SANITIZE_ADDRESS__)
#define VANTOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOR_ASAN 1
#endif
#endif

#ifndef VANTOR_ASAN
// The child's address space is capped a little above what it uses now, so
// that the library's next large allocation fails.
bool CapAddressSpace() {
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm) return false;
  unsigned long pages = 0;
  bool read = fscanf(statm, "%lu", &pages) == 1;
  fclose(statm);
  if (!read) return false;
  rlim_t bytes =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (16u << 20);
  rlimit limit{bytes, bytes};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}
#endif

TEST_F(LibraryTest, OutOfMemoryIsAStatusAndTheCallerLives) {
#ifdef VANTOR_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no address-space "
                  "limit can be set that leaves it running";
#else
  constexpr size_t kLarge = 64u << 20;
  // A registry too large to read under the cap.
  ASSERT_EQ(Create("Backup"), 0);
  {
    std::ofstream sources(home_ / "sources", std::ios::app | std::ios::binary);
    std::string filler(kLarge, 'x');
    sources << filler << '\n';
  }
  const std::pair<const char*, std::function<int32_t(char* text)>> calls[] = {
      {"CreateNewEventSource",
       [](char*) {
         char name[] = "Other";
         return Loaded().create(name);
       }},
      {"WriteJournalRecord",
       [](char* text) {
         char source[] = "Backup";
         return Loaded().write(source, 1, 2, text);
       }},
  };
  for (const auto& entry : calls) {
    const auto& call = entry.second;
    int status = InChild([&] {
      // The text is made before the cap: encoding it needs as much again.
      std::string text(kLarge, 'a');
      if (!CapAddressSpace()) return kCannotArrange;
      return static_cast<int>(call(text.data()));
    });
    if (status == kCannotArrange) GTEST_SKIP() << "no address-space limit can be set here";
    EXPECT_EQ(status, 8) << entry.first << ": -1 means the caller died";
  }
  EXPECT_EQ(ReadLines(home_ / "sources").size(), 2u);
  EXPECT_FALSE(fs::exists(home_ / "journal.jsonl"));
#endif
}

TEST_F(LibraryTest, JournalEndingMidLineKeepsLaterRecordsWhole) {
  fs::create_directory(home_, root_);
  fs::permissions(home_, fs::perms::owner_all);
  { std::ofstream(home_ / "journal.jsonl", std::ios::binary) << "{\"time\":\"2026-12"; }
  ASSERT_EQ(Write("Backup", 1, 2, "second"), 0);
  ASSERT_EQ(Write("Backup", 1, 2, "third"), 0);
  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "{\"time\":\"2026-12");
  EXPECT_EQ(ParseRecord(lines[1]).value_or(Fields{})["message"], "second") << lines[1];
  EXPECT_EQ(ParseRecord(lines[2]).value_or(Fields{})["message"], "third") << lines[2];
}

TEST_F(LibraryTest, RegistryEndingMidLineKeepsEveryName) {
  fs::create_directory(home_, root_);
  fs::permissions(home_, fs::perms::owner_all);
  { std::ofstream(home_ / "sources", std::ios::binary) << "Backup"; }
  // Until a writer ends it, a last line without its line feed may be a
  // writer's that is not done, and does not count.
  ASSERT_EQ(Write("Backup", 1, 2, "before"), 0);
  EXPECT_EQ(OnlyRecord()["registered"], "false");
  ASSERT_EQ(Create("Other"), 0);
  EXPECT_EQ(ReadLines(home_ / "sources"), (std::vector<std::string>{"Backup", "Other"}));
  ASSERT_EQ(Write("Backup", 1, 2, "text"), 0);
  ASSERT_EQ(Write("Other", 1, 2, "text"), 0);
  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(ParseRecord(lines[i]).value_or(Fields{})["registered"], "true") << lines[i];
}

TEST_F(LibraryTest, WriterKilledMidAppendLeavesLaterRecordsWhole) {
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  fs::path journal = home_ / "journal.jsonl";
  // Catch a writer of large records in the middle of one, up to a few
  // times: each record is one long write that the kill cuts short.
  // No rotation either, so that the one file holds it all.
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", "999999999999", 1);
  bool torn = false;
  for (int attempt = 0; attempt < 20 && !torn; ++attempt) {
    uintmax_t start = JournalSize(home_);
    pid_t child = fork();
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a failed test
      std::string text(64u << 20, 'k');
      for (;;) Loaded().write(const_cast<char*>("Backup"), 1, 2, text.data());
    }
    for (int i = 0; i < 100000 && JournalSize(home_) <= start + (1u << 20); ++i) usleep(50);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::ifstream in(journal, std::ios::binary | std::ios::ate);
    in.seekg(-1, std::ios::end);
    torn = in.get() != '\n';
  }
  if (!torn) GTEST_SKIP() << "the writer was never caught in the middle of a record";
  ASSERT_EQ(Write("Backup", 1, 2, "after one"), 0);
  ASSERT_EQ(Write("Backup", 1, 2, "after two"), 0);
  std::vector<std::string> lines = Journal();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_FALSE(ParseRecord(lines[lines.size() - 3])) << "the torn line stays alone";
  EXPECT_EQ(ParseRecord(lines[lines.size() - 2]).value_or(Fields{})["message"], "after one");
  EXPECT_EQ(ParseRecord(lines[lines.size() - 1]).value_or(Fields{})["message"], "after two");
}

TEST_F(LibraryTest, RegistryLookupOnlyReads) {
  ASSERT_EQ(Write("Backup", 1, 2, "text"), 0);
  EXPECT_FALSE(fs::exists(home_ / "sources")) << "a lookup creates nothing";

  // A home folder its owner may not write, with a journal that may be:
  // records go on, with or without a registry.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_exec);
  ASSERT_EQ(chown(home_.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown((home_ / "journal.jsonl").c_str(), 65534, 65534), 0);
  fs::permissions(home_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(AsOrdinaryUser([] { return Write("Backup", 1, 2, "no registry"); }), 0);
  fs::permissions(home_, fs::perms::owner_all);
  { std::ofstream(home_ / "sources") << "Backup\n"; }
  ASSERT_EQ(chown((home_ / "sources").c_str(), 65534, 65534), 0);
  fs::permissions(home_ / "sources", fs::perms::owner_read);
  fs::permissions(home_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(AsOrdinaryUser([] { return Write("Backup", 1, 2, "read-only registry"); }), 0);
  // Registering a listed name needs no right to write either.
  EXPECT_EQ(AsOrdinaryUser([] { return Create("Backup"); }), 0);
  EXPECT_EQ(AsOrdinaryUser([] { return Create("Other"); }), 5);

  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(ParseRecord(lines[1]).value_or(Fields{})["registered"], "false");
  EXPECT_EQ(ParseRecord(lines[2]).value_or(Fields{})["registered"], "true");
}

TEST_F(LibraryTest, RelativeHomeIsNeverTheCurrentDirectory) {
  fs::path work = root_ / "work";
  fs::create_directory(work);
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(work, fs::perms::all);
  // Every variable relative: only the password database is left, and the
  // ordinary user's home there does not exist.
  int status = AsOrdinaryUser([&] {
    if (chdir(work.c_str()) != 0) return kCannotArrange;
    setenv("VANTORLIB_HOME", "own", 1);
    setenv("XDG_STATE_HOME", "state", 1);
    setenv("HOME", "user", 1);
    return static_cast<int>(Write("Backup", 1, 2, "text"));
  });
  EXPECT_NE(status, 0);
  EXPECT_TRUE(fs::is_empty(work));
}

// A home folder someone else could have prepared; the call must refuse it
// and leave the link's target, and the folder's own mode, as they were.
struct UnsafeHome {
  const char* what;
  std::function<void(const fs::path& home, const fs::path& target)> arrange;
  bool create;  // CreateNewEventSource, else WriteJournalRecord
};

void PrivateFolder(const fs::path& home) {
  fs::create_directory(home);
  fs::permissions(home, fs::perms::owner_all);
}

void SharedFolder(const fs::path& home, fs::perms mode) {
  fs::create_directory(home);
  fs::permissions(home, mode);
}

const UnsafeHome kUnsafeHomes[] = {
    {"link as the journal",
     [](const fs::path& home, const fs::path& target) {
       PrivateFolder(home);
       fs::create_symlink(target, home / "journal.jsonl");
     },
     false},
    {"dangling link as the journal",
     [](const fs::path& home, const fs::path& target) {
       PrivateFolder(home);
       fs::create_symlink(target.parent_path() / "made-through-a-link", home / "journal.jsonl");
     },
     false},
    {"link as the registry, registering",
     [](const fs::path& home, const fs::path& target) {
       PrivateFolder(home);
       fs::create_symlink(target, home / "sources");
     },
     true},
    {"link as the registry, writing",
     [](const fs::path& home, const fs::path& target) {
       PrivateFolder(home);
       fs::create_symlink(target, home / "sources");
     },
     false},
    {"link as the home folder",
     [](const fs::path& home, const fs::path& target) {
       PrivateFolder(target.parent_path() / "elsewhere");
       fs::create_symlink(target.parent_path() / "elsewhere", home);
     },
     false},
    {"folder of another owner",
     [](const fs::path& home, const fs::path&) {
       PrivateFolder(home);
       if (geteuid() == 0) {
         ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
       }
     },
     false},
    {"group-writable folder",
     [](const fs::path& home, const fs::path&) {
       SharedFolder(home, fs::perms::owner_all | fs::perms::group_all);
     },
     true},
    {"world-writable folder",
     [](const fs::path& home, const fs::path&) { SharedFolder(home, fs::perms::all); }, false},
    {"world-writable folder with the sticky bit, link planted",
     [](const fs::path& home, const fs::path& target) {
       SharedFolder(home, fs::perms::all | fs::perms::sticky_bit);
       fs::create_symlink(target, home / "journal.jsonl");
     },
     false},
};

void PrintTo(const UnsafeHome& c, std::ostream* os) { *os << c.what; }

class UnsafeHomeTest : public LibraryTest, public testing::WithParamInterface<UnsafeHome> {};

TEST_P(UnsafeHomeTest, RefusedWithAccessDeniedAndNothingWrittenThrough) {
  const UnsafeHome& c = GetParam();
  if (std::string(c.what) == "folder of another owner" && geteuid() != 0)
    GTEST_SKIP() << "only root can give a folder to another owner";
  fs::path target = root_ / "precious";
  { std::ofstream(target, std::ios::binary) << "precious\n"; }
  c.arrange(home_, target);
  fs::perms mode = fs::symlink_status(home_).permissions();
  int32_t status = c.create ? Create("Backup") : Write("Backup", 3, 2, "hello");
  EXPECT_EQ(status, 5);
  EXPECT_EQ(FileBytes(target), "precious\n");
  EXPECT_FALSE(fs::exists(root_ / "made-through-a-link"));
  EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "journal.jsonl"));
  EXPECT_EQ(fs::symlink_status(home_).permissions(), mode) << "the folder is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Table, UnsafeHomeTest, testing::ValuesIn(kUnsafeHomes),
                         harness::DescriptionName<UnsafeHome>);

TEST_F(LibraryTest, PrivateFolderOfTheCallersOwnIsTaken) {
  // Made by someone else than the library, readable by all: still safe.
  fs::create_directory(home_);
  fs::permissions(home_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  ASSERT_EQ(Create("Backup"), 0);
  ASSERT_EQ(Write("Backup", 3, 2, "hello"), 0);
  EXPECT_EQ(OnlyRecord()["registered"], "true");
  EXPECT_EQ(fs::status(home_).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  for (const char* name : {"sources", "journal.jsonl"})
    EXPECT_EQ(fs::status(home_ / name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
}

// The numbers of the old journals present, in ascending order.
std::vector<int> OldJournals(const fs::path& home) {
  std::vector<int> numbers;
  for (const auto& entry : fs::directory_iterator(home)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("journal.jsonl.", 0) == 0) numbers.push_back(std::stoi(name.substr(14)));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

TEST_F(LibraryTest, RotationAcrossManyWritersKeepsEveryRecordOnce) {
  constexpr int kProcesses = 16, kRecords = 500;
  constexpr uint64_t kLimit = 4096;
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", std::to_string(kLimit).c_str(), 1);
  setenv("VANTORLIB_JOURNAL_KEEP", "1000", 1);  // enough that none is removed
  const std::string padding(100, 'p');
  auto writer = [&](int p) {
    std::string source = "Writer " + std::to_string(p);
    for (int r = 0; r < kRecords; ++r) {
      if (Write(source, 1, VANTOR_TYPE_INFORMATION, std::to_string(r) + " " + padding) != 0)
        return 2;
    }
    return 0;
  };
  for (int status : InProcesses(kProcesses, writer)) EXPECT_EQ(status, 0);

  std::vector<int> old = OldJournals(home_);
  ASSERT_FALSE(old.empty());
  EXPECT_LT(old.back(), 1000) << "no old file was removed";
  for (size_t i = 0; i < old.size(); ++i) EXPECT_EQ(old[i], static_cast<int>(i) + 1);
  std::set<std::pair<std::string, int>> seen;
  size_t total = 0;
  for (int n = old.back(); n >= 0; --n) {
    fs::path file = home_ / (n ? "journal.jsonl." + std::to_string(n) : "journal.jsonl");
    if (n == 0 && !fs::exists(file)) continue;  // rotated by the last writer
    EXPECT_LE(fs::file_size(file), kLimit) << file;
    std::string content = FileBytes(file);
    EXPECT_EQ(content.back(), '\n') << file;
    // Each writer's records stay in order across the files.
    for (const std::string& line : ReadLines(file)) {
      auto record = ParseRecord(line);
      ASSERT_TRUE(record) << file << ": " << line;
      std::string text = (*record)["message"];
      EXPECT_EQ(text.substr(text.find(' ') + 1), padding);
      seen.emplace((*record)["source"], std::stoi(text));
      ++total;
    }
  }
  EXPECT_EQ(total, size_t{kProcesses * kRecords}) << "nothing doubled";
  EXPECT_EQ(seen.size(), size_t{kProcesses * kRecords}) << "nothing lost";
}

struct Rotation {
  const char* what;
  const char* max_bytes;  // nullptr: unset
  const char* keep;
  int writes;
  std::vector<int> old_files;  // numbers of the old journals afterwards
  size_t current;              // records in journal.jsonl
};

// Records are about 200 bytes; "1" is smaller than any.
const Rotation kRotations[] = {
    {"defaults", nullptr, nullptr, 4, {}, 4},
    {"limit smaller than one record", "1", nullptr, 3, {1, 2}, 1},
    {"limit of two and a half records", "<2.5 records>", nullptr, 5, {1, 2}, 1},
    {"oldest removed", "1", "2", 5, {1, 2}, 1},
    {"keep one", "1", "1", 3, {1}, 1},
    {"limit zero means the default", "0", nullptr, 4, {}, 4},
    {"negative limit means the default", "-1", nullptr, 4, {}, 4},
    {"limit not a number means the default", "10k", nullptr, 4, {}, 4},
    {"empty limit means the default", "", nullptr, 4, {}, 4},
    {"huge limit means no rotation", "99999999999999999999999", nullptr, 4, {}, 4},
    {"keep zero means the default", "1", "0", 7, {1, 2, 3, 4, 5}, 1},
    {"negative keep means the default", "1", "-3", 7, {1, 2, 3, 4, 5}, 1},
    {"keep not a number means the default", "1", "all", 7, {1, 2, 3, 4, 5}, 1},
    {"huge keep means the most", "1", "99999999999999999999999", 7, {1, 2, 3, 4, 5, 6}, 1},
};

void PrintTo(const Rotation& c, std::ostream* os) { *os << c.what; }

class RotationTest : public LibraryTest, public testing::WithParamInterface<Rotation> {};

TEST_P(RotationTest, SettingsGiveTheseFilesAndTheNewestRecords) {
  const Rotation& c = GetParam();
  std::string max_bytes = c.max_bytes ? c.max_bytes : "";
  if (max_bytes == "<2.5 records>") {
    // One record's size, written elsewhere, as host names differ.
    setenv("VANTORLIB_HOME", (root_ / "probe").c_str(), 1);
    ASSERT_EQ(Write("Backup", 1, 2, "0"), 0);
    max_bytes = std::to_string(fs::file_size(root_ / "probe" / "journal.jsonl") * 5 / 2);
    setenv("VANTORLIB_HOME", home_.c_str(), 1);
  }
  if (c.max_bytes) setenv("VANTORLIB_JOURNAL_MAX_BYTES", max_bytes.c_str(), 1);
  if (c.keep) setenv("VANTORLIB_JOURNAL_KEEP", c.keep, 1);
  for (int i = 0; i < c.writes; ++i) ASSERT_EQ(Write("Backup", 1, 2, std::to_string(i)), 0);
  EXPECT_EQ(OldJournals(home_), c.old_files);
  EXPECT_EQ(Journal().size(), c.current);
  // What is kept is the newest records, oldest first, each whole.
  std::vector<std::string> lines = History();
  ASSERT_LE(lines.size(), size_t(c.writes));
  for (size_t i = 0; i < lines.size(); ++i) {
    auto record = ParseRecord(lines[i]);
    ASSERT_TRUE(record) << lines[i];
    EXPECT_EQ((*record)["message"], std::to_string(c.writes - lines.size() + i));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RotationTest, testing::ValuesIn(kRotations),
                         harness::DescriptionName<Rotation>);

// A writer killed at one step of a rotation: strace fails that step's call
// and sends SIGKILL with it, so that every step before it is done and none
// after.  With three old files kept and every record rotating the one before
// it, the rotation has four steps: removing .3, moving .2 to .3, .1 to .2 and
// the journal to .1.
struct RotationStep {
  const char* what;
  const char* call;  // the system call of the step, and its number among such calls
  int nth;
};

const RotationStep kRotationSteps[] = {
    {"before the oldest is removed", "unlinkat", 1},
    {"before the second moves to third", "renameat", 1},
    {"before the first moves to second", "renameat", 2},
    {"before the journal moves to first", "renameat", 3},
};

void PrintTo(const RotationStep& c, std::ostream* os) { *os << c.what; }

class KilledRotationTest : public LibraryTest, public testing::WithParamInterface<RotationStep> {};

TEST_P(KilledRotationTest, NoOldFileIsLostAndTheNextRotationMendsTheGap) {
  const RotationStep& c = GetParam();
  if (system("command -v strace >/dev/null") != 0)
    GTEST_SKIP() << "strace is not installed (Debian package strace)";
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", "1", 1);
  setenv("VANTORLIB_JOURNAL_KEEP", "3", 1);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Write("Backup", 1, 2, std::to_string(i)), 0);
  ASSERT_EQ(OldJournals(home_), (std::vector<int>{1, 2, 3}));

  std::string inject =
      std::string("inject=") + c.call + ":error=EIO:signal=SIGKILL:when=" + std::to_string(c.nth);
  pid_t child = fork();
  if (child == 0) {
    int none = open("/dev/null", O_RDWR);
    dup2(none, 1), dup2(none, 2);
    execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", inject.c_str(),
           POST_RECORD_FILE, "Backup", "1", "W", "killed", nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
    GTEST_SKIP() << "strace cannot trace and kill a writer here (status " << status << ")";

  // The next record's rotation: the three newest old records stay.
  ASSERT_EQ(Write("Backup", 1, 2, "5"), 0);
  EXPECT_EQ(OldJournals(home_), (std::vector<int>{1, 2, 3}));
  std::vector<std::string> messages;
  for (const std::string& line : History())
    messages.push_back(ParseRecord(line).value_or(Fields{})["message"]);
  EXPECT_EQ(messages, (std::vector<std::string>{"2", "3", "4", "5"}));
}

INSTANTIATE_TEST_SUITE_P(Table, KilledRotationTest, testing::ValuesIn(kRotationSteps),
                         harness::DescriptionName<RotationStep>);

// A registration killed at one step of making the machine-wide registry's
// folder, by root with a umask that takes the bits others read with.
const RotationStep kRegistryFolderSteps[] = {
    {"before the folder is made", "mkdirat", 1},
    {"before the folder gets its mode", "fchmod", 1},
    {"before the folder is renamed into place", "renameat2", 1},
};

class KilledRegistryFolderTest : public LibraryTest,
                                 public testing::WithParamInterface<RotationStep> {};

TEST_P(KilledRegistryFolderTest, NextRegistrationLeavesItReadableByAll) {
  const RotationStep& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own the registry and become another user";
  if (system("command -v strace >/dev/null") != 0)
    GTEST_SKIP() << "strace is not installed (Debian package strace)";
  setenv("VANTORLIB_DESTINATION", ("journal:" + (root_ / "no-socket").string()).c_str(), 1);
  fs::permissions(root_, fs::perms(0755));
  std::string inject =
      std::string("inject=") + c.call + ":error=EIO:signal=SIGKILL:when=" + std::to_string(c.nth);
  mode_t old_umask = umask(077);
  pid_t child = fork();
  if (child == 0) {
    int none = open("/dev/null", O_RDWR);
    dup2(none, 1), dup2(none, 2);
    execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", inject.c_str(),
           ADD_ORIGIN_FILE, "Backup", nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A step that this build does not take leaves a registration that ran.
  if (!WIFSIGNALED(status) && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    GTEST_SKIP() << "strace cannot trace and kill a registration here (status " << status << ")";
  EXPECT_EQ(Create("Backup"), 0);
  umask(old_umask);
  EXPECT_EQ(fs::status(home_).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(home_ / "sources").permissions() & fs::perms::all, fs::perms(0644));
  EXPECT_EQ(AsOrdinaryUser([] { return Create("Backup"); }), 0) << "the listed name is not seen";
  unsetenv("VANTORLIB_DESTINATION");
}

INSTANTIATE_TEST_SUITE_P(Table, KilledRegistryFolderTest, testing::ValuesIn(kRegistryFolderSteps),
                         harness::DescriptionName<RotationStep>);

TEST_F(LibraryTest, WriterThatWaitedOutARotationWritesTheNewJournal) {
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", "1", 1);
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  // Hold the journal's lock, as a writer does, while another writer waits
  // for it; then rotate the journal away under the lock and let go.
  int fd = open((home_ / "journal.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  pid_t child = fork();
  if (child == 0) {
    close(fd);  // the lock belongs to the parent's open file alone
    _exit(Write("Backup", 1, 2, "second") == 0 ? 0 : 1);
  }
  usleep(200000);  // the child is waiting for the lock by now
  fs::rename(home_ / "journal.jsonl", home_ / "journal.jsonl.1");
  { std::ofstream(home_ / "journal.jsonl", std::ios::binary); }
  fs::permissions(home_ / "journal.jsonl", fs::perms::owner_read | fs::perms::owner_write);
  close(fd);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadLines(home_ / "journal.jsonl.1").size(), 1u) << "the renamed file is done";
  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(ParseRecord(lines[0]).value_or(Fields{})["message"], "second");
}

struct Placement {
  const char* what;
  std::map<std::string, std::string> variables;  // "" unsets; paths below the test's folder
  std::string journal;                           // below the test's folder
};

const Placement kPlacements[] = {
    {"own variable first",
     {{"VANTORLIB_HOME", "/own"}, {"XDG_STATE_HOME", "/state"}, {"HOME", "/user"}},
     "own/journal.jsonl"},
    {"relative own variable ignored",
     {{"VANTORLIB_HOME", "own"}, {"XDG_STATE_HOME", "/state"}, {"HOME", "/user"}},
     "state/vantor/journal.jsonl"},
    {"then the XDG state folder",
     {{"VANTORLIB_HOME", ""}, {"XDG_STATE_HOME", "/state"}, {"HOME", "/user"}},
     "state/vantor/journal.jsonl"},
    {"then the user's home",
     {{"VANTORLIB_HOME", ""}, {"XDG_STATE_HOME", ""}, {"HOME", "/user"}},
     "user/.local/state/vantor/journal.jsonl"},
    {"relative XDG folder ignored",
     {{"VANTORLIB_HOME", ""}, {"XDG_STATE_HOME", "relative"}, {"HOME", "/user"}},
     "user/.local/state/vantor/journal.jsonl"},
    {"relative everything but HOME ignored",
     {{"VANTORLIB_HOME", "own"}, {"XDG_STATE_HOME", "state"}, {"HOME", "/user"}},
     "user/.local/state/vantor/journal.jsonl"},
};

void PrintTo(const Placement& c, std::ostream* os) { *os << c.what; }

class PlacementTest : public LibraryTest, public testing::WithParamInterface<Placement> {};

TEST_P(PlacementTest, JournalLandsInTheHomeFolder) {
  const Placement& c = GetParam();
  // Started in a folder of its own, which must stay empty.
  fs::path work = root_ / "work";
  fs::create_directory(work);
  int status = InChild([&] {
    // The file whatever log service this machine runs.
    setenv("VANTORLIB_DESTINATION", "file", 1);
    if (chdir(work.c_str()) != 0) return kCannotArrange;
    for (const auto& [name, value] : c.variables) {
      if (value.empty())
        unsetenv(name.c_str());
      else if (value[0] == '/')
        setenv(name.c_str(), (root_.string() + value).c_str(), 1);
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    return static_cast<int>(Write("Backup", 1, 2, "text"));
  });
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(fs::is_empty(work));
  fs::path journal = root_ / c.journal;
  EXPECT_EQ(ReadLines(journal).size(), 1u);
  // Every folder the library made is its owner's alone.
  for (fs::path folder = journal.parent_path(); folder != root_; folder = folder.parent_path())
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
}

INSTANTIATE_TEST_SUITE_P(Table, PlacementTest, testing::ValuesIn(kPlacements),
                         harness::DescriptionName<Placement>);

}  // namespace

namespace {

// A datagram socket of the test's own, standing in for the journal's, so
// that a record sent to the machine's log can be read back.
class OwnJournalSocket {
 public:
  explicit OwnJournalSocket(const fs::path& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~OwnJournalSocket() {
    if (fd_ >= 0) close(fd_);
  }
  bool bound() const { return bound_; }
  // The next datagram that arrived, "" when none did.
  std::string Received() const {
    std::string buffer(1 << 16, '\0');
    ssize_t n = recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    return n > 0 ? buffer.substr(0, static_cast<size_t>(n)) : "";
  }

 private:
  fs::path path_;
  int fd_ = -1;
  bool bound_ = false;
};

// Every file and folder below `folder`, "" when it holds nothing.
std::string Tree(const fs::path& folder) {
  std::string names;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    names += fs::relative(entry.path(), folder).string() + "\n";
  return names;
}

bool IsRoot() { return geteuid() == 0; }

}  // namespace

// A registry folder that cannot be trusted still lets every record through,
// as not registered, and takes no name.
struct UntrustedRegistry {
  const char* what;
  std::function<void(const fs::path& folder)> arrange;
};

void RegistryListingBackup(const fs::path& folder, fs::perms mode) {
  fs::create_directory(folder);
  { std::ofstream(folder / "sources") << "Backup\n"; }
  fs::permissions(folder, mode);
}

const UntrustedRegistry kUntrustedRegistries[] = {
    {"folder is a link",
     [](const fs::path& folder) {
       RegistryListingBackup(folder.string() + "-moved", fs::perms(0755));
       fs::create_directory_symlink(folder.string() + "-moved", folder);
     }},
    {"folder its group may write",
     [](const fs::path& folder) { RegistryListingBackup(folder, fs::perms(0775)); }},
    {"folder others may write",
     [](const fs::path& folder) { RegistryListingBackup(folder, fs::perms(0757)); }},
    {"sources is a link",
     [](const fs::path& folder) {
       RegistryListingBackup(folder.string() + "-elsewhere", fs::perms(0755));
       fs::create_directory(folder);
       fs::create_symlink(folder.string() + "-elsewhere/sources", folder / "sources");
     }},
};

void PrintTo(const UntrustedRegistry& c, std::ostream* os) { *os << c.what; }

class UntrustedRegistryTest : public LibraryTest,
                              public testing::WithParamInterface<UntrustedRegistry> {};

TEST_P(UntrustedRegistryTest, RecordIsWrittenAsNotRegisteredAndNoNameIsTaken) {
  const UntrustedRegistry& c = GetParam();
  OwnJournalSocket journal(root_ / "journal-socket");
  ASSERT_TRUE(journal.bound());
  setenv("VANTORLIB_DESTINATION", ("journal:" + (root_ / "journal-socket").string()).c_str(), 1);
  c.arrange(home_);
  std::string before = Tree(root_);
  EXPECT_EQ(Write("Backup", 3, 2, "Disk nearly full"), 0);
  std::string record = journal.Received();
  EXPECT_NE(record.find("MESSAGE=Disk nearly full\n"), std::string::npos) << record;
  EXPECT_NE(record.find("VANTOR_REGISTERED=false\n"), std::string::npos) << record;
  EXPECT_EQ(Create("Other"), 5);
  EXPECT_EQ(Create("Backup"), 5) << "listed there, but the list is not trusted";
  EXPECT_EQ(Tree(root_), before) << "nothing made";
  unsetenv("VANTORLIB_DESTINATION");
}

INSTANTIATE_TEST_SUITE_P(Table, UntrustedRegistryTest, testing::ValuesIn(kUntrustedRegistries),
                         harness::DescriptionName<UntrustedRegistry>);

TEST_F(LibraryTest, TrustedRegistrySaysRegistered) {
  // The counterpart of the table above, so that it shows the trust alone.
  OwnJournalSocket journal(root_ / "journal-socket");
  ASSERT_TRUE(journal.bound());
  setenv("VANTORLIB_DESTINATION", ("journal:" + (root_ / "journal-socket").string()).c_str(), 1);
  RegistryListingBackup(home_, fs::perms(0755));
  EXPECT_EQ(Write("Backup", 3, 2, "Disk nearly full"), 0);
  EXPECT_NE(journal.Received().find("VANTOR_REGISTERED=true\n"), std::string::npos);
  unsetenv("VANTORLIB_DESTINATION");
}

// Runs `calls` in a child that a timer ends after `seconds`; its result,
// or kHung when the timer ended it.
constexpr int kHung = 80;
int WithinSeconds(unsigned seconds, const std::function<int()>& calls) {
  int status = InChild([&] {
    signal(SIGALRM, SIG_DFL);
    alarm(seconds);
    return calls();
  });
  return status == -1 ? kHung : status;
}

TEST_F(LibraryTest, AnotherUsersLockMakesNoCallWait) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to own the registry and become another user";
  // The machine-wide registry, root's and readable by all, as on a machine.
  setenv("VANTORLIB_DESTINATION", ("journal:" + (root_ / "no-socket").string()).c_str(), 1);
  fs::permissions(root_, fs::perms(0755));
  ASSERT_EQ(Create("Backup"), 0);
  // Another user takes every lock it can: on the list, and on its folder.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    int sources = open((home_ / "sources").c_str(), O_RDONLY | O_CLOEXEC);
    int folder = open(home_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int lock = open((home_ / "sources.lock").c_str(), O_RDONLY | O_CLOEXEC);
    char held = sources >= 0 && flock(sources, LOCK_EX) == 0 && folder >= 0 &&
                        flock(folder, LOCK_EX) == 0 && lock < 0
                    ? 'y'
                    : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(98);
    for (;;) pause();
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  EXPECT_EQ(held, 'y') << "the other user could not take the locks it can, or opened the "
                          "writers' lock";
  // Each call ends at once with its own status: registered, newly
  // registered, and a record that fails only for want of the service.
  int status = WithinSeconds(5, [] {
    if (Create("Backup") != 0) return 1;
    if (Create("Other") != 0) return 2;
    if (Write("Backup", 1, 2, "text") != 1062) return 3;
    return 0;
  });
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(status, 0) << (status == kHung ? "a call waited for the other user's lock" : "");
  EXPECT_EQ(ReadLines(home_ / "sources"), (std::vector<std::string>{"Backup", "Other"}));
  unsetenv("VANTORLIB_DESTINATION");
}

void CountSignal(int) {}

TEST_F(LibraryTest, WaitForTheWritersLockIsBoundedWhateverSignalsArrive) {
  ASSERT_EQ(Create("Backup"), 0);
  // The owner's own writer holds the lock and never lets go.
  int lock = open((home_ / "sources.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int status = WithinSeconds(30, [] {
    // A timer every 0.2 s, as many daemons have, its handler not restarting calls.
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigaction(SIGALRM, &action, nullptr);
    itimerval every{{0, 200000}, {0, 200000}};
    setitimer(ITIMER_REAL, &every, nullptr);
    // A listed name and a lookup need no lock at all.
    if (Create("Backup") != 0) return 1;
    if (Write("Backup", 1, 2, "text") != 0) return 2;
    int32_t created = Create("Other");
    return created == 1460 ? 0 : created == 0 ? 3 : 4;
  });
  clock_gettime(CLOCK_MONOTONIC, &end);
  close(lock);
  EXPECT_EQ(status, 0) << (status == kHung ? "the wait went on past 30 s" : "");
  double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                   static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  EXPECT_GE(seconds, 9.5);
  EXPECT_LT(seconds, 20.0);
  EXPECT_EQ(ReadLines(home_ / "sources"), std::vector<std::string>{"Backup"});
}

TEST_F(LibraryTest, ReaderOfTheJournalMakesNoWriterWait) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to become another user";
  setenv("VANTORLIB_DESTINATION", "file", 1);
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  // The owner lets another user read the journal, as a log shipper does.
  fs::permissions(root_, fs::perms(0755));
  fs::permissions(home_, fs::perms(0755));
  fs::permissions(home_ / "journal.jsonl", fs::perms(0644));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    int journal = open((home_ / "journal.jsonl").c_str(), O_RDONLY | O_CLOEXEC);
    char held = journal >= 0 && flock(journal, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(98);
    for (;;) pause();
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  EXPECT_EQ(held, 'y') << "the other user could not lock the journal it reads";
  int status = WithinSeconds(5, [] { return Write("Backup", 1, 2, "second") == 0 ? 0 : 1; });
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(status, 0) << (status == kHung ? "the writer waited for the reader's lock" : "");
  std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(ParseRecord(lines[1]).value_or(Fields{})["message"], "second");
  unsetenv("VANTORLIB_DESTINATION");
}

TEST_F(LibraryTest, RelativeHomeNeverPlacesTheMachineWideRegistry) {
  // Started in a folder anyone may write, with a relative VANTORLIB_HOME:
  // the registry is the machine-wide one, never a folder below this one.
  fs::path work = root_ / "work";
  fs::create_directory(work);
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(work, fs::perms::all);
  std::string name = "Vantor test " + std::to_string(getpid());
  int status = AsOrdinaryUser([&] {
    if (chdir(work.c_str()) != 0) return kCannotArrange;
    setenv("VANTORLIB_HOME", "reg", 1);
    setenv("VANTORLIB_DESTINATION", ("syslog:" + (root_ / "no-socket").string()).c_str(), 1);
    int32_t created = Create(name);
    int32_t written = Write(name, 1, 2, "text");
    return created == 0 ? 1 : written == 1062 ? 0 : 2;
  });
  ASSERT_NE(status, kCannotArrange);
  EXPECT_EQ(status, 0) << "an ordinary user registered a source, or the record failed otherwise";
  EXPECT_EQ(Tree(work), "");
}

TEST_F(LibraryTest, RelativeHomeLeavesTheChoiceOfDestinationToTheMachine) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, for a journal socket in a mount namespace";
  fs::path work = root_ / "work", user = root_ / "user";
  fs::create_directory(work);
  fs::create_directory(user);
  int status = InChild([&] {
    // A /run of the child's own, with a journal socket that the test reads:
    // nothing outside the child sees it.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
      return kCannotArrange;
    fs::create_directories("/run/systemd/journal");
    OwnJournalSocket journal("/run/systemd/journal/socket");
    if (!journal.bound() || chdir(work.c_str()) != 0) return kCannotArrange;
    unsetenv("VANTORLIB_DESTINATION");
    setenv("VANTORLIB_HOME", "reg", 1);
    setenv("XDG_STATE_HOME", user.c_str(), 1);
    setenv("HOME", user.c_str(), 1);
    if (Write("Backup", 1, 2, "to the journal") != 0) return 1;
    return journal.Received().find("MESSAGE=to the journal\n") != std::string::npos ? 0 : 2;
  });
  if (status == kCannotArrange) GTEST_SKIP() << "no mount namespace can be made here";
  EXPECT_EQ(status, 0) << "the record did not reach the journal's socket";
  EXPECT_EQ(Tree(work), "");
  EXPECT_EQ(Tree(user), "") << "the file was chosen";
}

// Root with another user's HOME (sudo -E, a service): the library makes
// nothing inside a folder of that user's and changes nothing there.
struct OtherUsersFolder {
  const char* what;
  std::vector<std::string> folders;              // made below the user's home, the user's
  std::map<std::string, std::string> variables;  // below the test's folder when absolute
  bool create;
  const char* destination;  // the journal's socket below the test's folder; nullptr: the file
};

const OtherUsersFolder kOtherUsersFolders[] = {
    {"home with nothing in it", {}, {{"HOME", "/user"}}, false, nullptr},
    {"home with its state folder", {".local", ".local/state"}, {{"HOME", "/user"}}, true, nullptr},
    {"state folder of that user", {"state"}, {{"XDG_STATE_HOME", "/user/state"}}, false, nullptr},
    {"own folder inside that user's", {}, {{"VANTORLIB_HOME", "/user/vantor"}}, true, nullptr},
    {"machine-wide registry inside that user's",
     {},
     {{"VANTORLIB_HOME", "/user/registry"}},
     true,
     "/no-socket"},
};

void PrintTo(const OtherUsersFolder& c, std::ostream* os) { *os << c.what; }

class OtherUsersFolderTest : public LibraryTest,
                             public testing::WithParamInterface<OtherUsersFolder> {};

TEST_P(OtherUsersFolderTest, NothingIsMadeAndTheUserStillWrites) {
  const OtherUsersFolder& c = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "needs root, to act in another user's folder";
  fs::permissions(root_, fs::perms(0755));
  fs::path user = root_ / "user";
  fs::create_directory(user);
  for (const std::string& folder : c.folders) fs::create_directory(user / folder);
  for (const auto& entry : fs::recursive_directory_iterator(user))
    ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(lchown(user.c_str(), 65534, 65534), 0);
  fs::permissions(user, fs::perms(0755));
  auto call = [&] {
    unsetenv("VANTORLIB_HOME");
    unsetenv("XDG_STATE_HOME");
    unsetenv("HOME");
    for (const auto& [name, value] : c.variables)
      setenv(name.c_str(), (root_.string() + value).c_str(), 1);
    std::string destination =
        c.destination ? std::string("journal:") + root_.string() + c.destination : "file";
    setenv("VANTORLIB_DESTINATION", destination.c_str(), 1);
    return static_cast<int>(c.create ? Create("Backup") : Write("Backup", 1, 2, "text"));
  };
  std::string before = Tree(user);
  EXPECT_EQ(InChild(call), 5);
  EXPECT_EQ(Tree(user), before) << "made inside the other user's folder";
  for (const auto& entry : fs::recursive_directory_iterator(user))
    EXPECT_EQ(fs::status(entry.path()).permissions(), fs::perms(0755)) << entry.path();
  // The user's own call afterwards finds everything as it was, and works.
  EXPECT_EQ(AsOrdinaryUser([&] {
              int status = call();
              return c.destination && !c.create ? (status == 1062 ? 0 : 1) : status;
            }),
            0);
}

INSTANTIATE_TEST_SUITE_P(Table, OtherUsersFolderTest, testing::ValuesIn(kOtherUsersFolders),
                         harness::DescriptionName<OtherUsersFolder>);

TEST_F(LibraryTest, OtherUsersLinkNeverLeadsAFolderElsewhere) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to act in another user's folder";
  // Root with another user's HOME, in which that user has put a link to a
  // folder of root's: the folders would be made wherever the link says.
  fs::permissions(root_, fs::perms(0755));
  fs::path user = root_ / "user", elsewhere = root_ / "elsewhere";
  fs::create_directory(user);
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, user / ".local");
  ASSERT_EQ(lchown((user / ".local").c_str(), 65534, 65534), 0);
  ASSERT_EQ(lchown(user.c_str(), 65534, 65534), 0);
  int status = InChild([&] {
    unsetenv("VANTORLIB_HOME");
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", user.c_str(), 1);
    setenv("VANTORLIB_DESTINATION", "file", 1);
    return static_cast<int>(Write("Backup", 1, 2, "text"));
  });
  EXPECT_EQ(status, 5);
  EXPECT_EQ(Tree(elsewhere), "") << "made where the other user's link leads";
}

// Root with another user's settings, where a link of that user's on the
// way leads to a folder of root's that holds what the path names below it:
// the library is refused at the link, for opening as for making, and
// changes nothing where it leads.
struct LinkOnTheWay {
  const char* what;
  const char* link;      // the other user's link, below its home
  const char* below;     // folders of root's below where it leads, the last holding files
  const char* variable;  // set to the user's home followed by `value`
  const char* value;
  const char* destination;  // the journal's socket below the test's folder; nullptr: the file
  bool create;
};

const LinkOnTheWay kLinksOnTheWay[] = {
    {"home's .local", ".local", "state/vantor", "HOME", "", nullptr, false},
    {"home's .local, registering", ".local", "state/vantor", "HOME", "", nullptr, true},
    {"state folder", "state", "vantor", "XDG_STATE_HOME", "/state", nullptr, false},
    {"own folder", "link", "vantor", "VANTORLIB_HOME", "/link/vantor", nullptr, true},
    {"machine-wide registry", "link", "vantor", "VANTORLIB_HOME", "/link/vantor", "/no-socket",
     true},
};

void PrintTo(const LinkOnTheWay& c, std::ostream* os) { *os << c.what; }

class LinkOnTheWayTest : public LibraryTest, public testing::WithParamInterface<LinkOnTheWay> {};

TEST_P(LinkOnTheWayTest, RefusedAndNothingChangedWhereItLeads) {
  const LinkOnTheWay& c = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "needs root, to act in another user's folder";
  fs::permissions(root_, fs::perms(0755));
  fs::path user = root_ / "user", elsewhere = root_ / "elsewhere";
  fs::create_directory(user);
  fs::create_directories(elsewhere / c.below);
  fs::permissions(elsewhere / c.below, fs::perms(0755));
  // What a registry or journal of root's there would hold already.
  { std::ofstream(elsewhere / c.below / "sources") << "Other\n"; }
  fs::create_directory_symlink(elsewhere, user / c.link);
  ASSERT_EQ(lchown((user / c.link).c_str(), 65534, 65534), 0);
  ASSERT_EQ(lchown(user.c_str(), 65534, 65534), 0);
  std::string before = Tree(elsewhere), sources = FileBytes(elsewhere / c.below / "sources");
  auto call = [&](bool create) {
    return InChild([&] {
      unsetenv("VANTORLIB_HOME");
      unsetenv("XDG_STATE_HOME");
      unsetenv("HOME");
      setenv(c.variable, (user.string() + c.value).c_str(), 1);
      std::string destination =
          c.destination ? std::string("journal:") + root_.string() + c.destination : "file";
      setenv("VANTORLIB_DESTINATION", destination.c_str(), 1);
      return static_cast<int>(create ? Create("Backup") : Write("Backup", 1, 2, "text"));
    });
  };
  EXPECT_EQ(call(c.create), 5);
  EXPECT_EQ(Tree(elsewhere), before) << "made where the other user's link leads";
  EXPECT_EQ(FileBytes(elsewhere / c.below / "sources"), sources);
  // Root's own link on the same way is followed.
  ASSERT_EQ(lchown((user / c.link).c_str(), 0, 0), 0);
  EXPECT_EQ(call(true), 0);
  EXPECT_EQ(ReadLines(elsewhere / c.below / "sources"),
            (std::vector<std::string>{"Other", "Backup"}));
}

INSTANTIATE_TEST_SUITE_P(Table, LinkOnTheWayTest, testing::ValuesIn(kLinksOnTheWay),
                         harness::DescriptionName<LinkOnTheWay>);

// The words of a text file of the system's; none when it cannot be read.
std::vector<std::string> Words(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Root with another user's settings that lead through a link of root's in
// that user's folder: the user puts a link of its own in its place, of the
// same length, while the library is between checking the link's owner and
// reading where it leads.  strace holds the library's reading of a link,
// and the user exchanges the two links then.
struct SwappedLink {
  const char* what;
  const char* variable;  // set to root's link followed by `value`
  const char* value;
  const char* below;  // the folder of root's, below where the user's link leads
};

const SwappedLink kSwappedLinks[] = {
    {"state folder", "XDG_STATE_HOME", "", "vantor"},
    {"home", "HOME", "", ".local/state/vantor"},
    {"own folder", "VANTORLIB_HOME", "/vantor", "vantor"},
};

void PrintTo(const SwappedLink& c, std::ostream* os) { *os << c.what; }

class SwappedLinkTest : public LibraryTest, public testing::WithParamInterface<SwappedLink> {};

TEST_P(SwappedLinkTest, LinkSwappedAfterItsOwnerWasCheckedIsNotFollowed) {
  const SwappedLink& c = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "needs root, to act in another user's folder";
  if (system("command -v strace >/dev/null") != 0)
    GTEST_SKIP() << "strace is not installed (Debian package strace)";
  fs::permissions(root_, fs::perms(0755));
  // Both links' texts are as long, so that the one read fits the size of
  // the one whose owner was checked.
  fs::path user = root_ / "u", elsewhere = root_ / "rrrr";
  fs::create_directory(user);
  fs::create_directories(elsewhere / c.below);
  fs::permissions(elsewhere / c.below, fs::perms(0700));
  fs::create_directory_symlink(user / "nx", user / "root");  // root's, into the user's folder
  fs::create_directory_symlink(elsewhere, user / "mine");
  ASSERT_EQ(lchown((user / "mine").c_str(), 65534, 65534), 0);
  ASSERT_EQ(lchown(user.c_str(), 65534, 65534), 0);
  std::string before = Tree(elsewhere);

  pid_t tracer = fork();
  if (tracer == 0) {
    int none = open("/dev/null", O_RDWR);
    dup2(none, 1), dup2(none, 2);
    unsetenv("VANTORLIB_HOME");
    unsetenv("XDG_STATE_HOME");
    unsetenv("HOME");
    setenv(c.variable, ((user / "root").string() + c.value).c_str(), 1);
    setenv("VANTORLIB_DESTINATION", "file", 1);
    // A leak sanitizer cannot work under a tracer, and ends the writer with 1.
    const char* sanitizer = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0").c_str(),
           1);
    execlp("strace", "strace", "-qq", "-o", "/dev/null", "-e", "trace=readlinkat", "-e",
           "inject=readlinkat:delay_enter=1000000", POST_RECORD_FILE, "Backup", "1", "W", "text",
           nullptr);
    _exit(127);
  }
  // The writer, once it waits to read a link relative to a folder, as the
  // library does; a sanitizer's runtime reads others by their whole path.
  bool held = false;
  std::ostringstream relative_to_cwd;
  relative_to_cwd << "0x" << std::hex << static_cast<unsigned long>(static_cast<long>(AT_FDCWD));
  for (int tries = 0; tries < 1000 && !held; ++tries) {
    std::vector<std::string> writer =
        Words("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children");
    std::vector<std::string> call =
        writer.empty() ? std::vector<std::string>{} : Words("/proc/" + writer[0] + "/syscall");
    held = call.size() > 1 && call[0] == std::to_string(SYS_readlinkat) &&
           call[1] != relative_to_cwd.str();
    if (!held) usleep(10000);
  }
  int swapped = held ? AsOrdinaryUser([&] {
    return renameat2(AT_FDCWD, (user / "root").c_str(), AT_FDCWD, (user / "mine").c_str(),
                     RENAME_EXCHANGE) == 0
               ? 0
               : 1;
  })
                     : -1;
  int status = 0;
  waitpid(tracer, &status, 0);
  if (!held) GTEST_SKIP() << "strace cannot hold the library's reading of a link here";
  ASSERT_EQ(swapped, 0) << "the user cannot exchange the links";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
  EXPECT_EQ(Tree(elsewhere), before) << "made where the user's link leads";
}

INSTANTIATE_TEST_SUITE_P(Table, SwappedLinkTest, testing::ValuesIn(kSwappedLinks),
                         harness::DescriptionName<SwappedLink>);

// Something else than a regular file where one of the home folder's files
// should be: every kind gives the same answer, a socket as a FIFO.
struct WrongKindOfFile {
  const char* what;
  const char* name;
  bool create;
  int32_t status;  // for every kind
};

const WrongKindOfFile kWrongKindsOfFile[] = {
    {"journal, writing", "journal.jsonl", false, 5},
    {"registry, writing", "sources", false, 5},
    {"registry, registering", "sources", true, 5},
    // The journal's own lock serves, as in a folder where none can be made.
    {"journal's lock, writing", "journal.lock", false, 0},
    {"registry's lock, registering", "sources.lock", true, 5},
};

void PrintTo(const WrongKindOfFile& c, std::ostream* os) { *os << c.what; }

class WrongKindOfFileTest : public LibraryTest,
                            public testing::WithParamInterface<WrongKindOfFile> {};

TEST_P(WrongKindOfFileTest, EveryKindGivesTheSameStatus) {
  const WrongKindOfFile& c = GetParam();
  const std::pair<const char*, std::function<bool(const fs::path&)>> kinds[] = {
      {"FIFO", [](const fs::path& file) { return mkfifo(file.c_str(), 0600) == 0; }},
      {"folder", [](const fs::path& file) { return fs::create_directory(file); }},
      {"link",
       [](const fs::path& file) {
         fs::create_symlink(file.parent_path().parent_path() / "elsewhere", file);
         return true;
       }},
      {"device",
       [](const fs::path& file) {
         return mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
       }},
      {"socket",
       [](const fs::path& file) {
         int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         strncpy(address.sun_path, file.c_str(), sizeof address.sun_path - 1);
         bool bound =
             fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         if (fd >= 0) close(fd);
         return bound;
       }},
  };
  for (const auto& [kind, arrange] : kinds) {
    std::error_code ignored;
    fs::remove_all(home_, ignored);
    PrivateFolder(home_);
    if (!arrange(home_ / c.name)) {
      EXPECT_STREQ(kind, "device") << "cannot make a " << kind << " here";
      continue;
    }
    int32_t status = c.create ? Create("Backup") : Write("Backup", 1, 2, "text");
    EXPECT_EQ(status, c.status) << kind;
    EXPECT_EQ(fs::symlink_status(home_ / c.name).type() == fs::file_type::regular, false) << kind;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WrongKindOfFileTest, testing::ValuesIn(kWrongKindsOfFile),
                         harness::DescriptionName<WrongKindOfFile>);

// A writers' lock removed while one holds it, and made again by the next:
// a writer that waited for the removed one never trusts it, but waits for
// the one at the name, which someone may hold.
struct RemovedLock {
  const char* what;
  const char* lock;
  bool create;  // CreateNewEventSource "Other", else WriteJournalRecord
};

const RemovedLock kRemovedLocks[] = {
    {"journal's lock", "journal.lock", false},
    {"registry's lock", "sources.lock", true},
};

void PrintTo(const RemovedLock& c, std::ostream* os) { *os << c.what; }

class RemovedLockTest : public LibraryTest, public testing::WithParamInterface<RemovedLock> {};

TEST_P(RemovedLockTest, WaiterTakesTheLockAtTheName) {
  const RemovedLock& c = GetParam();
  ASSERT_EQ(Create("Backup"), 0);
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  fs::path lock = home_ / c.lock;
  int removed = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(removed, 0);
  ASSERT_EQ(flock(removed, LOCK_EX), 0);
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(removed);  // the lock belongs to the parent's open file alone
    _exit((c.create ? Create("Other") : Write("Backup", 1, 2, "second")) == 0 ? 0 : 1);
  }
  usleep(200000);  // the child is waiting for the lock by now
  // A clean-up removes the lock; the next writer makes it again and holds it.
  ASSERT_EQ(unlink(lock.c_str()), 0);
  int current = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(current, 0);
  ASSERT_EQ(flock(current, LOCK_EX), 0);
  close(removed);
  usleep(500000);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "went on under the removed lock";
  EXPECT_EQ(Journal().size(), 1u);
  EXPECT_EQ(ReadLines(home_ / "sources"), std::vector<std::string>{"Backup"});
  close(current);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(c.create ? ReadLines(home_ / "sources").size() : Journal().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, RemovedLockTest, testing::ValuesIn(kRemovedLocks),
                         harness::DescriptionName<RemovedLock>);

TEST_F(LibraryTest, LocksRemovedOverAndOverLoseNothing) {
  // A clean-up that removes the writers' locks again and again while
  // writers rotate the journal and register the same names.
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", "1000", 1);
  setenv("VANTORLIB_JOURNAL_KEEP", "1000", 1);
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  constexpr int kProcesses = 20, kNames = 30, kRecords = 100;
  pid_t remover = fork();
  if (remover == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) {
      unlink((home_ / "journal.lock").c_str());
      unlink((home_ / "sources.lock").c_str());
      usleep(200);
    }
  }
  std::vector<int> results = InProcesses(kProcesses, [](int p) {
    for (int n = 0; n < kNames; ++n)
      if (Create("Source " + std::to_string(n)) != 0) return 1;
    for (int r = 0; r < kRecords; ++r)
      if (Write("Writer " + std::to_string(p), 1, 4, std::to_string(r)) != 0) return 2;
    return 0;
  });
  kill(remover, SIGKILL);
  waitpid(remover, nullptr, 0);
  for (int result : results) EXPECT_EQ(result, 0);
  std::set<std::pair<std::string, std::string>> seen;
  size_t total = 0;
  for (const std::string& line : History()) {
    auto record = ParseRecord(line);
    ASSERT_TRUE(record) << line;
    seen.emplace((*record)["source"], (*record)["message"]);
    ++total;
  }
  EXPECT_EQ(seen.size(), size_t{kProcesses * kRecords + 1}) << "records lost";
  EXPECT_EQ(total, seen.size()) << "records doubled";
  std::vector<std::string> lines = ReadLines(home_ / "sources");
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), size_t{kNames});
  EXPECT_EQ(lines.size(), size_t{kNames}) << "names listed twice";
}

TEST_F(LibraryTest, WaitForTheJournalsLockIsBoundedWhateverSignalsArrive) {
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  // The owner's own writer holds the lock and never lets go.
  int lock = open((home_ / "journal.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int status = WithinSeconds(30, [] {
    // A timer every 0.2 s, its handler not restarting calls; a timer of
    // its own, so that the alarm that ends a hung call stays.
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigaction(SIGUSR1, &action, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGUSR1;
    timer_t timer;
    itimerspec every{{0, 200000000}, {0, 200000000}};
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 ||
        timer_settime(timer, 0, &every, nullptr) != 0)
      return kCannotArrange;
    int32_t written = Write("Backup", 1, 2, "second");
    return written == 1460 ? 0 : written == 0 ? 1 : 2;
  });
  clock_gettime(CLOCK_MONOTONIC, &end);
  close(lock);
  ASSERT_NE(status, kCannotArrange) << "no timer can be made here";
  EXPECT_EQ(status, 0) << (status == kHung ? "the wait went on past 30 s" : "");
  double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                   static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  EXPECT_GE(seconds, 9.5);
  EXPECT_LT(seconds, 20.0);
  EXPECT_EQ(Journal().size(), 1u);
}

// One call that finds its two locks held one after the other, neither of
// them for its whole time: the owner's own process holds the first for 8 s
// and the second for longer.  The call has 10 s in all, not 10 s for each.
struct TwoLocks {
  const char* what;
  const char* first;
  const char* second;
  bool create;  // CreateNewEventSource "Other", else WriteJournalRecord
};

const TwoLocks kTwoLocks[] = {
    {"journal", "journal.lock", "journal.jsonl", false},
    {"registry", "sources.lock", "sources", true},
};

void PrintTo(const TwoLocks& c, std::ostream* os) { *os << c.what; }

class TwoLocksTest : public LibraryTest, public testing::WithParamInterface<TwoLocks> {};

TEST_P(TwoLocksTest, OneCallWaitsTenSecondsForAllItsLocks) {
  const TwoLocks& c = GetParam();
  ASSERT_EQ(Create("Backup"), 0);
  ASSERT_EQ(Write("Backup", 1, 2, "first"), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int first = open((home_ / c.first).c_str(), O_RDWR | O_CLOEXEC);
    int second = open((home_ / c.second).c_str(), O_RDWR | O_CLOEXEC);
    char held =
        first >= 0 && second >= 0 && flock(first, LOCK_EX) == 0 && flock(second, LOCK_EX) == 0
            ? 'y'
            : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(98);
    sleep(8);
    close(first);
    for (;;) pause();
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  ASSERT_EQ(held, 'y');
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int status = WithinSeconds(30, [&] {
    int32_t called = c.create ? Create("Other") : Write("Backup", 1, 2, "second");
    return called == 1460 ? 0 : called == 0 ? 1 : 2;
  });
  clock_gettime(CLOCK_MONOTONIC, &end);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                   static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  EXPECT_EQ(status, 0) << (status == 1 ? "the call took the second lock after " : "after ")
                       << seconds << " s";
  EXPECT_GE(seconds, 9.5);
  EXPECT_LT(seconds, 10.5) << "each lock waited for with a time of its own";
  EXPECT_EQ(Journal().size(), 1u);
  EXPECT_EQ(ReadLines(home_ / "sources"), std::vector<std::string>{"Backup"});
}

INSTANTIATE_TEST_SUITE_P(Table, TwoLocksTest, testing::ValuesIn(kTwoLocks),
                         harness::DescriptionName<TwoLocks>);

// Far more threads in the library at once than ever before, in a program
// allowed as many files as services often are: every call is written.
TEST_F(LibraryTest, ThousandsOfThreadsAtOnceAllWrite) {
  constexpr int kThreads = 1500, kRecords = 3;
  setenv("VANTORLIB_DESTINATION", "file", 1);
  int status = WithinSeconds(120, [] {
    rlimit files{8192, 8192};
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) return static_cast<int>(kCannotArrange);
    pthread_barrier_t together;
    pthread_barrier_init(&together, nullptr, kThreads);
    std::atomic<int> failures{0}, last{0};
    struct Shared {
      pthread_barrier_t* together;
      std::atomic<int>* failures;
      std::atomic<int>* last;
    } shared{&together, &failures, &last};
    auto run = [](void* argument) -> void* {
      Shared* shared = static_cast<Shared*>(argument);
      pthread_barrier_wait(shared->together);
      for (int r = 0; r < kRecords; ++r) {
        if (int32_t written = Write("Many", 1, 4, std::to_string(r)); written != 0) {
          ++*shared->failures;
          *shared->last = written;
        }
      }
      return nullptr;
    };
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, 256 * 1024);
    std::vector<pthread_t> threads(kThreads);
    for (pthread_t& thread : threads)
      if (pthread_create(&thread, &small, run, &shared) != 0) return 98;
    for (pthread_t& thread : threads) pthread_join(thread, nullptr);
    if (failures != 0)
      fprintf(stderr, "%d calls failed, the last with %d\n", failures.load(), last.load());
    return failures == 0 ? 0 : 1;
  });
  if (status == kCannotArrange) GTEST_SKIP() << "cannot raise the limit on open files to 8192";
  EXPECT_EQ(status, 0) << (status == 98 ? "cannot start the threads" : "a call failed");
  EXPECT_EQ(Journal().size(), size_t{kThreads * kRecords});
  unsetenv("VANTORLIB_DESTINATION");
}

// A program whose threads write while its main thread forks children that
// do not exec, as a pre-fork server does: a child forked at any moment can
// write, and a child that lives on makes no writer wait.
TEST_F(LibraryTest, ChildForkedWhileThreadsWriteWritesAndBlocksNobody) {
  constexpr int kThreads = 8, kChildren = 20;
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", "100000", 1);  // rotations too
  setenv("VANTORLIB_JOURNAL_KEEP", "1000", 1);         // but none removed
  constexpr int kChildHung = 1, kChildFailed = 2, kWriterWaited = 3, kWriteFailed = 4;
  int status = WithinSeconds(120, [] {
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<long> slowest_ms{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int r = 0; !stop; ++r) {
          timespec start, end;
          clock_gettime(CLOCK_MONOTONIC, &start);
          if (Write("Thread " + std::to_string(t), 1, 4, std::to_string(r)) != 0) ++failures;
          clock_gettime(CLOCK_MONOTONIC, &end);
          long ms = (end.tv_sec - start.tv_sec) * 1000 + (end.tv_nsec - start.tv_nsec) / 1000000;
          for (long seen = slowest_ms; ms > seen && !slowest_ms.compare_exchange_weak(seen, ms);) {
          }
        }
      });
    // Half the children write one record, half only live on for a while.
    std::vector<pid_t> writers, sleepers;
    for (int c = 0; c < kChildren; ++c) {
      pid_t child = fork();
      if (child == 0) {
        if (c % 2 == 1) {
          sleep(4);
          _exit(0);
        }
        alarm(10);  // a child that waits for ever ends here
        _exit(Write("Child", 1, 4, std::to_string(c)) == 0 ? 0 : 1);
      }
      (c % 2 == 1 ? sleepers : writers).push_back(child);
      usleep(10000);
    }
    // While the children that sleep live, the writers go on as before; a
    // write that one of them held up counts once it ends.
    slowest_ms = 0;
    sleep(2);
    stop = true;
    for (std::thread& thread : threads) thread.join();
    long slowest = slowest_ms;
    int result = 0;
    for (pid_t child : writers) {
      int child_status = 0;
      waitpid(child, &child_status, 0);
      if (!WIFEXITED(child_status))
        result = kChildHung;
      else if (WEXITSTATUS(child_status) != 0 && result == 0)
        result = kChildFailed;
    }
    for (pid_t child : sleepers) waitpid(child, nullptr, 0);
    if (result == 0 && slowest > 1500) result = kWriterWaited;
    if (result == 0 && failures != 0) result = kWriteFailed;
    return result;
  });
  EXPECT_EQ(status, 0) << (status == kChildHung      ? "a child waited for its own copy of a lock"
                           : status == kChildFailed  ? "a child's record failed"
                           : status == kWriterWaited ? "a writer waited for a child that sleeps"
                           : status == kWriteFailed  ? "a thread's record failed"
                                                     : "");
  int children = 0;
  for (const std::string& line : History())
    children += ParseRecord(line).value_or(Fields{})["source"] == "Child";
  EXPECT_EQ(children, kChildren / 2);
}

// An earlier release's library, as the fixture test
// vantorlib.previous_release.<release> built it from the history.
std::string PreviousRelease(const char* release) {
  return std::string(PREVIOUS_RELEASES_DIR) + "/" + release + "/build/lib/libvantorlib.so";
}

// That library loaded beside this one: each keeps its own code and state.
loaded_library::Library LoadedFrom(const std::string& path) {
  loaded_library::Library library;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return library;
  library.create = reinterpret_cast<CreateNewEventSourceFn>(dlsym(handle, "CreateNewEventSource"));
  library.write = reinterpret_cast<WriteJournalRecordFn>(dlsym(handle, "WriteJournalRecord"));
  return library;
}

// Writers and registrars of an earlier release and of this one at once, as
// while a machine is upgraded and long-running programs still have the old
// library loaded.
struct SideBySide {
  const char* what;
  const char* release;  // short commit of the earlier release
  bool machine_wide;    // the machine-wide registry, else the file's own
};

const SideBySide kJournalsSideBySide[] = {
    // Its writers lock journal.jsonl alone.
    {"release before the registry's lock", "eb2c9b7", false},
    {"release before the journal's lock", "c89adac", false},
    // Its writers lock journal.lock alone.
    {"release before this one", "b7f743d", false},
};

const SideBySide kRegistriesSideBySide[] = {
    // Its registrars lock sources itself.
    {"release before the registry's lock", "eb2c9b7", false},
    {"release before the registry's lock, machine-wide", "eb2c9b7", true},
    // Its registrars lock sources.lock alone.
    {"release before this one", "b7f743d", false},
    {"release before this one, machine-wide", "b7f743d", true},
};

void PrintTo(const SideBySide& c, std::ostream* os) { *os << c.what; }

class SideBySideTest : public LibraryTest, public testing::WithParamInterface<SideBySide> {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    library_ = PreviousRelease(GetParam().release);
    if (!fs::exists(library_))
      GTEST_SKIP() << library_ << " was not built (see the test vantorlib.previous_release."
                   << GetParam().release << ")";
  }
  // 10 processes of each release at once, each running `body` with the
  // library it loaded and its number; their results.
  std::vector<int> BothAtOnce(const std::function<int(const loaded_library::Library&, int)>& body) {
    return InProcesses(20, [&](int p) {
      loaded_library::Library library = p % 2 == 0 ? LoadedFrom(library_) : Loaded();
      if (!library.create || !library.write) return 99;
      return body(library, p);
    });
  }
  std::string library_;
};

class JournalSideBySideTest : public SideBySideTest {};
class RegistrySideBySideTest : public SideBySideTest {};

TEST_P(JournalSideBySideTest, JournalLosesNoRecord) {
  setenv("VANTORLIB_JOURNAL_MAX_BYTES", "1000", 1);  // a rotation every few records
  setenv("VANTORLIB_JOURNAL_KEEP", "1000", 1);       // and none removed
  constexpr int kRecords = 100;
  std::vector<int> results = BothAtOnce([](const loaded_library::Library& library, int p) {
    std::string source = (p % 2 == 0 ? "Old " : "New ") + std::to_string(p);
    for (int r = 0; r < kRecords; ++r) {
      std::string text = std::to_string(r);
      if (library.write(source.data(), 1, 4, text.data()) != 0) return 1;
    }
    return 0;
  });
  for (size_t p = 0; p < results.size(); ++p) EXPECT_EQ(results[p], 0) << "process " << p;
  std::set<std::pair<std::string, std::string>> seen;
  size_t total = 0;
  for (const std::string& line : History()) {
    auto record = ParseRecord(line);
    ASSERT_TRUE(record) << line;
    seen.emplace((*record)["source"], (*record)["message"]);
    ++total;
  }
  EXPECT_EQ(seen.size(), size_t{20 * kRecords}) << "records lost";
  EXPECT_EQ(total, seen.size()) << "records doubled";
}

TEST_P(RegistrySideBySideTest, RegistryListsEveryNameOnce) {
  if (GetParam().machine_wide) {
    // The machine's log as destination, with its registry in the folder
    // the test gives; no service listens at the socket.
    setenv("VANTORLIB_DESTINATION", ("journal:" + (root_ / "no-socket").string()).c_str(), 1);
    fs::permissions(root_, fs::perms(0755));
  }
  // Every process registers the same names in the same order, so that
  // both releases register each of them at the same moment.
  constexpr int kNames = 150;
  std::vector<int> results = BothAtOnce([](const loaded_library::Library& library, int) {
    for (int n = 0; n < kNames; ++n) {
      std::string name = "Source " + std::to_string(n);
      if (library.create(name.data()) != 0) return 1;
    }
    return 0;
  });
  for (size_t p = 0; p < results.size(); ++p) EXPECT_EQ(results[p], 0) << "process " << p;
  std::vector<std::string> lines = ReadLines(home_ / "sources");
  std::set<std::string> names(lines.begin(), lines.end());
  EXPECT_EQ(names.size(), size_t{kNames}) << "names lost";
  EXPECT_EQ(lines.size(), names.size()) << "names listed twice";
  unsetenv("VANTORLIB_DESTINATION");
}

INSTANTIATE_TEST_SUITE_P(Table, JournalSideBySideTest, testing::ValuesIn(kJournalsSideBySide),
                         harness::DescriptionName<SideBySide>);
INSTANTIATE_TEST_SUITE_P(Table, RegistrySideBySideTest, testing::ValuesIn(kRegistriesSideBySide),
                         harness::DescriptionName<SideBySide>);
