// The built DLL under Windows (Wine in the build): loaded by path, bound by
// its undecorated export names, with the registry read back directly.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "contract/vantorlib.h"
#include "tests/harness/version_info.h"

namespace {

// It ends in a backslash so that appending a source name gives the full key path.
constexpr char kApplicationLog[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";

// Null members mean that loading or binding failed; the fixture's SetUp turns that into a test
// failure.
struct Library {
  HMODULE module = nullptr;
  CreateNewEventSourceFn create = nullptr;
  WriteJournalRecordFn write = nullptr;
};

// Loading happens once, on the first call, and the handle is kept for the life of the process, so
// the bound pointers stay usable in every test.
const Library& Loaded() {
  static Library library = [] {
    Library l;
    l.module = LoadLibraryA(VANTORLIB_FILE);
    if (!l.module) return l;
    l.create = reinterpret_cast<CreateNewEventSourceFn>(
        reinterpret_cast<void*>(GetProcAddress(l.module, "CreateNewEventSource")));
    l.write = reinterpret_cast<WriteJournalRecordFn>(
        reinterpret_cast<void*>(GetProcAddress(l.module, "WriteJournalRecord")));
    return l;
  }();
  return library;
}

// Passing by value provides a private, writable and zero-terminated buffer for the DLL's char
// pointer.
int32_t Create(std::string name) { return Loaded().create(name.data()); }
int32_t Write(std::string source, int32_t number, int32_t type, std::string text) {
  return Loaded().write(source.data(), number, type, text.data());
}

// A source name no other run uses; its key is deleted afterwards.
class SourceKey {
 public:
  // The counter tells apart names made in the same tick of the same process, and the process id
  // and tick count tell apart runs.
  SourceKey() {
    static int counter = 0;
    name_ = "VantorLib Test " + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(GetTickCount()) + "-" + std::to_string(counter++);
  }
  // A key that was not created simply makes this call fail, which is ignored.
  ~SourceKey() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, path().c_str()); }
  const std::string& name() const { return name_; }
  std::string path() const { return kApplicationLog + name_; }

 private:
  std::string name_;
};

// Every error on opening reads as "no such key"; the handle is closed at once because only its
// existence matters.
bool KeyExists(const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// The bytes are kept raw, with the terminator of a string included if it was stored.
struct Value {
  LONG status = ERROR_FILE_NOT_FOUND;
  DWORD type = 0;
  std::string data;
};

// Check the status before the data: a failed open or query, or a value larger than the 1024-byte
// buffer, leaves the data empty.
Value ReadValue(const std::string& path, const char* name) {
  Value value;
  HKEY key;
  value.status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key);
  if (value.status != ERROR_SUCCESS) return value;
  char data[1024];
  DWORD size = sizeof data;
  value.status = RegQueryValueExA(key, name, nullptr, &value.type,
                                  reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  // By now size is the stored length, and using it preserves zero bytes, such as the three in a
  // REG_DWORD of 7.
  if (value.status == ERROR_SUCCESS) value.data.assign(data, size);
  return value;
}

// The returned length excludes the terminator, so the string does too.
std::string ModulePath(HMODULE module) {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, n);
}

// The assertions run before each test body and stop it when the DLL or one of its exports is
// missing.
class DllTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Loaded().module, nullptr) << VANTORLIB_FILE;
    ASSERT_NE(Loaded().create, nullptr);
    ASSERT_NE(Loaded().write, nullptr);
  }
};

TEST_F(DllTest, ExportsExactlyTheTwoUndecoratedNames) {
  // The handle doubles as the mapping address, to which each offset read from the headers is
  // added.
  auto base = reinterpret_cast<const BYTE*>(Loaded().module);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(entry.VirtualAddress, 0u);
  auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  std::set<std::string> found;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    found.insert(reinterpret_cast<const char*>(base + names[i]));
  EXPECT_EQ(found, (std::set<std::string>{"CreateNewEventSource", "WriteJournalRecord"}));
  // The address table also counts exports without a name, which the set of names above cannot
  // reveal.
  EXPECT_EQ(exports->NumberOfFunctions, 2u);
}

TEST_F(DllTest, CreateRegistersTheSourceWithItsMessageFile) {
  SourceKey source;
  ASSERT_EQ(Create(source.name()), 0);
  Value file = ReadValue(source.path(), "EventMessageFile");
  ASSERT_EQ(file.status, ERROR_SUCCESS);
  EXPECT_EQ(file.type, static_cast<DWORD>(REG_EXPAND_SZ));
  // The registry value includes its terminating zero, so the expected path gets one too.
  EXPECT_EQ(file.data, ModulePath(Loaded().module) + std::string(1, '\0'));
  Value types = ReadValue(source.path(), "TypesSupported");
  ASSERT_EQ(types.status, ERROR_SUCCESS);
  EXPECT_EQ(types.type, static_cast<DWORD>(REG_DWORD));
  // The explicit length of 4 is needed because the literal contains zeros; the bytes are 7 in
  // little-endian order.
  EXPECT_EQ(types.data, std::string("\x07\0\0\0", 4));
}

