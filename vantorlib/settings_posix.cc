/*
 * Feeds the process's environment to SettingsFrom through getenv, afresh each call.
 */
#include <cstdlib>

#include "vantorlib/settings.h"

namespace vantorlib {

Settings ReadSettings() {
  return SettingsFrom([](const char* name) -> const char* { return getenv(name); });
}

}  // namespace vantorlib
