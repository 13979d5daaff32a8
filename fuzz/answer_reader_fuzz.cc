// Sampler's answers from arbitrary bytes: each reader against a plain model
// of its rule, then the whole dialogue over a C stream holding the same
// bytes with a stand-in library that checks every string it is handed.
//
// Input: one flag byte choosing how the stand-in library behaves, then the
// bytes that standard input would hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "contract/vantorlib.h"
#include "fuzz/check.h"
#include "tests/harness/stand_in_loader.h"
#include "tools/common/record_values.h"
#include "tools/sampler/answer_reader.h"
#include "tools/sampler/sampler.h"

const char fuzz::kTarget[] = "answer reader";

namespace {

using fuzz::Check;

using answer_reader::TextSource;
using answer_reader::WordOutcome;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t SkipSpace(std::string_view s, size_t i) {
  while (i < s.size() && IsSpace(s[i])) ++i;
  return i;
}

size_t WordEnd(std::string_view s, size_t i) {
  while (i < s.size() && !IsSpace(s[i])) ++i;
  return i;
}

// Each reader from the start of `input`, against its model: what it gives
// and what it leaves for the next question.
void CheckReaders(std::string_view input) {
  size_t start = SkipSpace(input, 0);
  size_t end = WordEnd(input, start);

  for (size_t capacity :
       {size_t{1}, size_t{5}, answer_reader::kSeverityCapacity, answer_reader::kSourceNameCapacity,
        answer_reader::kDescriptionCapacity}) {
    TextSource in(input);
    answer_reader::Word word = answer_reader::ReadWord(in, capacity);
    Check(word.text.size() <= capacity, "a word beyond its capacity", input);
    if (start == input.size()) {
      Check(word.outcome == WordOutcome::kInputEnded && word.text.empty() && in.rest().empty(),
            "white space alone is not the end of the input", input);
    } else if (end - start <= capacity) {
      Check(word.outcome == WordOutcome::kTaken && word.text == input.substr(start, end - start) &&
                in.rest() == input.substr(end),
            "not the first word, or not what follows it", input);
    } else {
      Check(word.outcome == WordOutcome::kTooLong && word.text == input.substr(start, capacity) &&
                in.rest() == input.substr(start + capacity),
            "a long word not stopped at its capacity", input);
    }
  }

  {
    TextSource in(input);
    std::optional<char> letter = answer_reader::ReadSeverityLetter(in);
    if (start == input.size()) {
      Check(!letter, "a severity letter from white space", input);
    } else {
      Check(letter == input[start], "not the first character of the severity word", input);
      Check(in.rest() == input.substr(end), "the severity word not taken whole", input);
    }
  }

  {
    // %d: white space, one sign, the digits; the value judged whole.
    size_t i = start;
    bool negative = false;
    if (i < input.size() && (input[i] == '+' || input[i] == '-')) negative = input[i++] == '-';
    size_t digits = i;
    uint64_t value = 0;
    for (; i < input.size() && input[i] >= '0' && input[i] <= '9'; ++i) {
      value = value * 10 + static_cast<uint64_t>(input[i] - '0');
      if (value > 100) value = 100;
    }
    std::optional<int32_t> wanted;
    if (i > digits && !negative && value >= 1 && value <= 5) wanted = static_cast<int32_t>(value);
    TextSource in(input);
    std::optional<int32_t> got = answer_reader::ReadMessageNumber(in);
    Check(got == wanted, "wrong message number", input);
    if (i > digits)
      Check(in.rest() == input.substr(i), "the number took more than its digits", input);
  }
}

// The input less a UTF-8 byte order mark at its very start.
std::string_view WithoutMark(std::string_view input) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (input.substr(0, kMark.size()) == kMark) input.remove_prefix(kMark.size());
  return input;
}

// Every word of a source, "|" before each.
std::string AllWords(answer_reader::CharacterSource& in) {
  std::string words;
  for (;;) {
    answer_reader::Word word = answer_reader::ReadWord(in, answer_reader::kDescriptionCapacity);
    if (word.outcome == WordOutcome::kInputEnded) return words;
    words += "|" + word.text;
  }
}

// The answer input against its model: the bytes less the mark, cut where
// a Ctrl+Z begins a line when that ends the input.
void CheckAnswerInput(std::string_view input) {
  for (bool ctrl_z_ends_input : {false, true}) {
    std::string_view model = WithoutMark(input);
    if (ctrl_z_ends_input) {
      for (size_t i = 0; i < model.size(); ++i) {
        if (model[i] == answer_reader::kCtrlZ && (i == 0 || model[i - 1] == '\n')) {
          model = model.substr(0, i);
          break;
        }
      }
    }
    TextSource bytes(input);
    answer_reader::AnswerInput in(bytes, ctrl_z_ends_input);
    TextSource expected(model);
    Check(AllWords(in) == AllWords(expected), "the answer input gave other words", input);
  }
}

// The stand-in library, and what it was handed.
struct Calls {
  int creates = 0, writes = 0;
  std::string created, written_source, written_text;
  int32_t number = 0, type = 0;
  int32_t create_status = 0, write_status = 0;
  long printed_at_close = -1;
} g_calls;
std::string_view g_input;
FILE* g_out = nullptr;

