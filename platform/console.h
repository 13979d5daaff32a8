// Standard output as the console tools use it: shown at once on a console,
// fully buffered in 4096 bytes when redirected, text mode on Windows, and a
// failed write that changes nothing (no SIGPIPE or SIGXFSZ, no different
// exit code).
#ifndef VANTOR_PLATFORM_CONSOLE_H_
#define VANTOR_PLATFORM_CONSOLE_H_

namespace platform {

// Call once, before anything is printed.
void SetUpStandardOutput();

}  // namespace platform

#endif  // VANTOR_PLATFORM_CONSOLE_H_
