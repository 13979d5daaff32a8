// A library that meets the contract, for tests only.  It returns the status
// named by VANTOR_TEST_CREATE_STATUS / VANTOR_TEST_WRITE_STATUS (0 when
// unset), after as many milliseconds as VANTOR_TEST_CREATE_DELAY_MS /
// VANTOR_TEST_WRITE_DELAY_MS name (a slow library, for what happens to a
// program meanwhile); with VANTOR_TEST_CREATE_TAKES_MEMORY set to 1 its
// create call first takes all the memory it can get and keeps it, so that
// the program runs short of memory next.  It appends every load and call,
// with its arguments byte for byte, to the file named by VANTOR_TEST_LOG:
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
#include <time.h>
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

// Logged before the delay, so that a test sees the call under way.
void Delay(const char* name) {
  long long ms = strtoll(Variable(name).c_str(), nullptr, 0);
  if (ms <= 0) return;
#ifdef _WIN32
  Sleep(static_cast<DWORD>(ms));
#else
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0) {
  }
#endif
}

// Every block it can get, large ones first, never freed: each linked to the
// one before, so that no compiler can tell the blocks go unused.
void* volatile taken = nullptr;
[[maybe_unused]] void TakeAllMemory() {
  if (Variable("VANTOR_TEST_CREATE_TAKES_MEMORY") != "1") return;
  for (size_t size = size_t{1} << 20; size >= sizeof(void*);) {
    void** block = static_cast<void**>(malloc(size));
    if (!block) {
      size /= 2;
      continue;
    }
    *block = taken;
    taken = block;
  }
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
  Delay("VANTOR_TEST_CREATE_DELAY_MS");
  TakeAllMemory();
  return Status("VANTOR_TEST_CREATE_STATUS");
}
#endif

#ifdef TESTLIB_HAS_WRITE
TESTLIB_EXPORT int32_t VANTOR_CALL WriteJournalRecord(char* source_name, int32_t message_number,
                                                      int32_t event_type, char* message_text) {
  Append("write " + Counted(source_name) + " " + std::to_string(message_number) + " " +
         std::to_string(event_type) + " " + Counted(message_text) + "\n");
  Delay("VANTOR_TEST_WRITE_DELAY_MS");
  return Status("VANTOR_TEST_WRITE_STATUS");
}
#endif

}  // extern "C"
