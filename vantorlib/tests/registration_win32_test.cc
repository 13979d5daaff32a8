// Registering a source in the registry: the key and its two values, names
// the registry's ANSI calls would cut or split, keys left half made, and
// the message file's path whatever the DLL's folder is called.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "contract/vantorlib.h"
#include "vantorlib/tests/support/dll_test.h"

namespace dll_test {
namespace {

TEST_F(DllTest, CreateRegistersTheSourceWithItsMessageFile) {
  SourceKey source;
  ASSERT_EQ(Create(source.name()), 0);
  Value file = ReadValue(source.path(), "EventMessageFile");
  ASSERT_EQ(file.status, ERROR_SUCCESS);
  EXPECT_EQ(file.type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(file.data, ModulePath(Loaded().module) + std::string(1, '\0'));
  Value types = ReadValue(source.path(), "TypesSupported");
  ASSERT_EQ(types.status, ERROR_SUCCESS);
  EXPECT_EQ(types.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(types.data, std::string("\x07\0\0\0", 4));
}

TEST_F(DllTest, ExistingSourceIsSuccessAndLeftAsItWas) {
  SourceKey source;
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, source.path().c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char other[] = "C:\\Other\\messages.dll";
  RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(other),
                 sizeof other);
  RegCloseKey(key);

  EXPECT_EQ(Create(source.name()), 0);
  EXPECT_EQ(Create(source.name()), 0);
  EXPECT_EQ(ReadValue(source.path(), "EventMessageFile").data, std::string(other, sizeof other));
  EXPECT_EQ(ReadValue(source.path(), "TypesSupported").status, ERROR_FILE_NOT_FOUND);
}

TEST_F(DllTest, RefusedNamesCreateNoKey) {
  const std::string refused[] = {
      "", ".", "..", "VantorLibTestA\\B", "VantorLibTestC/D", "a\nb", std::string(256, 'x')};
  for (const std::string& name : refused) {
    EXPECT_EQ(Create(name), 87) << name;
    if (!name.empty()) {
      EXPECT_FALSE(KeyExists(kApplicationLog + name)) << name;
    }
  }
  EXPECT_FALSE(KeyExists(std::string(kApplicationLog) + "VantorLibTestA"));
}

// The registry's ANSI calls limit a key's whole path to MAX_PATH, so that
// names from 206 bytes on failed; a key name component takes 255 characters.
TEST_F(DllTest, NamesUpTo255BytesAreRegisteredWhole) {
  for (size_t length : {205u, 206u, 254u, 255u}) {
    SourceKey source("VantorLib Long ", length);
    ASSERT_EQ(source.name().size(), length);
    EXPECT_EQ(Create(source.name()), 0) << length;
    EXPECT_EQ(ReadWideValue(source.wide_path(), L"TypesSupported").data, kAllTypes) << length;
    EXPECT_EQ(ReadWideValue(source.wide_path(), L"EventMessageFile").data,
              Bytes(WideModulePath(Loaded().module)))
        << length;
  }
}

// A key left without its values, by hand or by a program that died, is
// mended; a value that is there stays as it was.
TEST_F(DllTest, HalfMadeKeyGetsWhatIsMissing) {
  struct Case {
    const char* what;
    bool types_set_before;
  };
  const DWORD own_types = EVENTLOG_ERROR_TYPE;
  const std::string own_types_bytes(reinterpret_cast<const char*>(&own_types), sizeof own_types);
  for (const Case& c : {Case{"no values", false}, Case{"only TypesSupported", true}}) {
    SCOPED_TRACE(c.what);
    SourceKey source("VantorLib HalfMade ");
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, source.wide_path().c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (c.types_set_before)
      RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&own_types), sizeof own_types);
    RegCloseKey(key);

    EXPECT_EQ(Create(source.name()), 0);
    Value file = ReadWideValue(source.wide_path(), L"EventMessageFile");
    EXPECT_EQ(file.type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(file.data, Bytes(WideModulePath(Loaded().module)));
    EXPECT_EQ(ReadWideValue(source.wide_path(), L"TypesSupported").data,
              c.types_set_before ? own_types_bytes : kAllTypes);
  }
}

// The slot of `module`'s import table through which it calls `function`
// of `dll`, or null.
void** ImportSlot(HMODULE module, const char* dll, const char* function) {
  auto base = reinterpret_cast<BYTE*>(module);
  auto dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + entry.VirtualAddress);
       import->Name; ++import) {
    if (_stricmp(reinterpret_cast<char*>(base + import->Name), dll) != 0) continue;
    auto names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    auto slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<char*>(by_name->Name), function) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

void SetSlot(void** slot, void* value) {
  DWORD old = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

// How many values the library may still write before its thread dies.
int writes_before_death = 0;

LSTATUS WINAPI SetValueThenDie(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                               DWORD size) {
  if (writes_before_death-- == 0) ExitThread(0);
  return RegSetValueExW(key, name, reserved, type, data, size);
}

DWORD WINAPI CreateOnThread(void* name) {
  return static_cast<DWORD>(Create(*static_cast<std::string*>(name)));
}

// A registration that dies after its first writes (a process killed in the
// middle) leaves the key as those writes made it.  The value whose absence
// marks a half-made key is written last, so such a key is always mended by
// the next registration, whichever write it died after.
TEST_F(DllTest, RegistrationThatDiesHalfWayIsMendedByTheNext) {
  void** slot = ImportSlot(Loaded().module, "advapi32.dll", "RegSetValueExW");
  ASSERT_NE(slot, nullptr) << "the library does not call RegSetValueExW";
  void* real = *slot;
  for (int writes : {0, 1}) {
    SCOPED_TRACE(std::to_string(writes) + " values written");
    SourceKey source("VantorLib Killed ");
    writes_before_death = writes;
    SetSlot(slot, reinterpret_cast<void*>(&SetValueThenDie));
    std::string name = source.name();
    HANDLE thread = CreateThread(nullptr, 0, CreateOnThread, &name, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    SetSlot(slot, real);
    ASSERT_TRUE(KeyExists(source.path())) << "the key was made before the values";
    EXPECT_EQ(ReadWideValue(source.wide_path(), L"EventMessageFile").status, ERROR_FILE_NOT_FOUND)
        << "the key left behind passes for a complete one";

    EXPECT_EQ(Create(source.name()), 0);
    EXPECT_EQ(ReadWideValue(source.wide_path(), L"EventMessageFile").data,
              Bytes(WideModulePath(Loaded().module)));
    EXPECT_EQ(ReadWideValue(source.wide_path(), L"TypesSupported").data, kAllTypes);
  }
}

// Event-log readers expand the message file's value when it is expandable,
// each in its own environment.  Whatever the DLL's folder is called, what
// they get is the DLL's path.
TEST_F(DllTest, MessageFileReadsAsTheDllsPathOnceExpanded) {
  wchar_t temp[MAX_PATH + 1];
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  struct {
    const wchar_t* folder;
    DWORD type;
  } cases[] = {
      {L"tools%windir%", REG_SZ},       // expansion would name another folder
      {L"tools%VantorUnset%", REG_SZ},  // and would where a reader has the variable
      {L"50% off", REG_EXPAND_SZ},      // no expansion can change it
      {L"plain", REG_EXPAND_SZ},
  };
  for (const auto& c : cases) {
    std::wstring folder =
        std::wstring(temp) + c.folder + L"-" + std::to_wstring(GetCurrentProcessId());
    SCOPED_TRACE(Bytes(c.folder));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring copy = folder + L"\\VANTORLIB.DLL";
    ASSERT_TRUE(CopyFileW(Wide(VANTORLIB_FILE).c_str(), copy.c_str(), FALSE));
    HMODULE module = LoadLibraryW(copy.c_str());
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<CreateNewEventSourceFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "CreateNewEventSource")));
    ASSERT_NE(create, nullptr);
    {
      SourceKey source("VantorLib Percent ");
      std::string name = source.name();
      EXPECT_EQ(create(name.data()), 0);
      Value file = ReadWideValue(source.wide_path(), L"EventMessageFile");
      ASSERT_EQ(file.status, ERROR_SUCCESS);
      EXPECT_EQ(file.type, c.type);
      std::wstring stored(reinterpret_cast<const wchar_t*>(file.data.data()));
      std::wstring read = stored;
      // A reader whose environment has a variable that this process lacks.
      SetEnvironmentVariableW(L"VantorUnset", L"elsewhere");
      if (file.type == REG_EXPAND_SZ) {
        std::wstring expanded(32768, L'\0');
        DWORD n = ExpandEnvironmentStringsW(stored.c_str(), expanded.data(),
                                            static_cast<DWORD>(expanded.size()));
        ASSERT_GT(n, 0u);
        read = expanded.c_str();
      }
      SetEnvironmentVariableW(L"VantorUnset", nullptr);
      EXPECT_EQ(Bytes(read), Bytes(copy));
    }
    FreeLibrary(module);
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
  }
}