int32_t VANTOR_CALL StandInCreate(char* source) {
  Check(strlen(source) <= answer_reader::kSourceNameCapacity, "a source name beyond 131", g_input);
  ++g_calls.creates;
  g_calls.created = source;
  return g_calls.create_status;
}

int32_t VANTOR_CALL StandInWrite(char* source, int32_t number, int32_t type, char* text) {
  Check(strlen(source) <= answer_reader::kSourceNameCapacity, "a source name beyond 131", g_input);
  Check(strlen(text) <= answer_reader::kDescriptionCapacity, "a description beyond 1023", g_input);
  Check(number >= VANTOR_MESSAGE_MIN && number <= VANTOR_MESSAGE_MAX, "a number out of range",
        g_input);
  Check(type == VANTOR_TYPE_ERROR || type == VANTOR_TYPE_WARNING || type == VANTOR_TYPE_INFORMATION,
        "an unknown event type", g_input);
  ++g_calls.writes;
  g_calls.written_source = source;
  g_calls.written_text = text;
  g_calls.number = number;
  g_calls.type = type;
  return g_calls.write_status;
}

// What a C library makes of a string: up to its first NUL.
std::string AsCString(const std::string& s) { return std::string(s.c_str()); }

void CheckDialogue(uint8_t flags, std::string_view input) {
  harness::StandInLoader loader(&StandInCreate, &StandInWrite);
  loader.on_step = [](const std::string& step) {
    Check(step.find(" in a stranger") == std::string::npos, "an export looked up in no library",
          g_input);
    Check(step != "close of a stranger", "released a stranger", g_input);
    if (step == "close") g_calls.printed_at_close = ftell(g_out);
  };
  loader.loads = (flags & 0x07) != 1;
  loader.has_create = (flags & 0x07) != 2;
  loader.has_write = (flags & 0x07) != 3;
  g_calls = Calls{};
  g_calls.create_status = flags & 0x08 ? static_cast<int32_t>(flags) - 200 : 0;
  g_calls.write_status = flags & 0x10 ? static_cast<int32_t>(flags) : 0;
  g_input = input;

  // fmemopen takes no empty buffer on every C library: one byte, unread.
  static char empty[1];
  FILE* in = input.empty() ? fmemopen(empty, 1, "r")
                           : fmemopen(const_cast<char*>(input.data()), input.size(), "r");
  if (input.empty()) fgetc(in);
  char* printed = nullptr;
  size_t printed_size = 0;
  g_out = open_memstream(&printed, &printed_size);
  int exit_code = RunSampler(in, g_out, loader);
  fclose(g_out);
  fclose(in);
  std::string out(printed, printed_size);
  free(printed);

  // The same answers read from memory give the calls to expect; the tool
  // skips a byte order mark before them.
  TextSource answers(WithoutMark(input));
  bool bound = loader.loads && loader.has_create && loader.has_write;
  std::optional<answer_reader::Word> source, description;
  std::optional<int32_t> number, type;
  if (bound) {
    source = answer_reader::ReadWord(answers, answer_reader::kSourceNameCapacity);
    // A name with a NUL byte is refused, not registered shortened.
    if (source->outcome != WordOutcome::kTaken || source->text.find('\0') != std::string::npos)
      source.reset();
  }
  bool created = source && g_calls.create_status == 0;
  if (created) number = answer_reader::ReadMessageNumber(answers);
  if (number) {
    std::optional<char> letter = answer_reader::ReadSeverityLetter(answers);
    if (letter) type = record_values::EventTypeFromLetter(*letter);
  }
  if (type) {
    description = answer_reader::ReadWord(answers, answer_reader::kDescriptionCapacity);
    if (description->outcome != WordOutcome::kTaken ||
        description->text.find('\0') != std::string::npos)
      description.reset();
  }

  Check(loader.opened.size() == 1, "the library not loaded exactly once", input);
  Check(loader.closed == (loader.loads ? 1 : 0), "the library not released exactly once", input);
  if (loader.loads) {
    Check(g_calls.printed_at_close == static_cast<long>(out.size()),
          "released before the last message", input);
  }
  Check(g_calls.creates == (source ? 1 : 0), "registered without a whole source name", input);
  if (source) Check(g_calls.created == AsCString(source->text), "registered another name", input);
  Check(g_calls.writes == (description ? 1 : 0), "wrote without four accepted answers", input);
  if (description) {
    Check(g_calls.written_source == AsCString(source->text), "wrote under another name", input);
    Check(g_calls.written_text == AsCString(description->text), "wrote another description", input);
    Check(g_calls.number == *number && g_calls.type == *type, "wrote other values", input);
  }
  bool written = description && g_calls.write_status == 0;
  Check(exit_code == (written ? 0 : 1), "wrong exit code", input);

  // Prompts carry no line end and every path prints one message: the
  // output holds exactly one line feed, at its end, and stays small.
  Check(out.size() < 512, "more output than one dialogue", input);
  Check(!out.empty() && out.back() == '\n' && out.find('\n') == out.size() - 1,
        "not exactly one message at the end", input);
  const std::string ok = "Message written OK\n";
  Check(written ==
            (out.size() >= ok.size() && out.compare(out.size() - ok.size(), ok.size(), ok) == 0),
        "success reported wrongly", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckReaders(input);
  CheckAnswerInput(input);
  CheckDialogue(data[0], input);
  return 0;
}
