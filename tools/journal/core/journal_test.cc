#include "tools/journal/core/journal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "contract/vantorlib.h"
#include "platform/ansi_text.h"
#include "tests/harness/stand_in_loader.h"
#include "tools/journal/core/form_layout.h"
#include "tools/journal/core/tests/grapheme_cases.h"

namespace {

using journal::Journal;
using journal::LibraryRoutines;

// What the stand-in library was called with, read the way a C library
// reads its strings: up to the first NUL.
struct Seen {
  // `what` is "create" or "write". A create has no number, type or text, so those stay 0 and empty
  // and the whole record can still be compared at once.
  std::string what, source;
  int32_t number = 0, type = 0;
  std::string text;
  bool operator==(const Seen&) const = default;
};
// Globals, because the fakes are plain functions with no object to keep state in. They outlive a
// fixture, so SetUp resets them before each test.
std::vector<Seen> g_seen;
int32_t g_status = 0;

int32_t VANTOR_CALL FakeCreate(char* name) {
  g_seen.push_back({"create", name, 0, 0, ""});
  return g_status;
}
int32_t VANTOR_CALL FakeWrite(char* source, int32_t number, int32_t type, char* text) {
  // The record copies the strings before the source is overwritten below; the other way round it
  // would hold only X's. The overwrite stops short of the NUL, so the length stays as it was.
  g_seen.push_back({"write", source, number, type, text});
  // The library may overwrite what it was given; the window must not care.
  memset(source, 'X', strlen(source));
  return g_status;
}

// Keeps what the view is told, in order, so that comparing a whole list also checks that nothing
// was told twice. The texts are copied because Journal passes views of temporaries, such as a
// status text built in the call. A run-time error is only noted and does not end the program, so a
// test can go on to check that the click did nothing more.
class FakeView : public journal::JournalView {
 public:
  void ShowWarning(std::u16string_view text) override { warnings.emplace_back(text); }
  void StatusUpdate(std::u16string_view text) override { status.emplace_back(text); }
  void EndWithRunTimeError(const journal::RunTimeError& error) override {
    run_time_errors.push_back(error.Report());
  }
  std::vector<std::u16string> warnings, status;
  std::vector<std::string> run_time_errors;
};

// The order of the members matters: `form` keeps references to `view` and `routines`, and
// `routines` is built on `loader`, so each is declared after what it uses. GoogleTest makes a new
// fixture for each test, so each starts with nothing bound and with fresh buffers.
class JournalTest : public testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_status = 0;
  }
  harness::StandInLoader loader{&FakeCreate, &FakeWrite};
  FakeView view;
  LibraryRoutines routines{loader};
  Journal form{view, routines};
};

std::u16string Chars(size_t n, char16_t c = u'a') { return std::u16string(n, c); }
std::string Bytes(size_t n, char c = 'a') { return std::string(n, c); }

TEST_F(JournalTest, SourceNameLengthBoundaryOnBothButtons) {
  // Four characters are refused and five accepted, whatever they are: blanks are not trimmed, and
  // a line break counts like a letter.
  struct Case {
    std::u16string name;
    bool accepted;
  } cases[] = {{u"", false},     {u"Back", false}, {u"Backu", true},
               {u"     ", true}, {u"    ", false}, {u"ab\ncd", true}};
  for (const Case& c : cases) {
    view.warnings.clear();
    g_seen.clear();
    form.CreateSource(c.name);
    // The description and the selections are valid here, so only the name can refuse the click.
    // Each case therefore gives either two records or the same warning twice, once from each
    // button.
    form.LogEvent(c.name, u"Disk nearly full", 0, 1);
    if (c.accepted) {
      EXPECT_TRUE(view.warnings.empty());
      EXPECT_EQ(g_seen.size(), 2u);
    } else {
      EXPECT_EQ(view.warnings,
                (std::vector<std::u16string>(2, u"Source Name must be > 4 chars long")));
      EXPECT_TRUE(g_seen.empty());
    }
  }
}

