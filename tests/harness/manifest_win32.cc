/*
 * Reads a program's manifest in two ways and gathers both in one ManifestInfo. ReadManifest first
 * opens the file as data to list its manifest ids and copy resource 1; ReadContext then has
 * Windows build an activation context from the same resource and queries it for run level,
 * supported systems, dependencies and settings. If the file cannot be opened or no context can be
 * made, context_error says so and the remaining steps are skipped. A query that yields nothing
 * leaves its field at the default.
 */
#include "tests/harness/manifest.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace harness {

namespace {

BOOL CALLBACK AddId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR ids) {
  // A resource is identified by a number or a string. Numbers travel in the pointer value itself;
  // string names have no number and are passed over.
  if (IS_INTRESOURCE(name))
    reinterpret_cast<std::vector<unsigned>*>(ids)->push_back(
        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
  // TRUE keeps the enumeration going; FALSE would end it at this resource.
  return TRUE;
}

std::string Narrow(const wchar_t* text, size_t length) {
  std::string narrow;
  // Ends at `length` or at the first null, whichever comes first, so a length that includes the
  // terminator does no harm. Each UTF-16 unit outside ASCII becomes one '?'.
  for (size_t i = 0; i < length && text[i]; ++i)
    narrow += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return narrow;
}

std::string Guid(const GUID& id) {
  // The text takes 38 characters, braces and hyphens included, plus the terminating null.
  char text[40];
  std::snprintf(text, sizeof text, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

// QueryActCtxW into a buffer of the size it asks for.
std::vector<char> Query(HANDLE context, ULONG what, DWORD index) {
  SIZE_T size = 0;
  // With no buffer this call is expected to fail; it only reports the size needed. An empty result
  // stands for failure, which is why callers check the size before they cast.
  QueryActCtxW(0, context, &index, what, nullptr, 0, &size);
  std::vector<char> buffer(size);
  if (size == 0 || !QueryActCtxW(0, context, &index, what, buffer.data(), size, &size))
    buffer.clear();
  return buffer;
}

std::string Setting(HANDLE context, const wchar_t* name_space, const wchar_t* name) {
  wchar_t value[256] = {};
  SIZE_T written = 0;
  if (!QueryActCtxSettingsW(0, context, name_space, name, value, std::size(value), &written))
    return "<missing>";
  return Narrow(value, written);
}

void ReadContext(const std::string& path, ManifestInfo& info) {
  ACTCTXA request = {};
  request.cbSize = sizeof request;
  // Tells CreateActCtx that lpResourceName is filled in; without the flag the field is ignored.
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path.c_str();
  request.lpResourceName = MAKEINTRESOURCEA(1);
  HANDLE context = CreateActCtxA(&request);
  if (context == INVALID_HANDLE_VALUE) {
    info.context_error = "CreateActCtx failed with error " + std::to_string(GetLastError());
    return;
  }

  std::vector<char> level = Query(context, RunlevelInformationInActivationContext, 0);
  if (level.size() >= sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION)) {
    auto* run = reinterpret_cast<ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION*>(level.data());
    // Indexed by the system's run level values, 0 to 3: a RunLevel of 2 gives "highestAvailable",
    // and 4 or more gives "unknown".
    const char* names[] = {"unspecified", "asInvoker", "highestAvailable", "requireAdministrator"};
    info.run_level = run->RunLevel < std::size(names) ? names[run->RunLevel] : "unknown";
    info.ui_access = run->UiAccess != 0;
  }

  // Newer systems add a 64-bit MaxVersionTested to each element, which
  // moves the elements to the next 8-byte boundary; the size tells which.
  std::vector<char> compatibility = Query(context, CompatibilityInformationInActivationContext, 0);
  if (compatibility.size() >= sizeof(DWORD)) {
    DWORD count = *reinterpret_cast<const DWORD*>(compatibility.data());
    // For two elements the newer layout needs 8 + 2 * 32 = 72 bytes, the older one 4 + 2 * 20 =
    // 44, so the size separates them.
    bool with_version = compatibility.size() >= 8 + count * 32;
    size_t first = with_version ? 8 : 4, stride = with_version ? 32 : 20;
    // The second condition keeps every element inside the buffer, whatever count the data claims.
    for (DWORD i = 0; i < count && first + (i + 1) * stride <= compatibility.size(); ++i) {
      const char* element = compatibility.data() + first + i * stride;
      GUID id;
      DWORD type;
      std::memcpy(&id, element, sizeof id);
      std::memcpy(&type, element + sizeof id, sizeof type);
      // The type follows the 16 bytes of the GUID in both layouts; elements of other types are not
      // operating systems.
      if (type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) info.supported_os.push_back(Guid(id));
    }
  }

  // Assembly 1 is the program itself; those after it are its dependencies.
  std::vector<char> detail = Query(context, ActivationContextDetailedInformation, 0);
  if (detail.size() >= sizeof(ACTIVATION_CONTEXT_DETAILED_INFORMATION)) {
    DWORD count =
        reinterpret_cast<ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(detail.data())->ulAssemblyCount;
    for (DWORD i = 2; i <= count; ++i) {
      std::vector<char> assembly =
          Query(context, AssemblyDetailedInformationInActivationContext, i);
      if (assembly.size() < sizeof(ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION)) continue;
      auto* a =
          reinterpret_cast<ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(assembly.data());
      // The encoded length is in bytes, while Narrow counts characters.
      std::string identity = Narrow(a->lpAssemblyEncodedAssemblyIdentity,
                                    a->ulEncodedAssemblyIdentityLength / sizeof(wchar_t));
      // The identity is the name followed by comma-separated attributes:
      // "Some.Library,version=..." gives "Some.Library". Without a comma the whole text is kept.
      info.dependencies.push_back(identity.substr(0, identity.find(',')));
    }
  }

  // Each setting is looked up in its own namespace; one declared under another year's namespace
  // reads as "<missing>".
  info.settings["dpiAware"] =
      Setting(context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware");
  info.settings["dpiAwareness"] =
      Setting(context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness");
  info.settings["activeCodePage"] =
      Setting(context, L"http://schemas.microsoft.com/SMI/2019/WindowsSettings", L"activeCodePage");
  ReleaseActCtx(context);
}

}  // namespace

ManifestInfo ReadManifest(const std::string& path) {
  ManifestInfo info;
  // As data: nothing of the program runs, and its imports are not loaded.
  HMODULE file = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!file) {
    info.context_error = "cannot open " + path;
    return info;
  }
  // 24 is RT_MANIFEST. All numbered manifests are listed, but only resource 1 supplies the text.
  EnumResourceNamesW(file, MAKEINTRESOURCEW(24), AddId, reinterpret_cast<LONG_PTR>(&info.ids));
  if (HRSRC found = FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    if (HGLOBAL loaded = LoadResource(file, found))
      info.text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(file, found));
  }
  // The resource's bytes lie in the mapped file, so `text` must have its copy before this.
  // ReadContext opens the path by itself and does not need the handle.
  FreeLibrary(file);
  ReadContext(path, info);
  return info;
}

}  // namespace harness
