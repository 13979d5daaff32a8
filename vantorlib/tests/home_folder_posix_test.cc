// Where the home folder is, and which folder the library takes for it:
// the variables that place it, folders and files that cannot be trusted,
// and the statuses when it cannot be made or written.
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "tests/harness/case_name.h"
#include "vantorlib/tests/support/library_test.h"

namespace library_test {
namespace {

TEST_F(LibraryTest, UnwritableHomeFolderGivesAccessDenied) {
  // The test's folder is open to everyone for reading and passing through, so the refusal can only
  // come from the home folder, which has no write bit for anyone.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(home_);
  fs::permissions(home_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  EXPECT_EQ(AsOrdinaryUser([] { return Create("Backup"); }), 5);
  EXPECT_EQ(AsOrdinaryUser([] { return Write("Backup", 1, 2, "text"); }), 5);
  // A refused call must not leave anything behind either, such as a lock file made before the
  // failure.
  EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(LibraryTest, HomeFolderThatCannotBeMadeGivesAccessDenied) {
  // Here the parent is the folder without write bits. The home folder does not exist yet, and
  // making it is the step that fails.
  fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  EXPECT_EQ(AsOrdinaryUser([] { return Write("Backup", 1, 2, "text"); }), 5);
  EXPECT_FALSE(fs::exists(home_));
}

// A plain file in the folder's place is answered with 3, not with the 5 that the permission cases
// give, so callers can tell the two apart.
TEST_F(LibraryTest, HomeFolderThatIsAFileGivesPathNotFound) {
  { std::ofstream(home_.string()) << "not a folder"; }
  EXPECT_EQ(Create("Backup"), 3);
  EXPECT_EQ(Write("Backup", 1, 2, "text"), 3);
}

TEST_F(LibraryTest, RelativeHomeIsNeverTheCurrentDirectory) {
  fs::path work = root_ / "work";
  fs::create_directory(work);
  // Others get only the right to pass through the test's folder, which is enough for the ordinary
  // user to reach the work folder below it.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_exec);
  // Anyone may write here on purpose. If a relative value were resolved against the current
  // directory, making the folder would succeed and the emptiness check at the end would show it.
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
  // The target is a file with known content that lies beside the home folder. Links are aimed at
  // it, or at other names in its parent folder, so that anything written through them can be found
  // afterwards.
  std::function<void(const fs::path& home, const fs::path& target)> arrange;
  bool create;  // CreateNewEventSource, else WriteJournalRecord
};

// The mode is set in a second step because create_directory is subject to the umask, which
// commonly strips the group and world write bits these cases depend on.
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
       // Nothing exists under this name. An open that creates files and follows links would make
       // it, and the test looks for exactly that.
       fs::create_symlink(target.parent_path() / "made-through-a-link", home / "journal.jsonl");
     },
     false},
    {"link as the registry, registering",
     [](const fs::path& home, const fs::path& target) {
       PrivateFolder(home);
       // The registry is tried through both calls, because registering adds a name to it while
       // writing a record only looks the source up.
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
       // The folder behind the link is prepared just as an acceptable home would be, so the link
       // itself is the only thing left to refuse.
       PrivateFolder(target.parent_path() / "elsewhere");
       fs::create_symlink(target.parent_path() / "elsewhere", home);
     },
     false},
    {"folder of another owner",
     [](const fs::path& home, const fs::path&) {
       PrivateFolder(home);
       if (geteuid() == 0) {
         // A failed ASSERT returns from this lambda only, not from the test. The call is then
         // still made, on a folder that has kept its owner.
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
       // The sticky bit keeps users from removing or renaming each other's files, but not from
       // creating new ones. A link can therefore be there before the library first runs, and the
       // bit must not make the folder acceptable.
       SharedFolder(home, fs::perms::all | fs::perms::sticky_bit);
       fs::create_symlink(target, home / "journal.jsonl");
     },
     false},
};

void PrintTo(const UnsafeHome& c, std::ostream* os) { *os << c.what; }

class UnsafeHomeTest : public LibraryTest, public testing::WithParamInterface<UnsafeHome> {};

TEST_P(UnsafeHomeTest, RefusedWithAccessDeniedAndNothingWrittenThrough) {
  const UnsafeHome& c = GetParam();
  // The case is recognised by its description, so the text here and in the table must be changed
  // together.
  if (std::string(c.what) == "folder of another owner" && geteuid() != 0)
    GTEST_SKIP() << "only root can give a folder to another owner";
  fs::path target = root_ / "precious";
  { std::ofstream(target, std::ios::binary) << "precious\n"; }
  c.arrange(home_, target);
  // The mode is taken after the case is set up and before the call. symlink_status does not follow
  // links, so where the home is a link, the link itself is compared and not the folder behind it.
  fs::perms mode = fs::symlink_status(home_).permissions();
  int32_t status = c.create ? Create("Backup") : Write("Backup", 3, 2, "hello");
  EXPECT_EQ(status, 5);
  EXPECT_EQ(FileBytes(target), "precious\n");
  // These two paths matter only to the dangling link and to the linked home folder. In the other
  // cases nothing creates them, so the checks can run for every row.
  EXPECT_FALSE(fs::exists(root_ / "made-through-a-link"));
  EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "journal.jsonl"));
  EXPECT_EQ(fs::symlink_status(home_).permissions(), mode) << "the folder is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Table, UnsafeHomeTest, testing::ValuesIn(kUnsafeHomes),
                         harness::DescriptionName<UnsafeHome>);

