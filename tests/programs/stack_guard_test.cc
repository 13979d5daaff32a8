// The stack protector of a program linked as the shipped ones are: an
// overrun of a buffer on the stack ends the program before the damaged
// frame returns, and on Windows, where the guard is this project's own,
// each start has a guard of its own.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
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

// Guards drawn from the system's random source have high 24 bits that are
// spread as random bits are: over many starts each bit is set in about half
// of them.  A guard made from the clocks, the IDs and the addresses is not:
// the clocks rise together and cancel, so most of its bits stay the same
// from one start to the next (one watching the start could list the few
// guards it can be).  Each bit's count of ones over 200 starts lies within
// 5 standard deviations (7.07) of 100 save about once in 70 000 runs of
// this test; the high byte, as well, takes many of its 256 values.
void ExpectHighBitsSpreadAsRandomBitsAre(const char* program, const char* tail) {
  constexpr int kStarts = 200;
  constexpr int kLowest = 100 - 35, kHighest = 100 + 35;
  int ones[32] = {};
  std::set<unsigned long> high_bytes;
  for (int start = 0; start < kStarts; ++start) {
    const harness::ProcessResult run = harness::RunProgram(program, tail);
    ASSERT_EQ(run.exit_code, 0u) << "start " << start;
    const unsigned long guard = std::stoul(run.out, nullptr, 16);
    ASSERT_EQ(guard & 0xff, 0u) << "the guard's first byte is not zero: " << run.out;
    for (int bit = 8; bit < 32; ++bit) ones[bit] += (guard >> bit) & 1;
    high_bytes.insert(guard >> 24);
  }
  for (int bit = 8; bit < 32; ++bit) {
    EXPECT_GE(ones[bit], kLowest) << "bit " << bit << " set in " << ones[bit] << " of " << kStarts;
    EXPECT_LE(ones[bit], kHighest) << "bit " << bit << " set in " << ones[bit] << " of " << kStarts;
  }
  // 200 draws from 256 values give about 138 distinct ones, hardly ever
  // fewer than 110.
  EXPECT_GE(high_bytes.size(), 110u) << "the high byte took few values";
}

TEST(StackGuardWin32Test, HighBitsAreSpreadAsRandomBitsAre) {
  ExpectHighBitsSpreadAsRandomBitsAre(STACK_OVERRUN_FILE, "guard");
}

// Where the processor has no RDRAND, the system's generator gives them.
TEST(StackGuardWin32Test, HighBitsAreSpreadAsRandomBitsAreWithoutRdRand) {
  ExpectHighBitsSpreadAsRandomBitsAre(STACK_GUARD_WITHOUT_RDRAND_FILE, "");
}
#endif

}  // namespace
