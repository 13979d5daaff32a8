// The library's settings on Linux: every environment variable it takes,
// read once a call into one value, so that no setting can mean one thing in
// one part of the library and another elsewhere.  The destination, the home
// folder, the registry and rotation are all given this value.
#ifndef VANTOR_VANTORLIB_SETTINGS_H_
#define VANTOR_VANTORLIB_SETTINGS_H_

#include <functional>
#include <string>

#include "vantorlib/file/rotation_settings.h"

namespace vantorlib {

// The form of a record sent to syslog.
enum class SyslogFormat {
  kLocal,    // the traditional local form; unset, empty or "local"
  kRfc5424,  // "rfc5424"
  kUnknown,  // any other value: the environment is wrong (kBadEnvironment)
};

struct Settings {
  // VANTORLIB_HOME, XDG_STATE_HOME and HOME: each an absolute path or "".
  // A value that is empty or relative counts as unset, everywhere, so that
  // nothing the library keeps follows the current directory.
  std::string home;
  std::string state_home;
  std::string user_home;
  std::string destination;  // VANTORLIB_DESTINATION as given, "" when unset
  RotationSettings rotation{kDefaultMaxBytes, kDefaultKeep};
  SyslogFormat syslog_format = SyslogFormat::kLocal;
};

// The settings that `variable` gives: it returns a variable's value, or
// null when the variable is unset.
Settings SettingsFrom(const std::function<const char*(const char* name)>& variable);

// The settings of this process, from its environment: the one place where
// the library reads it.
Settings ReadSettings();

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_SETTINGS_H_
