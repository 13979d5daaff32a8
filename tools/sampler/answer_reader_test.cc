/*
 * Checks the answer readers for both the answer they give and the input they leave behind, since
 * leftovers become the next answer. Tables of cases drive one parameterized test for each of the
 * word, number and severity readers over a TextSource, and another reads words through AnswerInput
 * until the input ends. The last group runs the four questions in order over a real C stream by
 * way of Dialogue, which packs the answers and the unread remainder into one string to compare.
 */
#include "tools/sampler/answer_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "tests/harness/case_name.h"
#include "tests/harness/temporary_stream.h"

namespace {

using answer_reader::kDescriptionCapacity;
using answer_reader::kSeverityCapacity;
using answer_reader::kSourceNameCapacity;
using answer_reader::TextSource;
using answer_reader::Word;
using answer_reader::WordOutcome;

std::string Repeat(size_t n, char c = 'a') { return std::string(n, c); }

// ---- Words ---------------------------------------------------------------

struct WordCase {
  const char* what;
  std::string input;
  // Rows that are not about length pass a plain 131; the rows at and over a limit use the named
  // constants, so they follow the header.
  size_t capacity;
  WordOutcome outcome;
  std::string text;
  std::string rest;  // what the next question gets
};

// The lengths in the long rows add up: of 5000 characters 131 are taken and 4869 stay. A word of
// exactly the capacity is still taken whole, because the limit only matters when one more word
// character follows.
const WordCase kWordCases[] = {
    {"one word and its line end", "Backup\n", 131, WordOutcome::kTaken, "Backup", "\n"},
    {"CR LF line end: the CR stays as white space", "Backup\r\n", 131, WordOutcome::kTaken,
     "Backup", "\r\n"},
    {"empty lines and blanks first", "\n\n  \t\r\n\v\f Backup x", 131, WordOutcome::kTaken,
     "Backup", " x"},
    {"the rest of the line is left", "Backup Daily 3\n", 131, WordOutcome::kTaken, "Backup",
     " Daily 3\n"},
    {"ends at the end of the input", "Backup", 131, WordOutcome::kTaken, "Backup", ""},
    {"punctuation and digits are word characters", "C:\\logs\\a.b-3\n", 131, WordOutcome::kTaken,
     "C:\\logs\\a.b-3", "\n"},
    {"bytes above 127 are not white space", "\xA0\x85\xE9t\xE9 x", 131, WordOutcome::kTaken,
     "\xA0\x85\xE9t\xE9", " x"},
    {"nothing at all", "", 131, WordOutcome::kInputEnded, "", ""},
    {"only white space", " \r\n\n\t", 131, WordOutcome::kInputEnded, "", ""},
    {"source name at its capacity", Repeat(131) + "\n", kSourceNameCapacity, WordOutcome::kTaken,
     Repeat(131), "\n"},
    {"source name at its capacity, input ends", Repeat(131), kSourceNameCapacity,
     WordOutcome::kTaken, Repeat(131), ""},
    {"source name one over", Repeat(132) + "\n", kSourceNameCapacity, WordOutcome::kTooLong,
     Repeat(131), "a\n"},
    {"source name far over", Repeat(5000) + " 3", kSourceNameCapacity, WordOutcome::kTooLong,
     Repeat(131), Repeat(4869) + " 3"},
    {"description at its capacity", Repeat(1023, 'd') + "\r\n", kDescriptionCapacity,
     WordOutcome::kTaken, Repeat(1023, 'd'), "\r\n"},
    {"description one over", Repeat(1024, 'd'), kDescriptionCapacity, WordOutcome::kTooLong,
     Repeat(1023, 'd'), "d"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WordCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.what; }

class ReadWordTest : public testing::TestWithParam<WordCase> {};

TEST_P(ReadWordTest, TakesOneBoundedWord) {
  const WordCase& c = GetParam();
  // TextSource keeps only a view, so the string it reads must outlive it; the test parameter does.
  TextSource in(c.input);
  Word word = answer_reader::ReadWord(in, c.capacity);
  EXPECT_EQ(word.outcome, c.outcome);
  EXPECT_EQ(word.text, c.text);
  EXPECT_EQ(in.rest(), c.rest);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadWordTest, testing::ValuesIn(kWordCases),
                         harness::DescriptionName<WordCase>);

// ---- Message number ------------------------------------------------------

struct NumberCase {
  const char* what;
  std::string input;
  // Holds nothing where the answer must be refused, which is different from holding 0.
  std::optional<int32_t> number;
  std::string rest;  // left for the severity question (when there is one)
};

// The wrapping rows are built from powers of two: 4294967297 is 2^32 + 1, 4294967299 is 2^32 + 3
// and 18446744073709551621 is 2^64 + 5. A reader that let its total overflow would see 1, 3 or 5
// and accept them.
const NumberCase kNumberCases[] = {
    {"3", "3\n", 3, "\n"},
    {"lowest", "1\n", 1, "\n"},
    {"highest", "5\r\n", 5, "\r\n"},
    {"after empty lines and blanks", "\n \r\n\t 4 W", 4, " W"},
    {"plus sign", "+4\n", 4, "\n"},
    {"leading zero", "05\n", 5, "\n"},
    {"many leading zeros", Repeat(300, '0') + "2 x", 2, " x"},
    {"glued to a word", "3W x", 3, "W x"},
    {"decimal point", "3.7\n", 3, ".7\n"},
    {"0x prefix reads as 0", "0x3\n", std::nullopt, "x3\n"},
    {"0", "0\n", std::nullopt, "\n"},
    {"6", "6\n", std::nullopt, "\n"},
    {"-1", "-1\n", std::nullopt, "\n"},
    {"-3: the sign counts", "-3\n", std::nullopt, "\n"},
    {"-0", "-0\n", std::nullopt, "\n"},
    {"wraps to 1 in 32 bits", "4294967297\n", std::nullopt, "\n"},
    {"wraps to 3 in 32 bits", "4294967299\n", std::nullopt, "\n"},
    {"wraps to 5 in 64 bits", "18446744073709551621\n", std::nullopt, "\n"},
    {"just past 32 bits signed", "2147483648\n", std::nullopt, "\n"},
    {"digits far beyond 64 bits", Repeat(400, '9') + "\n", std::nullopt, "\n"},
    {"a word", "three\n", std::nullopt, "three\n"},
    {"sign alone", "+\n", std::nullopt, "\n"},
    {"blank between sign and digits", "+ 3\n", std::nullopt, " 3\n"},
    {"two signs", "--3\n", std::nullopt, "-3\n"},
    {"input ends", "", std::nullopt, ""},
    {"input ends after white space", "\n\n ", std::nullopt, ""},
    {"input ends after a sign", "+", std::nullopt, ""},
    {"input ends after the digits", "2", 2, ""},
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.what; }

class ReadMessageNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadMessageNumberTest, JudgesTheTrueValue) {
  const NumberCase& c = GetParam();
  TextSource in(c.input);
  EXPECT_EQ(answer_reader::ReadMessageNumber(in), c.number);
  // The remainder is compared only where a number is expected; in the other rows `rest` does not
  // affect the result.
  if (c.number) {
    EXPECT_EQ(in.rest(), c.rest);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadMessageNumberTest, testing::ValuesIn(kNumberCases),
                         harness::DescriptionName<NumberCase>);

// ---- Severity word -------------------------------------------------------

struct SeverityCase {
  const char* what;
  std::string input;
  std::optional<char> letter;
  std::string rest;  // left for the description
  // Same default as the reader's own parameter. EOF can never match, because the reader's loop
  // stops at EOF before comparing.
  int refused = EOF;
};

// The capacity rows hold 31 and 32 characters and expect the same result, since this reader has no
// length limit. Literals are split after \x1A because a hex escape takes every hex digit that
// follows, and the F of "Full" is one.
const SeverityCase kSeverityCases[] = {
    {"one letter", "W\n", 'W', "\n"},
    {"a word", "warning x", 'w', " x"},
    {"after the line end the number left", "\r\n\nInfo\r\n", 'I', "\r\n"},
    {"what a decimal point leaves", ".7\n", '.', "\n"},
    {"at its capacity", "S" + Repeat(kSeverityCapacity - 1) + " desc", 'S', " desc"},
    {"one over: taken whole", "S" + Repeat(kSeverityCapacity) + " desc", 'S', " desc"},
    {"far over: taken whole", "S" + Repeat(5000) + "\ndesc", 'S', "\ndesc"},
    {"over and the input ends", "S" + Repeat(100), 'S', ""},
    {"byte above 127", "\xC9t\xE9 x", '\xC9', " x"},
    {"input ends", "", std::nullopt, ""},
    {"input ends after empty lines", "\r\n\n", std::nullopt, ""},
    {"refused byte inside: taken whole, no letter",
     "W\x1A"
     "Full x",
     std::nullopt, " x", 0x1A},
    {"refused byte last", "W\x1A\r\nFull", std::nullopt, "\r\nFull", 0x1A},
    {"no byte refused: Ctrl+Z is ordinary",
     "W\x1A"
     "Full x",
     'W', " x"},
};

void PrintTo(const SeverityCase& c, std::ostream* os) { *os << c.what; }

class ReadSeverityLetterTest : public testing::TestWithParam<SeverityCase> {};

TEST_P(ReadSeverityLetterTest, TakesTheWholeWordGivesItsFirstCharacter) {
  const SeverityCase& c = GetParam();
  TextSource in(c.input);
  EXPECT_EQ(answer_reader::ReadSeverityLetter(in, c.refused), c.letter);
  // Compared even when no letter is expected: a refused word must be consumed too, or its tail
  // would answer the description question.
  EXPECT_EQ(in.rest(), c.rest);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadSeverityLetterTest, testing::ValuesIn(kSeverityCases),
                         harness::DescriptionName<SeverityCase>);

// ---- Answers as a console or file gives them ----------------------------

struct InputCase {
  const char* what;
  std::string input;
  bool ctrl_z_ends_input;
  std::string words;  // every word read until the input ended, "|" between
};

// What decides a Ctrl+Z row is the character taken just before it. In "a\n \x1A b" the LF marks a
// line start, the blank after it clears that again, and so the Ctrl+Z is read as a word. The mark
// is looked for once only, which is why a second one comes out as text.
const InputCase kInputCases[] = {
    {"a byte order mark first is skipped",
     "\xEF\xBB\xBF"
     "Backup 3\n",
     false, "Backup|3"},
    {"so is one before an empty line", "\xEF\xBB\xBF\r\nBackup\r\n", false, "Backup"},
    {"only the mark", "\xEF\xBB\xBF", false, ""},
    {"half a mark is text",
     "\xEF\xBB"
     "Backup\n",
     false,
     "\xEF\xBB"
     "Backup"},
    {"a first byte of a mark is text",
     "\xEF"
     "x y",
     false,
     "\xEF"
     "x|y"},
    {"a mark later is text",
     "a \xEF\xBB\xBF"
     "b",
     false,
     "a|\xEF\xBB\xBF"
     "b"},
    {"two marks: the second is text",
     "\xEF\xBB\xBF\xEF\xBB\xBF"
     "a",
     false,
     "\xEF\xBB\xBF"
     "a"},
    {"Ctrl+Z at the start ends the input", "\x1A\r\nBackup\n", true, ""},
    {"Ctrl+Z at a line's start ends it", "Backup\r\n\x1A\r\n3\r\n", true, "Backup"},
    {"after a bare LF too",
     "Backup\n\x1A"
     "3",
     true, "Backup"},
    {"after the mark, still the start",
     "\xEF\xBB\xBF\x1A"
     "Backup",
     true, ""},
    {"Ctrl+Z inside a word stays in it",
     "Disk\x1A"
     "Full x\n",
     true,
     "Disk\x1A"
     "Full|x"},
    {"Ctrl+Z after blanks is no line start", "a\n \x1A b", true, "a|\x1A|b"},
    {"Ctrl+Z after a CR alone is no line start",
     "a\r\x1A"
     "b",
     true,
     "a|\x1A"
     "b"},
    {"where Ctrl+Z means nothing, it is text", "\x1A\nBackup\n", false, "\x1A|Backup"},
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.what; }

class AnswerInputTest : public testing::TestWithParam<InputCase> {};

TEST_P(AnswerInputTest, GivesTheAnswersTheirUserMeant) {
  const InputCase& c = GetParam();
  // Declared before the AnswerInput, which keeps a reference to it.
  TextSource bytes(c.input);
  answer_reader::AnswerInput in(bytes, c.ctrl_z_ends_input);
  std::string words;
  // Ends on the first word that is not taken whole. The rows stay far below the capacity, so in
  // practice that is the end of the input.
  for (;;) {
    Word word = answer_reader::ReadWord(in, kSourceNameCapacity);
    if (word.outcome != WordOutcome::kTaken) break;
    words += (words.empty() ? "" : "|") + word.text;
  }
  EXPECT_EQ(words, c.words);
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerInputTest, testing::ValuesIn(kInputCases));

// ---- One stream for all four questions -----------------------------------

// Answers to the four questions in turn, read from one real C stream the
// way the tool reads them; "!" marks a refused or missing answer.
std::string Dialogue(const std::string& input) {
  FILE* f = harness::OpenTemporaryStream();
  // Matches no expected string, so the calling test fails and shows the reason.
  if (!f) return "no temporary file";
  fwrite(input.data(), 1, input.size(), f);
  // Goes back to the first byte, and is also the repositioning C requires between writing and
  // reading the same stream.
  rewind(f);
  std::string seen;
  {
    // Lives in its own block so that its destructor has pushed the held character back before the
    // remainder is read below.
    answer_reader::StreamSource in(f);
    Word source = answer_reader::ReadWord(in, kSourceNameCapacity);
    seen += source.outcome == WordOutcome::kTaken ? source.text : "!";
    if (auto number = answer_reader::ReadMessageNumber(in))
      seen += "|" + std::to_string(*number);
    else
      seen += "|!";
    if (auto letter = answer_reader::ReadSeverityLetter(in))
      seen += std::string("|") + *letter;
    else
      seen += "|!";
    Word text = answer_reader::ReadWord(in, kDescriptionCapacity);
    seen += "|" + (text.outcome == WordOutcome::kTaken ? text.text : std::string("!"));
  }
  // The character that ended the last answer goes back to the stream.
  std::string rest;
  // `c` is an int so that a byte 0xFF is not mistaken for EOF.
  for (int c; (c = getc(f)) != EOF;) rest.push_back(static_cast<char>(c));
  fclose(f);
  return seen + "#" + rest;
}

// Each question skips the line end the previous one left, so only the last line end remains. With
// CR LF the CR ends "Full", is held and pushed back, and both characters show up after the "#".
TEST(AnswerStream, OneAnswerPerLine) {
  EXPECT_EQ(Dialogue("Backup\n3\nW\nFull\n"), "Backup|3|W|Full#\n");
  EXPECT_EQ(Dialogue("Backup\r\n3\r\nW\r\nFull\r\n"), "Backup|3|W|Full#\r\n");
}

TEST(AnswerStream, AllFourOnOneLine) {
  EXPECT_EQ(Dialogue("Backup 3 W Full\n"), "Backup|3|W|Full#\n");
}

TEST(AnswerStream, EmptyLinesAndBlankLinesAreSkippedAtEveryQuestion) {
  EXPECT_EQ(Dialogue("\n  \nBackup\n\n\t\n3\r\n\r\nW\n \n\nFull\n"), "Backup|3|W|Full#\n");
}

// In the first case the number reader stops at the B without taking it. The severity reader then
// takes all of "Backup" and gives B, which leaves 3 as the description.
TEST(AnswerStream, RestOfALineAnswersTheNextQuestion) {
  // A two-word source name leaves its second word to the number question.
  EXPECT_EQ(Dialogue("Daily Backup\n3\n"), "Daily|!|B|3#\n");
  // A number glued to a letter: the letter is the severity.
  EXPECT_EQ(Dialogue("Backup\n3W\nFull\n"), "Backup|3|W|Full#\n");
  // A severity of several words: the second word is the description and
  // the rest of the line stays unread.
  EXPECT_EQ(Dialogue("Backup\n3\nWarn Disk nearly full\n"), "Backup|3|W|Disk# nearly full\n");
}

// The severity word has 41 characters, past kSeverityCapacity of 31. Stopping at that limit would
// leave ten x characters to be read as the description.
TEST(AnswerStream, LongSeverityLeavesNothingOfItselfForTheDescription) {
  EXPECT_EQ(Dialogue("Backup 3 W" + Repeat(40, 'x') + " Full\n"), "Backup|3|W|Full#\n");
}

TEST(AnswerStream, HugeDigitRunIsReadWholeAndJudgedByValue) {
  EXPECT_EQ(Dialogue("Backup " + Repeat(100000, '0') + "4 I Full"), "Backup|4|I|Full#");
  EXPECT_EQ(Dialogue("Backup 1" + Repeat(100000, '0') + "1 I Full"), "Backup|!|I|Full#");
}

// Once the end is reached, each later question also gets nothing. The remainder is empty even
// after a final line end, because the next question skipped it while looking for an answer, and a
// held EOF is not pushed back.
TEST(AnswerStream, InputEndingAtEachQuestion) {
  EXPECT_EQ(Dialogue(""), "!|!|!|!#");
  EXPECT_EQ(Dialogue("Backup\n"), "Backup|!|!|!#");
  EXPECT_EQ(Dialogue("Backup\n3\n"), "Backup|3|!|!#");
  EXPECT_EQ(Dialogue("Backup\n3\nW\n"), "Backup|3|W|!#");
  EXPECT_EQ(Dialogue("Backup\n3\nW\nFull"), "Backup|3|W|Full#");
}

}  // namespace
