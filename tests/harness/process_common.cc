/*
 * Holds the process helpers that are the same on Windows and POSIX or differ only in a short
 * #ifdef: command lines, file contents, temporary folders, exit codes and line ends.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/harness/process.h"

namespace harness {

ProcessResult RunProgram(const std::string& program, const std::string& tail,
                         const RunOptions& options) {
  // The quotes keep a path with spaces one argument; `tail` is added as it stands, so the caller
  // quotes its own arguments.
  return RunCommandLine(program, "\"" + program + "\" " + tail, options);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string MakeTemporaryFolder() {
  static std::atomic<int> counter{0};
  // Test programs run side by side and may hit the same name: only a
  // folder this call made itself is taken.
  for (;;) {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("vantor-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    // False means the folder already exists, and the loop tries a new stamp and counter. Other
    // failures throw.
    if (std::filesystem::create_directory(dir)) return dir.string();
  }
}

uint32_t ExitCode::here() const {
#ifdef _WIN32
  return windows;
#else
  return posix;
#endif
}

std::string AsTextStream(const std::string& text) {
#ifdef _WIN32
  std::string out;
  for (char c : text) {
    // "a\n" becomes "a\r\n". A '\r' already there stays, so "\r\n" becomes "\r\r\n", as in a
    // Windows text stream.
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
#else
  return text;
#endif
}

}  // namespace harness
