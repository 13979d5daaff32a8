/*
 * Gives the Windows tests one loaded copy of the library and helpers to check what it leaves in
 * the registry. Create and Write call through pointers that Loaded looks up once per process, so
 * DllTest::SetUp must pass before either is used. The registry readers return the call's status
 * with the raw bytes, and Bytes puts a wide string in the same form for comparison.
 */
#include "vantorlib/tests/support/dll_test.h"

#include <vector>

namespace dll_test {

const Library& Loaded() {
  static Library library = [] {
    Library l;
    l.module = LoadLibraryA(VANTORLIB_FILE);
    // A failed load is kept too: later calls get the same null module and do not try again.
    if (!l.module) return l;
    l.create = reinterpret_cast<CreateNewEventSourceFn>(
        reinterpret_cast<void*>(GetProcAddress(l.module, "CreateNewEventSource")));
    l.write = reinterpret_cast<WriteJournalRecordFn>(
        reinterpret_cast<void*>(GetProcAddress(l.module, "WriteJournalRecord")));
    return l;
  }();
  return library;
}

int32_t Create(std::string name) { return Loaded().create(name.data()); }
int32_t Write(std::string source, int32_t number, int32_t type, std::string text) {
  return Loaded().write(source.data(), number, type, text.data());
}

std::wstring Wide(const std::string& ansi) {
  // The length is passed explicitly, so n counts no terminator and the string needs no trimming.
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return wide;
}

SourceKey::SourceKey(const std::string& prefix, size_t length) {
  static int counter = 0;
  std::string unique = std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(GetTickCount()) + "-" + std::to_string(counter++);
  name_ = prefix + unique;
  // length covers the whole name and must be zero or at least prefix plus unique, as the
  // subtraction is unsigned: 64 with a prefix of 4 and a unique part of 15 gives 45 fillers.
  if (length != 0)
    name_ = prefix + std::string(length - prefix.size() - unique.size(), 'x') + unique;
}

SourceKey::~SourceKey() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, wide_path().c_str()); }

bool KeyExists(const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

Value ReadValue(const std::string& path, const char* name) {
  Value value;
  HKEY key;
  value.status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key);
  if (value.status != ERROR_SUCCESS) return value;
  char data[1024];
  DWORD size = sizeof data;
  // A value over 1024 bytes gives ERROR_MORE_DATA and leaves data unassigned.
  value.status =
      RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (value.status == ERROR_SUCCESS) value.data.assign(data, size);
  return value;
}

Value ReadWideValue(const std::wstring& path, const wchar_t* name) {
  Value value;
  HKEY key;
  value.status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key);
  if (value.status != ERROR_SUCCESS) return value;
  std::vector<BYTE> data(65536);
  DWORD size = static_cast<DWORD>(data.size());
  value.status = RegQueryValueExW(key, name, nullptr, &value.type, data.data(), &size);
  RegCloseKey(key);
  if (value.status == ERROR_SUCCESS) value.data.assign(reinterpret_cast<char*>(data.data()), size);
  return value;
}

std::string Bytes(const std::wstring& text) {
  // The added one takes in the terminator: L"ab" gives 3 * 2 = 6 bytes.
  return std::string(reinterpret_cast<const char*>(text.c_str()),
                     (text.size() + 1) * sizeof(wchar_t));
}

std::wstring WideModulePath(HMODULE module) {
  std::wstring path(32768, L'\0');
  // The returned length excludes the terminator; on failure it is 0, so the path comes back empty.
  path.resize(GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::string ModulePath(HMODULE module) {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, n);
}

void DllTest::SetUp() {
  ASSERT_NE(Loaded().module, nullptr) << VANTORLIB_FILE;
  ASSERT_NE(Loaded().create, nullptr);
  ASSERT_NE(Loaded().write, nullptr);
}

}  // namespace dll_test
