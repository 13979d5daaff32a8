/*
 * Hands the work to tmpfile(), which returns null on failure.
 */
#include "tests/harness/temporary_stream.h"

namespace harness {

FILE* OpenTemporaryStream() { return tmpfile(); }

}  // namespace harness
