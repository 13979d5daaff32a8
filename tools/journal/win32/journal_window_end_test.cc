// How the Windows window's program ends: Exit, and closing the frame with
// Alt+F4, end it with 0 and call nothing more.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tools/journal/win32/tests/support/running_journal.h"

namespace journal_win32_test {
namespace {

using harness::Call;

TEST_F(JournalWindowTest, ExitEndsTheProgramAtOnce) {
  RunningJournal journal(sandbox_);
  journal.TypeInto(journal.source_name, u"Backup");
  std::optional<uint32_t> exit_code = journal.ClickExitAndWait();
  ASSERT_TRUE(exit_code) << "the program did not end";
  EXPECT_EQ(*exit_code, 0u);
  EXPECT_EQ(sandbox_.Calls(), std::vector<Call>{});
}

TEST_F(JournalWindowTest, ClosingTheFrameEndsTheProgram) {
  RunningJournal journal(sandbox_);
  journal.Activate();
  Press(VK_F4, VK_MENU);
  std::optional<uint32_t> exit_code = journal.process().WaitForExit(kTimeoutMs);
  ASSERT_TRUE(exit_code) << "the program did not end";
  EXPECT_EQ(*exit_code, 0u);
}

}  // namespace
}  // namespace journal_win32_test
