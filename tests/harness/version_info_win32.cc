/*
 * Reads a file's version resource through the Windows version API and checks it against what the
 * console tools should carry. VersionBlock loads the raw resource anew for each query, and the
 * readers copy values out of it, because VerQueryValueA returns pointers into that block. A file
 * without a readable resource gives an empty block, which the readers turn into found left false
 * or the marker for a missing string.
 */
#include "tests/harness/version_info.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

namespace harness {

namespace {

std::vector<char> VersionBlock(const std::string& path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  std::vector<char> block(size);
  if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, block.data())) block.clear();
  return block;
}

}  // namespace

VersionInfo ReadVersionInfo(const std::string& path) {
  VersionInfo info;
  std::vector<char> block = VersionBlock(path);
  if (block.empty()) return info;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    info.found = true;
    info.file_version_ms = fixed->dwFileVersionMS;
    info.file_version_ls = fixed->dwFileVersionLS;
    info.product_version_ms = fixed->dwProductVersionMS;
    info.product_version_ls = fixed->dwProductVersionLS;
    info.file_type = fixed->dwFileType;
    info.file_os = fixed->dwFileOS;
  }
  DWORD* translations = nullptr;
  if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&translations), &length)) {
    // The length is in bytes, so 4 bytes make one entry.
    for (UINT i = 0; i < length / sizeof(DWORD); ++i) info.translations.push_back(translations[i]);
  }
  return info;
}

std::string ReadVersionString(const std::string& path, const std::string& key) {
  std::vector<char> block = VersionBlock(path);
  char* value = nullptr;
  UINT length = 0;
  // The table's name puts the language first, 0409, then the code page, 04B0, the reverse of how
  // they sit in the translation number 0x04B00409.
  std::string query = "\\StringFileInfo\\040904B0\\" + key;
  if (block.empty() ||
      !VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) ||
      !value)
    return "<missing>";
  return std::string(value);
}

void ExpectConsoleToolVersion(const std::string& path, const std::string& name) {
  VersionInfo info = ReadVersionInfo(path);
  // A failed ASSERT leaves only this function; the caller goes on.
  ASSERT_TRUE(info.found) << path;
  // The high word is 1 and the low word 7, which reads as 1.7; the zero below completes 1.7.0.0.
  EXPECT_EQ(info.file_version_ms, 0x00010007u);
  EXPECT_EQ(info.file_version_ls, 0u);
  EXPECT_EQ(info.product_version_ms, 0x00010007u);
  EXPECT_EQ(info.product_version_ls, 0u);
  EXPECT_EQ(info.file_type, 1u);         // VFT_APP
  EXPECT_EQ(info.file_os, 0x00000004u);  // VOS__WINDOWS32
  EXPECT_EQ(info.translations, (std::vector<uint32_t>{0x04B00409u}));
  const std::pair<const char*, std::string> kStrings[] = {
      {"FileDescription", name},           {"InternalName", name},
      {"OriginalFilename", name + ".exe"}, {"FileVersion", "1, 7, 0, 0"},
      {"ProductVersion", "1, 7, 0, 0"},
  };
  for (const auto& [key, value] : kStrings) EXPECT_EQ(ReadVersionString(path, key), value) << key;
}

}  // namespace harness
