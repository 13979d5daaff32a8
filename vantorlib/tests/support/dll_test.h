// For the tests of the built DLL under Windows (Wine in the build): the DLL
// loaded by path and bound by its undecorated export names, source names
// that no other run uses, and the registry read back directly, by its ANSI
// calls and by its Unicode ones.
#ifndef VANTOR_VANTORLIB_TESTS_SUPPORT_DLL_TEST_H_
#define VANTOR_VANTORLIB_TESTS_SUPPORT_DLL_TEST_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "contract/vantorlib.h"

namespace dll_test {

constexpr char kApplicationLog[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";

struct Library {
  HMODULE module = nullptr;
  CreateNewEventSourceFn create = nullptr;
  WriteJournalRecordFn write = nullptr;
};

const Library& Loaded();

int32_t Create(std::string name);
int32_t Write(std::string source, int32_t number, int32_t type, std::string text);

std::wstring Wide(const std::string& ansi);

// A source name no other run uses, after `prefix` and cut to `length`
// bytes when given; its key is deleted afterwards.
class SourceKey {
 public:
  explicit SourceKey(const std::string& prefix = "VantorLib Test ", size_t length = 0);
  ~SourceKey();
  SourceKey(const SourceKey&) = delete;
  SourceKey& operator=(const SourceKey&) = delete;
  const std::string& name() const { return name_; }
  std::string path() const { return kApplicationLog + name_; }
  // The key as the registry's Unicode calls name it: whole, whatever the
  // code page or the path's length.
  std::wstring wide_path() const { return Wide(path()); }

 private:
  std::string name_;
};

bool KeyExists(const std::string& path);

struct Value {
  LONG status = ERROR_FILE_NOT_FOUND;
  DWORD type = 0;
  std::string data;
};

Value ReadValue(const std::string& path, const char* name);

// A value read back by the registry's Unicode calls: its bytes as stored.
Value ReadWideValue(const std::wstring& path, const wchar_t* name);

// The bytes of `text` with its terminating NUL, as the registry stores it.
std::string Bytes(const std::wstring& text);

std::wstring WideModulePath(HMODULE module);
std::string ModulePath(HMODULE module);

// TypesSupported as the library registers it: every type, as a REG_DWORD.
inline const std::string kAllTypes("\x07\0\0\0", 4);

class DllTest : public testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace dll_test

#endif  // VANTOR_VANTORLIB_TESTS_SUPPORT_DLL_TEST_H_
