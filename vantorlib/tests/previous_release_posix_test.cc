// Writers and registrars of earlier releases beside this one, as while a
// machine is upgraded: no record lost, no name listed twice.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "contract/vantorlib.h"
#include "tests/harness/case_name.h"
#include "vantorlib/tests/support/library_test.h"
#include "vantorlib/tests/support/loaded_library.h"

namespace library_test {
namespace {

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
  Counted counted;
  ASSERT_NO_FATAL_FAILURE(CountHistory(&counted));
  const auto& seen = counted.distinct;
  size_t total = counted.lines;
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

}  // namespace
}  // namespace library_test
