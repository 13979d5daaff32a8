// The library's settings and its choice of destination, on any environment:
// every setting within its documented range and equal to a plain model of
// its rule, and every destination one the settings can name.
//
// Input: one byte whose bits 0 to 6 leave a variable unset (in the order of
// kVariables), one byte of choices (bits 0 and 1: journald's and syslog's
// sockets exist; bits 2 to 7: the fallback and largest value of a direct
// ParseSetting check), then the values, cut at NUL bytes, as an
// environment holds them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "vantorlib/common/status.h"
#include "vantorlib/destination.h"
#include "vantorlib/settings.h"

const char fuzz::kTarget[] = "settings";

namespace {

using fuzz::Check;

using vantorlib::Destination;

constexpr const char* kVariables[] = {
    "VANTORLIB_HOME",
    "XDG_STATE_HOME",
    "HOME",
    "VANTORLIB_DESTINATION",
    "VANTORLIB_JOURNAL_MAX_BYTES",
    "VANTORLIB_JOURNAL_KEEP",
    "VANTORLIB_SYSLOG_FORMAT",
};
constexpr size_t kCount = sizeof kVariables / sizeof kVariables[0];

// A number setting as its rule reads: a plain decimal number from 1 up,
// held to `largest`; anything else the fallback.  Compared as digits, so
// that no arithmetic of the model can overflow.
uint64_t NumberModel(const char* text, uint64_t fallback, uint64_t largest) {
  if (!text) return fallback;
  std::string_view digits = text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return fallback;
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) return fallback;  // zero
  std::string cap = std::to_string(largest);
  if (digits.size() > cap.size() || (digits.size() == cap.size() && digits > cap)) return largest;
  return std::stoull(std::string(digits));
}

// The destination the setting and the machine give, as documented; false
// for a setting that names none.
bool DestinationModel(const vantorlib::Surroundings& around, Destination* wanted) {
  std::string_view setting = around.setting;
  if (setting.empty()) {
    if (around.vantorlib_home_set)
      *wanted = {Destination::kFile, ""};
    else if (around.journald_socket)
      *wanted = {Destination::kJournald, vantorlib::kJournaldSocket};
    else if (around.syslog_socket)
      *wanted = {Destination::kSyslog, vantorlib::kSyslogSocket};
    else
      *wanted = {Destination::kFile, ""};
    return true;
  }
  size_t colon = setting.find(':');
  std::string_view kind = setting.substr(0, colon);
  bool has_socket = colon != std::string_view::npos;
  std::string socket = has_socket ? std::string(setting.substr(colon + 1)) : "";
  if (has_socket && (socket.empty() || socket[0] != '/')) return false;
  if (kind == "journal") {
    *wanted = {Destination::kJournald, has_socket ? socket : vantorlib::kJournaldSocket};
  } else if (kind == "syslog") {
    *wanted = {Destination::kSyslog, has_socket ? socket : vantorlib::kSyslogSocket};
  } else if (kind == "file" && !has_socket) {
    *wanted = {Destination::kFile, ""};
  } else {
    return false;
  }
  return true;
}

