#include "tools/sampler/sampler.h"

#include <cstdint>
#include <optional>
#include <string>

#include "contract/vantorlib.h"
#include "platform/dialogue_terminal.h"
#include "tools/common/binding.h"
#include "tools/common/messages.h"
#include "tools/common/record_values.h"
#include "tools/sampler/answer_reader.h"

namespace {

constexpr char kAskSource[] = "Enter name of event source to use :";
constexpr char kAskNumber[] = "Enter message number to use (1-5):";
constexpr char kAskSeverity[] = "Enter message severity (E)rror,(W)arning,(I)nformation:";
constexpr char kAskDescription[] = "Enter message description:";

constexpr char kCreateFailed[] = "Call to CreateNewEventSource returned error <%d>\n";
constexpr char kWriteFailed[] = "Call to WriteJournalRecord returned error <%d>\n";
constexpr char kWrittenOk[] = "Message written OK\n";

constexpr char kSourceNameTooLong[] = "Source name must not be longer than %u characters\n";
constexpr char kDescriptionTooLong[] = "Description must not be longer than %u characters\n";
constexpr char kSourceNameHasNul[] = "Source name must not contain a NUL character\n";
constexpr char kDescriptionHasNul[] = "Description must not contain a NUL character\n";
constexpr char kSourceNameHasCtrlZ[] = "Source name must not contain a Ctrl+Z character\n";
constexpr char kDescriptionHasCtrlZ[] = "Description must not contain a Ctrl+Z character\n";
constexpr char kSourceNameEndsInside[] =
    "Source name must not end inside a double-byte character\n";
constexpr char kDescriptionEndsInside[] =
    "Description must not end inside a double-byte character\n";
constexpr char kSourceNameNotUtf8[] = "Source name must be valid UTF-8 after a byte order mark\n";
constexpr char kDescriptionNotUtf8[] = "Description must be valid UTF-8 after a byte order mark\n";
constexpr char kNoSourceName[] = "Input ended before a source name was given\n";
constexpr char kNoDescription[] = "Input ended before a description was given\n";

// What an answer's own message is when it is refused.
struct TextMessages {
  const char* too_long;  // takes the capacity
  const char* has_nul;
  const char* has_ctrl_z;
  const char* ends_inside;  // a double-byte character
  const char* not_utf8;     // after a byte order mark
  const char* ended;
};

// A text answer that may go to the library, or the message that ends the
// run instead.  A word longer than its buffer is refused rather than cut,
// and so is a word with a NUL byte in it, which the library would read only
// up to that byte: no shortened name is ever registered, and no shortened
// description written.  Where Ctrl+Z ends the input, a Ctrl+Z inside a word
// is refused too: it is no text, and was meant as the end of the input.
// A word that ends in the first byte of a double-byte character is no whole
// text of the code page, whose conversion would drop that byte: refused.
//
// With `utf8` (the answers began with a byte order mark, on Windows) the
// word is UTF-8, converted here once to the ANSI code page: refused unless
// it is UTF-8, and measured against its capacity as it goes to the library.
// A character is 1 to 4 bytes of UTF-8 and at least 1 in the code page, so
// a word of more than 4 bytes for each byte of capacity is too long in any.
std::optional<std::string> TakeTextAnswer(answer_reader::CharacterSource& in, FILE* out,
                                          size_t capacity, const TextMessages& messages,
                                          bool utf8) {
  size_t read_capacity = utf8 ? answer_reader::kMaxUtf8CharacterBytes * capacity : capacity;
  answer_reader::Word word = answer_reader::ReadWord(in, read_capacity);
  std::optional<std::string> ansi;
  switch (word.outcome) {
    case answer_reader::WordOutcome::kTaken:
      if (word.text.find('\0') != std::string::npos) {
        fputs(messages.has_nul, out);
      } else if (answer_reader::kCtrlZEndsInput &&
                 word.text.find(static_cast<char>(answer_reader::kCtrlZ)) != std::string::npos) {
        fputs(messages.has_ctrl_z, out);
      } else if (!utf8) {
        if (!answer_reader::EndsInsideACharacter(word.text, platform::IsAnsiLeadByte))
          return std::move(word.text);
        fputs(messages.ends_inside, out);
      } else if (!(ansi = platform::AnsiFromUtf8(word.text))) {
        fputs(messages.not_utf8, out);
      } else if (ansi->size() > capacity) {
        fprintf(out, messages.too_long, static_cast<unsigned>(capacity));
      } else {
        return ansi;
      }
      break;
    case answer_reader::WordOutcome::kTooLong:
      fprintf(out, messages.too_long, static_cast<unsigned>(capacity));
      break;
    case answer_reader::WordOutcome::kInputEnded: fputs(messages.ended, out); break;
  }
  return std::nullopt;
}

}  // namespace

