// The library's share of the C++ runtime's error reporting.  Unlike the
// programs, the library keeps exceptions: its entry points turn every
// failure into a status, running out of memory included, and the caller
// lives on.  What it leaves out is the rest of what the runtime's own
// versions of these functions bring along: the exception classes with
// their strings, the stream classes their object also defines, and the
// verbose terminate handler with its demangler.
//
// These are the hooks through which the GNU standard library's headers
// report errors.  Should a newer library call one that is not here, its
// own definitions come back and the link fails on the duplicates, so this
// can never go wrong silently.
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// Anything but memory: the entry points' guard answers it with the
// general failure status.
struct RuntimeFault {};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char*) { throw RuntimeFault{}; }
void __throw_logic_error(const char*) { throw RuntimeFault{}; }
void __throw_out_of_range_fmt(const char*, ...) { throw RuntimeFault{}; }

}  // namespace std

// An exception nothing catches cannot leave the guarded entry points; were
// one to, ending at once beats the demangling handler's weight.
namespace __gnu_cxx {
void __verbose_terminate_handler() { abort(); }
}  // namespace __gnu_cxx