void CheckDestination(const vantorlib::Surroundings& around) {
  Destination chosen;
  int32_t status = vantorlib::ChooseDestination(around, &chosen);
  Destination wanted;
  bool names_one = DestinationModel(around, &wanted);
  Check(status == (names_one ? vantorlib::kOk : vantorlib::kBadEnvironment),
        "a destination's status is not its setting's", around.setting);
  if (status != vantorlib::kOk) return;
  // In range whatever the model says: the file has no socket, and every
  // socket is a full path.
  if (chosen.kind == Destination::kFile) {
    Check(chosen.socket.empty(), "the file with a socket", around.setting);
  } else {
    Check(chosen.kind == Destination::kJournald || chosen.kind == Destination::kSyslog,
          "a destination of no kind", around.setting);
    Check(!chosen.socket.empty() && chosen.socket[0] == '/', "a socket that is no full path",
          around.setting);
  }
  Check(chosen.kind == wanted.kind && chosen.socket == wanted.socket,
        "not the destination the setting names", around.setting);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  unsigned unset = data[0], choices = data[1];
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::map<std::string, std::string> values;
  for (size_t i = 0; i < kCount; ++i) {
    size_t end = std::min(rest.find('\0'), rest.size());
    if (!(unset >> i & 1)) values[kVariables[i]] = std::string(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  auto value = [&](const char* name) -> const char* {
    auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.c_str();
  };

  std::map<std::string, int> asked;
  vantorlib::Settings settings = vantorlib::SettingsFrom([&](const char* name) {
    ++asked[name];
    return value(name);
  });
  for (const char* name : kVariables) {
    Check(asked[name] == 1, "a variable not read exactly once", name);
  }

  // The three folders: an absolute path as given, or nothing.
  const std::string* folders[] = {&settings.vantorlib_home, &settings.state_home,
                                  &settings.user_home};
  for (size_t i = 0; i < 3; ++i) {
    const char* given = value(kVariables[i]);
    bool absolute = given && given[0] == '/';
    Check(*folders[i] == (absolute ? given : ""), "a folder not as given or relative",
          given ? given : "");
  }
  const char* destination = value("VANTORLIB_DESTINATION");
  Check(settings.destination == (destination ? destination : ""), "the destination changed",
        settings.destination);

  // Rotation: always within range, and as the rule reads.
  const char* max_bytes = value("VANTORLIB_JOURNAL_MAX_BYTES");
  const char* keep = value("VANTORLIB_JOURNAL_KEEP");
  Check(settings.rotation.max_bytes >= 1 &&
            settings.rotation.max_bytes <= vantorlib::kLargestMaxBytes,
        "the largest journal size out of range", max_bytes ? max_bytes : "");
  Check(settings.rotation.keep >= 1 && settings.rotation.keep <= vantorlib::kLargestKeep,
        "the number of old files out of range", keep ? keep : "");
  Check(settings.rotation.max_bytes ==
            NumberModel(max_bytes, vantorlib::kDefaultMaxBytes, vantorlib::kLargestMaxBytes),
        "the largest journal size is not its setting's", max_bytes ? max_bytes : "");
  Check(
      settings.rotation.keep == NumberModel(keep, vantorlib::kDefaultKeep, vantorlib::kLargestKeep),
      "the number of old files is not its setting's", keep ? keep : "");

  // The same rule with other limits, among them the edges of 64 bits.
  static constexpr uint64_t kLargest[] = {1,         9, 10, 99, 1000, INT64_MAX, UINT64_MAX - 1,
                                          UINT64_MAX};
  uint64_t largest = kLargest[(choices >> 2) % 8];
  uint64_t fallback = (choices >> 5) % 2 ? largest : 1 + (choices >> 6) % 2;
  if (fallback > largest) fallback = largest;
  for (const char* text : {max_bytes, keep}) {
    uint64_t got = vantorlib::ParseSetting(text, fallback, largest);
    Check(got >= 1 && got <= largest, "a setting out of its range", text ? text : "");
    Check(got == NumberModel(text, fallback, largest), "a setting not as its rule reads",
          text ? text : "");
  }

  const char* format = value("VANTORLIB_SYSLOG_FORMAT");
  std::string_view format_text = format ? format : "";
  vantorlib::SyslogFormat wanted_format =
      format_text.empty() || format_text == "local" ? vantorlib::SyslogFormat::kLocal
      : format_text == "rfc5424"                    ? vantorlib::SyslogFormat::kRfc5424
                                                    : vantorlib::SyslogFormat::kUnknown;
  Check(settings.syslog_format == wanted_format, "the syslog form is not its setting's",
        format_text);

  // The destination, from these settings as the library's entry points
  // take it, on a machine with or without each socket.
  vantorlib::Surroundings around;
  around.setting = settings.destination;
  around.vantorlib_home_set = !settings.vantorlib_home.empty();
  around.journald_socket = choices & 1;
  around.syslog_socket = choices & 2;
  CheckDestination(around);
  return 0;
}
