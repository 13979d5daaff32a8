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

namespace answer_reader {

// Longest answers, in characters (the library strings add their NUL).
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

// The message number: white space skipped, an optional sign, the decimal
// digits.  The number when its value lies from 1 to 5; nothing for any
// other value, for an answer without digits, and for input that ended.
std::optional<int32_t> ReadMessageNumber(CharacterSource& in);

// The severity word, taken whole however long it is, so that none of it
// answers the next question.  Its first character, or nothing when the
// input ended.
std::optional<char> ReadSeverityLetter(CharacterSource& in);

}  // namespace answer_reader

#endif  // VANTOR_TOOLS_SAMPLER_ANSWER_READER_H_
