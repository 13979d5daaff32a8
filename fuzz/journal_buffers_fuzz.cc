// The window core's fixed-length buffers and what reaches the library
// through them, over a run of clicks with arbitrary texts.
//
// Input: fields cut at line feeds, three to a click: a header byte, the
// source name, the description.  Texts are UTF-16 units: a byte below 0x80
// is that unit, 0x80 to 0xFE and one more byte give a unit below 0x7F00,
// 0xFF and two more bytes give any unit (lone surrogates among them).
// Header: bit 0 Log event (else Create Source), bits 1-3 the EventID
// position (modulo 5), bits 4-5 the EventLevel position minus 1, bit 6
// repeats both texts 70 times, bit 7 makes the library fail.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "contract/vantorlib.h"
#include "fuzz/check.h"
#include "fuzz/utf8.h"
#include "tests/harness/stand_in_loader.h"
#include "tools/journal/core/fixed_buffer.h"
#include "tools/journal/core/grapheme.h"
#include "tools/journal/core/journal.h"
#include "tools/journal/core/library_routines.h"

const char fuzz::kTarget[] = "journal buffers";

namespace {

using fuzz::Check;
using fuzz::Fail;
using fuzz::g_input;

std::u16string Units(std::string_view bytes) {
  std::u16string units;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      units.push_back(b);
    } else if (b < 0xFF && i + 1 < bytes.size()) {
      units.push_back(
          static_cast<char16_t>((b - 0x80) << 8 | static_cast<unsigned char>(bytes[++i])));
    } else if (b == 0xFF && i + 2 < bytes.size()) {
      unsigned hi = static_cast<unsigned char>(bytes[i + 1]);
      unsigned lo = static_cast<unsigned char>(bytes[i + 2]);
      units.push_back(static_cast<char16_t>(hi << 8 | lo));
      i += 2;
    }
  }
  return units;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The text as the UTF-8 locale writes it, a lone surrogate as '?', and
// then read the way a C library reads a string: up to the first NUL.
std::string LibraryView(std::u16string_view text) {
  std::string out;
  auto put = [&](uint32_t cp) { fuzz::AppendUtf8(out, cp); };

  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
      put(0x10000 + ((u - 0xD800) << 10) + (text[++i] - 0xDC00));
    } else if (IsHigh(u) || IsLow(u)) {
      out.push_back('?');
    } else {
      put(u);
    }
  }
  return out.substr(0, out.find('\0'));
}

// The name as the status line shows it, read back from what the library
// got: in UTF-8 every character survives, half of a surrogate pair is '?'.
std::u16string AsPassed(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
      out.push_back(u);
      out.push_back(text[++i]);
    } else {
      out.push_back(IsHigh(u) || IsLow(u) ? u'?' : u);
    }
  }
  return out;
}

// The first `n` characters of `text`, and how many it has: characters as
// a person sees them, by the core's rule (held against Unicode's own test
// and Qt's by their tests), so that a lone surrogate is one too.
std::u16string_view FirstCharacters(std::u16string_view text, size_t n, size_t* count = nullptr) {
  return text.substr(0, journal::FirstClusterUnits(text, n, count));
}

size_t Characters(std::u16string_view text) { return journal::ClusterCount(text); }

bool HasNul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

struct Seen {
  int creates = 0, writes = 0;
  std::string source, text;
  int32_t number = 0, type = 0;
};
Seen g_seen;
int32_t g_status = 0;

// The library may overwrite its arguments: the window must not care.
int32_t VANTOR_CALL StandInCreate(char* name) {
  ++g_seen.creates;
  g_seen.source = name;
  memset(name, 'Z', strlen(name));
  return g_status;
}

int32_t VANTOR_CALL StandInWrite(char* source, int32_t number, int32_t type, char* text) {
  ++g_seen.writes;
  g_seen.source = source;
  g_seen.text = text;
  g_seen.number = number;
  g_seen.type = type;
  memset(source, 'Z', strlen(source));
  memset(text, 'Z', strlen(text));
  return g_status;
}

