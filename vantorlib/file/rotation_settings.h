// How large journal.jsonl may grow before it is renamed to a numbered old
// file, and how many old files are kept, and how a setting's text becomes
// a number.  The values come with the library's settings (settings.h).
#ifndef VANTOR_VANTORLIB_FILE_ROTATION_SETTINGS_H_
#define VANTOR_VANTORLIB_FILE_ROTATION_SETTINGS_H_

#include <cstdint>

namespace vantorlib {

constexpr uint64_t kDefaultMaxBytes = 10 * 1024 * 1024;
constexpr uint64_t kLargestMaxBytes = INT64_MAX;
constexpr uint64_t kDefaultKeep = 5;
constexpr uint64_t kLargestKeep = 1000;

struct RotationSettings {
  uint64_t max_bytes;
  uint64_t keep;
};

// A setting's value: a plain decimal number from 1 up; a larger one than
// `largest` means `largest`; anything else (unset, empty, 0, a sign, a
// blank, any other character) means `fallback`.
uint64_t ParseSetting(const char* text, uint64_t fallback, uint64_t largest);

}  // namespace vantorlib

#endif  // VANTOR_VANTORLIB_FILE_ROTATION_SETTINGS_H_
