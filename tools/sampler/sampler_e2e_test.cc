// Sampler run for real, beside the test library, its answers from a file or
// a pipe: what it printed, its exit code and what the library was asked.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "tests/harness/case_name.h"
#include "tests/harness/console_messages.h"
#include "tests/harness/process.h"
#include "tests/harness/sandbox.h"
#include "tools/sampler/expected_prompts.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/harness/event_log_trace.h"
#endif

namespace {

using harness::Call;
using harness::Created;
using harness::kFindMessage;
using harness::kLoadMessage;
using harness::kRangeMessage;
using harness::kSeverityMessage;
using harness::Loaded;
using harness::TestLibrary;
using harness::Written;

// The texts below are written out whole, with the capacities as digits. The tool fills 131 and
// 1023 in through %u, so a changed capacity or wording there fails a case here.
constexpr char kWritten[] = "Message written OK\n";
constexpr char kSourceTooLong[] = "Source name must not be longer than 131 characters\n";
constexpr char kDescriptionTooLong[] = "Description must not be longer than 1023 characters\n";
constexpr char kNoSource[] = "Input ended before a source name was given\n";
constexpr char kNoDescription[] = "Input ended before a description was given\n";

// What was printed by the time the run stopped at a question.
const std::string kAtSource = kAskSource;
// Prompts end without a line feed, and answers from a file or pipe are not echoed, so each stage
// is the one before it with the next prompt joined straight on. The order of definition matters:
// these strings are built at start-up from top to bottom, and the case tables further down copy
// them.
const std::string kAtNumber = kAtSource + kAskNumber;
const std::string kAtSeverity = kAtNumber + kAskSeverity;
const std::string kAtDescription = kAtSeverity + kAskDescription;
// The complete output of a successful run: four prompts in a row, then the line that reports the
// record.
const std::string kOk = kAtDescription + kWritten;

// The parentheses select the count-and-character constructor; braces would prefer the initializer
// list and take n itself as a character.
std::string Repeat(size_t n, char c) { return std::string(n, c); }

// Rows fill this in by position, so moving a field changes what existing rows mean. A successful
// row usually stops after the calls and takes exit code 0, the full library and zero statuses from
// the defaults. A row that needs a later field has to spell out those before it, as the one with a
// command line does.
struct Case {
  const char* what;
  std::string input;
  std::string out;  // as printed; line feeds become CR LF on Windows
  // In the order they are made. Empty means the library was not loaded, and Loaded() alone means
  // the run stopped before it registered a source.
  std::vector<Call> calls;
  int exit = 0;
  TestLibrary library = TestLibrary::kFull;
  // A nonzero value ends the run right after the registration call: that call is still expected in
  // the list, but the number is not asked for.
  int32_t create_status = 0;
  // A nonzero value leaves all four prompts and the write call in place, and replaces the success
  // line with the error line and exit code 1.
  int32_t write_status = 0;
  std::string tail = "";  // the command line after the program's name
};

// The calls of a run that ends between registration and writing. The tool registers the source as
// soon as its name is accepted, so a bad number, severity or description still leaves Created
// behind. It also fits a registration that returned an error, since the call itself was made.
std::vector<Call> Registered(std::string source) { return {Loaded(), Created(source)}; }

std::vector<Call> Wrote(std::string source, int32_t number, int32_t type, std::string text) {
  // The source is used for two entries and so is not moved; the text is used once and can be.
  return {Loaded(), Created(source), Written(source, number, type, std::move(text))};
}

// Answers are words, not lines, so what one question leaves is read by the next: 3.7 gives the
// number 3, then .7 as a severity whose first character is no valid letter. The two wrapping
// numbers are 2^32 + 1 and 2^64 + 3, which a reader that let the value overflow would accept as 1
// and 3. Status 256 has a zero low byte, so passing it on as the exit code would look like success
// on systems that keep eight bits.
const Case kCases[] = {
    // Where the answers stand in the input.
    {"one answer per line", "Backup\n3\nW\nFull\n", kOk, Wrote("Backup", 3, 2, "Full")},
    {"CR LF line ends", "Backup\r\n3\r\nW\r\nFull\r\n", kOk, Wrote("Backup", 3, 2, "Full")},
    {"all four on one line", "Backup 3 W Full\n", kOk, Wrote("Backup", 3, 2, "Full")},
    {"all four on one CR LF line, tabs between", "Backup\t3\tW\tFull\r\n", kOk,
     Wrote("Backup", 3, 2, "Full")},
    {"empty and blank lines at every question", "\n  \nBackup\n\n\t\n3\r\n\r\n \r\nW\n\n\nFull\n",
     kOk, Wrote("Backup", 3, 2, "Full")},
    {"no line end after the last answer", "Backup\r\n3\r\nW\r\nFull", kOk,
     Wrote("Backup", 3, 2, "Full")},
    {"two-word source name: the second word answers the number", "Daily Backup\n3\nW\nFull\n",
     kAtNumber + kRangeMessage, Registered("Daily"), 1},
    {"number glued to the severity", "Backup\n3W\nFull\n", kOk, Wrote("Backup", 3, 2, "Full")},
    {"3.7: .7 answers the severity", "Backup\n3.7\nW\nFull\n", kAtSeverity + kSeverityMessage,
     Registered("Backup"), 1},
    {"severity of several words: the second is the description",
     "Backup\n3\nWarn Disk nearly full\n", kOk, Wrote("Backup", 3, 2, "Disk")},
    {"description of several words: only the first", "Backup\r\n3\r\nW\r\nDisk nearly full\r\n",
     kOk, Wrote("Backup", 3, 2, "Disk")},
    {"arguments are ignored", "Backup 3 W Full\n", kOk, Wrote("Backup", 3, 2, "Full"), 0,
     TestLibrary::kFull, 0, 0, "Other 9 E \"x y\""},

    // Message number.
    {"lowest", "Backup 1 I x\n", kOk, Wrote("Backup", 1, 4, "x")},
    {"highest", "Backup 5 I x\n", kOk, Wrote("Backup", 5, 4, "x")},
    {"plus sign", "Backup +4 I x\n", kOk, Wrote("Backup", 4, 4, "x")},
    {"leading zero", "Backup 05 I x\n", kOk, Wrote("Backup", 5, 4, "x")},
    {"many leading zeros", "Backup " + Repeat(500, '0') + "2 I x\n", kOk,
     Wrote("Backup", 2, 4, "x")},
    {"0", "Backup\n0\nI\nx\n", kAtNumber + kRangeMessage, Registered("Backup"), 1},
    {"6", "Backup\n6\nI\nx\n", kAtNumber + kRangeMessage, Registered("Backup"), 1},
    {"-1", "Backup\n-1\nI\nx\n", kAtNumber + kRangeMessage, Registered("Backup"), 1},
    {"-3", "Backup\n-3\nI\nx\n", kAtNumber + kRangeMessage, Registered("Backup"), 1},
    {"0x3 reads as 0", "Backup\n0x3\nI\nx\n", kAtNumber + kRangeMessage, Registered("Backup"), 1},
    {"wraps to 1 in 32 bits", "Backup\n4294967297\nI\nx\n", kAtNumber + kRangeMessage,
     Registered("Backup"), 1},
    {"wraps to 3 in 64 bits", "Backup\n18446744073709551619\nI\nx\n", kAtNumber + kRangeMessage,
     Registered("Backup"), 1},
    {"a word", "Backup\nthree\nI\nx\n", kAtNumber + kRangeMessage, Registered("Backup"), 1},
    {"blank between sign and digits", "Backup\n+ 3\nI\nx\n", kAtNumber + kRangeMessage,
     Registered("Backup"), 1},

    // Severity: the first character, a to z folded.
    {"i", "Backup 3 i x\n", kOk, Wrote("Backup", 3, 4, "x")},
    {"Information", "Backup 3 Information x\n", kOk, Wrote("Backup", 3, 4, "x")},
    {"w", "Backup 3 w x\n", kOk, Wrote("Backup", 3, 2, "x")},
    {"s", "Backup 3 s x\n", kOk, Wrote("Backup", 3, 1, "x")},
    {"Stop", "Backup 3 Stop x\n", kOk, Wrote("Backup", 3, 1, "x")},
    {"E, offered by the prompt, is refused", "Backup\n3\nE\nx\n", kAtSeverity + kSeverityMessage,
     Registered("Backup"), 1},
    {"error", "Backup\n3\nerror\nx\n", kAtSeverity + kSeverityMessage, Registered("Backup"), 1},
    {"x", "Backup\n3\nx\nx\n", kAtSeverity + kSeverityMessage, Registered("Backup"), 1},
    {"byte above 127", "Backup\n3\n\xC9t\xE9\nx\n", kAtSeverity + kSeverityMessage,
     Registered("Backup"), 1},
    {"severity over 31 characters is taken whole", "Backup 3 W" + Repeat(40, 'w') + " Full\n", kOk,
     Wrote("Backup", 3, 2, "Full")},

    // Capacities: 131 for the source name, 1023 for the description.
    {"source name of 131", Repeat(131, 'n') + "\n3\nW\nx\n", kOk,
     Wrote(Repeat(131, 'n'), 3, 2, "x")},
    {"source name of 132 never reaches the library",
     Repeat(132, 'n') + "\n3\nW\nx\n",
     kAtSource + kSourceTooLong,
     {Loaded()},
     1},
    {"source name far over, rest of it unread",
     Repeat(4000, 'n') + " 3 W x\n",
     kAtSource + kSourceTooLong,
     {Loaded()},
     1},
    {"description of 1023", "Backup 3 W " + Repeat(1023, 'd') + "\n", kOk,
     Wrote("Backup", 3, 2, Repeat(1023, 'd'))},
    {"description of 1024 never reaches the library", "Backup 3 W " + Repeat(1024, 'd') + "\n",
     kAtDescription + kDescriptionTooLong, Registered("Backup"), 1},
    {"bytes above 127 pass unchanged", "Sauvegarde\xE9t\xE9 4 I \xC0\xFF\xA0\n", kOk,
     Wrote("Sauvegarde\xE9t\xE9", 4, 4, "\xC0\xFF\xA0")},

    // Input that ends.
    {"no input at all", "", kAtSource + kNoSource, {Loaded()}, 1},
    {"only empty lines", "\r\n\n  \n", kAtSource + kNoSource, {Loaded()}, 1},
    {"ends after the source name", "Backup\n", kAtNumber + kRangeMessage, Registered("Backup"), 1},
    {"ends after the source name, no line end", "Backup", kAtNumber + kRangeMessage,
     Registered("Backup"), 1},
    {"ends after the number", "Backup\r\n3\r\n", kAtSeverity + kSeverityMessage,
     Registered("Backup"), 1},
    {"ends after the severity", "Backup\n3\nW\n\n", kAtDescription + kNoDescription,
     Registered("Backup"), 1},

    // Binding: before the first prompt.
    {"no library", "Backup 3 W x\n", kLoadMessage, {}, 1, TestLibrary::kNone},
    {"library only in the working directory",
     "Backup 3 W x\n",
     kLoadMessage,
     {},
     1,
     TestLibrary::kInWorkingDirectoryOnly},
    {"library without CreateNewEventSource",
     "Backup 3 W x\n",
     kFindMessage,
     {Loaded()},
     1,
     TestLibrary::kWithoutCreate},
    {"library without WriteJournalRecord: nothing registered",
     "Backup 3 W x\n",
     kFindMessage,
     {Loaded()},
     1,
     TestLibrary::kWithoutWrite},

    // Library status: shown in signed decimal; the exit code is 1 whatever it is.
    {"registration fails: no further prompt", "Backup 3 W x\n",
     kAtSource + "Call to CreateNewEventSource returned error <5>\n", Registered("Backup"), 1,
     TestLibrary::kFull, 5},
    {"registration fails with a negative status", "Backup 3 W x\n",
     kAtSource + "Call to CreateNewEventSource returned error <-2>\n", Registered("Backup"), 1,
     TestLibrary::kFull, -2},
    {"write fails", "Backup 3 W x\n",
     kAtDescription + "Call to WriteJournalRecord returned error <112>\n",
     Wrote("Backup", 3, 2, "x"), 1, TestLibrary::kFull, 0, 112},
    {"write fails with the lowest status", "Backup 3 W x\n",
     kAtDescription + "Call to WriteJournalRecord returned error <-2147483648>\n",
     Wrote("Backup", 3, 2, "x"), 1, TestLibrary::kFull, 0, INT32_MIN},
    {"write fails with status 256", "Backup 3 W x\n",
     kAtDescription + "Call to WriteJournalRecord returned error <256>\n",
     Wrote("Backup", 3, 2, "x"), 1, TestLibrary::kFull, 0, 256},
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside Case. A failure
// then names the row instead of dumping the bytes of the struct, also when the row is printed as
// part of the tuple.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// One case, with its answers from a file or from a pipe.
void ExpectRun(const Case& c, bool from_pipe) {
  harness::Sandbox box("Sampler", c.library);
  box.SetStatuses(c.create_status, c.write_status);
  harness::RunOptions options;
  options.input = c.input;
  options.input_from_pipe = from_pipe;
  harness::ProcessResult run = box.Run(c.tail, options);
  EXPECT_EQ(run.out, harness::AsTextStream(c.out));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, static_cast<uint32_t>(c.exit));
  EXPECT_EQ(box.Calls(), c.calls);
}

// Every case with its answers from a file and from a pipe.
class SamplerTest : public testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(SamplerTest, PrintsExitsAndCalls) {
  const auto& [c, from_pipe] = GetParam();
  ExpectRun(c, from_pipe);
}

#ifdef _WIN32
// The cases of a table that holds only in one code page, each from a file
// and from a pipe.
void ExpectRuns(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (bool from_pipe : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (from_pipe ? ", from a pipe" : ", from a file"));
      ExpectRun(c, from_pipe);
    }
  }
}
#endif

