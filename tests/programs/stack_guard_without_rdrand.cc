// The guard as the shipped files draw it on a processor without RDRAND,
// for the test that it is random there too: the guard's own source with
// RDRAND left out, and a program that prints the guard it started with.
#define VANTOR_STACK_GUARD_WITHOUT_RDRAND
#include "platform/stack_guard_win32.cc"

#include <cstdio>

int main() {
  printf("%lx\n", static_cast<unsigned long>(__stack_chk_guard));
  return 0;
}
