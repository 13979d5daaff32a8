// What a program puts right in the moment it ends for want of memory.  The
// lean runtime ends such a program at once, running no destructor and no
// at-exit function, so a part that leaves something behind it must not
// (the dialogue terminal's unread input, which the shell would run) sets
// this hook, and the runtime calls it just before it ends the program.  An
// inline variable, so that the runtime needs no library of the tools to
// link: the two meet in the program itself, and where the runtime is not
// linked in the hook is simply never called.
#ifndef VANTOR_PLATFORM_OUT_OF_MEMORY_H_
#define VANTOR_PLATFORM_OUT_OF_MEMORY_H_

#include <atomic>

namespace platform {

// Called once, with no memory to spare: it must allocate nothing.
using LastWords = void (*)();
inline std::atomic<LastWords> before_out_of_memory_exit{nullptr};

}  // namespace platform

#endif  // VANTOR_PLATFORM_OUT_OF_MEMORY_H_