TEST_F(JournalTest, DescriptionLengthBoundary) {
  form.LogEvent(u"Backup", Chars(10), 0, 1);
  EXPECT_EQ(view.warnings,
            (std::vector<std::u16string>{u"Event Description must be > 10 chars long"}));
  EXPECT_TRUE(g_seen.empty());
  form.LogEvent(u"Backup", Chars(11), 0, 1);
  // Only the second click is recorded. Positions 0 and 1 went over as number 1 and type 2.
  EXPECT_EQ(g_seen, (std::vector<Seen>{{"write", "Backup", 1, 2, Bytes(11)}}));
  // A line break typed into the description is one of its characters.
  g_seen.clear();
  form.LogEvent(u"Backup", u"0123456789\n", 0, 1);
  EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(JournalTest, BothTooShortShowsOnlyTheSourceMessage) {
  // LogEvent returns at the first rule that fails, so the description is not looked at once the
  // name is refused.
  form.LogEvent(u"Back", u"short", 0, 1);
  EXPECT_EQ(view.warnings, (std::vector<std::u16string>{u"Source Name must be > 4 chars long"}));
  EXPECT_TRUE(view.status.empty());
}

// A character the library's encoding lacks goes over as '?' (no locale is
// set here, so the C locale on POSIX; code page 1252 under Wine), and the
// status line shows the name that was passed, not the one typed.
TEST_F(JournalTest, CreatedStatusShowsTheNameAsPassed) {
  form.CreateSource(u"Backup\u221e\u2603");
  EXPECT_EQ(g_seen, (std::vector<Seen>{{"create", "Backup??", 0, 0, ""}}));
  EXPECT_EQ(view.status,
            (std::vector<std::u16string>{u"Source < \u2068Backup?\?\u2069> Created OK"}));
}

TEST_F(JournalTest, RefusedClickLeavesTheStatusLineAlone) {
  form.CreateSource(u"Backup");
  form.LogEvent(u"Backup", u"short", 0, 1);
  // One entry means that the refused click sent no status text at all, not even an empty one.
  EXPECT_EQ(view.status, (std::vector<std::u16string>{u"Source < \u2068Backup\u2069> Created OK"}));
}

TEST_F(JournalTest, ListPositionsMapToNumberAndType) {
  struct Case {
    int id, level;
    // The number is the position plus one, so position 4 gives 5. The type follows no such sum:
    // positions 0, 1 and 2 give 1, 2 and 4. A level of -1, no selection, gives type 0, and the
    // record is still written.
    int32_t number, type;
  } cases[] = {{0, 1, 1, 2}, {0, 0, 1, 1}, {0, 2, 1, 4}, {4, 1, 5, 2}, {2, -1, 3, 0}};
  for (const Case& c : cases) {
    g_seen.clear();
    form.LogEvent(u"Backup", u"Disk nearly full", c.id, c.level);
    // An assertion that ends the test, since the next lines read the first record and would run
    // past an empty list.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].number, c.number);
    EXPECT_EQ(g_seen[0].type, c.type);
  }
}

TEST_F(JournalTest, BuffersCutSourceAndDescription) {
  struct Case {
    size_t source_length, desc_length;
    // At 63 characters the NUL takes the last of the 64 places; at 64 none is left for it and the
    // text fills the buffer; at 70 the last six are lost. The description does the same around
    // 1024.
    size_t source_seen, desc_seen;  // what a library reading up to NUL gets
  } cases[] = {{63, 11, 63, 11},   {64, 11, 64, 11},   {70, 11, 64, 11},
               {5, 1023, 5, 1023}, {5, 1024, 5, 1024}, {5, 3000, 5, 1024}};
  for (const Case& c : cases) {
    g_seen.clear();
    form.CreateSource(Chars(c.source_length, u's'));
    form.LogEvent(Chars(c.source_length, u's'), Chars(c.desc_length, u'd'), 0, 1);
    ASSERT_EQ(g_seen.size(), 2u);
    // CreateSource passes the name without going through the 64-character buffer, so a name of 70
    // is created with all 70 and only the written record is cut.
    EXPECT_EQ(g_seen[0].source, Bytes(c.source_length, 's')) << "created whole";
    EXPECT_EQ(g_seen[1].source, Bytes(c.source_seen, 's'));
    EXPECT_EQ(g_seen[1].text, Bytes(c.desc_seen, 'd'));
  }
}

// A NUL would end the text where the library reads it: the click is refused
// with a message box, the status line stays, and nothing shortened goes on.
TEST_F(JournalTest, ANulInEitherTextRefusesTheClick) {
  using namespace std::string_literals;
  const std::u16string kSourceNul = u"Source Name must not contain a NUL character";
  const std::u16string kDescNul = u"Event Description must not contain a NUL character";
  struct Case {
    const char* what;
    bool log;  // Log event, else Create Source
    // The texts below need the `s` suffix: without it a literal would be converted only up to its
    // first NUL, and the case would test a short text with no NUL in it.
    std::u16string source, desc;
    std::u16string warning;
  } cases[] = {
      {"create with a NUL in the name", false, u"Bk\0Backup"s, u"", kSourceNul},
      {"create with a NUL at the end", false, u"Backup\0"s, u"", kSourceNul},
      {"log with a NUL in the name", true, u"Bk\0Backup"s, u"Disk nearly full", kSourceNul},
      {"log with a NUL in the description", true, u"Backup", u"Hello\0World, the rest"s, kDescNul},
      {"log with both: the name is told", true, u"Back\0up"s, u"Hello\0World, the rest"s,
       kSourceNul},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.status.clear();
    view.warnings.clear();
    g_seen.clear();
    if (c.log)
      form.LogEvent(c.source, c.desc, 0, 1);
    else
      form.CreateSource(c.source);
    EXPECT_TRUE(view.status.empty());
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(view.warnings, (std::vector<std::u16string>{c.warning}));
  }
  // Too short is told first.
  view.warnings.clear();
  // Three characters with a NUL among them break both rules. The length is checked before the NUL,
  // so only that warning comes.
  form.CreateSource(u"Bk\0"s);
  EXPECT_EQ(view.warnings, (std::vector<std::u16string>{u"Source Name must be > 4 chars long"}));
}

// A character outside the Basic Multilingual Plane is one character, though
// it is two UTF-16 units.
TEST_F(JournalTest, LengthsCountCharactersNotUtf16Units) {
  const std::u16string party = u"\U0001F389";
  auto times = [](size_t n, const std::u16string& s) {
    std::u16string r;
    while (n--) r += s;
    return r;
  };
  // Four of these characters are eight UTF-16 units, and ten are twenty. A count of units would
  // accept both, so the refused rows are the ones that tell the two ways of counting apart.
  struct Case {
    std::u16string source, desc;
    bool accepted;
  } cases[] = {{times(4, party), u"Disk nearly full", false},
               {times(5, party), u"Disk nearly full", true},
               {u"Backup", times(10, party), false},
               {u"Backup", times(11, party), true}};
  for (const Case& c : cases) {
    view.warnings.clear();
    g_seen.clear();
    form.LogEvent(c.source, c.desc, 0, 1);
    EXPECT_EQ(g_seen.size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(view.warnings.empty(), c.accepted);
  }
}

// What a person sees as one character is one however many code points it
// takes: a family of five, a keycap of three, a flag of two.
TEST_F(JournalTest, LengthsCountCharactersAsAPersonSeesThem) {
  using journal_test::kAccentedE;
  using journal_test::kFamily;
  using journal_test::kFlag;
  using journal_test::kKeycap;
  auto times = [](size_t n, const std::u16string& s) {
    std::u16string r;
    while (n--) r += s;
    return r;
  };
  // The minimum is 5 for the name and 11 for the description. CR LF is one character: ten letters
  // and CR LF make 11 and pass, while nine make 10 and are refused although they are 11 units.
  struct Case {
    const char* what;
    std::u16string source, desc;
    bool accepted;
  } cases[] = {
      {"one family", kFamily, u"Disk nearly full", false},
      {"a keycap and two flags", kKeycap + kFlag + kFlag, u"Disk nearly full", false},
      {"four families", times(4, kFamily), u"Disk nearly full", false},
      {"five families", times(5, kFamily), u"Disk nearly full", true},
      {"four accented letters and a flag", times(4, kAccentedE) + kFlag, u"Disk nearly full", true},
      {"ten accented letters", u"Backup", times(10, kAccentedE), false},
      {"eleven accented letters", u"Backup", times(11, kAccentedE), true},
      {"ten letters and CR LF", u"Backup", Chars(10) + u"\r\n", true},
      {"nine letters and CR LF", u"Backup", Chars(9) + u"\r\n", false},
      {"four conjuncts", times(4, journal_test::kKsha), u"Disk nearly full", false},
      {"four conjuncts and a letter", times(4, journal_test::kKsha) + u"a", u"Disk nearly full",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.warnings.clear();
    g_seen.clear();
    form.LogEvent(c.source, c.desc, 0, 1);
    EXPECT_EQ(g_seen.size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(view.warnings.empty(), c.accepted);
    // The other rows test the description and use a valid name, which Create Source would accept
    // whatever `accepted` says, so they are left out here.
    if (c.desc == u"Disk nearly full") {  // Create Source counts alike
      view.warnings.clear();
      form.CreateSource(c.source);
      EXPECT_EQ(view.warnings.empty(), c.accepted);
    }
  }
}

// The cuts at 64 and 1024 fall between what a person sees as characters,
// never inside one: a name registered whole by Create Source is written
// whole when it is no longer than the buffer, so its records match it.
TEST_F(JournalTest, CutsNeverSplitWhatAPersonSeesAsOne) {
  using journal_test::kAccentedE;
  using journal_test::kFamily;
  using journal_test::kFlag;
  struct Case {
    const char* what;
    std::u16string source, desc;
    // What must be left after the cut. With 62 letters before the flags, two flags fill places 63
    // and 64 and the third is dropped whole. With 64 letters no place is left, so the flag after
    // them goes and no half of it stays.
    std::u16string source_written, desc_written;
  } cases[] = {
      {"63 letters and a flag: 64 characters", Chars(63, u'a') + kFlag, u"Disk nearly full",
       Chars(63, u'a') + kFlag, u"Disk nearly full"},
      {"64 letters and a flag: the flag goes whole", Chars(64, u'a') + kFlag, u"Disk nearly full",
       Chars(64, u'a'), u"Disk nearly full"},
      {"62 letters and two flags", Chars(62, u'a') + kFlag + kFlag + kFlag, u"Disk nearly full",
       Chars(62, u'a') + kFlag + kFlag, u"Disk nearly full"},
      {"1023 letters and an accented one", u"Backup", Chars(1023, u'b') + kAccentedE, u"Backup",
       Chars(1023, u'b') + kAccentedE},
      {"1024 letters and an accented one", u"Backup", Chars(1024, u'b') + kAccentedE, u"Backup",
       Chars(1024, u'b')},
      {"1021 letters and a family", u"Backup", Chars(1021, u'b') + kFamily, u"Backup",
       Chars(1021, u'b') + kFamily},
      {"1023 letters, a family and one more", u"Backup", Chars(1023, u'b') + kFamily + u"x",
       u"Backup", Chars(1023, u'b') + kFamily},
      {"63 letters and a conjunct", Chars(63, u'k') + journal_test::kKsha, u"Disk nearly full",
       Chars(63, u'k') + journal_test::kKsha, u"Disk nearly full"},
      // One letter under 32000 accents, pasted: it would count one and
      // take 32001 units, more than the library takes.  It counts for more
      // than the places left, and goes whole.
      {"a letter with 32000 accents", u"Backup", u"Disk nearly full" + Chars(32000, u'\u0301'),
       u"Backup", u"Disk nearly ful"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_seen.clear();
    form.CreateSource(c.source);
    form.LogEvent(c.source, c.desc, 0, 1);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].source, platform::ToAnsi(c.source)) << "created whole";
    // The library gets bytes in its own encoding, so the expected text goes through the same
    // conversion and the comparison does not depend on what that makes of accents and flags.
    EXPECT_EQ(g_seen[1].source, platform::ToAnsi(c.source_written));
    EXPECT_EQ(g_seen[1].text, platform::ToAnsi(c.desc_written));
  }
}

// The buffer holds exactly as many characters as it was made for. A shorter text is followed by a
// NUL and then blanks: two letters and an emoji take three places, the NUL the fourth and a blank
// the fifth. A text that fills all five leaves no room for the NUL, and a longer one loses its
// end.
TEST(FixedBufferTest, CutsAndPadsByCharacterNeverInsideOne) {
  const std::u16string party = u"\U0001F389";
  struct Case {
    std::u16string text;
    std::u16string stored;
  } cases[] = {
      {Chars(2, u's') + party, Chars(2, u's') + party + u'\0' + u' '},
      {Chars(3, u's') + party, Chars(3, u's') + party + u'\0'},
      {Chars(4, u's') + party, Chars(4, u's') + party},
      {Chars(5, u's') + party, Chars(5, u's')},
      {party + party + party + party + party + party, party + party + party + party + party},
  };
  for (const Case& c : cases) {
    journal::FixedBuffer buffer(5);
    buffer.StoreWithNul(c.text);
    EXPECT_EQ(buffer.chars(), c.stored);
    // Five characters need not be five UTF-16 units: the row of emoji alone leaves ten units in
    // the buffer.
    EXPECT_EQ(journal::CharacterCount(buffer.chars()), 5u);
  }
}

TEST(FixedBufferTest, CutsBetweenWhatAPersonSeesAsCharacters) {
  using journal_test::kFamily;
  using journal_test::kFlag;
  using journal_test::kKeycap;
  const std::u16string e = journal_test::kAccentedE;
  struct Case {
    std::u16string text;
    // Two families take two places, so a NUL and two blanks follow. CR LF takes one: after "ab"
    // there is still room for the NUL and a blank, while after "abcd" it takes the fifth place and
    // the NUL is dropped.
    std::u16string stored;
  } cases[] = {
      {Chars(3, u's') + kFlag, Chars(3, u's') + kFlag + u'\0'},
      {Chars(4, u's') + kFlag, Chars(4, u's') + kFlag},
      {Chars(5, u's') + kFlag, Chars(5, u's')},
      {e + e + e + e + e + e, e + e + e + e + e},
      {kFamily + kFamily, kFamily + kFamily + u'\0' + u"  "},
      {kKeycap + kKeycap + kKeycap + kKeycap + kFlag + kFamily,
       kKeycap + kKeycap + kKeycap + kKeycap + kFlag},
      {u"ab\r\n", u"ab\r\n" + std::u16string(1, u'\0') + u" "},
      {u"abcd\r\n", u"abcd\r\n"},
  };
  for (const Case& c : cases) {
    journal::FixedBuffer buffer(5);
    buffer.StoreWithNul(c.text);
    EXPECT_EQ(buffer.chars(), c.stored);
    EXPECT_EQ(journal::CharacterCount(buffer.chars()), 5u);
  }
}

// Whatever the characters, 1024 of them never hold more UTF-16 units than
// the library takes (31839, the event log's limit), and a character is
// kept whole or not at all.
TEST(FixedBufferTest, ALongCharacterCountsForMoreSoTheBufferBoundsWhatItHolds) {
  // The bound comes from the weighing: 1024 places of at most 31 units each make 31744, which is
  // under this limit. Raising kDescBufferLength or kUnitsPerCharacter can break it, since 32 units
  // a place would already make 32768.
  constexpr size_t kLibraryTakes = 31839;
  auto marked = [](char16_t base, size_t marks) {
    return std::u16string(1, base) + std::u16string(marks, u'\u0301');
  };
  auto times = [](size_t n, const std::u16string& s) {
    std::u16string r;
    while (n--) r += s;
    return r;
  };
  // A tag sequence of supplementary characters: two units each.
  std::u16string tagged = u"\U0001F3F4";
  // The base and its 40 tags make 2 + 80 = 82 units, which count (82 + 30) / 31 = 3. So 341 such
  // characters count 1023, and the next, which needs three places, does not fit the one left.
  for (int i = 0; i < 40; ++i) tagged += u"\U000E0067";
  struct Case {
    const char* what;
    std::u16string text;
    // In the first row 15 letters leave 1009 places, and the last letter with its accents, 32001
    // units, counts 1033, so it is dropped whole. A letter of 31 units counts one and 1024 of them
    // fit; at 32 units it counts two and only 512 fit.
    std::u16string kept;  // up to the NUL, or the whole buffer
  } cases[] = {
      {"a letter with 32000 accents", u"Disk nearly full" + Chars(32000, u'\u0301'),
       u"Disk nearly ful"},
      {"letters of 31 units, one each", times(2000, marked(u'e', 30)),
       times(1024, marked(u'e', 30))},
      {"letters of 32 units, two each", times(2000, marked(u'e', 31)),
       times(512, marked(u'e', 31))},
      {"a letter of 32 units in the last place", Chars(1023, u'b') + marked(u'e', 31),
       Chars(1023, u'b')},
      {"supplementary tags of 82 units, three each", times(400, tagged), times(341, tagged)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    journal::FixedBuffer buffer(journal::kDescBufferLength);
    buffer.StoreWithNul(c.text);
    const std::u16string& chars = buffer.chars();
    // A full buffer has no NUL; `find` then gives npos and `substr` takes the whole buffer.
    const std::u16string kept = chars.substr(0, chars.find(u'\0'));
    EXPECT_EQ(kept, c.kept);
    EXPECT_LE(kept.size(), kLibraryTakes);
    EXPECT_EQ(journal::CharacterCount(chars), journal::kDescBufferLength);
  }
  // The NUL that ends a text cut so comes after the text kept, whatever
  // that text holds.
  journal::FixedBuffer five(5);
  // The letter and its 70 marks are 71 units and count three, but "ab" and the NUL typed after it
  // leave only two places. The letter is dropped, the ending NUL comes fourth and a blank fifth.
  five.StoreWithNul(std::u16string(u"ab\0", 3) + marked(u'e', 70));
  EXPECT_EQ(five.chars(), std::u16string(u"ab\0\0 ", 5));
}

TEST_F(JournalTest, NothingCarriesOverFromALongerEarlierText) {
  // The buffers belong to the Journal and are used again at each click. The first name fills its
  // buffer to the last place, and the fake library then writes over what it was handed, so
  // anything left of either would show behind "Short".
  form.LogEvent(Chars(70, u'L'), Chars(40, u'D'), 0, 1);
  form.LogEvent(u"Short", Chars(11, u'e'), 0, 1);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].source, "Short");
  EXPECT_EQ(g_seen[1].text, Bytes(11, 'e'));
}

TEST_F(JournalTest, StatusTexts) {
  struct Case {
    int32_t status;
    // Any status but 0 is an error and is shown in decimal with its sign. INT32_MIN is the edge,
    // as it has no positive counterpart for a conversion that negates first.
    std::u16string create, log;
  } cases[] = {
      {0, u"Source < \u2068Backup\u2069> Created OK", u"Event Log Record written OK"},
      {5, u"CreateSource returned error <5>", u"PostRecord returned error <5>"},
      {-2, u"CreateSource returned error <-2>", u"PostRecord returned error <-2>"},
      {INT32_MIN, u"CreateSource returned error <-2147483648>",
       u"PostRecord returned error <-2147483648>"},
  };
  for (const Case& c : cases) {
    view.status.clear();
    g_status = c.status;
    form.CreateSource(u"Backup");
    form.LogEvent(u"Backup", u"Disk nearly full", 0, 1);
    // Both fakes answer with the same g_status, so each case gives two status texts, in the order
    // of the clicks.
    EXPECT_EQ(view.status, (std::vector<std::u16string>{c.create, c.log}));
  }
  // The source name in the status line is the whole text, blanks and all.
  view.status.clear();
  g_status = 0;
  form.CreateSource(u" Two words ");
  EXPECT_EQ(view.status.back(), u"Source < \u2068 Two words \u2069> Created OK");
}

// Nothing in a name ends the isolate around it early: a U+2069 of its own
// that would close it is left out, isolates it leaves open are closed, and
// after a paragraph separator, which ends every isolate, the rest of the
// name is isolated anew.
TEST_F(JournalTest, NothingInTheNameEndsItsIsolate) {
  struct Case {
    const char* what;
    // An isolate left open in the name gets its own U+2069 before the outer one, hence two at the
    // end. CR LF is a single break, so the new U+2068 comes after the LF and not between the two.
    // A separator also forgets the isolates open before it, so the U+2069 that follows one has
    // nothing to close and is left out.
    std::u16string name, shown;
  } cases[] = {
      {"a PDI, then an override",
       u"\u2069\u202E"
       u"EDCBA",
       u"\u2068\u202E"
       u"EDCBA\u2069"},
      {"two PDIs, then an embedding",
       u"\u2069\u2069\u202B"
       u"EDCBA",
       u"\u2068\u202B"
       u"EDCBA\u2069"},
      {"an isolate of its own left open", u"\u2066\u05E9\u05DC\u05D5\u05DD",
       u"\u2068\u2066\u05E9\u05DC\u05D5\u05DD\u2069\u2069"},
      {"an isolate of its own closed, then a PDI",
       u"\u2067"
       u"ab\u2069\u2069"
       u"cde",
       u"\u2068\u2067"
       u"ab\u2069"
       u"cde\u2069"},
      {"a line break, then an override",
       u"ab\r\n\u202E"
       u"EDCBA",
       u"\u2068"
       u"ab\r\n\u2068\u202E"
       u"EDCBA\u2069"},
      {"an isolate open at a paragraph separator",
       u"\u2067"
       u"ab\u2029\u2069\u202E"
       u"cd",
       u"\u2068\u2067"
       u"ab\u2029\u2068\u202E"
       u"cd\u2069"},
  };
  g_status = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The function is called directly because a click would first pass the name through the
    // library's encoding, where characters it lacks become '?'.
    EXPECT_EQ(journal::CreateSourceStatusText(0, c.name), u"Source < " + c.shown + u"> Created OK");
  }
}

TEST_F(JournalTest, BindsLazilyOnceAndNeverReleases) {
  EXPECT_TRUE(loader.opened.empty());
  form.CreateSource(u"Back");  // refused: nothing bound
  EXPECT_TRUE(loader.opened.empty());
  form.CreateSource(u"Backup");
  form.CreateSource(u"Backup");
  form.LogEvent(u"Backup", u"Disk nearly full", 0, 1);
  form.LogEvent(u"Backup", u"Disk nearly full", 0, 1);
  // Four accepted clicks open the library once and look up each routine once, in the order of
  // first use. A lookup at every click would show here as repeated names.
  EXPECT_EQ(loader.opened, (std::vector<std::string>{"vantorlib.dll"}));
  EXPECT_EQ(loader.found, (std::vector<std::string>{"CreateNewEventSource", "WriteJournalRecord"}));
  EXPECT_EQ(loader.closed, 0);
}

TEST_F(JournalTest, MissingExportRaisesOnlyWhenItsRoutineIsFirstCalled) {
  loader.has_write = false;
  form.CreateSource(u"Backup");
  EXPECT_EQ(view.status.size(), 1u);
  EXPECT_TRUE(view.run_time_errors.empty());
  // The texts pass both rules, so the click gets as far as the lookup and fails there. The create
  // before it worked, because each routine is looked up on its own at its first call.
  form.LogEvent(u"Backup", u"Disk nearly full", 0, 1);
  EXPECT_EQ(view.run_time_errors,
            (std::vector<std::string>{"Run-time error '453':\n\nCan't find DLL entry point "
                                      "WriteJournalRecord in vantorlib.dll"}));
  EXPECT_EQ(view.status.size(), 1u);
}

TEST_F(JournalTest, MissingLibraryRaisesNamingTheFile) {
  loader.loads = false;
  // A name that is too short is refused before the library is needed, so a missing library goes
  // unnoticed until the first click that passes the checks.
  form.CreateSource(u"Back");
  EXPECT_TRUE(view.run_time_errors.empty());
  form.CreateSource(u"Backup");
  EXPECT_EQ(view.run_time_errors,
            (std::vector<std::string>{"Run-time error '53':\n\nFile not found: vantorlib.dll"}));
  EXPECT_TRUE(view.status.empty());
}

TEST(FormLayoutTest, FocusOrderAndStartValues) {
  std::vector<std::string> names;
  for (const journal::ControlSpec* c : journal::FocusOrder(journal::JournalForm()))
    names.emplace_back(c->name);
  EXPECT_EQ(names, (std::vector<std::string>{"CreateSource", "PostRecord", "SourceName",
                                             "EventDesc", "EventID", "EventLevel", "Command3"}));
  // The library gets a type chosen by position, not by the item's text. Reordering
  // kEventLevelItems without EventTypeForSelection would write the wrong type, and would also move
  // the first selection off "WARNING".
  EXPECT_EQ(journal::kEventLevelItems[journal::kInitialEventLevelSelection], u"WARNING");
  EXPECT_EQ(journal::kEventIdItems[journal::kInitialEventIdSelection], u"1");
}

TEST(FormLayoutTest, TwipsAtNinetySixDpi) {
  const journal::TwipsRect& outer = journal::JournalForm().outer;
  // At 96 dots per inch a pixel is 1440 / 96 = 15 twips, so 448 pixels are 6720 twips and convert
  // back without loss.
  EXPECT_EQ(journal::TwipsToPixels(outer.left, 96), 73);
  EXPECT_EQ(journal::TwipsToPixels(outer.top, 96), 101);
  EXPECT_EQ(journal::TwipsToPixels(outer.width, 96), 448);
  EXPECT_EQ(journal::TwipsToPixels(outer.height, 96), 252);
  EXPECT_EQ(journal::PixelsToTwips(448, 96), 6720);
  EXPECT_EQ(journal::TwipsToPixels(1440, 120), 120);
}

}  // namespace
