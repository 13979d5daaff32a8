#include "platform/command_line.h"

namespace platform {

namespace {

// One splitter for both forms of the line.  The rules name only blanks,
// tabs, quotes and backslashes, the same characters in the ANSI and the
// UTF-16 form; a UTF-16 code unit is never half of one of them, so the
// UTF-16 line needs no lead-byte test.
template <typename Char>
bool IsBlank(Char c) {
  return c == ' ' || c == '\t';
}

template <typename Char>
class Splitter {
 public:
  using String = std::basic_string<Char>;
  using View = std::basic_string_view<Char>;

  Splitter(View line, LeadBytePredicate is_lead) : line_(line), is_lead_(is_lead) {}

  std::vector<String> Split() {
    std::vector<String> words;
    words.push_back(ProgramName());
    for (;;) {
      while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
      if (pos_ == line_.size()) break;
      words.push_back(Argument());
    }
    return words;
  }

 private:
  // Only the quotes count in the program name: backslashes are ordinary.
  String ProgramName() {
    String name;
    if (!line_.empty() && line_[0] == '"') {
      ++pos_;
      while (pos_ < line_.size() && line_[pos_] != '"') TakeCharacter(name);
      if (pos_ < line_.size()) ++pos_;
    } else {
      while (pos_ < line_.size() && !IsBlank(line_[pos_])) TakeCharacter(name);
    }
    return name;
  }

  String Argument() {
    String arg;
    bool quoted = false;
    while (pos_ < line_.size()) {
      Char c = line_[pos_];
      if (!quoted && IsBlank(c)) break;
      if (c == '\\') {
        size_t run = 0;
        while (pos_ + run < line_.size() && line_[pos_ + run] == '\\') ++run;
        pos_ += run;
        if (pos_ < line_.size() && line_[pos_] == '"') {
          arg.append(run / 2, Char('\\'));
          if (run % 2 == 1) {
            arg.push_back('"');
            ++pos_;
          }
        } else {
          arg.append(run, Char('\\'));
        }
        continue;
      }
      if (c == '"') {
        if (quoted && pos_ + 1 < line_.size() && line_[pos_ + 1] == '"') {
          arg.push_back('"');
          pos_ += 2;
          quoted = false;
        } else {
          quoted = !quoted;
          ++pos_;
        }
        continue;
      }
      TakeCharacter(arg);
    }
    return arg;
  }

  // One character: a single byte, or a lead byte with the byte after it.
  void TakeCharacter(String& out) {
    Char c = line_[pos_];
    out.push_back(line_[pos_++]);
    if constexpr (sizeof(Char) == 1) {
      if (is_lead_ && is_lead_(static_cast<unsigned char>(c)) && pos_ < line_.size())
        out.push_back(line_[pos_++]);
    }
  }

  View line_;
  LeadBytePredicate is_lead_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line, LeadBytePredicate is_lead) {
  return Splitter<char>(line, is_lead).Split();
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  return Splitter<char16_t>(line, nullptr).Split();
}

}  // namespace platform
