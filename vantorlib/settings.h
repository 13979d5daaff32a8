// The library's settings on Linux: every environment variable it takes,
// read once a call into one value, so that no setting can mean one thing in
// one part of the library and another elsewhere.  The destination, the home
// folder, the registry and rotation are all given this value.
#ifndef VANTOR_VANTORLIB_SETTINGS_H_
#define VANTOR_VANTORLIB_SETTINGS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "vantorlib/common/syslog_format.h"

namespace vantorlib {

// How large journal.jsonl may grow before it is renamed to a numbered old
// file, and how many old files are kept.
constexpr uint64_t kDefaultMaxBytes = 10 * 1024 * 1024;
// A signed limit in an unsigned value: the system gives a file's size as
// off_t, which is signed, so no journal can be larger than this.
constexpr uint64_t kLargestMaxBytes = INT64_MAX;
constexpr uint64_t kDefaultKeep = 5;
constexpr uint64_t kLargestKeep = 1000;

struct RotationSettings {
  uint64_t max_bytes;
  uint64_t keep;
};

struct Settings {
  // VANTORLIB_HOME, XDG_STATE_HOME and HOME: each an absolute path or "".
  // A value that is empty or relative counts as unset, everywhere, so that
  // nothing the library keeps follows the current directory.  VANTORLIB_HOME
  // stands for two folders: the file destination's home folder
  // (file/home_folder.h) and, for journald and syslog, the registry's in
  // place of the machine-wide one (registry/machine_registry.h).
  std::string vantorlib_home;
  std::string state_home;
  std::string user_home;
  std::string destination;  // VANTORLIB_DESTINATION as given, "" when unset
  RotationSettings rotation{kDefaultMaxBytes, kDefaultKeep};
  SyslogFormat syslog_format = SyslogFormat::kLocal;
};

// The settings that `variable` gives: it returns a variable's value, or
// null when the variable is unset.
Settings SettingsFrom(const std::function<const char*(const char* name)>& variable);

// A setting's value: a plain decimal number from 1 up; a larger one than
// `largest` means `largest`; anything else (unset, empty, 0, a sign, a
// blank, any other character) means `fallback`.
uint64_t ParseSetting(const char* text, uint64_t fallback, uint64_t largest);

// The settings of this process, from its environment: the one place where
// the library reads it.
Settings ReadSettings();

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_SETTINGS_H_