TEST_F(LibraryTest, PrivateFolderOfTheCallersOwnIsTaken) {
  // Made by someone else than the library, readable by all: still safe.
  fs::create_directory(home_);
  // Only the owner may write here. That is the difference from the refused group-writable and
  // world-writable folders; being readable by others is no reason to refuse.
  fs::permissions(home_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  ASSERT_EQ(Create("Backup"), 0);
  ASSERT_EQ(Write("Backup", 3, 2, "hello"), 0);
  EXPECT_EQ(OnlyRecord()["registered"], "true");
  // The library must take an existing folder as it is and not tighten its mode. Masking with
  // perms::all leaves the set-id and sticky bits out of the comparison.
  EXPECT_EQ(fs::status(home_).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  // The files stay private even in a folder that everyone can list, so their mode does not follow
  // the folder's.
  for (const char* name : {"sources", "journal.jsonl"})
    EXPECT_EQ(fs::status(home_ / name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
}

struct Placement {
  const char* what;
  std::map<std::string, std::string> variables;  // "" unsets; paths below the test's folder
  std::string journal;                           // below the test's folder
};

// The rows fix the order VANTORLIB_HOME, XDG_STATE_HOME, HOME, where an unset or relative value
// passes the choice on to the next. The first is used as the home folder itself, the second gets
// "vantor" appended, and the third ".local/state/vantor".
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
  // The environment and the current directory belong to the whole process, so they are changed in
  // a child and the tests that follow keep their own.
  int status = InChild([&] {
    // The file whatever log service this machine runs.
    setenv("VANTORLIB_DESTINATION", "file", 1);
    if (chdir(work.c_str()) != 0) return kCannotArrange;
    // A value with a leading slash is moved below the test's folder: "/state" becomes root_
    // followed by "/state". The strings are joined because root_ / "/state" would drop root_ and
    // name the real top-level folder. A value such as "own" is passed on unchanged, to be relative
    // to the work folder.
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
  // For the HOME rows the loop below climbs through vantor, state, .local and user, and stops at
  // the test's own folder, which the library did not make.
  fs::path journal = root_ / c.journal;
  EXPECT_EQ(ReadLines(journal).size(), 1u);
  // Every folder the library made is its owner's alone.
  for (fs::path folder = journal.parent_path(); folder != root_; folder = folder.parent_path())
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
}

INSTANTIATE_TEST_SUITE_P(Table, PlacementTest, testing::ValuesIn(kPlacements),
                         harness::DescriptionName<Placement>);

TEST_F(LibraryTest, RelativeHomeNeverPlacesTheMachineWideRegistry) {
  // Started in a folder anyone may write, with a relative VANTORLIB_HOME:
  // the registry is the machine-wide one, never a folder below this one.
  fs::path work = root_ / "work";
  fs::create_directory(work);
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(work, fs::perms::all);
  // The process id makes it unlikely that the name is already registered on this machine, which
  // would change what Create meets.
  std::string name = "Vantor test " + std::to_string(getpid());
  int status = AsOrdinaryUser([&] {
    if (chdir(work.c_str()) != 0) return kCannotArrange;
    setenv("VANTORLIB_HOME", "reg", 1);
    // No socket exists at this path, so the record cannot reach the machine's real log, and the
    // write has to fail in a known way.
    setenv("VANTORLIB_DESTINATION", ("syslog:" + (root_ / "no-socket").string()).c_str(), 1);
    int32_t created = Create(name);
    int32_t written = Write(name, 1, 2, "text");
    // Registering must fail, since an ordinary user may not change the machine-wide registry;
    // success gives 1. The write must then return 1062, the status expected when the socket is
    // missing, and anything else gives 2.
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
  // The order matters. The child first gets its own mount namespace, then makes every mount
  // private, and only then covers /run. Without the private step the new mount could spread back
  // to the namespace it came from.
  int status = InChild([&] {
    // A /run of the child's own, with a journal socket that the test reads:
    // nothing outside the child sees it.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
      return kCannotArrange;
    fs::create_directories("/run/systemd/journal");
    // The socket has to be bound before the write, and the object has to live until the message
    // has been read from it.
    OwnJournalSocket journal("/run/systemd/journal/socket");
    if (!journal.bound() || chdir(work.c_str()) != 0) return kCannotArrange;
    // With no destination named, the library must choose one itself, and that choice is what is
    // tested here.
    unsetenv("VANTORLIB_DESTINATION");
    setenv("VANTORLIB_HOME", "reg", 1);
    // Both remaining variables point to a usable folder. If the library chose the file after all,
    // the record would succeed there and show up in this folder's tree.
    setenv("XDG_STATE_HOME", user.c_str(), 1);
    setenv("HOME", user.c_str(), 1);
    if (Write("Backup", 1, 2, "to the journal") != 0) return 1;
    // The journal's native protocol sends fields as NAME=value lines, so the search includes the
    // line feed to be sure the message arrived whole. A result of 2 means the write reported
    // success but the text did not arrive.
    return journal.Received().find("MESSAGE=to the journal\n") != std::string::npos ? 0 : 2;
  });
  if (status == kCannotArrange) GTEST_SKIP() << "no mount namespace can be made here";
  EXPECT_EQ(status, 0) << "the record did not reach the journal's socket";
  EXPECT_EQ(Tree(work), "");
  EXPECT_EQ(Tree(user), "") << "the file was chosen";
}

// Something else than a regular file where one of the home folder's files
// should be: every kind gives the same answer, a socket as a FIFO.
struct WrongKindOfFile {
  const char* what;
  const char* name;
  bool create;
  int32_t status;  // for every kind
};

// Writing a record is tried with a wrong registry too, because it reads that file to tell whether
// the source is registered. A bad registry fails the record even though the journal itself could
// be written.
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
         // Two levels up from the file is the test's folder, so the link leads out of the home
         // folder to a name that does not exist.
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
         // The structure starts zeroed and the copy stops one byte short of the array, so the path
         // always ends in a null character.
         strncpy(address.sun_path, file.c_str(), sizeof address.sun_path - 1);
         bool bound =
             fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         // bind has created the socket's entry in the file system, and closing the descriptor does
         // not remove it. The library finds a socket file with nobody listening.
         if (fd >= 0) close(fd);
         return bound;
       }},
  };
  for (const auto& [kind, arrange] : kinds) {
    std::error_code ignored;
    // Each kind needs a fresh home folder, because the previous round left its odd file there and
    // perhaps files the library made.
    fs::remove_all(home_, ignored);
    PrivateFolder(home_);
    if (!arrange(home_ / c.name)) {
      // Only the device may be impossible to make, as mknod usually needs root for it. Failure to
      // make any other kind fails the test, and the loop goes on with the next.
      EXPECT_STREQ(kind, "device") << "cannot make a " << kind << " here";
      continue;
    }
    // Opening a FIFO in the ordinary way waits for the other end, and there is none here. The
    // library has to answer without blocking, or the test would hang at this call.
    int32_t status = c.create ? Create("Backup") : Write("Backup", 1, 2, "text");
    EXPECT_EQ(status, c.status) << kind;
    // The type is read without following links, so a link counts as a link. The call must not have
    // put a regular file in the place of what it found, even where it succeeds.
    EXPECT_EQ(fs::symlink_status(home_ / c.name).type() == fs::file_type::regular, false) << kind;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WrongKindOfFileTest, testing::ValuesIn(kWrongKindsOfFile),
                         harness::DescriptionName<WrongKindOfFile>);

}  // namespace
}  // namespace library_test
