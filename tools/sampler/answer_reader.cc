/*
 * Splits one byte stream into bounded answers by peeking before taking, so the character that
 * stops one reader is still there for the next: in 3W the W is left for the severity. AnswerInput
 * filters the raw source for the readers, which must share one instance because its lookahead and
 * line position carry over between answers.
 */
#include "tools/sampler/answer_reader.h"

#include "tools/common/record_values.h"

namespace answer_reader {

namespace {

using record_values::IsWhiteSpace;

// Leaves the first character that is not white space (or EOF) next.
int SkipWhiteSpace(CharacterSource& in) {
  int c;
  while (IsWhiteSpace(c = in.Peek())) in.Take();
  return c;
}

}  // namespace

StreamSource::~StreamSource() {
  if (held_ && next_ != EOF) ungetc(next_, in_);
}

int StreamSource::Peek() {
  if (!held_) {
    next_ = getc(in_);
    held_ = true;
  }
  return next_;
}

int TextSource::Peek() {
  if (position_ >= text_.size()) return EOF;
  return static_cast<unsigned char>(text_[position_]);
}

void TextSource::Take() {
  if (position_ < text_.size()) ++position_;
}

void AnswerInput::SkipByteOrderMark() {
  static const unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
  started_ = true;
  for (unsigned char byte : kMark) {
    if (bytes_.Peek() != byte) return;  // what was taken stays in `held_`
    held_.push_back(static_cast<char>(byte));
    bytes_.Take();
  }
  held_.clear();
  marked_utf8_ = true;
}

bool AnswerInput::MarkedUtf8() {
  if (!started_) SkipByteOrderMark();
  return marked_utf8_;
}

int AnswerInput::Peek() {
  if (!started_) SkipByteOrderMark();
  // Bytes of a failed mark come first: EF BB B gives EF, BB, then B from the source.
  if (!held_.empty()) return static_cast<unsigned char>(held_.front());
  if (ended_) return EOF;
  int c = bytes_.Peek();
  if (c == kCtrlZ && ctrl_z_ends_input_ && at_line_start_) {
    // The Ctrl+Z itself stays untaken in the source; this flag makes every later Peek return EOF.
    ended_ = true;
    return EOF;
  }
  return c;
}

void AnswerInput::Take() {
  if (Peek() == EOF) return;
  if (!held_.empty()) {
    held_.erase(0, 1);
    at_line_start_ = false;
    return;
  }
  // Judged before the byte is taken, since Peek would then show the one after it.
  at_line_start_ = bytes_.Peek() == '\n';
  bytes_.Take();
}

Word ReadWord(CharacterSource& in, size_t capacity) {
  Word word;
  int c = SkipWhiteSpace(in);
  if (c == EOF) return word;
  while (c != EOF && !IsWhiteSpace(c)) {
    // Tested only while another character of the word waits, so a word of exactly the capacity is
    // still taken.
    if (word.text.size() == capacity) {
      // The character past the capacity is left unread: the run ends here.
      word.outcome = WordOutcome::kTooLong;
      return word;
    }
    word.text.push_back(static_cast<char>(c));
    in.Take();
    c = in.Peek();
  }
  word.outcome = WordOutcome::kTaken;
  return word;
}

bool EndsInsideACharacter(std::string_view text, platform::LeadBytePredicate is_lead_byte) {
  for (size_t i = 0; i < text.size(); ++i) {
    // The inner increment steps over the second byte: with 82 a lead byte, 82 82 is whole but 61
    // 82 ends inside.
    if (is_lead_byte(static_cast<unsigned char>(text[i])) && ++i == text.size()) return true;
  }
  return false;
}

std::optional<int32_t> ReadMessageNumber(CharacterSource& in) {
  record_values::MessageNumberReader number;
  while (number.Take(in.Peek())) in.Take();
  return number.Result();
}

std::optional<char> ReadSeverityLetter(CharacterSource& in, int refused) {
  int c = SkipWhiteSpace(in);
  if (c == EOF) return std::nullopt;
  char first = static_cast<char>(c);
  bool holds_refused = false;
  while (c != EOF && !IsWhiteSpace(c)) {
    // EOF never enters this loop, so the default `refused` matches no byte.
    holds_refused = holds_refused || c == refused;
    in.Take();
    c = in.Peek();
  }
  if (holds_refused) return std::nullopt;
  return first;
}

}  // namespace answer_reader
