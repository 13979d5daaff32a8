// The DLL as a file: exactly its two undecorated exports, its message
// table and its version resource.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "contract/vantorlib.h"
#include "tests/harness/version_info.h"
#include "vantorlib/tests/support/dll_test.h"

namespace dll_test {
namespace {

// The loader has already mapped the module, so the offsets in its headers are relative to the
// module's base and can simply be added to it, with no translation through the section table.
TEST_F(DllTest, ExportsExactlyTheTwoUndecoratedNames) {
  auto base = reinterpret_cast<const BYTE*>(Loaded().module);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // A zero address means there is no export directory. Going on would read the DOS header at the
  // base as if it were one.
  ASSERT_NE(entry.VirtualAddress, 0u);
  auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  std::set<std::string> found;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    found.insert(reinterpret_cast<const char*>(base + names[i]));
  EXPECT_EQ(found, (std::set<std::string>{"CreateNewEventSource", "WriteJournalRecord"}));
  // The set holds only exports that have a name. This count is of the address table, so it also
  // catches a third function exported by ordinal alone.
  EXPECT_EQ(exports->NumberOfFunctions, 2u);
}

TEST_F(DllTest, MessagesOneToFiveShowTheInsertionString) {
  for (DWORD id = VANTOR_MESSAGE_MIN; id <= VANTOR_MESSAGE_MAX; ++id) {
    char text[256] = {};
    char insert[] = "Disk nearly full";
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(insert)};
    // With FORMAT_MESSAGE_ARGUMENT_ARRAY the last argument is read as an array of DWORD_PTR, not
    // as a real va_list, hence the cast. On failure the result is 0, which makes the compared
    // string empty.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                             Loaded().module, id, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             text, sizeof text, reinterpret_cast<va_list*>(inserts));
    EXPECT_EQ(std::string(text, n), "Disk nearly full\r\n") << id;
  }
}

TEST_F(DllTest, VersionResource) {
  std::string path = ModulePath(Loaded().module);
  harness::VersionInfo info = harness::ReadVersionInfo(path);
  ASSERT_TRUE(info.found);
  EXPECT_EQ(info.file_type, static_cast<uint32_t>(VFT_DLL));
  // The high word is 1 and the low word 7, which agrees with the leading "1, 7" of the FileVersion
  // string.
  EXPECT_EQ(info.file_version_ms, 0x00010007u);
  EXPECT_EQ(info.file_version_ls, 0u);
  EXPECT_EQ(harness::ReadVersionString(path, "OriginalFilename"), "VANTORLIB.DLL");
  EXPECT_EQ(harness::ReadVersionString(path, "FileVersion"), "1, 7, 0, 0");
}

}  // namespace
}  // namespace dll_test
