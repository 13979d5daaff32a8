// The Windows window from the keyboard: what it starts with, the focus
// order with Tab and Shift+Tab, Escape closing nothing, Enter and Space on
// the focused button.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/journal/win32/tests/support/running_journal.h"

namespace journal_win32_test {
namespace {

using harness::Call;
using harness::TestLibrary;

TEST_F(JournalWindowTest, StartsWithFilledListsReadyAndTheFocusOnCreateSource) {
  RunningJournal journal(sandbox_);
  EXPECT_EQ(Items(journal.event_id), (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5"}));
  EXPECT_EQ(Items(journal.event_level),
            (std::vector<std::wstring>{L"STOP", L"WARNING", L"INFORMATION"}));
  EXPECT_EQ(SendMessageW(journal.event_id, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(journal.event_level, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(TextOf(journal.event_level), L"WARNING");
  EXPECT_EQ(TextOf(journal.status_bar), L"Ready");
  EXPECT_EQ(TextOf(journal.source_name), L"");
  EXPECT_EQ(TextOf(journal.event_desc), L"");
  EXPECT_EQ(journal.Focus(), journal.create_source);
  EXPECT_EQ(sandbox_.Calls(), std::vector<Call>{}) << "nothing is loaded before the first click";
}

TEST_F(JournalWindowTest, TabAndShiftTabWalkTheFocusOrder) {
  RunningJournal journal(sandbox_);
  const std::vector<HWND> order = {journal.create_source, journal.log_event, journal.source_name,
                                   journal.event_desc,    journal.event_id,  journal.event_level,
                                   journal.exit};
  journal.Activate();
  ASSERT_EQ(journal.Focus(), order[0]);
  for (size_t i = 1; i <= order.size(); ++i) {
    journal.PressAndWaitForTheFocusToMove(VK_TAB);
    EXPECT_EQ(journal.Focus(), order[i % order.size()]) << "Tab number " << i;
  }
  for (size_t i = 1; i <= order.size(); ++i) {
    journal.PressAndWaitForTheFocusToMove(VK_TAB, VK_SHIFT);
    EXPECT_EQ(journal.Focus(), order[(order.size() - i) % order.size()])
        << "Shift+Tab number " << i;
  }
}

// Escape is no way out of any control, the description box among them:
// the typed text stays and the program goes on.
TEST_F(JournalWindowTest, EscapeClosesNothing) {
  RunningJournal journal(sandbox_);
  struct Case {
    const char* name;
    HWND control;
  };
  const Case controls[] = {
      {"EventDesc", journal.event_desc},       {"SourceName", journal.source_name},
      {"CreateSource", journal.create_source}, {"EventID", journal.event_id},
      {"EventLevel", journal.event_level},     {"Command3", journal.exit}};
  journal.TypeInto(journal.event_desc, u"Disk nearly full");
  for (const Case& c : controls) {
    SCOPED_TRACE(c.name);
    journal.TabTo(c.control);
    Press(VK_ESCAPE);
    // Whatever the key posted is handled before the next key: when Tab has
    // moved the focus, Escape has had its effect.
    ASSERT_TRUE(journal.PressAndWaitForTheFocusToMove(VK_TAB)) << "Tab after Escape";
    ASSERT_EQ(journal.process().WaitForExit(0), std::nullopt) << "Escape ended the program";
    ASSERT_TRUE(IsWindowVisible(journal.window()));
  }
  EXPECT_EQ(TextOf(journal.event_desc), L"Disk nearly full");
  EXPECT_EQ(TextOf(journal.status_bar), L"Ready");
  EXPECT_EQ(sandbox_.Calls(), std::vector<Call>{});
}

// Enter clicks the focused button as Space does, from the start as after
// Tab and Shift+Tab have come back to it.
TEST_F(JournalWindowTest, EnterAndSpaceClickTheFocusedButton) {
  struct Case {
    const char* what;
    WORD key;
    bool tab_away_and_back;
  };
  const Case cases[] = {{"Enter after Tab and Shift+Tab", VK_RETURN, true},
                        {"Space at start-up", VK_SPACE, false},
                        {"Enter at start-up", VK_RETURN, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Sandbox sandbox("journal", TestLibrary::kFull);
    RunningJournal journal(sandbox);
    journal.Activate();
    ASSERT_EQ(journal.Focus(), journal.create_source);
    if (c.tab_away_and_back) {
      Press(VK_TAB);
      ASSERT_TRUE(WaitUntil([&] { return journal.Focus() != journal.create_source; }));
      Press(VK_TAB, VK_SHIFT);
      ASSERT_TRUE(WaitUntil([&] { return journal.Focus() == journal.create_source; }));
    }
    Press(c.key);
    // An empty name: the click shows the warning and calls nothing.
    std::optional<MessageBoxSeen> box = journal.MessageBoxShown();
    ASSERT_TRUE(box) << "the key did not click Create Source";
    EXPECT_EQ(box->text, kSourceTooShort);
    journal.CloseMessageBox(*box);
    EXPECT_EQ(sandbox.Calls(), std::vector<Call>{});
  }
}

}  // namespace
}  // namespace journal_win32_test