// Installed in a folder whose name the ANSI code page cannot spell, the
// library records its real path, not a look-alike that does not exist.
TEST_F(DllTest, MessageFileInAFolderBeyondTheAnsiCodePage) {
  wchar_t temp[MAX_PATH + 1];
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  std::wstring folder = std::wstring(temp) + L"\u0141\u00f3d\u017a\u65e5\u672c-" +
                        std::to_wstring(GetCurrentProcessId());
  {
    BOOL lossy = FALSE;
    char buffer[MAX_PATH * 2];
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder.c_str(), -1, buffer, sizeof buffer,
                        nullptr, &lossy);
    ASSERT_TRUE(lossy) << "the ANSI code page spells the folder's name";
  }
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  std::wstring copy = folder + L"\\VANTORLIB.DLL";
  ASSERT_TRUE(CopyFileW(Wide(VANTORLIB_FILE).c_str(), copy.c_str(), FALSE));
  HMODULE module = LoadLibraryW(copy.c_str());
  ASSERT_NE(module, nullptr);
  ASSERT_NE(module, Loaded().module);
  auto create = reinterpret_cast<CreateNewEventSourceFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateNewEventSource")));
  ASSERT_NE(create, nullptr);
  {
    SourceKey source("VantorLib PathTest ");
    std::string name = source.name();
    EXPECT_EQ(create(name.data()), 0);
    EXPECT_EQ(ReadWideValue(source.wide_path(), L"EventMessageFile").data, Bytes(copy));
  }
  FreeLibrary(module);
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
}

