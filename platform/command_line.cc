#include "platform/command_line.h"

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

class Splitter {
 public:
  Splitter(std::string_view line, LeadBytePredicate is_lead)
      : line_(line), is_lead_(is_lead) {}

  std::vector<std::string> Split() {
    std::vector<std::string> words;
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
  std::string ProgramName() {
    std::string name;
    if (!line_.empty() && line_[0] == '"') {
      ++pos_;
      while (pos_ < line_.size() && line_[pos_] != '"') TakeCharacter(name);
      if (pos_ < line_.size()) ++pos_;
    } else {
      while (pos_ < line_.size() && !IsBlank(line_[pos_])) TakeCharacter(name);
    }
    return name;
  }

  std::string Argument() {
    std::string arg;
    bool quoted = false;
    while (pos_ < line_.size()) {
      char c = line_[pos_];
      if (!quoted && IsBlank(c)) break;
      if (c == '\\') {
        size_t run = 0;
        while (pos_ + run < line_.size() && line_[pos_ + run] == '\\') ++run;
        pos_ += run;
        if (pos_ < line_.size() && line_[pos_] == '"') {
          arg.append(run / 2, '\\');
          if (run % 2 == 1) {
            arg.push_back('"');
            ++pos_;
          }
        } else {
          arg.append(run, '\\');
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
  void TakeCharacter(std::string& out) {
    unsigned char c = static_cast<unsigned char>(line_[pos_]);
    out.push_back(line_[pos_++]);
    if (is_lead_ && is_lead_(c) && pos_ < line_.size()) out.push_back(line_[pos_++]);
  }

  std::string_view line_;
  LeadBytePredicate is_lead_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line,
                                          LeadBytePredicate is_lead) {
  return Splitter(line, is_lead).Split();
}

}  // namespace platform
