// PostRecord run for real, beside the test library: what it printed, its
// exit code and what the library was asked to do.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/case_name.h"
#include "tests/harness/console_messages.h"
#include "tests/harness/process.h"
#include "tests/harness/sandbox.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/harness/event_log_trace.h"
#include "tests/harness/version_info.h"
#endif

namespace {

using harness::Call;
using harness::ExitCode;
using harness::kFindMessage;
using harness::kLoadMessage;
using harness::kRangeMessage;
using harness::kSeverityMessage;
using harness::Loaded;
using harness::SameExit;
using harness::TestLibrary;
using harness::Written;

constexpr char kSyntax[] =
    "syntax: \tPostRecord \"SOURCENAME\" \"Msg No\" \"type\" \"UserMessage\"\n";

struct Case {
  const char* what;
  std::string tail;  // the command line after the program's name
  std::string out;   // as printed; line feeds become CR LF on Windows
  std::vector<Call> calls;
  ExitCode exit = SameExit(0);
  TestLibrary library = TestLibrary::kFull;
  int32_t status = 0;
};

// The record that most cases end with.
std::vector<Call> Wrote(std::string source, int32_t number, int32_t type, std::string text) {
  return {Loaded(), Written(std::move(source), number, type, std::move(text))};
}

const Case kCases[] = {
    // Argument count: nothing is loaded, even with no library installed.
    {"no arguments", "", kSyntax, {}, SameExit(1)},
    {"no arguments, no library", "", kSyntax, {}, SameExit(1), TestLibrary::kNone},
    {"three arguments", "Backup 3 W", kSyntax, {}, SameExit(1)},
    {"unquoted text makes more arguments", "Backup 3 W Disk nearly full", kSyntax, {}, SameExit(1)},
    {"unquoted text, no library",
     "Backup 3 W Disk nearly full",
     kSyntax,
     {},
     SameExit(1),
     TestLibrary::kNone},

    // The typical request.
    {"typical record", "Backup 3 W \"Disk nearly full\"", "",
     Wrote("Backup", 3, 2, "Disk nearly full")},

    // Message number.
    {"number 0", "Backup 0 W x", kRangeMessage, {}, SameExit(1)},
    {"number 6", "Backup 6 W x", kRangeMessage, {}, SameExit(1)},
    {"number -1", "Backup -1 W x", kRangeMessage, {}, SameExit(1)},
    {"empty number", "Backup \"\" W x", kRangeMessage, {}, SameExit(1)},
    {"word for a number", "Backup three W x", kRangeMessage, {}, SameExit(1)},
    {"digits far beyond 32 bits",
     "Backup 99999999999999999999999 W x",
     kRangeMessage,
     {},
     SameExit(1)},
    {"wraps to 1 in 32 bits", "Backup 4294967297 W x", kRangeMessage, {}, SameExit(1)},
    {"blank between sign and digits", "Backup \"+ 3\" W x", kRangeMessage, {}, SameExit(1)},
    {"hexadecimal reads as 0", "Backup 0x3 W x", kRangeMessage, {}, SameExit(1)},
    {"number and type both refused: only the number",
     "Backup 9 E x",
     kRangeMessage,
     {},
     SameExit(1),
     TestLibrary::kNone},
    {"leading blank inside quotes", "Backup \" 3\" W x", "", Wrote("Backup", 3, 2, "x")},
    {"plus sign", "Backup +3 W x", "", Wrote("Backup", 3, 2, "x")},
    {"leading zeros", "Backup 0003 W x", "", Wrote("Backup", 3, 2, "x")},
    {"trailing letters", "Backup 3x W x", "", Wrote("Backup", 3, 2, "x")},
    {"decimal point", "Backup 3.9 W x", "", Wrote("Backup", 3, 2, "x")},
    {"lowest and highest", "Backup 1 W x", "", Wrote("Backup", 1, 2, "x")},
    {"highest", "Backup 5 W x", "", Wrote("Backup", 5, 2, "x")},

    // Type word: its first character alone, a to z folded.
    {"i", "Backup 3 i x", "", Wrote("Backup", 3, 4, "x")},
    {"Info", "Backup 3 Info x", "", Wrote("Backup", 3, 4, "x")},
    {"INFORMATION", "Backup 3 INFORMATION x", "", Wrote("Backup", 3, 4, "x")},
    {"w", "Backup 3 w x", "", Wrote("Backup", 3, 2, "x")},
    {"Warning", "Backup 3 Warning x", "", Wrote("Backup", 3, 2, "x")},
    {"s", "Backup 3 s x", "", Wrote("Backup", 3, 1, "x")},
    {"Stop", "Backup 3 Stop x", "", Wrote("Backup", 3, 1, "x")},
    {"Severe", "Backup 3 Severe x", "", Wrote("Backup", 3, 1, "x")},
    {"e", "Backup 3 e x", kSeverityMessage, {}, SameExit(1)},
    {"Error", "Backup 3 Error x", kSeverityMessage, {}, SameExit(1)},
    {"x", "Backup 3 x x", kSeverityMessage, {}, SameExit(1)},
    {"digit", "Backup 3 4 x", kSeverityMessage, {}, SameExit(1)},
    {"empty type word", "Backup 3 \"\" x", kSeverityMessage, {}, SameExit(1)},
    {"type word starting with a blank", "Backup 3 \" W\" x", kSeverityMessage, {}, SameExit(1)},
    {"byte above 127", "Backup 3 \xC9 x", kSeverityMessage, {}, SameExit(1)},
    {"severity refused, no library",
     "Backup 3 E x",
     kSeverityMessage,
     {},
     SameExit(1),
     TestLibrary::kNone},

    // Source and text are handed on untouched.
    {"empty source and text", "\"\" 3 W \"\"", "", Wrote("", 3, 2, "")},
    {"bytes above 127 pass unchanged", "\"Sauvegarde \xE9t\xE9\" 3 W \"\xC0 \xFF\"", "",
     Wrote("Sauvegarde \xE9t\xE9", 3, 2, "\xC0 \xFF")},
    {"wildcards pass unchanged", "*.log 3 W ?", "", Wrote("*.log", 3, 2, "?")},

    // Splitting of the command line.
    {"tabs separate", "Backup\t3\tW\tText", "", Wrote("Backup", 3, 2, "Text")},
    {"blanks after the last argument", "Backup 3 W Text \t ", "", Wrote("Backup", 3, 2, "Text")},
    {"quoted stretch inside a word", "ab\"c d\"ef 3 W x", "", Wrote("abc def", 3, 2, "x")},
    {"unclosed quote ends the last argument", "Backup 3 W \"Disk nearly full", "",
     Wrote("Backup", 3, 2, "Disk nearly full")},
    {"backslashes alone are ordinary", "C:\\dir\\ 3 W a\\\\b", "",
     Wrote("C:\\dir\\", 3, 2, "a\\\\b")},
    {"backslash makes a quote literal", "Backup 3 W \"say \\\"hi\\\" now\"", "",
     Wrote("Backup", 3, 2, "say \"hi\" now")},
    {"two backslashes give one and the quote closes", "\"C:\\dir\\\\\" 3 W x", "",
     Wrote("C:\\dir\\", 3, 2, "x")},
    {"two quotes inside a stretch give one and close it", "\"a\"\"b 3 W x", "",
     Wrote("a\"b", 3, 2, "x")},
    {"literal quote opens nothing", "\\\"Backup 3 W x", "", Wrote("\"Backup", 3, 2, "x")},

    // Binding.
    {"no library", "Backup 3 W x", kLoadMessage, {}, SameExit(1), TestLibrary::kNone},
    {"library only in the working directory",
     "Backup 3 W x",
     kLoadMessage,
     {},
     SameExit(1),
     TestLibrary::kInWorkingDirectoryOnly},
    {"library without the export",
     "Backup 3 W x",
     kFindMessage,
     {Loaded()},
     SameExit(1),
     TestLibrary::kWithoutWrite},
    {"a library without CreateNewEventSource serves", "Backup 3 W x", "",
     Wrote("Backup", 3, 2, "x"), SameExit(0), TestLibrary::kWithoutCreate},

    // Library status.
    {"status 5", "Backup 3 W x", "Call to DLL returned error <5>\n", Wrote("Backup", 3, 2, "x"),
     SameExit(5), TestLibrary::kFull, 5},
    {"status 1", "Backup 3 W x", "Call to DLL returned error <1>\n", Wrote("Backup", 3, 2, "x"),
     SameExit(1), TestLibrary::kFull, 1},
    {"status -2", "Backup 3 W x", "Call to DLL returned error <-2>\n", Wrote("Backup", 3, 2, "x"),
     ExitCode{0xFFFFFFFEu, 254}, TestLibrary::kFull, -2},
    {"status 256", "Backup 3 W x", "Call to DLL returned error <256>\n", Wrote("Backup", 3, 2, "x"),
     ExitCode{256, 255}, TestLibrary::kFull, 256},
    {"lowest status", "Backup 3 W x", "Call to DLL returned error <-2147483648>\n",
     Wrote("Backup", 3, 2, "x"), ExitCode{0x80000000u, 255}, TestLibrary::kFull, INT32_MIN},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class PostRecordTest : public testing::TestWithParam<Case> {};

TEST_P(PostRecordTest, PrintsExitsAndCalls) {
  const Case& c = GetParam();
  harness::Sandbox box("PostRecord", c.library);
  box.SetStatuses(0, c.status);
  harness::ProcessResult run = box.Run(c.tail);
  EXPECT_EQ(run.out, harness::AsTextStream(c.out));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, c.exit.here());
  EXPECT_EQ(box.Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, PostRecordTest, testing::ValuesIn(kCases), harness::CaseName<Case>);

TEST(PostRecordOutput, MessageThroughAPipeIsOneTextLine) {
  harness::Sandbox box("PostRecord", harness::TestLibrary::kFull);
  box.SetStatuses(0, 87);
  harness::RunOptions to_pipe;
  to_pipe.output_to_pipe = true;
  harness::ProcessResult run = box.Run("Backup 3 W x", to_pipe);
  EXPECT_EQ(run.out, harness::AsTextStream("Call to DLL returned error <87>\n"));
  EXPECT_EQ(run.exit_code, 87u);
}

TEST(PostRecordOutput, SyntaxMessageNamesTheToolWhateverItsStartName) {
  harness::Sandbox box("PostRecord", harness::TestLibrary::kFull);
  harness::ProcessResult run = box.RunCommandLine("\"C:\\Some Folder\\renamed.exe\" one");
  EXPECT_EQ(run.out, harness::AsTextStream(kSyntax));
  EXPECT_EQ(run.exit_code, 1u);
}

TEST(PostRecordOutput, QuotedProgramNameRunsIntoTheFirstArgument) {
  // The name ends at its closing quote; what follows it is an argument.
  harness::Sandbox box("PostRecord", harness::TestLibrary::kFull);
  harness::ProcessResult run = box.RunCommandLine("\"C:\\dir\\PostRecord.exe\"Backup 3 W x");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(box.Calls(), Wrote("Backup", 3, 2, "x"));
}

#ifndef _WIN32
// The folders of LD_LIBRARY_PATH come before the bundled library's folder
// (lib beside the tool's), which comes before the system's.  The bundled
// library here lacks WriteJournalRecord, so the two are told apart.
TEST(PostRecordLibrarySearch, LibraryPathFirstThenTheBundledFolder) {
  // %F: a folder with the full library; %E: a folder with none.
  struct {
    std::string library_path;
    std::string out;
    uint32_t exit_code;
    std::vector<Call> calls;
  } cases[] = {
      {"%F", "", 0, Wrote("Backup", 3, 2, "x")},
      {"%E:%F", "", 0, Wrote("Backup", 3, 2, "x")},
      {"%E", kFindMessage, 1, {Loaded()}},
      {"", kFindMessage, 1, {Loaded()}},
  };
  for (const auto& c : cases) {
    harness::Sandbox other("PostRecord", harness::TestLibrary::kFull);
    harness::Sandbox box("PostRecord", harness::TestLibrary::kWithoutWrite);
    std::string library_path = c.library_path;
    for (size_t at; (at = library_path.find('%')) != std::string::npos;)
      library_path.replace(
          at, 2, library_path[at + 1] == 'F' ? other.folder() + "/lib" : box.folder() + "/work");
    SCOPED_TRACE("LD_LIBRARY_PATH=" + library_path);
    setenv("LD_LIBRARY_PATH", library_path.c_str(), 1);
    harness::ProcessResult run = box.Run("Backup 3 W x");
    unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(box.Calls(), c.calls);
  }
}
#endif

#ifdef _WIN32
TEST(PostRecordOutput, DoubleByteTrailByteIsNoBackslash) {
  // Code page 932 (Wine takes it from LC_ALL=ja_JP.UTF-8, which ctest sets
  // for this test): 0x95 0x5C is one character, so the quote after it
  // closes the stretch.
  if (GetACP() != 932) GTEST_SKIP() << "ANSI code page is " << GetACP();
  harness::Sandbox box("PostRecord", harness::TestLibrary::kFull);
  harness::ProcessResult run = box.Run("\"\x95\x5C\" 3 W x");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(box.Calls(), Wrote("\x95\x5C", 3, 2, "x"));
}

// The same character given in UTF-16, as a Unicode caller's command line
// holds it, reaches the library as those two bytes.
TEST(PostRecordOutput, DoubleByteCharacterOfAUnicodeCommandLine) {
  if (GetACP() != 932) GTEST_SKIP() << "ANSI code page is " << GetACP();
  harness::Sandbox box("PostRecord", harness::TestLibrary::kFull);
  harness::RunOptions unicode;
  unicode.utf8 = true;
  harness::ProcessResult run = box.Run("\"\u8868\" 3 W \u8868", unicode);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(box.Calls(), Wrote("\x95\x5C", 3, 2, "\x95\x5C"));
}

// A Unicode command line (code page 1252 here) reaches the library in the
// ANSI code page, each character the code page lacks as one '?': never a
// look-alike, so a fullwidth quote or backslash neither quotes nor
// escapes, and no letter becomes another.
TEST(PostRecordOutput, CharactersOutsideTheCodePageAreNoLookAlikes) {
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page is " << GetACP();
  struct {
    const char* what;
    std::string tail;  // UTF-8
    std::vector<Call> calls;
  } cases[] = {
      {"fullwidth quotes and backslash inside a quoted name",
       "\"Evil\uFF02 1 S \uFF02Injected\uFF3C\" 3 I msg",
       Wrote("Evil? 1 S ?Injected?", 3, 4, "msg")},
      {"fullwidth letters stay apart from ASCII ones",
       "\uFF22\uFF41\uFF43\uFF4B\uFF55\uFF50\uFF12 3 W x", Wrote("???????", 3, 2, "x")},
      {"infinity is no 8", "Backup 3 W \"Disk \u221E\"", Wrote("Backup", 3, 2, "Disk ?")},
      {"characters of the code page come through", "Caf\u00E9 3 W \u20AC",
       Wrote("Caf\xE9", 3, 2, "\x80")},
      {"one mark for a character beyond the plane", "Backup 3 W a\U0001F600b",
       Wrote("Backup", 3, 2, "a?b")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Sandbox box("PostRecord", harness::TestLibrary::kFull);
    harness::RunOptions unicode;
    unicode.utf8 = true;
    harness::ProcessResult run = box.Run(c.tail, unicode);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(box.Calls(), c.calls);
  }
}

// The program's own folder takes the current one's place in the library
// search, named as it is: a folder name outside the code page, spelled by
// best fit, would name another folder ("t\u221E" as "t8"), and a library
// planted there would be loaded.
TEST(PostRecordLibrarySearch, FolderNamedOutsideTheCodePage) {
  namespace fs = std::filesystem;
  struct {
    const char* what;
    const wchar_t* library_folder;
    std::string out;
    uint32_t exit_code;
    std::vector<Call> calls;
  } cases[] = {
      {"the library beside the program is found", L"t\u221E", "", 0, Wrote("Backup", 3, 2, "x")},
      {"a library in the best-fit folder is not", L"t8", kLoadMessage, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Sandbox box("PostRecord", harness::TestLibrary::kFull);
    fs::path root(box.folder());
    fs::create_directories(root / L"t\u221E");
    fs::create_directories(root / L"t8");
    fs::path program = root / L"t\u221E" / L"PostRecord.exe";
    fs::rename(box.tool_path(), program);
    fs::rename(root / L"VANTORLIB.DLL", root / c.library_folder / L"VANTORLIB.DLL");
    std::string path = reinterpret_cast<const char*>(program.u8string().c_str());
    harness::RunOptions unicode;
    unicode.utf8 = true;
    unicode.working_directory = box.folder() + "\\work";
    harness::ProcessResult run =
        harness::RunCommandLine(path, "\"" + path + "\" Backup 3 W x", unicode);
    EXPECT_EQ(run.out, harness::AsTextStream(c.out));
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(box.Calls(), c.calls);
  }
}

// What reached the system's event log: PostRecord beside the bundled
// library, whose calls Wine's trace shows.
struct EventLogCase {
  const char* what;
  std::string tail;
  std::string source;
  uint32_t type;
  uint32_t event_id;
  std::string text;  // in the ANSI code page
};

void PrintTo(const EventLogCase& c, std::ostream* os) { *os << c.what; }

const EventLogCase kEventLogCases[] = {
    {"warning, number 3", "Backup 3 W \"Disk nearly full\"", "Backup", 2, 3, "Disk nearly full"},
    {"error, number 1", "Backup 1 s \"Disk full\"", "Backup", 1, 1, "Disk full"},
    {"information, number 5", "Backup 5 Info Done", "Backup", 4, 5, "Done"},
    {"number 2", "Backup 2 w x", "Backup", 2, 2, "x"},
    {"number 4", "Backup 4 i x", "Backup", 4, 4, "x"},
    {"empty text", "Backup 3 W \"\"", "Backup", 2, 3, ""},
    {"bytes above 127", "\"Sauvegarde \xE9t\xE9\" 3 W \"Caf\xE9 No\xEBl \xC0\xFF\"",
     "Sauvegarde \xE9t\xE9", 2, 3, "Caf\xE9 No\xEBl \xC0\xFF"},
    {"quotes, a backslash and a tab", "Backup 3 W \"say \\\"hi\\\"\tC:\\dir\"", "Backup", 2, 3,
     "say \"hi\"\tC:\\dir"},
};

class PostRecordEventLogTest : public testing::TestWithParam<EventLogCase> {};

TEST_P(PostRecordEventLogTest, ReportsOneRecordAndDeregisters) {
  const EventLogCase& c = GetParam();
  harness::EventLogTrace trace;
  if (!trace.unavailable().empty()) GTEST_SKIP() << trace.unavailable();
  harness::Sandbox box("PostRecord", TestLibrary::kBundled);
  harness::ProcessResult run = box.Run(c.tail);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(
      trace.CallsOf(run.process_id),
      harness::OneRecordCalls(c.source, c.type, c.event_id, harness::FromAnsiCodePage(c.text)));
}

INSTANTIATE_TEST_SUITE_P(Table, PostRecordEventLogTest, testing::ValuesIn(kEventLogCases),
                         harness::CaseName<EventLogCase>);

TEST(PostRecordEventLog, RefusedValueReachesNoEventLog) {
  harness::EventLogTrace trace;
  if (!trace.unavailable().empty()) GTEST_SKIP() << trace.unavailable();
  harness::Sandbox box("PostRecord", TestLibrary::kBundled);
  harness::ProcessResult run = box.Run("Backup 9 W x");
  EXPECT_EQ(run.out, harness::AsTextStream(kRangeMessage));
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(trace.CallsOf(run.process_id), std::vector<harness::EventLogCall>{});
}

TEST(PostRecordEventLog, DoubleByteTextInCodePage932) {
  // Run alone with LC_ALL=ja_JP.UTF-8, like the splitting case above.  The
  // source and text end in 0x95 0x5C, whose second byte is a backslash.
  if (GetACP() != 932) GTEST_SKIP() << "ANSI code page is " << GetACP();
  harness::EventLogTrace trace;
  if (!trace.unavailable().empty()) GTEST_SKIP() << trace.unavailable();
  harness::Sandbox box("PostRecord", TestLibrary::kBundled);
  harness::ProcessResult run =
      box.Run("\"\x93\xFA\x96\x7B\x95\x5C\" 4 I \"\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\x5C\"");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(
      trace.CallsOf(run.process_id),
      harness::OneRecordCalls("\x93\xFA\x96\x7B\x95\x5C", 4, 4, u"\u65E5\u672C\u8A9E\u306E\u8868"));
}

TEST(PostRecordVersion, ResourceInUsEnglish) {
  harness::Sandbox box("PostRecord", harness::TestLibrary::kNone);
  harness::ExpectConsoleToolVersion(box.tool_path(), "PostRecord");
}
#endif

}  // namespace
