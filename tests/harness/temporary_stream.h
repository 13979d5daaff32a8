// A read-write binary stream on a file of its own in the system's temporary
// folder, gone once closed.  The C runtime's tmpfile() on Windows makes its
// files in the root of the current drive, where tests running side by side
// get in each other's way.
#ifndef VANTOR_TESTS_HARNESS_TEMPORARY_STREAM_H_
#define VANTOR_TESTS_HARNESS_TEMPORARY_STREAM_H_

#include <cstdio>

namespace harness {

FILE* OpenTemporaryStream();

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_TEMPORARY_STREAM_H_
