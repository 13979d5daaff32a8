// The binding order of one run, with a stand-in loader: what is loaded,
// resolved, called and released, and when.
#include "tools/add-origin/add_origin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "contract/vantorlib.h"
#include "tests/harness/case_name.h"
#include "tests/harness/stand_in_loader.h"
#include "tests/harness/temporary_stream.h"

namespace {

// The one record of a run, shared by the loader's steps and the fake export, so that their order
// relative to each other can be compared. It lives at namespace scope because the export is a
// plain function pointer and can carry no state.
std::vector<std::string> events;
int32_t create_status = 0;

// Stands in for the library's export: it notes the name it was given and returns the status the
// current row asks for.
int32_t VANTOR_CALL FakeCreate(char* source_name) {
  events.push_back(std::string("call ") + source_name);
  return create_status;
}

// The result has no default, although fields before it do, so each row writes out all its values
// up to the expected events.
struct Case {
  const char* what;
  std::vector<std::string> args;
  bool loads = true;
  bool exports_create = true;
  int32_t status = 0;
  int32_t result;
  std::string out;
  std::vector<std::string> events;
};

const Case kCases[] = {
    {"no argument", {"AddOrigin"}, true, true, 0, 1, "Syntax error:AddOrigin \"SOURCENAME\"\n", {}},
    {"two arguments",
     {"AddOrigin", "a", "b"},
     true,
     true,
     0,
     1,
     "Syntax error:AddOrigin \"SOURCENAME\"\n",
     {}},
    {"cannot load",
     {"AddOrigin", "Backup"},
     false,
     true,
     0,
     1,
     "Unable to load DLL.  Check for correct installation of Vantor\n",
     {"open VANTORLIB.DLL"}},
    {"no export: released, never called",
     {"AddOrigin", "Backup"},
     true,
     false,
     0,
     1,
     "Unable to find function in DLL.  Check for correct installation of Vantor\n",
     {"open VANTORLIB.DLL", "find CreateNewEventSource", "close"}},
    {"success: released after the call",
     {"AddOrigin", "Backup"},
     true,
     true,
     0,
     0,
     "",
     {"open VANTORLIB.DLL", "find CreateNewEventSource", "call Backup", "close"}},
    {"failure: released after the call",
     {"AddOrigin", "Backup"},
     true,
     true,
     -2,
     -2,
     "Call to DLL returned error <-2>\n",
     {"open VANTORLIB.DLL", "find CreateNewEventSource", "call Backup", "close"}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class AddOriginRunTest : public testing::TestWithParam<Case> {};

TEST_P(AddOriginRunTest, BindsCallsAndReleasesInOrder) {
  const Case& c = GetParam();
  // The record outlives a single test; without this, a row would also see the events of the rows
  // before it.
  events.clear();
  create_status = c.status;
  harness::StandInLoader loader(&FakeCreate, nullptr);
  loader.loads = c.loads;
  loader.has_create = c.exports_create;
  // Steps of the loader go into the same list as the call, which is how "close" can be shown to
  // come after "call Backup".
  loader.on_step = [](const std::string& step) { events.push_back(step); };
  FILE* out = harness::OpenTemporaryStream();
  ASSERT_NE(out, nullptr);

  int32_t result = RunAddOrigin(c.args, loader, out);

  // The stream was just written, and C requires a repositioning before it is read.
  rewind(out);
  std::string printed;
  // The character stays an int until it has been compared with EOF, so that no byte value can be
  // taken for the end.
  for (int ch; (ch = fgetc(out)) != EOF;) printed.push_back(static_cast<char>(ch));
  fclose(out);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(printed, c.out);
  // Compares order as well as content: a release before the call, a second release or a call after
  // a failed lookup would each fail.
  EXPECT_EQ(events, c.events);
}

INSTANTIATE_TEST_SUITE_P(Table, AddOriginRunTest, testing::ValuesIn(kCases),
                         harness::DescriptionName<Case>);

}  // namespace