class StandInView : public journal::JournalView {
 public:
  void ShowWarning(std::u16string_view text) override { warnings.emplace_back(text); }
  void StatusUpdate(std::u16string_view text) override { status.emplace_back(text); }
  // The stand-in library has both routines: binding never fails.
  void EndWithRunTimeError(const journal::RunTimeError&) override {
    Fail("a run-time error with the library present");
  }
  std::vector<std::u16string> warnings, status;
};

std::u16string Decimal(int32_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Whether `text` from `at` on is one NUL, then blanks to the end.
bool NulThenBlanks(std::u16string_view text, size_t at) {
  return at < text.size() && text[at] == u'\0' &&
         text.find_first_not_of(u' ', at + 1) == std::u16string_view::npos;
}

// A buffer after storing `text`: the text, one NUL, blanks to the end; or
// the text's first characters only, never half of one, and a NUL and
// blanks where the next counts for more than the places left.  Never more
// units than the buffer's characters can take.
void CheckBuffer(journal::FixedBuffer& buffer, size_t length, std::u16string_view text) {
  buffer.StoreWithNul(text);
  const std::u16string& chars = buffer.chars();
  Check(Characters(chars) == length, "a buffer changed its length");
  Check(chars.size() <= length * journal::kUnitsPerCharacter, "a buffer holds too many units");
  if (Characters(text) >= length) {
    size_t count = 0;
    const std::u16string_view first = FirstCharacters(text, length, &count);
    Check(chars.substr(0, first.size()) == first &&
              (count == length ? chars.size() == first.size() : NulThenBlanks(chars, first.size())),
          "a long text not cut to the buffer");
  } else {
    Check(chars.substr(0, text.size()) == text && chars[text.size()] == u'\0' &&
              chars.find_first_not_of(u' ', text.size() + 1) == std::u16string::npos,
          "not the text, one NUL, then blanks");
  }
}

bool IsIsolate(char16_t c) { return c >= u'\u2066' && c <= u'\u2069'; }

bool IsParagraphSeparator(char16_t c) {
  return c == u'\n' || c == u'\r' || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == u'\u2029';
}

// The status line after Create Source: the fixed text around the name as
// passed, which stands in an isolate that nothing in it closes early or
// leaves open (a paragraph separator ends every isolate: one opens anew
// after it); the name's own isolates aside, the name is whole.
bool IsolatesTheName(std::u16string_view status, std::u16string_view passed) {
  const std::u16string_view head = u"Source < ", tail = u"> Created OK";
  if (status.size() < head.size() + tail.size() || status.substr(0, head.size()) != head ||
      status.substr(status.size() - tail.size()) != tail)
    return false;
  const std::u16string_view name =
      status.substr(head.size(), status.size() - head.size() - tail.size());
  if (name.empty() || name.front() != u'\u2068') return false;
  size_t depth = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c == u'\u2069') {
      if (depth == 0 || (--depth == 0 && i + 1 != name.size())) return false;
    } else if (IsIsolate(c)) {
      ++depth;
    } else if (IsParagraphSeparator(c)) {
      depth = 0;
      const bool crlf = c == u'\r' && i + 1 < name.size() && name[i + 1] == u'\n';
      if (!crlf && (i + 1 == name.size() || name[i + 1] != u'\u2068')) return false;
    } else if (depth == 0) {
      return false;
    }
  }
  if (depth != 0) return false;
  auto without_isolates = [](std::u16string_view text) {
    std::u16string kept;
    for (char16_t c : text)
      if (!IsIsolate(c)) kept.push_back(c);
    return kept;
  };
  return without_isolates(name) == without_isolates(passed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The window runs in the user's locale; UTF-8 gives every text bytes.
  setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_input = std::string_view(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    size_t end = g_input.find('\n', start);
    fields.push_back(g_input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  harness::StandInLoader loader(&StandInCreate, &StandInWrite);
  StandInView view;
  journal::LibraryRoutines routines(loader);
  journal::Journal window(view, routines);
  journal::FixedBuffer source_buffer(journal::kSourceBufferLength);
  journal::FixedBuffer desc_buffer(journal::kDescBufferLength);

  for (size_t k = 0; k < fields.size(); k += 3) {
    uint8_t header = fields[k].empty() ? 0 : static_cast<uint8_t>(fields[k][0]);
    std::u16string source = k + 1 < fields.size() ? Units(fields[k + 1]) : u"";
    std::u16string desc = k + 2 < fields.size() ? Units(fields[k + 2]) : u"";
    if (header & 0x40) {
      std::u16string s = source, d = desc;
      for (int i = 1; i < 70; ++i) {
        source += s;
        desc += d;
      }
    }
    bool log_event = header & 1;
    int id = (header >> 1 & 7) % 5;
    int level = (header >> 4 & 3) - 1;
    g_status = header & 0x80 ? -static_cast<int32_t>(header) : 0;

    CheckBuffer(source_buffer, journal::kSourceBufferLength, source);
    CheckBuffer(desc_buffer, journal::kDescBufferLength, desc);

    g_seen = Seen{};
    view.warnings.clear();
    view.status.clear();
    if (!log_event) {
      window.CreateSource(source);
      if (Characters(source) < 5 || HasNul(source)) {
        std::u16string_view wanted =
            Characters(source) < 5 ? journal::kSourceTooShort : journal::kSourceHasNul;
        Check(view.warnings.size() == 1 && view.warnings[0] == wanted && view.status.empty() &&
                  g_seen.creates == 0,
              "a short source name or one with a NUL not refused");
        continue;
      }
      Check(view.warnings.empty() && g_seen.creates == 1 && g_seen.writes == 0,
            "Create Source did not call once");
      Check(g_seen.source == LibraryView(source), "Create Source did not pass the whole name");
      if (g_status) {
        Check(view.status.size() == 1 &&
                  view.status[0] == u"CreateSource returned error <" + Decimal(g_status) + u">",
              "wrong status after Create Source");
      } else {
        Check(view.status.size() == 1 && IsolatesTheName(view.status[0], AsPassed(source)),
              "the status line does not isolate the name");
      }
      continue;
    }

    window.LogEvent(source, desc, id, level);
    std::u16string_view refusal;
    if (Characters(source) < 5)
      refusal = journal::kSourceTooShort;
    else if (HasNul(source))
      refusal = journal::kSourceHasNul;
    else if (Characters(desc) < 11)
      refusal = journal::kDescTooShort;
    else if (HasNul(desc))
      refusal = journal::kDescHasNul;
    if (!refusal.empty()) {
      Check(view.warnings.size() == 1 && view.warnings[0] == refusal && view.status.empty() &&
                g_seen.writes == 0,
            "a short value or one with a NUL not refused with its message");
      continue;
    }
    Check(view.warnings.empty() && g_seen.writes == 1 && g_seen.creates == 0,
          "Log event did not call once");
    std::u16string_view source_chars = FirstCharacters(source, journal::kSourceBufferLength);
    std::u16string_view desc_chars = FirstCharacters(desc, journal::kDescBufferLength);
    Check(g_seen.source == LibraryView(source_chars), "not the source name's first 64 characters");
    Check(g_seen.text == LibraryView(desc_chars), "not the description's first 1024 characters");
    static constexpr int32_t kTypes[] = {0, VANTOR_TYPE_ERROR, VANTOR_TYPE_WARNING,
                                         VANTOR_TYPE_INFORMATION};
    Check(g_seen.number == id + 1 && g_seen.type == kTypes[level + 1], "wrong number or type");
    std::u16string wanted = g_status ? u"PostRecord returned error <" + Decimal(g_status) + u">"
                                     : u"Event Log Record written OK";
    Check(view.status.size() == 1 && view.status[0] == wanted, "wrong status after Log event");
  }
  return 0;
}
