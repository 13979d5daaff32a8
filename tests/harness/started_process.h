// A program started without waiting for it to end: a windowed program that
// a test drives while it runs, then waits for and reads the exit code of.
#ifndef VANTOR_TESTS_HARNESS_STARTED_PROCESS_H_
#define VANTOR_TESTS_HARNESS_STARTED_PROCESS_H_

#include <cstdint>
#include <optional>
#include <string>

namespace harness {

class StartedProcess {
 public:
  // Starts `program` with the command line `"program" ` + `tail`, in
  // `working_directory` (empty: the test's own).  Aborts the test program
  // when it cannot be started.
  StartedProcess(const std::string& program, const std::string& tail,
                 const std::string& working_directory = "");
  // Ends the program if it still runs, so that no test leaves one behind.
  ~StartedProcess();
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  uint32_t id() const { return id_; }

  // The exit code once the program has ended, waiting at most `timeout_ms`;
  // nothing while it still runs.
  std::optional<uint32_t> WaitForExit(uint32_t timeout_ms);

 private:
  void* process_ = nullptr;
  uint32_t id_ = 0;
};

}  // namespace harness

#endif  // VANTOR_TESTS_HARNESS_STARTED_PROCESS_H_
