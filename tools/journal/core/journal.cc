#include "tools/journal/core/journal.h"

#include "contract/vantorlib.h"
#include "platform/ansi_text.h"

namespace journal {

namespace {

// What a typed text must be before it goes to the library, and the
// warnings that say why it is not.
struct TextRule {
  size_t min_length;  // in characters
  std::u16string_view too_short, has_nul;
};
constexpr TextRule kSourceRule{5, kSourceTooShort, kSourceHasNul};
constexpr TextRule kDescRule{11, kDescTooShort, kDescHasNul};

std::u16string Decimal(int32_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Whether `text` passes `rule`; when it does not, the view warns why.
bool Passes(JournalView& view, std::u16string_view text, const TextRule& rule) {
  if (CharacterCount(text) < rule.min_length) {
    view.ShowWarning(rule.too_short);
    return false;
  }
  if (text.find(u'\0') != std::u16string_view::npos) {
    view.ShowWarning(rule.has_nul);
    return false;
  }
  return true;
}

// `name` between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL
// ISOLATE, so that a bidi control or right-to-left letters in it order only
// the name.  The name must not end the isolate itself: a U+2069 of its own
// that no isolate of its own opened would close the one around it, and is
// left out; isolates it opens and leaves open are closed before the one
// around it.  A paragraph separator ends every isolate, so after one the
// rest of the name is isolated anew.
std::u16string Isolated(std::u16string_view name) {
  std::u16string isolated = u"\u2068";
  size_t open = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    switch (c) {
      case u'\u2066':  // LEFT-TO-RIGHT ISOLATE
      case u'\u2067':  // RIGHT-TO-LEFT ISOLATE
      case u'\u2068': ++open; break;
      case u'\u2069':
        if (open == 0) continue;
        --open;
        break;
      case u'\n':
      case u'\r':
      case u'\x1C':
      case u'\x1D':
      case u'\x1E':
      case u'\x85':
      case u'\u2029':
        isolated += c;
        if (c == u'\r' && i + 1 < name.size() && name[i + 1] == u'\n') continue;  // one break
        isolated += u'\u2068';
        open = 0;
        continue;
      default: break;
    }
    isolated += c;
  }
  isolated.append(open, u'\u2069');
  return isolated + u'\u2069';
}

}  // namespace

std::u16string CreateSourceStatusText(int32_t status, std::u16string_view source_name) {
  if (status != 0) return u"CreateSource returned error <" + Decimal(status) + u">";
  return u"Source < " + Isolated(source_name) + u"> Created OK";
}

int32_t MessageNumberForSelection(int position) { return position + 1; }

int32_t EventTypeForSelection(int position) {
  switch (position) {
    case 0: return VANTOR_TYPE_ERROR;
    case 1: return VANTOR_TYPE_WARNING;
    case 2: return VANTOR_TYPE_INFORMATION;
    default: return 0;
  }
}

std::u16string LogEventStatusText(int32_t status) {
  if (status != 0) return u"PostRecord returned error <" + Decimal(status) + u">";
  return u"Event Log Record written OK";
}

void Journal::CreateSource(std::u16string_view source_name) {
  if (!Passes(view_, source_name, kSourceRule)) return;
  std::optional<int32_t> status = library_.CreateNewEventSource(source_name);
  if (!status) {
    view_.EndWithRunTimeError(*library_.failure());
    return;
  }
  // The name as it went over: a character the library's encoding lacks
  // went as '?', and the status line says so rather than show the typed one.
  std::u16string passed = platform::FromAnsi(platform::ToAnsi(source_name));
  view_.StatusUpdate(CreateSourceStatusText(*status, passed));
}

void Journal::LogEvent(std::u16string_view source_name, std::u16string_view description,
                       int event_id_position, int event_level_position) {
  if (!Passes(view_, source_name, kSourceRule)) return;
  source_buffer_.StoreWithNul(source_name);
  if (!Passes(view_, description, kDescRule)) return;
  desc_buffer_.StoreWithNul(description);
  int32_t number = MessageNumberForSelection(event_id_position);
  int32_t type = EventTypeForSelection(event_level_position);
  std::optional<int32_t> status =
      library_.WriteJournalRecord(source_buffer_.chars(), number, type, desc_buffer_.chars());
  if (!status) {
    view_.EndWithRunTimeError(*library_.failure());
    return;
  }
  view_.StatusUpdate(LogEventStatusText(*status));
}

}  // namespace journal
