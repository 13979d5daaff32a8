/*
 * Turns raw environment text into one Settings value, by way of a lookup function that the caller
 * passes in. SettingsFrom asks for each variable by name and hands folders, numbers and the format
 * to helpers that decide what unset or unusable text means. No error is reported: such text ends
 * as "", a default or kUnknown.
 */
#include "vantorlib/settings.h"

#include <string_view>

namespace vantorlib {

namespace {

std::string AbsolutePath(const char* value) { return value && value[0] == '/' ? value : ""; }

SyslogFormat SyslogFormatFrom(const char* value) {
  std::string_view text = value ? value : "";
  if (text.empty() || text == "local") return SyslogFormat::kLocal;
  if (text == "rfc5424") return SyslogFormat::kRfc5424;
  return SyslogFormat::kUnknown;
}

}  // namespace

uint64_t ParseSetting(const char* text, uint64_t fallback, uint64_t largest) {
  if (!text || !*text) return fallback;
  uint64_t value = 0;
  bool over = false;
  for (const char* p = text; *p; ++p) {
    // Checked even once the number is over the limit, so "9999x" gives the fallback and not
    // `largest`.
    if (*p < '0' || *p > '9') return fallback;
    uint64_t digit = static_cast<uint64_t>(*p - '0');
    // A digit above `largest` is beyond it at once; the subtraction would
    // wrap around for a limit under 10.
    if (digit > largest || value > (largest - digit) / 10) over = true;
    if (!over) value = value * 10 + digit;
  }
  // Must come before the test for 0: with a limit of 3, "4" is over while `value` is still 0.
  if (over) return largest;
  return value == 0 ? fallback : value;
}

Settings SettingsFrom(const std::function<const char*(const char* name)>& variable) {
  Settings settings;
  settings.vantorlib_home = AbsolutePath(variable("VANTORLIB_HOME"));
  settings.state_home = AbsolutePath(variable("XDG_STATE_HOME"));
  settings.user_home = AbsolutePath(variable("HOME"));
  const char* destination = variable("VANTORLIB_DESTINATION");
  settings.destination = destination ? destination : "";
  settings.rotation = {
      ParseSetting(variable("VANTORLIB_JOURNAL_MAX_BYTES"), kDefaultMaxBytes, kLargestMaxBytes),
      ParseSetting(variable("VANTORLIB_JOURNAL_KEEP"), kDefaultKeep, kLargestKeep)};
  settings.syslog_format = SyslogFormatFrom(variable("VANTORLIB_SYSLOG_FORMAT"));
  return settings;
}

}  // namespace vantorlib
