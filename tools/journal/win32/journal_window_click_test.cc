// What clicks do in the Windows window, journal.exe run for real: the rows
// of the windows' one table of clicks, typed and chosen with the system's
// input, then the message boxes, the status line and what reached the test
// library; and a library or routine that cannot be bound, reported before
// the program ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/case_name.h"
#include "tools/journal/core/tests/binding_cases.h"
#include "tools/journal/core/tests/click_cases.h"
#include "tools/journal/win32/tests/support/running_journal.h"

namespace journal_win32_test {
namespace {

using harness::Call;
using harness::Created;
using harness::Loaded;
using harness::Written;
using journal_test::ClickCase;
using journal_test::ExpectedCall;

// What the library gets of a text the window held: its line breaks as the
// field holds them, CR LF, and each character in the ANSI code page, or a
// '?' where the code page lacks it, never a best-fit look-alike.
std::string Bytes(std::u16string_view text) {
  std::wstring wide;
  for (char16_t c : text) {
    if (c == u'\n') wide += L'\r';
    wide += static_cast<wchar_t>(c);
  }
  if (GetACP() == CP_UTF8) return Utf8(wide);
  std::string bytes;
  for (size_t i = 0; i < wide.size();) {
    const size_t units =
        (IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1])) ? 2
                                                                                             : 1;
    char converted[8];
    BOOL lacked = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data() + i,
                                static_cast<int>(units), converted, sizeof converted, "?", &lacked);
    if (lacked || n <= 0)
      bytes += '?';
    else
      bytes.append(converted, static_cast<size_t>(n));
    i += units;
  }
  return bytes;
}

// The same text back in the wide text of the status line.
std::wstring AsShown(std::u16string_view text) {
  const std::string bytes = Bytes(text);
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

Call AsPassed(const ExpectedCall& call) {
  switch (call.kind) {
    case ExpectedCall::Kind::kLoad: return Loaded();
    case ExpectedCall::Kind::kCreate: return Created(Bytes(call.source));
    case ExpectedCall::Kind::kWrite:
      return Written(Bytes(call.source), call.number, call.type, Bytes(call.text));
  }
  return {};
}

// The status line a row ends with: the name as it went over in the ANSI
// code page, which has no bidi controls (code pages 1255 and 1256 keep
// only the marks LRM and RLM), set apart from the fixed text in the wide
// text of the control by the isolates, which no code page has.
std::wstring StatusOf(const ClickCase& c) {
  if (c.created.empty()) return std::wstring(c.status.begin(), c.status.end());
  std::wstring name = AsShown(c.created);
  while (!name.empty() && name.front() == L'\u2069') name.erase(0, 1);
  return L"Source < \u2068" + name + L"\u2069> Created OK";
}

class JournalClickTest : public JournalWindowTest,
                         public ::testing::WithParamInterface<ClickCase> {};

TEST_P(JournalClickTest, ShowsAndCallsWhatTheClickAsks) {
  const ClickCase& c = GetParam();
  if (c.not_on_windows) GTEST_SKIP() << c.not_on_windows;
  ASSERT_EQ(c.warnings.size(), c.clicks.size());
  sandbox_.SetStatuses(c.create_status, c.write_status);
  RunningJournal journal(sandbox_);
  if (!c.source.empty()) journal.TypeInto(journal.source_name, c.source);
  constexpr size_t kTypedAtMost = 4096;
  if (c.desc.size() > kTypedAtMost)
    journal.PasteInto(journal.event_desc, c.desc);
  else if (!c.desc.empty())
    journal.TypeInto(journal.event_desc, c.desc);
  if (c.event_id != 0) journal.Choose(journal.event_id, c.event_id);
  if (c.event_level != 1) journal.Choose(journal.event_level, c.event_level);
  std::wstring source = TextOf(journal.source_name), desc = TextOf(journal.event_desc);

  for (size_t i = 0; i < c.clicks.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "click " << i + 1);
    std::wstring status_before = TextOf(journal.status_bar);
    std::optional<MessageBoxSeen> box = journal.ClickAndWait(c.clicks[i]);
    if (c.warnings[i].empty()) {
      EXPECT_FALSE(box) << "unexpected message box";
      continue;
    }
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(box->caption, L"journal");
    EXPECT_EQ(box->text, std::wstring(c.warnings[i].begin(), c.warnings[i].end()));
    EXPECT_EQ(box->icon, L"exclamation");
    EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(TextOf(journal.status_bar), status_before);
    journal.CloseMessageBox(*box);
  }

  EXPECT_EQ(TextOf(journal.status_bar), StatusOf(c));
  std::vector<Call> calls;
  for (const ExpectedCall& call : c.calls) calls.push_back(AsPassed(call));
  EXPECT_EQ(sandbox_.Calls(), calls);
  // No handler changes a field.
  EXPECT_EQ(TextOf(journal.source_name), source);
  EXPECT_EQ(TextOf(journal.event_desc), desc);
  EXPECT_EQ(SendMessageW(journal.event_id, CB_GETCURSEL, 0, 0), c.event_id);
  EXPECT_EQ(SendMessageW(journal.event_level, CB_GETCURSEL, 0, 0), c.event_level);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JournalClickTest,
    ::testing::ValuesIn(journal_test::ClickCasesOf(journal_test::Group::kClicks)),
    harness::DescriptionName<ClickCase>);
