// Root with another user's settings (sudo -E, a service): the library makes
// nothing in that user's folders and follows none of that user's links,
// even one swapped in while the library walks the path.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "vantorlib/tests/support/library_test.h"

namespace library_test {
namespace {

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

}  // namespace
}  // namespace library_test
