/*
 * Collects the event-log calls of programs that a test starts under Wine. The constructor finds
 * the captured trace through an environment variable, notes the file's present size and sets
 * WINEDEBUG, which child processes inherit. CallsOf later reads from that size onward and leaves
 * the parsing to ParseEventLogTrace. The object must therefore exist before the program is
 * started; its destructor restores WINEDEBUG.
 */
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/harness/event_log_trace.h"

namespace harness {

namespace {

// The Wine wrapper names the file that holds this process's Unix standard
// error, and so the trace of every program it starts.
constexpr char kTraceFileVariable[] = "VANTOR_WINE_STDERR";
// Each line with the process id first, the event log's own channel, and
// advapi32's notes on its event-log calls.
constexpr char kTraceChannels[] = "+pid,+eventlog,fixme+advapi";

std::string Variable(const char* name, bool* found) {
  char value[32768];
  // The result is 0 for a missing variable and also for an empty one, so both count as not found.
  // A value too long for the buffer returns the size needed, which fails the second test.
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  *found = n > 0 && n < sizeof value;
  return *found ? std::string(value, n) : std::string();
}

uint64_t SizeOf(const std::string& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A file that cannot be queried counts as empty, so reading starts at its beginning.
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

EventLogTrace::EventLogTrace() {
  bool found = false;
  file_ = Variable(kTraceFileVariable, &found);
  if (!found) {
    unavailable_ = std::string("Wine's trace is not kept in this run: ") + kTraceFileVariable +
                   " is not set (ctest runs this test through the Wine wrapper with "
                   "VANTOR_CAPTURE_WINE_STDERR=1, which keeps it)";
    return;
  }
  start_ = SizeOf(file_);
  saved_winedebug_ = Variable("WINEDEBUG", &had_winedebug_);
  SetEnvironmentVariableA("WINEDEBUG", kTraceChannels);
}

EventLogTrace::~EventLogTrace() {
  // The constructor returned before it changed WINEDEBUG, so there is nothing to restore.
  if (!unavailable_.empty()) return;
  // A null value removes the variable, as it was before.
  SetEnvironmentVariableA("WINEDEBUG", had_winedebug_ ? saved_winedebug_.c_str() : nullptr);
}

std::vector<EventLogCall> EventLogTrace::CallsOf(uint32_t process_id) const {
  if (!unavailable_.empty()) return {};
  std::ifstream in(file_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(start_));
  std::string trace((std::istreambuf_iterator<char>(in)), {});
  return ParseEventLogTrace(trace, process_id);
}

std::u16string FromAnsiCodePage(const std::string& ansi) {
  if (ansi.empty()) return {};
  // The first call only measures. With the length given, no terminating null is counted or
  // written.
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  // wchar_t is 16 bits on Windows, so this copies unit for unit.
  return std::u16string(wide.begin(), wide.end());
}

RegisteredSource::~RegisteredSource() {
  std::string key = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + name_;
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

}  // namespace harness
