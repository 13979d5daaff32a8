// The Windows window as it opens, journal.exe run for real on a virtual
// display: its place and size, each control at its rectangle and of its
// kind, and the status line's font, at 96 DPI and, on a display of its
// own, at 144.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/journal/win32/tests/support/running_journal.h"

namespace journal_win32_test {
namespace {

using harness::Created;

TEST_F(JournalWindowTest, OpensAtItsPlaceWithEveryControlAtItsRectangle) {
  RunningJournal journal(sandbox_);
  ASSERT_TRUE(journal.window());
  EXPECT_EQ(GetMenu(journal.window()), nullptr);

  // The layout's width and height are the client area's: the window's
  // outer corner is at its place, and the frame lies around the area.
  RECT outer, client;
  GetWindowRect(journal.window(), &outer);
  GetClientRect(journal.window(), &client);
  Twips at = AsTwips(outer);
  EXPECT_EQ((Twips{at.left, at.top, 0, 0}), InPixelsOfThisScreen({1095, 1515, 0, 0}));
  EXPECT_EQ(AsTwips(client), InPixelsOfThisScreen({0, 0, 6720, 3780}));

  struct Expected {
    const char* name;
    HWND control;
    Twips rect;
  };
  const Expected controls[] = {
      {"SourceName", journal.source_name, {2580, 180, 2415, 285}},
      {"CreateSource", journal.create_source, {5040, 180, 1335, 315}},
      {"EventID", journal.event_id, {2580, 540, 1215, 300}},
      {"EventLevel", journal.event_level, {2580, 960, 2175, 300}},
      {"EventDesc", journal.event_desc, {660, 1740, 5595, 915}},
      {"PostRecord", journal.log_event, {660, 2760, 1635, 315}},
      {"Command3", journal.exit, {4680, 2760, 1635, 315}},
      {"StatusBar", journal.status_bar, {780, 3300, 5655, 315}},
  };
  for (const Expected& e : controls) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(AsTwips(InClientArea(e.control)), InPixelsOfThisScreen(e.rect));
  }

  // Labels keep their corner and take the size of their caption.
  struct Label {
    const wchar_t* caption;
    int left, top;
  };
  const Label labels[] = {{L"Event Source Name", 900, 240},
                          {L"Event ID No", 900, 600},
                          {L"Severity", 900, 960},
                          {L"Event Description", 900, 1440},
                          {L"Status:", 180, 3360}};
  EXPECT_EQ(journal.labels.size(), std::size(labels));
  for (const Label& l : labels) {
    SCOPED_TRACE(testing::Message() << std::string(l.caption, l.caption + wcslen(l.caption)));
    HWND label = journal.Label(l.caption);
    ASSERT_TRUE(label);
    SIZE extent = CaptionExtent(l.caption);
    RECT r = InClientArea(label);
    Twips t = AsTwips(r);
    EXPECT_EQ((Twips{t.left, t.top, 0, 0}), InPixelsOfThisScreen({l.left, l.top, 0, 0}));
    EXPECT_EQ(r.right - r.left, extent.cx);
    EXPECT_EQ(r.bottom - r.top, extent.cy);
  }

