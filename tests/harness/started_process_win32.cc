/*
 * Starts a program, keeps its process handle for as long as the object lives, and uses that handle
 * to wait for the program, read its exit code or end it.
 */
#include "tests/harness/started_process.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace harness {

StartedProcess::StartedProcess(const std::string& program, const std::string& tail,
                               const std::string& working_directory) {
  std::string command_line = "\"" + program + "\" " + tail;
  std::vector<char> line(command_line.begin(), command_line.end());
  line.push_back('\0');
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const char* cwd = working_directory.empty() ? nullptr : working_directory.c_str();
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd, &si,
                      &pi)) {
    fprintf(stderr, "CreateProcessA(%s) failed: %lu\n", program.c_str(), GetLastError());
    abort();
  }
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  id_ = pi.dwProcessId;
}

StartedProcess::~StartedProcess() {
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
    // TerminateProcess only starts the ending, so this gives it up to five seconds to finish.
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

std::optional<uint32_t> StartedProcess::WaitForExit(uint32_t timeout_ms) {
  // The wait decides whether the program has ended, since a running one reports the code 259,
  // which could also be a real exit code.
  if (WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

}  // namespace harness