// In code page 932 (Wine takes it from LC_ALL=ja_JP.UTF-8, which ctest sets
// for this case) many characters end in 0x5C, the byte of a backslash.
TEST_F(DllTest, DoubleByteNamesAreNames) {
  if (GetACP() != 932) GTEST_SKIP() << "ANSI code page is " << GetACP();
  struct Case {
    const char* what;
    std::string prefix;
    std::wstring wide_prefix;  // the key's name as the registry holds it
  };
  const Case accepted[] = {
      {"hyouji tesuto", "\x95\x5c\x8e\xa6\x83\x65\x83\x58\x83\x67",
       L"\u8868\u793a\u30c6\u30b9\u30c8"},
      {"so, nou, juu", "\x83\x5c\x94\x5c\x8f\x5c", L"\u30bd\u80fd\u5341"},
      {"tesuto desu", "\x83\x65\x83\x58\x83\x67\x82\xc5\x82\xb7",
       L"\u30c6\u30b9\u30c8\u3067\u3059"},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.what);
    SourceKey source(c.prefix);
    ASSERT_EQ(Create(source.name()), 0);
    std::wstring unique = Wide(source.name().substr(c.prefix.size()));
    std::wstring path = Wide(kApplicationLog) + c.wide_prefix + unique;
    EXPECT_EQ(ReadWideValue(path, L"EventMessageFile").data,
              Bytes(WideModulePath(Loaded().module)));
    EXPECT_EQ(ReadWideValue(path, L"TypesSupported").data, kAllTypes);
    EXPECT_EQ(Write(source.name(), 1, VANTOR_TYPE_WARNING, "Disk nearly full"), 0);
  }
  // A backslash after a whole character still separates keys, and half a
  // character is no name.
  const std::string refused[] = {"VantorLibTest\x95\x5c\\Sub", "VantorLibTest\x95"};
  for (const std::string& name : refused) {
    EXPECT_EQ(Create(name), 87);
  }
  EXPECT_FALSE(KeyExists(std::string(kApplicationLog) + "VantorLibTest\x95\x5c"));
}

}  // namespace
}  // namespace dll_test
