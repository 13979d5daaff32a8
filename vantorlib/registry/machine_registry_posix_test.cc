/*
 * Exercises the machine registry on real folders under /tmp: registering, looking up, permissions
 * and registries that must be refused. Each test gets a fresh root from the fixture, and the
 * registry folder inside it is left for the test or the library to make. Checks that involve a
 * second user fork a child that drops root, so they are skipped when the tests run without it.
 */
#include "vantorlib/registry/machine_registry.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/harness/process.h"
#include "vantorlib/common/status.h"

namespace {

namespace fs = std::filesystem;
using namespace vantorlib;

// `body` in a child process run as nobody; its result is the exit status.
int AsOtherUser(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    // The order matters: after setuid the process may no longer change its groups. 99 marks a
    // failed switch, so that it is not taken for a result of body.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    // _exit leaves without running the exit handlers and buffer flushes inherited from the parent.
    // Only the low eight bits of the result reach the parent.
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  // -1 means that the child did not exit by itself, for example because a signal ended it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class MachineRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantorlib-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // mkdtemp makes the folder with mode 0700; other users need to read and pass through it to
    // reach the registry.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    folder_ = (root_ / "vantor").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  // Expects kOk as well, so a false result means not listed rather than a failed lookup.
  bool Registered(const std::string& name) {
    bool registered = false;
    EXPECT_EQ(IsMachineSourceRegistered(folder_, name, &registered), kOk);
    return registered;
  }
  std::string Sources() { return harness::ReadWholeFile(folder_ + "/sources"); }

  fs::path root_;
  std::string folder_;
};

TEST_F(MachineRegistryTest, RegistersOnceAndEveryoneMayRead) {
  // Under this umask a plain creation would give 0700 and 0600, so the modes checked below show
  // that the library sets them itself.
  mode_t old = umask(077);
  ASSERT_EQ(RegisterMachineSource(folder_, "Backup"), kOk);
  umask(old);
  ASSERT_EQ(RegisterMachineSource(folder_, "Backup Two"), kOk);
  ASSERT_EQ(RegisterMachineSource(folder_, "Backup"), kOk);
  EXPECT_EQ(Sources(), "Backup\nBackup Two\n");
  EXPECT_EQ(fs::status(folder_).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(folder_ + "/sources").permissions() & fs::perms::all, fs::perms(0644));
  EXPECT_TRUE(Registered("Backup"));
  // A prefix of both listed names, to show that whole lines are compared.
  EXPECT_FALSE(Registered("Back"));
  if (geteuid() != 0) GTEST_SKIP() << "reading as another user needs root to become one";
  // The child's exit status tells the outcomes apart: 0 listed, 1 not listed, 2 a failed lookup.
  EXPECT_EQ(AsOtherUser([&] {
              bool registered = false;
              int32_t status = IsMachineSourceRegistered(folder_, "Backup Two", &registered);
              return status != kOk ? 2 : registered ? 0 : 1;
            }),
            0);
}

TEST_F(MachineRegistryTest, AnotherUserMayNotRegister) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own the registry and become another user";
  // Not even the first registration, which would make the folder.
  EXPECT_EQ(AsOtherUser([&] { return RegisterMachineSource(folder_, "Backup"); }), kAccessDenied);
  // Root owns the parent with mode 0755, so the refused child must have left no folder behind.
  EXPECT_FALSE(fs::exists(folder_));
  ASSERT_EQ(RegisterMachineSource(folder_, "Backup"), kOk);
  // A name listed already is success without the right to write, as
  // registering an existing source is on Windows.
  const std::pair<const char*, int32_t> names[] = {{"Backup", kOk}, {"Other", kAccessDenied}};
  // The init capture name = name gives the lambda a variable of its own, since C++17 does not let
  // it capture a structured binding directly.
  for (const auto& [name, status] : names)
    EXPECT_EQ(AsOtherUser([&, name = name] { return RegisterMachineSource(folder_, name); }),
              status)
        << name;
  EXPECT_EQ(Sources(), "Backup\n");
}

TEST_F(MachineRegistryTest, NoRegistryListsNothing) {
  // First without the folder, then with a folder that has no sources file; neither is an error.
  EXPECT_FALSE(Registered("Backup"));
  fs::create_directory(folder_);
  EXPECT_FALSE(Registered("Backup"));
}

TEST_F(MachineRegistryTest, UntrustedRegistryListsNothingAndTakesNoName) {
  // Each make builds one registry that breaks a single rule. Where it can, it lists "Backup", so
  // that a lookup which wrongly accepted the registry would find the name and fail the test.
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    int32_t status;  // of registering; looking up lists nothing, with no status
  } cases[] = {
      {"folder others may write",
       [](const std::string& f) {
         fs::create_directory(f);
         std::ofstream(f + "/sources") << "Backup\n";
         // Set explicitly because the umask could take the write bit from a newly created folder;
         // here the 7 for others is what must be refused.
         fs::permissions(f, fs::perms(0757));
       },
       kAccessDenied},
      {"folder its group may write",
       [](const std::string& f) {
         fs::create_directory(f);
         std::ofstream(f + "/sources") << "Backup\n";
         fs::permissions(f, fs::perms(0775));
       },
       kAccessDenied},
      {"folder is a link",
       [](const std::string& f) {
         // The link's target is a proper registry, so the link alone is the reason to refuse.
         fs::create_directory(f + "-real");
         std::ofstream(f + "-real/sources") << "Backup\n";
         fs::create_directory_symlink(f + "-real", f);
       },
       kAccessDenied},
      {"sources is a link",
       [](const std::string& f) {
         fs::create_directory(f);
         std::ofstream(f + "-elsewhere") << "Backup\n";
         fs::create_symlink(f + "-elsewhere", f + "/sources");
       },
       kAccessDenied},
      {"sources is a folder",
       [](const std::string& f) { fs::create_directories(f + "/sources/Backup"); }, kAccessDenied},
      {"folder is a file", [](const std::string& f) { std::ofstream(f) << "Backup\n"; },
       kPathNotFound},
  };
  for (const auto& c : cases) {
    // Starts each case from an empty root, so that links and targets of the case before cannot
    // affect it.
    fs::remove_all(root_);
    fs::create_directory(root_);
    c.make(folder_);
    // Starts as true, so that the lookup has to clear it even where it refuses the registry.
    bool registered = true;
    EXPECT_EQ(IsMachineSourceRegistered(folder_, "Backup", &registered), kOk) << c.what;
    EXPECT_FALSE(registered) << c.what;
    EXPECT_EQ(RegisterMachineSource(folder_, "Other"), c.status) << c.what;
    // Nothing was added anywhere.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      // The lock file may be left behind by a refused call and holds no names.
      if (!entry.is_regular_file() || entry.path().filename() == "sources.lock") continue;
      EXPECT_EQ(harness::ReadWholeFile(entry.path()), "Backup\n") << c.what << ": " << entry.path();
    }
  }
}

TEST_F(MachineRegistryTest, LastLineWithoutLineFeedStaysWhole) {
  fs::create_directory(folder_);
  // Without a line feed put in before the new name, the file would read "BackupOther" and both
  // names would be lost.
  std::ofstream(folder_ + "/sources") << "Backup";
  ASSERT_EQ(RegisterMachineSource(folder_, "Other"), kOk);
  EXPECT_EQ(Sources(), "Backup\nOther\n");
  EXPECT_TRUE(Registered("Backup"));
}

}  // namespace
