// The stack protector's guard value and its failure, for the shipped
// Windows programs and the library, in place of GCC's libssp.  libssp seeds
// the guard from the CryptoAPI, which loads a cryptographic provider and
// the libraries under it at every start of every program: three libraries
// more than a console tool loads otherwise, and ADVAPI32 among its imports.
// This seeds it the way the platform's own compiler seeds its security
// cookie, from the time, the process, the thread, the performance counter
// and the addresses the loader chose, none of which costs more than a call
// into kernel32.
//
// Defining the guard and both failures here keeps libssp out of the link:
// should anything still draw in its object that defines them, the link
// fails on the duplicates, so this can never go wrong silently.
#include <windows.h>

#include <cstdint>

extern "C" {

uintptr_t __stack_chk_guard;

// A guard that no longer matches means the stack is damaged: nothing on it
// can be trusted, neither a handler nor a return.  The process ends at
// once, with the status Windows gives a failed stack check.
[[noreturn]] void __stack_chk_fail() {
  TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  __builtin_trap();
}

// What the checked string and memory functions call when a copy would not
// fit its destination.
[[noreturn]] void __chk_fail() { __stack_chk_fail(); }

}  // extern "C"

namespace {

// Before any of this file's users runs; itself without a guard, since the
// value changes under it.
__attribute__((constructor(101), no_stack_protector)) void SeedStackGuard() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  uintptr_t seed = now.dwLowDateTime ^ now.dwHighDateTime;
  seed ^= GetCurrentProcessId();
  seed ^= GetCurrentThreadId();
  seed ^= GetTickCount();
  seed ^= static_cast<uintptr_t>(counter.LowPart) ^ static_cast<uintptr_t>(counter.HighPart);
  seed ^= reinterpret_cast<uintptr_t>(&counter);            // where the stack is
  seed ^= reinterpret_cast<uintptr_t>(&__stack_chk_guard);  // where the image is
  // A zero first byte, as in the C library's guards: a string read that
  // runs on from a buffer stops there rather than give the guard away, and
  // a string copy cannot write the guard back over itself.
  __stack_chk_guard = seed & ~static_cast<uintptr_t>(0xff);
}

}  // namespace
