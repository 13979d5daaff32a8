// A temporary folder holding one tool and the chosen variant of the test
// library, laid out so that the tool finds that library and no other; the
// test library's statuses and the calls it saw.
#ifndef VANTOR_TESTS_HARNESS_SANDBOX_H_
#define VANTOR_TESTS_HARNESS_SANDBOX_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/process.h"

namespace harness {

enum class TestLibrary {
  kNone,                    // no library anywhere the tool looks
  kFull,                    // both exports
  kWithoutCreate,           // lacks CreateNewEventSource
  kWithoutWrite,            // lacks WriteJournalRecord
  kInWorkingDirectoryOnly,  // the full one, but only in the working directory
  kBundled                  // the library the tools ship with, which records nothing here
};

// One entry of the test library's log.
struct Call {
  std::string what;  // "load", "create" or "write"
  std::string source;
  int32_t number = 0;
  int32_t type = 0;
  std::string text;

  bool operator==(const Call&) const = default;
};
void PrintTo(const Call& call, std::ostream* os);

Call Loaded();
Call Created(std::string source);
Call Written(std::string source, int32_t number, int32_t type, std::string text);

class Sandbox {
 public:
  Sandbox(const std::string& tool, TestLibrary library);
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The statuses the test library's two exports return.
  void SetStatuses(int32_t create, int32_t write);
  // How long each export takes before it returns, in milliseconds.
  void SetDelays(int create_ms, int write_ms);
  // Whether the create export takes all the memory it can get, and keeps it.
  void SetCreateTakesMemory(bool takes);

  ProcessResult Run(const std::string& tail, RunOptions options = {}) const;
  ProcessResult RunCommandLine(const std::string& command_line, RunOptions options = {}) const;

  // Everything the test library saw, in order.
  std::vector<Call> Calls() const;

  const std::string& tool_path() const { return tool_path_; }
  const std::string& folder() const { return folder_; }

 private:
  RunOptions Prepared(RunOptions options) const;

  std::string folder_;
  std::string tool_path_;
  std::string log_path_;
  std::string working_directory_;
};

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_SANDBOX_H_
