// Reading Sampler's answers from one shared input stream: words and a
// signed decimal number, each after skipping white space (empty lines
// included), the character that ends an answer left for the next question.
// Every answer is bounded: nothing is stored beyond its capacity, and a
// number is judged by its true value however many digits it has.
#ifndef VANTOR_TOOLS_SAMPLER_ANSWER_READER_H_
#define VANTOR_TOOLS_SAMPLER_ANSWER_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ansi_text.h"

namespace answer_reader {

// Longest answers, in bytes as the library receives them, of the ANSI code
// page on Windows (the library strings add their NUL).
inline constexpr size_t kSourceNameCapacity = 131;
inline constexpr size_t kSeverityCapacity = 31;  // only its first character counts
inline constexpr size_t kDescriptionCapacity = 1023;

// Where answers come from, one character at a time.  Peek gives the next
// character (0 to 255) or EOF without taking it; Take consumes it.
class CharacterSource {
 public:
  virtual ~CharacterSource() = default;
  virtual int Peek() = 0;
  virtual void Take() = 0;
};

// A C stream.  The character that ends an answer is read but not taken, and
// goes back into the stream when the source goes away.
class StreamSource : public CharacterSource {
 public:
  explicit StreamSource(FILE* in) : in_(in) {}
  ~StreamSource() override;
  StreamSource(const StreamSource&) = delete;
  StreamSource& operator=(const StreamSource&) = delete;
  int Peek() override;
  void Take() override { held_ = false; }

 private:
  FILE* in_;
  int next_ = EOF;
  bool held_ = false;
};

// Bytes in memory, for tests and fuzzing.
class TextSource : public CharacterSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  int Peek() override;
  void Take() override;
  // What no answer has taken yet.
  std::string_view rest() const { return text_.substr(position_); }

 private:
  std::string_view text_;
  size_t position_ = 0;
};

// Ctrl+Z (0x1A) is how a console user ends the input on Windows: typed at
// the start of a line, it ends the input there, as the C runtime's text
// mode would have it.  Anywhere else it is part of an answer, where the
// text mode would have cut the answer short; the tool refuses such an
// answer.  Other systems give the byte no meaning.
inline constexpr int kCtrlZ = 0x1A;
#ifdef _WIN32
inline constexpr bool kCtrlZEndsInput = true;
#else
inline constexpr bool kCtrlZEndsInput = false;
#endif

// On Windows answers after a UTF-8 byte order mark are UTF-8, which each
// text answer is converted from; elsewhere every answer is bytes as they
// come, the mark only skipped.
#ifdef _WIN32
inline constexpr bool kMarkedAnswersAreConverted = true;
#else
inline constexpr bool kMarkedAnswersAreConverted = false;
#endif

// The most bytes of UTF-8 that one character takes, and so the most that
// a text answer takes for each byte it has in the ANSI code page.
inline constexpr size_t kMaxUtf8CharacterBytes = 4;

// The answers as a user's console or file gives them: the bytes of
// `bytes`, less a UTF-8 byte order mark at the very start (editors save
// one before the first answer), and, with `ctrl_z_ends_input`, ending at
// a Ctrl+Z that begins a line.  Line ends need nothing more: CR and LF
// are both white space between answers, and a line begins after the LF.
class AnswerInput : public CharacterSource {
 public:
  AnswerInput(CharacterSource& bytes, bool ctrl_z_ends_input)
      : bytes_(bytes), ctrl_z_ends_input_(ctrl_z_ends_input) {}
  int Peek() override;
  void Take() override;
  // Whether the answers began with a byte order mark, which says they are
  // UTF-8 (looked for now if no answer has been read yet).
  bool MarkedUtf8();

 private:
  void SkipByteOrderMark();

  CharacterSource& bytes_;
  bool ctrl_z_ends_input_;
  bool started_ = false;
  bool marked_utf8_ = false;
  std::string held_;  // taken while looking for a byte order mark that was none
  bool at_line_start_ = true;
  bool ended_ = false;
};

enum class WordOutcome {
  kTaken,       // `text` holds the whole word
  kTooLong,     // the word goes on past the capacity; reading stopped there
  kInputEnded,  // nothing but white space before the end of the input
};

struct Word {
  WordOutcome outcome = WordOutcome::kInputEnded;
  std::string text;  // never longer than the capacity
};

// A text answer: white space skipped, then the characters up to the next
// white-space character or the end of the input.
Word ReadWord(CharacterSource& in, size_t capacity);

// Whether `text`, read a character at a time from its start, ends inside
// one: its last byte opens a double-byte character of the code page, whose
// second byte never came (no white space is ever a second byte).
bool EndsInsideACharacter(std::string_view text, platform::LeadBytePredicate is_lead_byte);

// The message number: white space skipped, an optional sign, the decimal
// digits.  The number when its value lies from 1 to 5; nothing for any
// other value, for an answer without digits, and for input that ended.
std::optional<int32_t> ReadMessageNumber(CharacterSource& in);

// The severity word, taken whole however long it is, so that none of it
// answers the next question.  Its first character, or nothing when the
// input ended or the word holds the byte `refused` (EOF: none is).
std::optional<char> ReadSeverityLetter(CharacterSource& in, int refused = EOF);

}  // namespace answer_reader

#endif  // VANTOR_TOOLS_SAMPLER_ANSWER_READER_H_
