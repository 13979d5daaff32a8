// Linked as the shipped programs are, with their runtime, for the tests of
// its stack protector:
//   stack_overrun write N   writes N bytes into a 16-byte buffer on its
//                           stack, past its end when N is over 16;
//   stack_overrun guard     (Windows) prints the guard value it started with.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <cstdint>
extern "C" uintptr_t __stack_chk_guard;
#endif

namespace {

__attribute__((noinline)) int Write(size_t count) {
  char buffer[16];
  volatile char* bytes = buffer;
  for (size_t i = 0; i < count; ++i) bytes[i] = 'x';
  return bytes[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "write") == 0) {
    Write(strtoul(argv[2], nullptr, 10));
    printf("returned\n");
    return 0;
  }
#ifdef _WIN32
  if (argc == 2 && strcmp(argv[1], "guard") == 0) {
    printf("%lx\n", static_cast<unsigned long>(__stack_chk_guard));
    return 0;
  }
#endif
  return 2;
}
