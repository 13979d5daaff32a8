// The registry of sources: who may register, that a lookup only reads, and
// that a registry folder which cannot be trusted lets records through as
// not registered.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "vantorlib/tests/support/library_test.h"

namespace library_test {
namespace {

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

}  // namespace
}  // namespace library_test
