// The stack protector of a program linked as the shipped ones are: an
// overrun of a buffer on the stack ends the program before the damaged
// frame returns, and on Windows, where the guard is this project's own,
// each start has a guard of its own.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/harness/case_name.h"
#include "tests/harness/process.h"

namespace {

struct Case {
  const char* what;
  const char* tail;
  const char* out;
  harness::ExitCode exit;
};

// On Windows the status of a failed stack check; on POSIX the C library's
// handler aborts.
const Case kCases[] = {
    {"a write that fits returns", "write 16", "returned\n", harness::SameExit(0)},
    {"a write over the guard ends the program", "write 64", "", {0xC0000409, 128 + 6}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class StackGuardTest : public testing::TestWithParam<Case> {};

TEST_P(StackGuardTest, EndsAnOverrunBeforeItsFrameReturns) {
  const Case& c = GetParam();
  const harness::ProcessResult result = harness::RunProgram(STACK_OVERRUN_FILE, c.tail);
  EXPECT_EQ(result.out, harness::AsTextStream(c.out));
  EXPECT_EQ(result.exit_code, c.exit.here());
}

INSTANTIATE_TEST_SUITE_P(Cases, StackGuardTest, testing::ValuesIn(kCases), harness::CaseName<Case>);

#ifdef _WIN32
TEST(StackGuardWin32Test, EachStartHasAGuardOfItsOwn) {
  const harness::ProcessResult first = harness::RunProgram(STACK_OVERRUN_FILE, "guard");
  const harness::ProcessResult second = harness::RunProgram(STACK_OVERRUN_FILE, "guard");
  ASSERT_EQ(first.exit_code, 0u);
  ASSERT_EQ(second.exit_code, 0u);
  const unsigned long guard = std::stoul(first.out, nullptr, 16);
  EXPECT_NE(guard, 0u) << "the guard was never seeded";
  EXPECT_EQ(guard & 0xff, 0u) << "the guard's first byte is not zero: " << first.out;
  EXPECT_NE(first.out, second.out) << "two starts had the same guard";
}
#endif

}  // namespace