int RunSampler(FILE* in, FILE* out, platform::LibraryLoader& loader) {
  // Made first, so that it goes last, on every path out: what the operator
  // typed or pasted and the dialogue did not read is no command for the
  // shell that runs next.
  platform::DialogueTerminal terminal(in, out);

  // Bound before the first question, so that an operator never answers a
  // dialogue that could not end in a record.  The binding releases the
  // library on every path once its message is printed.
  Binding library(loader, out);
  if (!library.Load()) return 1;
  auto create = library.Resolve<CreateNewEventSourceFn>(VANTOR_CREATE_SOURCE_EXPORT);
  if (!create) return 1;
  auto write = library.Resolve<WriteJournalRecordFn>(VANTOR_WRITE_RECORD_EXPORT);
  if (!write) return 1;

  answer_reader::StreamSource bytes(in);
  answer_reader::AnswerInput answers(bytes, answer_reader::kCtrlZEndsInput);

  terminal.Ask(kAskSource);
  const bool utf8 = answer_reader::kMarkedAnswersAreConverted && answers.MarkedUtf8();
  std::optional<std::string> source =
      TakeTextAnswer(answers, out, answer_reader::kSourceNameCapacity,
                     {kSourceNameTooLong, kSourceNameHasNul, kSourceNameHasCtrlZ,
                      kSourceNameEndsInside, kSourceNameNotUtf8, kNoSourceName},
                     utf8);
  terminal.Answered();
  if (!source) return 1;
  // Registered at once, and left registered whatever the later answers are.
  int32_t status = create(source->data());
  if (status != 0) {
    fprintf(out, kCreateFailed, static_cast<int>(status));
    return 1;
  }

  terminal.Ask(kAskNumber);
  std::optional<int32_t> number = answer_reader::ReadMessageNumber(answers);
  terminal.Answered();
  if (!number) {
    fputs(messages::kMessageNumberRefused, out);
    return 1;
  }

  // The prompt offers (E)rror, yet an error record is chosen with S: E is
  // refused like every other letter, as the refusal message says.  Only the
  // first character counts, but a Ctrl+Z later in the word, where it ends
  // the input, was meant as that end: no description may follow it.
  terminal.Ask(kAskSeverity);
  std::optional<char> letter = answer_reader::ReadSeverityLetter(
      answers, answer_reader::kCtrlZEndsInput ? answer_reader::kCtrlZ : EOF);
  terminal.Answered();
  std::optional<int32_t> type;
  if (letter) type = record_values::EventTypeFromLetter(*letter);
  if (!type) {
    fputs(messages::kSeverityRefused, out);
    return 1;
  }

  terminal.Ask(kAskDescription);
  std::optional<std::string> description =
      TakeTextAnswer(answers, out, answer_reader::kDescriptionCapacity,
                     {kDescriptionTooLong, kDescriptionHasNul, kDescriptionHasCtrlZ,
                      kDescriptionEndsInside, kDescriptionNotUtf8, kNoDescription},
                     utf8);
  terminal.Answered();
  if (!description) return 1;

  status = write(source->data(), *number, *type, description->data());
  if (status != 0) {
    fprintf(out, kWriteFailed, static_cast<int>(status));
    return 1;
  }
  fputs(kWrittenOk, out);
  return 0;
}
