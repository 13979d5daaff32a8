// The two exports on Windows: sources are the event log's own, records go
// to the Application log through the system's reporting calls.
#include <windows.h>

#include <string>

#include "contract/vantorlib.h"
#include "vantorlib/guarded.h"
#include "vantorlib/source_name.h"
#include "vantorlib/status.h"

namespace {

using namespace vantorlib;

constexpr char kApplicationLog[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
constexpr DWORD kTypesSupported =
    EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

// A failed call's own code; a failure is never passed on as success.
int32_t LastError() {
  DWORD error = GetLastError();
  return error != 0 ? static_cast<int32_t>(error) : kGeneralFailure;
}

// This DLL's full path, where Event Viewer finds the message table.
int32_t OwnPath(std::string* path) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&LastError), &self))
    return LastError();
  char buffer[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(self, buffer, sizeof buffer);
  if (n == 0) return LastError();
  if (n >= sizeof buffer) return ERROR_INSUFFICIENT_BUFFER;
  path->assign(buffer, n);
  return kOk;
}

int32_t SetValues(HKEY key, const std::string& message_file) {
  LONG status = RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ,
                               reinterpret_cast<const BYTE*>(message_file.c_str()),
                               static_cast<DWORD>(message_file.size() + 1));
  if (status != ERROR_SUCCESS) return status;
  return RegSetValueExA(key, "TypesSupported", 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&kTypesSupported), sizeof kTypesSupported);
}

bool IsEventType(int32_t code) {
  return code == EVENTLOG_ERROR_TYPE || code == EVENTLOG_WARNING_TYPE ||
         code == EVENTLOG_INFORMATION_TYPE;
}

}  // namespace

extern "C" {

int32_t VANTOR_CALL CreateNewEventSource(char* source_name) {
  return Guarded([&]() -> int32_t {
    if (!source_name || !IsAcceptableSourceName(source_name, true)) return kInvalidParameter;
    std::string subkey = std::string(kApplicationLog) + source_name;

    // A source that exists is left as it is, whoever made it, and needs no
    // right to write: installation scripts run more than once.
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) ==
        ERROR_SUCCESS) {
      RegCloseKey(key);
      return kOk;
    }
    std::string message_file;
    if (int32_t status = OwnPath(&message_file); status != kOk) return status;
    DWORD disposition = 0;
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, &disposition);
    if (status != ERROR_SUCCESS) return status;
    if (disposition == REG_OPENED_EXISTING_KEY) {  // made by someone else meanwhile
      RegCloseKey(key);
      return kOk;
    }
    status = SetValues(key, message_file);
    RegCloseKey(key);
    // A key without its values would pass for a registered source forever.
    if (status != ERROR_SUCCESS) RegDeleteKeyA(HKEY_LOCAL_MACHINE, subkey.c_str());
    return status;
  });
}

int32_t VANTOR_CALL WriteJournalRecord(char* source_name, int32_t message_number,
                                       int32_t event_type, char* message_text) {
  return Guarded([&]() -> int32_t {
    if (!source_name || !message_text || message_number < VANTOR_MESSAGE_MIN ||
        message_number > VANTOR_MESSAGE_MAX || !IsEventType(event_type))
      return kInvalidParameter;
    HANDLE log = RegisterEventSourceA(nullptr, source_name);
    if (!log) return LastError();
    LPCSTR strings[] = {message_text};
    int32_t status = kOk;
    if (!ReportEventA(log, static_cast<WORD>(event_type), 0, static_cast<DWORD>(message_number),
                      nullptr, 1, 0, strings, nullptr))
      status = LastError();
    DeregisterEventSource(log);
    return status;
  });
}

}  // extern "C"
