#include "tests/harness/version_info.h"

#include <windows.h>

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
    for (UINT i = 0; i < length / sizeof(DWORD); ++i) info.translations.push_back(translations[i]);
  }
  return info;
}

std::string ReadVersionString(const std::string& path, const std::string& key) {
  std::vector<char> block = VersionBlock(path);
  char* value = nullptr;
  UINT length = 0;
  std::string query = "\\StringFileInfo\\040904B0\\" + key;
  if (block.empty() ||
      !VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) ||
      !value)
    return "<missing>";
  return std::string(value);
}

}  // namespace harness
