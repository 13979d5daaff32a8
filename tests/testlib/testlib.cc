// A library that meets the contract, for tests only.  It returns the status
// named by VANTOR_TEST_CREATE_STATUS / VANTOR_TEST_WRITE_STATUS (0 when
// unset) and appends every load and call, with its arguments byte for byte,
// to the file named by VANTOR_TEST_LOG:
//   load
//   create <length>:<bytes>
//   write <length>:<bytes> <number> <type> <length>:<bytes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contract/vantorlib.h"

#ifdef _WIN32
#include <windows.h>
#define TESTLIB_EXPORT
#else
#include <fcntl.h>
#include <unistd.h>
#define TESTLIB_EXPORT __attribute__((visibility("default")))
#endif

namespace {

std::string Variable(const char* name) {
#ifdef _WIN32
  char value[1024];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
#else
  const char* value = getenv(name);
  return value ? value : "";
#endif
}

void Append(const std::string& entry) {
  std::string path = Variable("VANTOR_TEST_LOG");
  if (path.empty()) return;
#ifdef _WIN32
  // Plain Win32 calls: this also runs inside DllMain.
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written;
  WriteFile(file, entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
  CloseHandle(file);
#else
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, entry.data(), entry.size());
  (void)ignored;
  close(fd);
#endif
}

std::string Counted(const char* text) { return std::to_string(strlen(text)) + ":" + text; }

int32_t Status(const char* name) {
  return static_cast<int32_t>(strtoll(Variable(name).c_str(), nullptr, 0));
}

}  // namespace

#ifdef _WIN32
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Append("load\n");
  return TRUE;
}
#else
__attribute__((constructor)) static void OnLoad() { Append("load\n"); }
#endif

extern "C" {

#ifdef TESTLIB_HAS_CREATE
TESTLIB_EXPORT int32_t VANTOR_CALL CreateNewEventSource(char* source_name) {
  Append("create " + Counted(source_name) + "\n");
  return Status("VANTOR_TEST_CREATE_STATUS");
}
#endif

#ifdef TESTLIB_HAS_WRITE
TESTLIB_EXPORT int32_t VANTOR_CALL WriteJournalRecord(char* source_name, int32_t message_number,
                                                      int32_t event_type, char* message_text) {
  Append("write " + Counted(source_name) + " " + std::to_string(message_number) + " " +
         std::to_string(event_type) + " " + Counted(message_text) + "\n");
  return Status("VANTOR_TEST_WRITE_STATUS");
}
#endif

}  // extern "C"