  // Every control lies inside the client area, the status line included.
  for (HWND child : Children(journal.window())) {
    if (GetParent(child) != journal.window()) continue;
    RECT r = InClientArea(child);
    std::string seen = Utf8(ClassOf(child) + L" \"" + TextOf(child) + L"\"");
    EXPECT_LE(r.right, client.right) << seen;
    EXPECT_LE(r.bottom, client.bottom) << seen;
  }
}

TEST_F(JournalWindowTest, ControlsAreOfTheirKindWithoutDefaultButtonOrScrollBars) {
  RunningJournal journal(sandbox_);
  for (HWND list : {journal.event_id, journal.event_level}) {
    EXPECT_EQ(StyleOf(list) & 3, CBS_DROPDOWNLIST) << "a choice from the list only";
    EXPECT_EQ(StyleOf(list) & CBS_SORT, 0);
  }
  EXPECT_EQ(StyleOf(journal.event_desc) & (WS_VSCROLL | WS_HSCROLL), 0);
  EXPECT_EQ(StyleOf(journal.source_name) & ES_MULTILINE, 0);
  for (HWND button : {journal.create_source, journal.log_event, journal.exit})
    EXPECT_EQ(StyleOf(button) & BS_TYPEMASK, BS_PUSHBUTTON) << "no default button";
  EXPECT_NE(StyleOf(journal.status_bar) & WS_BORDER, 0);
}

TEST_F(JournalWindowTest, StatusLineIsInBoldMsSansSerif) {
  RunningJournal journal(sandbox_);
  // 9.75 points on this screen.
  HFONT status_font = BoldMsSansSerif(MulDiv(975, Dpi(LOGPIXELSY), 7200));
  HFONT plain = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // Drawn in the status font, "Ready" matches the screen; in the default
  // font, it does not.
  size_t unlike_status = 0;
  WaitUntil([&] { return (unlike_status = PixelsUnlike(journal.status_bar, status_font)) == 0; },
            3000);
  EXPECT_EQ(unlike_status, 0u);
  EXPECT_GT(PixelsUnlike(journal.status_bar, plain), 20u);
  DeleteObject(status_font);
}

// Wine's version, or null on Windows itself.
const char* WineVersion() {
  using Version = const char*(CDECL*)();
  auto version = reinterpret_cast<Version>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
  return version ? version() : nullptr;
}

// The isolates around the name in the status line are drawn as nothing,
// as Windows draws format characters: the line looks as it would without
// them.
TEST_F(JournalWindowTest, StatusLineShowsNothingOfTheIsolates) {
  if (const char* wine = WineVersion())
    GTEST_SKIP() << "Wine " << wine
                 << " draws format characters (U+200E, U+2068, U+2069 alike) with the font's"
                    " default glyph, where Windows draws nothing";
  RunningJournal journal(sandbox_);
  journal.TypeInto(journal.source_name, u"Backup");
  EXPECT_FALSE(journal.ClickAndWait(journal.create_source));
  ASSERT_EQ(TextOf(journal.status_bar), L"Source < \u2068Backup\u2069> Created OK");
  // 9.75 points on this screen.
  HFONT status_font = BoldMsSansSerif(MulDiv(975, Dpi(LOGPIXELSY), 7200));
  size_t unlike = 0;
  WaitUntil(
      [&] {
        return (unlike = PixelsUnlike(journal.status_bar, status_font,
                                      L"Source < Backup> Created OK")) == 0;
      },
      3000);
  EXPECT_EQ(unlike, 0u);
  DeleteObject(status_font);
}

// ---------------------------------------------------------------------------
// At 144 DPI (150 %), on a display of its own: a twip is a tenth of a
// pixel there, and every place, size and font is half as large again as at
// 96 DPI.

TEST_F(JournalWindowTest, At144DpiEveryPlaceAndTheStatusFontAreInProportion) {
  ASSERT_EQ(Dpi(LOGPIXELSX), 144) << "runs on the display at 144 DPI";
  ASSERT_EQ(Dpi(LOGPIXELSY), 144) << "runs on the display at 144 DPI";
  RunningJournal journal(sandbox_);

  RECT outer, client;
  GetWindowRect(journal.window(), &outer);
  GetClientRect(journal.window(), &client);
  EXPECT_EQ(outer.left, 110);  // 1095 twips
  EXPECT_EQ(outer.top, 152);   // 1515 twips
  EXPECT_EQ(client.right, 672);
  EXPECT_EQ(client.bottom, 378);

  // The layout's twips, each rounded to the nearest whole pixel.
  struct Expected {
    const char* name;
    HWND control;
    Twips rect;
  };
  const Expected controls[] = {
      {"SourceName", journal.source_name, {2580, 180, 2420, 290}},
      {"CreateSource", journal.create_source, {5040, 180, 1340, 320}},
      {"EventID", journal.event_id, {2580, 540, 1220, 300}},
      {"EventLevel", journal.event_level, {2580, 960, 2180, 300}},
      {"EventDesc", journal.event_desc, {660, 1740, 5600, 920}},
      {"PostRecord", journal.log_event, {660, 2760, 1640, 320}},
      {"Command3", journal.exit, {4680, 2760, 1640, 320}},
      {"StatusBar", journal.status_bar, {780, 3300, 5660, 320}},
  };
  for (const Expected& e : controls) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(AsTwips(InClientArea(e.control)), e.rect);
  }

  // Labels: their corners, and the size of their caption in the system's
  // font for 144 DPI.
  struct Label {
    const wchar_t* caption;
    Twips corner;
  };
  const Label labels[] = {{L"Event Source Name", {900, 240, 0, 0}},
                          {L"Event ID No", {900, 600, 0, 0}},
                          {L"Severity", {900, 960, 0, 0}},
                          {L"Event Description", {900, 1440, 0, 0}},
                          {L"Status:", {180, 3360, 0, 0}}};
  for (const Label& l : labels) {
    SCOPED_TRACE(testing::Message() << std::string(l.caption, l.caption + wcslen(l.caption)));
    HWND label = journal.Label(l.caption);
    ASSERT_TRUE(label);
    SIZE extent = CaptionExtent(l.caption);
    Twips t = AsTwips(InClientArea(label));
    EXPECT_EQ((Twips{t.left, t.top, 0, 0}), l.corner);
    EXPECT_EQ(t.width, extent.cx * 10);
    EXPECT_EQ(t.height, extent.cy * 10);
  }

  // 9.75 points at 144 DPI are 19.5 pixels, made 20: of the heights near
  // it, and the 13 pixels it has at 96 DPI, only that one draws "Ready" as
  // the screen shows it.
  std::vector<int> matching;
  for (int pixels : {13, 19, 20, 21}) {
    HFONT font = BoldMsSansSerif(pixels);
    size_t unlike = 0;
    WaitUntil([&] { return (unlike = PixelsUnlike(journal.status_bar, font)) == 0; },
              pixels == 20 ? 3000 : 0);
    if (unlike == 0) matching.push_back(pixels);
    DeleteObject(font);
  }
  EXPECT_EQ(matching, std::vector<int>{20});
}

}  // namespace
}  // namespace journal_win32_test
