#include "tools/journal/core/journal.h"

#include "contract/vantorlib.h"
#include "platform/ansi_text.h"

namespace journal {

namespace {

constexpr size_t kMinSourceLength = 5;
constexpr size_t kMinDescLength = 11;

std::u16string Decimal(int32_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

bool HasNul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

}  // namespace

int32_t MessageNumberForSelection(int position) { return position + 1; }

int32_t EventTypeForSelection(int position) {
  switch (position) {
    case 0: return VANTOR_TYPE_ERROR;
    case 1: return VANTOR_TYPE_WARNING;
    case 2: return VANTOR_TYPE_INFORMATION;
    default: return 0;
  }
}

std::u16string CreateSourceStatusText(int32_t status, std::u16string_view source_name) {
  if (status != 0) return u"CreateSource returned error <" + Decimal(status) + u">";
  return u"Source < " + std::u16string(source_name) + u"> Created OK";
}

std::u16string LogEventStatusText(int32_t status) {
  if (status != 0) return u"PostRecord returned error <" + Decimal(status) + u">";
  return u"Event Log Record written OK";
}

void Journal::CreateSource(std::u16string_view source_name) {
  if (CharacterCount(source_name) < kMinSourceLength) {
    view_.ShowWarning(kSourceTooShort);
    return;
  }
  if (HasNul(source_name)) {
    view_.ShowWarning(kSourceHasNul);
    return;
  }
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
  if (CharacterCount(source_name) < kMinSourceLength) {
    view_.ShowWarning(kSourceTooShort);
    return;
  }
  if (HasNul(source_name)) {
    view_.ShowWarning(kSourceHasNul);
    return;
  }
  source_buffer_.StoreWithNul(source_name);
  if (CharacterCount(description) < kMinDescLength) {
    view_.ShowWarning(kDescTooShort);
    return;
  }
  if (HasNul(description)) {
    view_.ShowWarning(kDescHasNul);
    return;
  }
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
