// For the fuzz targets: a check that fails says which one failed, shows the
// bytes it was looking at, and aborts, so that libFuzzer keeps the input as
// a finding and a run of every target says whose finding it is.  Each
// target names itself once, in fuzz::kTarget.
#ifndef VANTOR_FUZZ_CHECK_H_
#define VANTOR_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

// The target's name, which opens its reports: "settings" gives
// "settings fuzz: ...".
extern const char kTarget[];

// The whole input of this run, for a target that checks it throughout:
// every report then shows it first.  Empty shows nothing.
inline std::string_view g_input;

// One thing a check looked at, in hex after its size.
inline void Show(const char* label, std::string_view bytes) {
  fprintf(stderr, "%s (%zu bytes):", label, bytes.size());
  for (unsigned char c : bytes) fprintf(stderr, " %02x", c);
  fprintf(stderr, "\n");
}

inline void Show(const char* label, std::u16string_view units) {
  fprintf(stderr, "%s (%zu units):", label, units.size());
  for (char16_t u : units) fprintf(stderr, " %04x", static_cast<unsigned>(u));
  fprintf(stderr, "\n");
}

// `shown`: what the failed check looked at, beside the run's input.
template <typename... Shown>
[[noreturn]] void Fail(const char* what, const Shown&... shown) {
  fprintf(stderr, "%s fuzz: %s\n", kTarget, what);
  if (!g_input.empty()) Show("input", g_input);
  (Show("checked", shown), ...);
  abort();
}

template <typename... Shown>
void Check(bool ok, const char* what, const Shown&... shown) {
  if (!ok) Fail(what, shown...);
}

}  // namespace fuzz

#endif  // VANTOR_FUZZ_CHECK_H_
