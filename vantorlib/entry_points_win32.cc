// The two exports on Windows: sources are the event log's own, records go
// to the Application log through the system's reporting calls.
//
// Names and paths go to the registry through its Unicode calls: the ANSI
// ones limit a key's whole path to MAX_PATH, and this DLL's path may hold
// characters that the ANSI code page lacks.
#include <windows.h>

#include <algorithm>
#include <string>

#include "contract/vantorlib.h"
#include "platform/ansi_text.h"
#include "vantorlib/common/guarded.h"
#include "vantorlib/common/record.h"
#include "vantorlib/common/source_name.h"
#include "vantorlib/common/status.h"

namespace {

using namespace vantorlib;

constexpr wchar_t kApplicationLog[] =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
constexpr wchar_t kEventMessageFile[] = L"EventMessageFile";
constexpr wchar_t kTypesSupported[] = L"TypesSupported";
constexpr DWORD kSupportedTypes =
    EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

// The event log refuses a longer insertion string (ReportEvent's limit, in
// UTF-16 units); Wine takes longer ones, so the library checks it itself.
constexpr size_t kMaxReportedCharacters = 31839;

// A failed call's own code; a failure is never passed on as success.
Status LastError() {
  DWORD error = GetLastError();
  return error != 0 ? Status(static_cast<int32_t>(error)) : kGeneralFailure;
}

// The source's key under the Application log, for a name the library takes:
// bytes that are no text of the code page would name some other key.
bool SourceKeyPath(const char* source_name, std::wstring* path) {
  if (!source_name || !IsAcceptableSourceName(source_name, true, platform::IsAnsiLeadByte))
    return false;
  bool all_text = false;
  std::u16string name = platform::FromAnsi(source_name, &all_text);
  if (!all_text) return false;
  *path = kApplicationLog + std::wstring(name.begin(), name.end());
  return true;
}

// This DLL's full path, where Event Viewer finds the message table.
Status OwnPath(std::wstring* path) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&LastError), &self))
    return LastError();
  // The longest path the system has, beyond MAX_PATH.
  std::wstring buffer(32768, L'\0');
  DWORD n = GetModuleFileNameW(self, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0) return LastError();
  if (n >= buffer.size()) return Status(ERROR_INSUFFICIENT_BUFFER);
  buffer.resize(n);
  *path = std::move(buffer);
  return kOk;
}

bool HasValue(HKEY key, const wchar_t* name) {
  return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// The message file goes in as the conventional expandable string, unless
// expansion could change it: a folder named "%windir%" or the like, where
// a reader that expands the value (event-log readers do, each with its own
// environment) would look for another file.  Expansion needs two "%".
LONG SetMessageFile(HKEY key, const std::wstring& message_file) {
  bool expandable = std::count(message_file.begin(), message_file.end(), L'%') < 2;
  return RegSetValueExW(key, kEventMessageFile, 0, expandable ? REG_EXPAND_SZ : REG_SZ,
                        reinterpret_cast<const BYTE*>(message_file.c_str()),
                        static_cast<DWORD>((message_file.size() + 1) * sizeof(wchar_t)));
}

// Sets each of the source's values that is missing; a value that is there,
// whoever set it, is left as it is.  The message file goes last: a key
// without it counts as half-made and is mended, so a process that dies
// between the writes leaves a key that the next registration completes.
LONG SetMissingValues(HKEY key, const std::wstring& message_file) {
  if (!HasValue(key, kTypesSupported)) {
    LONG status =
        RegSetValueExW(key, kTypesSupported, 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&kSupportedTypes), sizeof kSupportedTypes);
    if (status != ERROR_SUCCESS) return status;
  }
  if (!HasValue(key, kEventMessageFile)) return SetMessageFile(key, message_file);
  return ERROR_SUCCESS;
}

// Whether the source is registered with a message file, by anyone.  A key
// without one (left by a program that died, or made by hand) is mended.
bool IsComplete(const std::wstring& path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  bool complete = HasValue(key, kEventMessageFile);
  RegCloseKey(key);
  return complete;
}

Status CreateSource(const char* source_name) {
  std::wstring path;
  if (!SourceKeyPath(source_name, &path)) return kInvalidParameter;

  // A complete source is left as it is, whoever made it, and needs no
  // right to write: installation scripts run more than once.
  if (IsComplete(path)) return kOk;
  std::wstring message_file;
  if (Status status = OwnPath(&message_file); status != kOk) return status;
  HKEY key;
  DWORD disposition = 0;
  LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, &disposition);
  if (status != ERROR_SUCCESS) return Status(status);
  status = SetMissingValues(key, message_file);
  RegCloseKey(key);
  // A key of our own making without its values would pass for a registered
  // source; one that was there before is not ours to remove.
  if (status != ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY)
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
  return Status(status);
}

// The contract's event types are the event log's own.
static_assert(VANTOR_TYPE_ERROR == EVENTLOG_ERROR_TYPE &&
              VANTOR_TYPE_WARNING == EVENTLOG_WARNING_TYPE &&
              VANTOR_TYPE_INFORMATION == EVENTLOG_INFORMATION_TYPE);

// Whether the event log takes the text whole: every byte of it text of the
// code page (the system's conversion would drop half a character at the end
// and write the rest as if it were all), and no more UTF-16 units than it
// counts.
bool IsReportableText(const char* text) {
  bool all_text = false;
  std::u16string wide = platform::FromAnsi(text, &all_text);
  return all_text && wide.size() <= kMaxReportedCharacters;
}

Status WriteRecord(const char* source_name, int32_t message_number, int32_t event_type,
                   const char* message_text) {
  if (!IsAcceptableRecord(source_name, message_number, event_type, message_text))
    return kInvalidParameter;
  if (!IsReportableText(message_text)) return kInvalidParameter;
  // The event log would file a name cut short under another source.
  bool whole_name = false;
  platform::FromAnsi(source_name, &whole_name);
  if (!whole_name) return kInvalidParameter;
  HANDLE log = RegisterEventSourceA(nullptr, source_name);
  if (!log) return LastError();
  LPCSTR strings[] = {message_text};
  Status status = kOk;
  if (!ReportEventA(log, static_cast<WORD>(event_type), 0, static_cast<DWORD>(message_number),
                    nullptr, 1, 0, strings, nullptr))
    status = LastError();
  DeregisterEventSource(log);
  return status;
}

}  // namespace

extern "C" {

int32_t VANTOR_CALL CreateNewEventSource(char* source_name) {
  return Guarded([&] { return CreateSource(source_name); });
}

int32_t VANTOR_CALL WriteJournalRecord(char* source_name, int32_t message_number,
                                       int32_t event_type, char* message_text) {
  return Guarded(
      [&] { return WriteRecord(source_name, message_number, event_type, message_text); });
}

}  // extern "C"
