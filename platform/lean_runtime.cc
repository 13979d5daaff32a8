// What the shipped programs and the library need of the C++ runtime, and no
// more.  They are built without exceptions, so nothing can catch one: a heap
// that is exhausted, or a container asked for an impossible size, ends the
// program at once with "out of memory" on standard error and the exit
// status 1 of every tool's own failures, never by a signal or with a core
// dump, since scripts read the status and a machine short of memory is no
// fault of the program's.  Supplying these few functions here keeps the runtime's own
// versions out of the link, and with them the exception machinery they
// throw through: the unwinder, the exception classes and their strings, the
// demangler of the verbose terminate handler and the threading library it
// locks with.  This is what lets a program that parses four arguments stay
// small on Windows and start without the C++ runtime's shared library on
// other systems.
//
// The allocation functions are the standard's replaceable ones.  The
// __throw_ functions are the hooks through which the GNU standard library's
// headers report those errors; should a newer library call one that is not
// here, its own definitions come back and the link fails on the duplicates,
// so this can never go wrong silently.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/out_of_memory.h"

namespace {

// A fault of the program itself: worth a core dump to whoever debugs it.
[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "fatal: %s\n", what);
  abort();
}

// Standard error is unbuffered, so the message needs no memory of its own.
// Output already printed still goes out; nothing else runs but the one
// hook a part of the program may have set.
[[noreturn]] void OutOfMemory() {
  fputs("out of memory\n", stderr);
  fflush(stdout);
  if (platform::LastWords last_words = platform::before_out_of_memory_exit.load()) last_words();
  _Exit(1);
}

void* Allocate(std::size_t size) { return malloc(size != 0 ? size : 1); }

void* AllocateOrFail(std::size_t size) {
  void* memory = Allocate(size);
  if (!memory) OutOfMemory();
  return memory;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrFail(size); }
void* operator new[](std::size_t size) { return AllocateOrFail(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { free(memory); }
void operator delete[](void* memory) noexcept { free(memory); }
void operator delete(void* memory, std::size_t) noexcept { free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { free(memory); }

namespace std {

void __throw_bad_alloc() { OutOfMemory(); }
void __throw_bad_array_new_length() { OutOfMemory(); }
void __throw_length_error(const char*) { OutOfMemory(); }
void __throw_logic_error(const char* what) { Fail(what); }
void __throw_out_of_range_fmt(const char* format, ...) { Fail(format); }

}  // namespace std

// Called only through a damaged object; the runtime's own would bring in
// the terminate handler.
extern "C" void __cxa_pure_virtual() { Fail("pure virtual function called"); }