INSTANTIATE_TEST_SUITE_P(
    BeyondTheCodePage, JournalClickTest,
    ::testing::ValuesIn(journal_test::ClickCasesOf(journal_test::Group::kBeyondTheCodePage)),
    harness::DescriptionName<ClickCase>);
INSTANTIATE_TEST_SUITE_P(
    AsAPersonSeesThem, JournalClickTest,
    ::testing::ValuesIn(journal_test::ClickCasesOf(journal_test::Group::kAsAPersonSeesThem)),
    harness::DescriptionName<ClickCase>);

// ---------------------------------------------------------------------------
// A library or routine that cannot be bound: the report, then the end.

class JournalBindTest : public ::testing::TestWithParam<journal_test::BindingCase> {};

TEST_P(JournalBindTest, ReportsTheRunTimeErrorAndEnds) {
  const journal_test::BindingCase& c = GetParam();
  harness::Sandbox sandbox("journal", c.library);
  RunningJournal journal(sandbox);
  journal.TypeInto(journal.source_name, u"Backup");
  journal.TypeInto(journal.event_desc, u"Disk nearly full");
  for (size_t i = 0; i + 1 < c.clicks.size(); ++i) EXPECT_FALSE(journal.ClickAndWait(c.clicks[i]));
  EXPECT_EQ(TextOf(journal.status_bar), std::wstring(c.status.begin(), c.status.end()));
  std::optional<MessageBoxSeen> report = journal.ClickAndWait(c.clicks.back());
  ASSERT_TRUE(report) << "no report";
  EXPECT_EQ(report->caption, L"journal");
  EXPECT_NE(report->text.find(std::wstring(c.named.begin(), c.named.end())), std::wstring::npos)
      << std::string(report->text.begin(), report->text.end());
  EXPECT_EQ(report->buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(journal.process().WaitForExit(0), std::nullopt) << "ended before the report closed";
  journal.CloseMessageBox(*report);
  std::optional<uint32_t> exit_code = journal.process().WaitForExit(kTimeoutMs);
  ASSERT_TRUE(exit_code) << "the program did not end";
  EXPECT_NE(*exit_code, 0u);
  EXPECT_EQ(*exit_code, 1u) << "the exit code of a run-time error";
  std::vector<Call> calls;
  for (const ExpectedCall& call : c.calls) calls.push_back(AsPassed(call));
  EXPECT_EQ(sandbox.Calls(), calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalBindTest, ::testing::ValuesIn(journal_test::BindingCases()),
                         harness::DescriptionName<journal_test::BindingCase>);

}  // namespace
}  // namespace journal_win32_test
