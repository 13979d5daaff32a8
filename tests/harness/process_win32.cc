/*
 * Runs a program to its end through CreateProcess, with its standard streams redirected to files
 * in a temporary folder or, for input and output, to pipes. The order around the start matters:
 * the parent closes its copies of the program's ends only after the program has inherited them, so
 * that a pipe can then report its end. A thread feeds the input while the caller's thread drains
 * the output. The files are read and the folder removed once both the program and the feeder have
 * ended.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/harness/process.h"

namespace harness {

namespace {

HANDLE OpenInheritable(const std::string& path, bool for_writing) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  return CreateFileA(path.c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     for_writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The length is passed explicitly, so no terminator is counted in n. An empty text makes both
// calls return 0 and gives an empty string, which RunCommandLine relies on to tell that no working
// directory was set.
std::wstring FromUtf8(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

struct Feed {
  HANDLE pipe;
  const std::string* data;
};

// Writes until all is sent or a write fails, as it does once the program has closed its end.
// Closing the pipe here tells the program that its input is over, so the caller must not close it
// again.
DWORD WINAPI FeedPipe(LPVOID param) {
  Feed* feed = static_cast<Feed*>(param);
  DWORD done = 0;
  while (done < feed->data->size()) {
    DWORD n = 0;
    if (!WriteFile(feed->pipe, feed->data->data() + done,
                   static_cast<DWORD>(feed->data->size() - done), &n, nullptr) ||
        n == 0)
      break;
    done += n;
  }
  CloseHandle(feed->pipe);
  return 0;
}

}  // namespace

ProcessResult RunCommandLine(const std::string& program, const std::string& command_line,
                             const RunOptions& options) {
  std::string dir = MakeTemporaryFolder();
  std::string in_path = dir + "\\in", err_path = dir + "\\err";
  std::string out_path = options.output_file.empty() ? dir + "\\out" : options.output_file;
  { std::ofstream(in_path, std::ios::binary) << options.input; }
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr;
  if (options.input_from_pipe) {
    if (!CreatePipe(&in_read, &in_write, &sa, 0)) abort();
    // Were the write end inherited too, the program would hold its own input open and never see
    // the end of it.
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  } else {
    in_read = OpenInheritable(in_path, false);
  }
  if (options.output_to_pipe) {
    if (!CreatePipe(&out_read, &out_write, &sa, 0)) abort();
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  } else {
    out_write = OpenInheritable(out_path, true);
  }
  HANDLE err_write = OpenInheritable(err_path, true);

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_read;
  si.hStdOutput = out_write;
  si.hStdError = err_write;
  PROCESS_INFORMATION pi = {};
  bool started;
  // The wide call keeps characters that the ANSI code page lacks.
  if (options.utf8) {
    STARTUPINFOW siw = {};
    siw.cb = sizeof siw;
    siw.dwFlags = si.dwFlags;
    siw.hStdInput = si.hStdInput;
    siw.hStdOutput = si.hStdOutput;
    siw.hStdError = si.hStdError;
    std::wstring line = FromUtf8(command_line);
    std::wstring cwd = FromUtf8(options.working_directory);
    started = CreateProcessW(FromUtf8(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, cwd.empty() ? nullptr : cwd.c_str(), &siw, &pi);
  } else {
    // CreateProcess takes a writable, terminated command line, hence the copy.
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back('\0');
    const char* cwd =
        options.working_directory.empty() ? nullptr : options.working_directory.c_str();
    started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, cwd,
                             &si, &pi);
  }
  if (!started) {
    fprintf(stderr, "CreateProcess(%s) failed: %lu\n", program.c_str(), GetLastError());
    abort();
  }
  CloseHandle(in_read);
  // While this copy is open, the reading loop below could not end.
  CloseHandle(out_write);
  CloseHandle(err_write);

  // The thread uses this local and the caller's options, so it is waited for before the function
  // returns.
  Feed feed = {in_write, &options.input};
  HANDLE feeder = nullptr;
  if (options.input_from_pipe) feeder = CreateThread(nullptr, 0, FeedPipe, &feed, 0, nullptr);

  ProcessResult result;
  if (options.output_to_pipe) {
    char buf[4096];
    DWORD n;
    while (ReadFile(out_read, buf, sizeof buf, &n, nullptr) && n > 0) result.out.append(buf, n);
    CloseHandle(out_read);
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  result.exit_code = code;
  result.process_id = pi.dwProcessId;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  if (feeder) {
    WaitForSingleObject(feeder, INFINITE);
    CloseHandle(feeder);
  }
  if (!options.output_to_pipe && options.output_file.empty()) result.out = ReadWholeFile(out_path);
  result.err = ReadWholeFile(err_path);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return result;
}

}  // namespace harness
