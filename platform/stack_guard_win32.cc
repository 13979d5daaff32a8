// The stack protector's guard value and its failure, for the shipped
// Windows programs and the library, in place of GCC's libssp.  libssp seeds
// the guard from the CryptoAPI, which loads a cryptographic provider and
// the libraries under it at every start of every program: three libraries
// more than a console tool loads otherwise, and ADVAPI32 among its imports.
//
// The guard must be one no one can guess, so it comes from the system's
// random sources, never from the clocks, the IDs or the addresses (a
// process watching the start knows all of them nearly enough).  Where the
// processor has RDRAND, as nearly every x86 processor of the last ten
// years has, that costs a few hundred cycles and no library.  Elsewhere,
// or where RDRAND fails or is broken (some processors, after a resume,
// give all ones), it is RtlGenRandom, the system's own generator, from
// ADVAPI32, loaded only then: the console tools import no more than they
// did, and start no slower.  docs/benchmarks.md gives the figures of each
// way under Wine.
//
// Defining the guard and both failures here keeps libssp out of the link:
// should anything still draw in its object that defines them, the link
// fails on the duplicates, so this can never go wrong silently.
#include <cpuid.h>
#include <immintrin.h>
#include <windows.h>

#include <cstdint>

// A test program defines this to draw its guard as a processor without
// RDRAND would; the shipped files never do.
#ifndef VANTOR_STACK_GUARD_WITHOUT_RDRAND
#define VANTOR_STACK_GUARD_TRIES_RDRAND true
#else
#define VANTOR_STACK_GUARD_TRIES_RDRAND false
#endif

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

// Everything here runs before the guard is set, so none of it has one.

__attribute__((no_stack_protector)) bool HasRdRand() {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_RDRND) != 0;
}

// RDRAND may fail now and then while its source refills: Intel's advice is
// ten tries.  Two draws that are equal, or all ones, or nothing, come from
// a broken unit, not from chance (one in four thousand million).
__attribute__((target("rdrnd"), no_stack_protector)) bool RdRand(uint32_t* value) {
  unsigned draws[2];
  for (unsigned& draw : draws) {
    int tries = 10;
    while (!_rdrand32_step(&draw))
      if (--tries == 0) return false;
  }
  if (draws[0] == draws[1] || draws[1] == 0 || draws[1] == 0xFFFFFFFFu) return false;
  *value = draws[1];
  return true;
}

// ADVAPI32 is a known DLL, always the system's own; the library imports it
// and so has it loaded already (no LoadLibrary from inside its DllMain).
__attribute__((no_stack_protector)) bool SystemRandom(uint32_t* value) {
  HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
  if (!advapi) advapi = LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Windows 7 without its loader update refuses the search flag; a known
  // DLL comes from the system's folder whatever the search.
  if (!advapi && GetLastError() == ERROR_INVALID_PARAMETER) advapi = LoadLibraryW(L"advapi32.dll");
  if (!advapi) return false;
  using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
  auto generate = reinterpret_cast<GenRandom>(
      reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036")));
  return generate && generate(value, sizeof *value);
}

// Before any of this file's users runs.  Without random bits there is no
// guard worth the name: the process ends rather than run unprotected, with
// the status of every fail-fast (only a system that cannot load its own
// ADVAPI32 gets there).
__attribute__((constructor(101), no_stack_protector)) void SeedStackGuard() {
  uint32_t seed = 0;
  if (!((VANTOR_STACK_GUARD_TRIES_RDRAND && HasRdRand() && RdRand(&seed)) || SystemRandom(&seed)))
    TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  // A zero first byte, as in the C library's guards: a string read that
  // runs on from a buffer stops there rather than give the guard away, and
  // a string copy cannot write the guard back over itself.
  __stack_chk_guard = seed & ~static_cast<uintptr_t>(0xff);
}

}  // namespace