TEST_F(DllTest, ExistingSourceIsSuccessAndLeftAsItWas) {
  SourceKey source;
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, source.path().c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A path that is not the DLL's, so that a rewrite by Create would be noticed. sizeof counts the
  // terminator, both when storing and when comparing.
  const char other[] = "C:\\Other\\messages.dll";
  RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ,
                 reinterpret_cast<const BYTE*>(other), sizeof other);
  RegCloseKey(key);

  EXPECT_EQ(Create(source.name()), 0);
  EXPECT_EQ(Create(source.name()), 0);
  EXPECT_EQ(ReadValue(source.path(), "EventMessageFile").data, std::string(other, sizeof other));
  // The missing value must stay missing: a source that has a message file is left alone, even on
  // the second call.
  EXPECT_EQ(ReadValue(source.path(), "TypesSupported").status, ERROR_FILE_NOT_FOUND);
}

TEST_F(DllTest, RefusedNamesCreateNoKey) {
  // The last name has 256 characters, one more than a registry key name may have.
  const std::string refused[] = {"",           ".",        "..",     "VantorLibTestA\\B",
                                 "VantorLibTestC/D", "a\nb", std::string(256, 'x')};
  for (const std::string& name : refused) {
    EXPECT_EQ(Create(name), 87) << name;
    // An empty name would make the path point at the Application key and not at a source.
    if (!name.empty()) {
      EXPECT_FALSE(KeyExists(kApplicationLog + name)) << name;
    }
  }
  // Creating the key for the name with the backslash would have made this parent first, so its
  // absence shows that nothing was created.
  EXPECT_FALSE(KeyExists(std::string(kApplicationLog) + "VantorLibTestA"));
}

TEST_F(DllTest, WriteReportsToTheEventLog) {
  SourceKey source;
  ASSERT_EQ(Create(source.name()), 0);
  // All combinations of the three types and the message numbers, from the lowest to the highest,
  // must be accepted.
  for (int32_t type : {VANTOR_TYPE_ERROR, VANTOR_TYPE_WARNING, VANTOR_TYPE_INFORMATION}) {
    for (int32_t number = VANTOR_MESSAGE_MIN; number <= VANTOR_MESSAGE_MAX; ++number)
      EXPECT_EQ(Write(source.name(), number, type, "Disk nearly full"), 0) << number << type;
  }
  // The event log takes records of a source never registered as well.
  EXPECT_EQ(Write("VantorLib Never Registered", 1, VANTOR_TYPE_ERROR, "text"), 0);
}

TEST_F(DllTest, WriteRefusesNumbersAndTypesOutOfRange) {
  // One argument is wrong in each pair: the number in the first three, the type in the rest. The
  // refusal code 87 is ERROR_INVALID_PARAMETER.
  const std::pair<int32_t, int32_t> refused[] = {{0, 2}, {6, 2}, {-1, 2}, {1, 0},
                                                 {1, 3}, {1, 8}, {1, 16}, {1, -1}};
  for (auto [number, type] : refused)
    EXPECT_EQ(Write("Backup", number, type, "text"), 87) << number << " " << type;
}

TEST_F(DllTest, MessagesOneToFiveShowTheInsertionString) {
  for (DWORD id = VANTOR_MESSAGE_MIN; id <= VANTOR_MESSAGE_MAX; ++id) {
    char text[256] = {};
    char insert[] = "Disk nearly full";
    // The array stands in for a va_list because of FORMAT_MESSAGE_ARGUMENT_ARRAY, and its element
    // is the address of the text to insert.
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(insert)};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                             Loaded().module, id, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             text, sizeof text, reinterpret_cast<va_list*>(inserts));
    // Only the first n characters count: 16 inserted plus the message's own line break, 18 in all.
    EXPECT_EQ(std::string(text, n), "Disk nearly full\r\n") << id;
  }
}

TEST_F(DllTest, VersionResource) {
  std::string path = ModulePath(Loaded().module);
  harness::VersionInfo info = harness::ReadVersionInfo(path);
  ASSERT_TRUE(info.found);
  EXPECT_EQ(info.file_type, static_cast<uint32_t>(VFT_DLL));
  // Major 1 is in the high word and minor 7 in the low word; the remaining two numbers are the
  // zero below.
  EXPECT_EQ(info.file_version_ms, 0x00010007u);
  EXPECT_EQ(info.file_version_ls, 0u);
  EXPECT_EQ(harness::ReadVersionString(path, "OriginalFilename"), "VANTORLIB.DLL");
  EXPECT_EQ(harness::ReadVersionString(path, "FileVersion"), "1, 7, 0, 0");
}

}  // namespace
