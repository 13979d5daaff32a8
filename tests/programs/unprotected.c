/* Built without the platform's protections, for the check of them to find
   each one missing: a buffer on the stack for the canary, a copy into it of
   a size the compiler knows for the checked functions. */
#include <string.h>

int main(int argc, char** argv) {
  char copy[16];
  strcpy(copy, argv[argc - 1]);
  return copy[0] == 'x';
}