// GoogleTest needs unique names made of letters, digits and underscores. Other characters become
// underscores, which could make two descriptions alike, so the index goes in front. The first row
// gives 0_one_answer_per_line_file and 1_one_answer_per_line_pipe.
std::string CaseName(const testing::TestParamInfo<std::tuple<Case, bool>>& info) {
  std::string name = std::to_string(info.index) + "_";
  // The cast to unsigned char matters for bytes above 127: where char is signed they would reach
  // isalnum as negative values, which is undefined.
  for (const char* p = std::get<0>(info.param).what; *p; ++p)
    name += (isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
  return name + (std::get<1>(info.param) ? "_pipe" : "_file");
}

// Combine pairs each row with false and true, so a row added to the table is run twice. The first
// argument must differ between instantiations of the same suite.
INSTANTIATE_TEST_SUITE_P(Table, SamplerTest,
                         testing::Combine(testing::ValuesIn(kCases), testing::Bool()), CaseName);

// Every byte of a literal, the NUL bytes inside it too.
template <size_t N>
std::string WithNul(const char (&text)[N]) {
  // N counts the NUL that ends the literal, hence N - 1. The length has to be given, as a string
  // built from the pointer alone stops at the first NUL: "Back\0up 3 W x\n" has 14 characters and
  // would shrink to the 4 of "Back".
  return std::string(text, N - 1);
}

// A NUL byte would end the string where the library reads it: the answer
// is refused whole rather than registered or written shortened.
const Case kNulCases[] = {
    {"NUL inside the source name",
     WithNul("Back\0up 3 W x\n"),
     kAtSource + "Source name must not contain a NUL character\n",
     {Loaded()},
     1},
    {"NUL before the source name",
     WithNul("\0Backup 3 W x\n"),
     kAtSource + "Source name must not contain a NUL character\n",
     {Loaded()},
     1},
    {"NUL inside the description", WithNul("Backup 3 W Disk\0full\n"),
     kAtDescription + "Description must not contain a NUL character\n", Registered("Backup"), 1},
    {"NUL in the severity word is no matter", WithNul("Backup 3 W\0x Full\n"), kOk,
     Wrote("Backup", 3, 2, "Full")},
};

// The two source name rows expect Loaded() alone, since the refusal comes before registration,
// while the description row expects the source to be registered already. In the severity word only
// the W counts, and the rest is read past up to the blank, so Full is still the description.
INSTANTIATE_TEST_SUITE_P(NulInAnswers, SamplerTest,
                         testing::Combine(testing::ValuesIn(kNulCases), testing::Bool()), CaseName);

// Answers saved by an editor that puts a UTF-8 byte order mark first: the
// mark is no part of the source name.  Anywhere else its bytes are text.
const Case kByteOrderMarkCases[] = {
    {"mark before the first answer",
     "\xEF\xBB\xBF"
     "Backup\r\n3\r\nW\r\nFull\r\n",
     kOk, Wrote("Backup", 3, 2, "Full")},
    {"mark, then an empty line", "\xEF\xBB\xBF\r\nBackup 3 W Full\n", kOk,
     Wrote("Backup", 3, 2, "Full")},
    {"only the mark", "\xEF\xBB\xBF", kAtSource + kNoSource, {Loaded()}, 1},
    {"the mark's bytes later are text",
     "Backup 3 W \xEF\xBB\xBF"
     "Full\n",
     kOk,
     Wrote("Backup", 3, 2,
           "\xEF\xBB\xBF"
           "Full")},
    {"half a mark is text",
     "\xEF\xBB"
     "Backup 3 W Full\n",
     kOk,
     Wrote("\xEF\xBB"
           "Backup",
           3, 2, "Full")},
};

// The literals in this table are split after the mark because a hex escape takes in every hex
// digit that follows it: written in one piece, \xBF would swallow the B, a and c of Backup, or the
// F of Full.
INSTANTIATE_TEST_SUITE_P(ByteOrderMark, SamplerTest,
                         testing::Combine(testing::ValuesIn(kByteOrderMarkCases), testing::Bool()),
                         CaseName);

#ifdef _WIN32
// Ctrl+Z (0x1A) typed at the start of a line ends the input, as Windows
// console users expect; inside an answer it would have cut the answer
// short, so the answer is refused whole, as one with a NUL is.
const Case kCtrlZCases[] = {
    {"Ctrl+Z inside the description", "Backup\n3\nW\nDisk\x1ANearlyFull\n",
     kAtDescription + "Description must not contain a Ctrl+Z character\n", Registered("Backup"), 1},
    {"Ctrl+Z inside the source name",
     "Back\x1Aup 3 W x\n",
     kAtSource + "Source name must not contain a Ctrl+Z character\n",
     {Loaded()},
     1},
    {"Ctrl+Z ending the description", "Backup 3 W Full\x1A",
     kAtDescription + "Description must not contain a Ctrl+Z character\n", Registered("Backup"), 1},
    {"Ctrl+Z at the start of the input",
     "\x1A\r\nBackup 3 W x\n",
     kAtSource + kNoSource,
     {Loaded()},
     1},
    {"Ctrl+Z at the start of a line ends it", "Backup\r\n3\r\nW\r\n\x1A\r\nFull\r\n",
     kAtDescription + kNoDescription, Registered("Backup"), 1},
    {"Ctrl+Z after the last answer's line", "Backup 3 W Full\r\n\x1A", kOk,
     Wrote("Backup", 3, 2, "Full")},
    {"Ctrl+Z at a line's start ends the number question", "Backup\n\x1A\n3 W x\n",
     kAtNumber + kRangeMessage, Registered("Backup"), 1},
    // Only the severity word's first character counts, yet a Ctrl+Z after
    // it was meant as the end of the input: no record is written from what
    // follows it.
    {"Ctrl+Z inside the severity word", "Backup 3 W\x1A Full\n", kAtSeverity + kSeverityMessage,
     Registered("Backup"), 1},
    {"Ctrl+Z ending the severity's line", "Backup\r\n3\r\nW\x1A\r\nFull\r\n",
     kAtSeverity + kSeverityMessage, Registered("Backup"), 1},
};

INSTANTIATE_TEST_SUITE_P(CtrlZ, SamplerTest,
                         testing::Combine(testing::ValuesIn(kCtrlZCases), testing::Bool()),
                         CaseName);

// After a byte order mark the answers are UTF-8: each text answer goes to
// the library converted once to the ANSI code page (1252 here), as the
// command line is, a character the code page lacks as one '?'; one that is
// no UTF-8 is refused.  Its limit counts the bytes the library receives.
const std::string kMark = "\xEF\xBB\xBF";
const std::string kSourceNotUtf8 = "Source name must be valid UTF-8 after a byte order mark\n";
const std::string kDescriptionNotUtf8 = "Description must be valid UTF-8 after a byte order mark\n";

std::string Times(size_t n, const std::string& s) {
  std::string r;
  while (n--) r += s;
  return r;
}

TEST(SamplerOutput, AnswersAfterAByteOrderMarkAreUtf8) {
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page is " << GetACP();
  const std::string e = "\xC3\xA9";  // U+00E9 in UTF-8, 0xE9 in the code page
  ExpectRuns({
      {"description in UTF-8", kMark + "Backup\n3\nW\nCaf" + e + "\n", kOk,
       Wrote("Backup", 3, 2, "Caf\xE9")},
      {"source name in UTF-8, the same to both calls", kMark + "Caf" + e + " 3 W x\n", kOk,
       Wrote("Caf\xE9", 3, 2, "x")},
      {"characters the code page lacks, one mark each",
       kMark + "Backup 3 W \xE2\x88\x9E\xF0\x9F\x98\x80\xEF\xBC\xBC\n", kOk,
       Wrote("Backup", 3, 2, "???")},
      {"without a mark the bytes pass unchanged", "Backup 3 W Caf" + e + "\n", kOk,
       Wrote("Backup", 3, 2, "Caf" + e)},
      {"description in code page 1252 after a mark", kMark + "Backup 3 W Caf\xE9\n",
       kAtDescription + kDescriptionNotUtf8, Registered("Backup"), 1},
      {"description cut inside a character", kMark + "Backup 3 W Caf\xC3",
       kAtDescription + kDescriptionNotUtf8, Registered("Backup"), 1},
      {"source name no UTF-8",
       kMark + "Caf\xE9 3 W x\n",
       kAtSource + kSourceNotUtf8,
       {Loaded()},
       1},
      {"1023 two-byte characters are 1023 bytes", kMark + "Backup 3 W " + Times(1023, e) + "\n",
       kOk, Wrote("Backup", 3, 2, Repeat(1023, '\xE9'))},
      {"1024 are too long", kMark + "Backup 3 W " + Times(1024, e) + "\n",
       kAtDescription + kDescriptionTooLong, Registered("Backup"), 1},
      {"131 four-byte characters are 131 marks",
       kMark + Times(131, "\xF0\x9F\x98\x80") + " 3 W x\n", kOk,
       Wrote(Repeat(131, '?'), 3, 2, "x")},
      {"132 are too long",
       kMark + Times(132, e) + " 3 W x\n",
       kAtSource + kSourceTooLong,
       {Loaded()},
       1},
  });
}

// In code page 932 (run alone with LC_ALL=ja_JP.UTF-8) 0x82 opens a
// double-byte character: an answer that ends there would reach the library
// with that byte dropped by its conversion, so it is refused before the
// library is called.
TEST(SamplerDoubleByte, AnswerEndingInsideACharacterIsRefused) {
  if (GetACP() != 932) GTEST_SKIP() << "ANSI code page is " << GetACP();
  const std::string kSourceCut = "Source name must not end inside a double-byte character\n";
  const std::string kDescriptionCut = "Description must not end inside a double-byte character\n";
  ExpectRuns({
      {"description ends in a lead byte", "Backup 3 W ab\x82\n", kAtDescription + kDescriptionCut,
       Registered("Backup"), 1},
      {"description of a lead byte before a blank", "Backup 3 W \x82 x\n",
       kAtDescription + kDescriptionCut, Registered("Backup"), 1},
      {"description ends in a lead byte at the end of the input", "Backup 3 W ab\x82",
       kAtDescription + kDescriptionCut, Registered("Backup"), 1},
      {"source name ends in a lead byte",
       "Back\x82 3 W x\n",
       kAtSource + kSourceCut,
       {Loaded()},
       1},
      {"a lead byte as second byte is whole", "Backup 3 W ab\x82\x82\n", kOk,
       Wrote("Backup", 3, 2, "ab\x82\x82")},
      {"whole characters, one ending in 0x5C", "\x95\x5C 3 W ab\x82\xA0\x95\x5C\n", kOk,
       Wrote("\x95\x5C", 3, 2, "ab\x82\xA0\x95\x5C")},
  });
}

// UTF-8 after a byte order mark, in code page 932: nihon, two characters
// of two bytes each, the second ending in no 0x5C.
TEST(SamplerDoubleByte, AnswersAfterAByteOrderMarkAreUtf8) {
  if (GetACP() != 932) GTEST_SKIP() << "ANSI code page is " << GetACP();
  ExpectRuns({
      {"nihon", kMark + "Backup\n3\nW\n\xE6\x97\xA5\xE6\x9C\xAC\n", kOk,
       Wrote("Backup", 3, 2, "\x93\xFA\x96\x7B")},
      {"hyou, ending in 0x5C", kMark + "\xE8\xA1\xA8 3 W x\n", kOk, Wrote("\x95\x5C", 3, 2, "x")},
  });
}

// The limits count the bytes the library receives: in code page 932 a
// hiragana a is two, so 65 of them and one ASCII letter make 131 bytes
// of source name, 511 and one make 1023 of description.
TEST(SamplerDoubleByte, LimitsCountBytesOfTheCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "ANSI code page is " << GetACP();
  const std::string a = "\x82\xA0";
  const std::string a8 = "\xE3\x81\x82";  // the same in UTF-8
  ExpectRuns({
      {"source name of 131 bytes", Times(65, a) + "n 3 W x\n", kOk,
       Wrote(Times(65, a) + "n", 3, 2, "x")},
      {"source name of 132 bytes",
       Times(66, a) + " 3 W x\n",
       kAtSource + kSourceTooLong,
       {Loaded()},
       1},
      {"description of 1023 bytes", "Backup 3 W " + Times(511, a) + "d\n", kOk,
       Wrote("Backup", 3, 2, Times(511, a) + "d")},
      {"description of 1024 bytes", "Backup 3 W " + Times(512, a) + "\n",
       kAtDescription + kDescriptionTooLong, Registered("Backup"), 1},
      {"UTF-8 source name of 131 bytes in the code page", kMark + Times(65, a8) + "n 3 W x\n", kOk,
       Wrote(Times(65, a) + "n", 3, 2, "x")},
      {"UTF-8 source name of 132 bytes in the code page",
       kMark + Times(66, a8) + " 3 W x\n",
       kAtSource + kSourceTooLong,
       {Loaded()},
       1},
      {"UTF-8 description of 1023 bytes in the code page",
       kMark + "Backup 3 W " + Times(511, a8) + "d\n", kOk,
       Wrote("Backup", 3, 2, Times(511, a) + "d")},
      {"UTF-8 description of 1024 bytes in the code page",
       kMark + "Backup 3 W " + Times(512, a8) + "\n", kAtDescription + kDescriptionTooLong,
       Registered("Backup"), 1},
  });
}
#endif

// Unlike the table's runs, this one asks for the tool's output through a pipe as well. Text still
// held in a buffer and lost when the tool exits would be missing from the comparison with the full
// dialogue.
TEST(SamplerOutput, DialogueThroughAPipeArrivesWhole) {
  harness::Sandbox box("Sampler", TestLibrary::kFull);
  harness::RunOptions options;
  options.input = "Backup\r\n3\r\nW\r\nFull\r\n";
  options.input_from_pipe = true;
  options.output_to_pipe = true;
  harness::ProcessResult run = box.Run("", options);
  EXPECT_EQ(run.out, harness::AsTextStream(kOk));
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(box.Calls(), Wrote("Backup", 3, 2, "Full"));
}

#ifdef _WIN32
// What reached the system's event log: Sampler beside the bundled library,
// whose calls Wine's trace shows.  Registering a source writes the prefix's
// registry, so each source is removed again.
using harness::RegisteredSource;

// The source's name with this process's id, so that runs side by side
// register names of their own.
std::string Unique(const std::string& name) { return name + std::to_string(GetCurrentProcessId()); }

// Filled in by position, like Case. The first three answers and the text are kept apart here
// because the source is made unique before the input is put together.
struct EventLogCase {
  const char* what;
  std::string source;  // a single word
  // Two answers as typed on one line, such as "3 W"; the test adds the line feed.
  std::string number_and_severity;
  // The Windows event type: 1 for error, 2 for warning, 4 for information.
  uint32_t type;
  // Equal to the message number typed, in every row.
  uint32_t event_id;
  std::string text;  // a single word, in the ANSI code page
};

void PrintTo(const EventLogCase& c, std::ostream* os) { *os << c.what; }

// Covers the five message numbers and the three event types. The error row types S, since the tool
// refuses E. The last row has bytes above 127 in both source and text, which reach the event log
// as characters of the ANSI code page.
const EventLogCase kEventLogCases[] = {
    {"warning, number 3", "VantorBackup", "3 W", 2, 3, "DiskNearlyFull"},
    {"error, number 1", "VantorBackup", "1 S", 1, 1, "DiskFull"},
    {"information, number 5", "VantorBackup", "5 i", 4, 5, "Done"},
    {"number 2", "VantorBackup", "2 w", 2, 2, "x"},
    {"number 4", "VantorBackup", "4 I", 4, 4, "x"},
    {"bytes above 127", "VantorSauvegarde\xE9t\xE9", "3 W", 2, 3, "Caf\xE9\xC0\xFF"},
};

// Runs the tool once against the bundled library and compares the event log calls of that process
// with those expected for a single record. GTEST_SKIP returns from this function only, not from
// the test that called it, so callers should do nothing after it. The macro also needs the return
// type to be void.
void ExpectOneRecord(const std::string& source, const std::string& answers, uint32_t type,
                     uint32_t event_id, const std::u16string& text) {
  // Created before the tool starts, and checked before anything is registered, so a machine
  // without a usable trace skips without touching the registry.
  harness::EventLogTrace trace;
  if (!trace.unavailable().empty()) GTEST_SKIP() << trace.unavailable();
  // Declared ahead of the run, so that it goes out of scope after the tool has ended, and does so
  // even when an expectation below fails.
  RegisteredSource registered(source);
  // The bundled library takes the place of the test library here, so the evidence is the trace and
  // not box.Calls().
  harness::Sandbox box("Sampler", TestLibrary::kBundled);
  harness::RunOptions options;
  options.input = source + "\n" + answers;
  harness::ProcessResult run = box.Run("", options);
  EXPECT_EQ(run.out, harness::AsTextStream(kOk));
  EXPECT_EQ(run.exit_code, 0u);
  // Filtered by process id, so that only this run's calls are compared.
  EXPECT_EQ(trace.CallsOf(run.process_id), harness::OneRecordCalls(source, type, event_id, text));
}

// A suite of its own, because its parameter is the bare row: these cases are not doubled for file
// and pipe.
class SamplerEventLogTest : public testing::TestWithParam<EventLogCase> {};

TEST_P(SamplerEventLogTest, ReportsOneRecordAndDeregisters) {
  const EventLogCase& c = GetParam();
  // The text is used in two forms: its raw bytes as the typed answer, and its UTF-16 conversion as
  // what the trace should show. The first row sends "3 W", a line feed, then "DiskNearlyFull" and
  // a line feed.
  ExpectOneRecord(Unique(c.source), c.number_and_severity + "\n" + c.text + "\n", c.type,
                  c.event_id, harness::FromAnsiCodePage(c.text));
}

// The name Table can be used again because it belongs to a different suite.
INSTANTIATE_TEST_SUITE_P(Table, SamplerEventLogTest, testing::ValuesIn(kEventLogCases),
                         harness::CaseName<EventLogCase>);

// Double-byte text has second bytes that look like ASCII, so code that handled it byte by byte
// could take the last one for a path separator or an escape. Under another code page the same
// bytes would mean other characters, hence the skip.
TEST(SamplerEventLog, DoubleByteTextInCodePage932) {
  // Run alone with LC_ALL=ja_JP.UTF-8.  The text ends in 0x95 0x5C, whose
  // second byte is a backslash.
  if (GetACP() != 932) GTEST_SKIP() << "ANSI code page is " << GetACP();
  // The text is five characters of two bytes each, and the source name is the first two of them.
  // The expected UTF-16 is written out by hand, unlike in the table, so this case does not depend
  // on the harness's conversion.
  ExpectOneRecord(Unique("\x93\xFA\x96\x7B"), "4 I\n\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\x5C\n", 4,
                  4, u"\u65E5\u672C\u8A9E\u306E\u8868");
}

// The number is refused only after the source has been registered. The run therefore still needs
// the registry clean-up, although it must make no event log call at all.
TEST(SamplerEventLog, RefusedAnswerReachesNoEventLog) {
  harness::EventLogTrace trace;
  if (!trace.unavailable().empty()) GTEST_SKIP() << trace.unavailable();
  std::string source = Unique("VantorRefused");
  RegisteredSource registered(source);
  harness::Sandbox box("Sampler", TestLibrary::kBundled);
  harness::RunOptions options;
  // 9 lies outside 1 to 5; the valid severity and text after it are there to show that they are
  // not used.
  options.input = source + " 9 W x\n";
  harness::ProcessResult run = box.Run("", options);
  EXPECT_EQ(run.out, harness::AsTextStream(kAtNumber + kRangeMessage));
  EXPECT_EQ(run.exit_code, 1u);
  // An empty list proves something only because an unavailable trace has already skipped the test
  // above.
  EXPECT_EQ(trace.CallsOf(run.process_id), std::vector<harness::EventLogCall>{});
}
#endif

}  // namespace
