// Runs a real program the way a user or script would, and gives back the
// bytes it wrote and its exit code.  On Windows the command line is passed
// raw, so that the program's own splitting is what gets exercised; on POSIX
// the same line is split into argv by the Windows rules first.
#ifndef VANTOR_TESTS_HARNESS_PROCESS_H_
#define VANTOR_TESTS_HARNESS_PROCESS_H_

#include <cstdint>
#include <string>

namespace harness {

struct RunOptions {
  std::string input;                   // standard input's bytes
  bool input_from_pipe = false;        // otherwise from a file
  bool output_to_pipe = false;         // otherwise to a file
  std::string working_directory;       // empty: the test's own
  std::string output_file;             // standard output to this file instead
  bool output_to_closed_pipe = false;  // POSIX: a pipe that nobody reads
  // POSIX, when not -1: standard output appends to a file that has reached
  // the file-size limit (ulimit -f), of this many bytes, under that limit.
  long output_size_limit = -1;
  // Windows: the program's path, the command line and the working folder
  // are UTF-8, handed over in UTF-16, so that they may hold characters the
  // ANSI code page lacks; otherwise they are ANSI.  POSIX passes bytes.
  bool utf8 = false;
};

struct ProcessResult {
  std::string out;  // standard output, bytes exact
  std::string err;  // standard error, bytes exact
  uint32_t exit_code = 0;
  uint32_t process_id = 0;
};

// Runs `program` with the command line `"program" ` + `tail`.
ProcessResult RunProgram(const std::string& program, const std::string& tail,
                         const RunOptions& options = {});

// Runs `program` with exactly `command_line`, its own name included (on
// POSIX, argv is the whole line split by the Windows rules).
ProcessResult RunCommandLine(const std::string& program, const std::string& command_line,
                             const RunOptions& options = {});

// The bytes of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// A folder of its own under the system's temporary folder.
std::string MakeTemporaryFolder();

// The exit code of a run on this system: Windows keeps all 32 bits of a
// status, POSIX its own 8-bit form of it.
struct ExitCode {
  uint32_t windows;
  uint32_t posix;
  uint32_t here() const;
};
inline ExitCode SameExit(uint32_t code) { return {code, code}; }

// "\r\n" for every "\n" on Windows, where standard output is a text stream.
std::string AsTextStream(const std::string& text);

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_PROCESS_H_
