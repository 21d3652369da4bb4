// Reads a Windows program's resources back the way Windows itself does, for
// the program's resource test: its version information (GetFileVersionInfo,
// what Explorer's properties and the uninstall list show), its icon (the
// sizes of the first icon group, the one the shell shows, and whether
// Windows can load it at the sizes the shell asks for) and its application
// manifest, as text.
//   orv_program_resources_reader.exe <program.exe>
// prints "version <name>=<text>" for each version string, "file version
// a.b.c.d", "icon sizes <n>...", "icon <n> loads" or "icon <n> does not
// load", then "manifest:" and the manifest's lines; status 2 when the file
// cannot be read.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

void print_version(const wchar_t* path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  std::vector<char> block(size);
  if (size == 0 || !GetFileVersionInfoW(path, 0, size, block.data())) {
    std::printf("no version information\n");
    return;
  }
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    std::printf("file version %u.%u.%u.%u\n", unsigned{HIWORD(fixed->dwFileVersionMS)},
                unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)},
                unsigned{LOWORD(fixed->dwFileVersionLS)});
  }
  for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                              L"ProductVersion", L"OriginalFilename"}) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (VerQueryValueW(block.data(), query.c_str(), &value, &length) && length > 0) {
      std::printf("version %s=%s\n", utf8(name).c_str(),
                  utf8(static_cast<const wchar_t*>(value)).c_str());
    }
  }
}

// A resource's bytes, or nothing.
std::string resource(HMODULE module, const wchar_t* name, const wchar_t* type) {
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  return std::string(static_cast<const char*>(data), SizeofResource(module, found));
}

BOOL CALLBACK take_first_name(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR first) {
  auto* out = reinterpret_cast<std::wstring*>(first);
  // A name is a number (below 65536) or a string.
  *out = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name;
  return FALSE;
}

void print_icons(HMODULE module) {
  std::wstring first;
  EnumResourceNamesW(module, RT_GROUP_ICON, take_first_name, reinterpret_cast<LONG_PTR>(&first));
  // GRPICONDIR: reserved, type, count, then 14-byte entries whose first byte
  // is the width (0 for 256).
  const std::string group =
      first.empty() ? std::string() : resource(module, first.c_str(), RT_GROUP_ICON);
  if (group.size() < 6) {
    std::printf("no icon\n");
    return;
  }
  const unsigned count = static_cast<unsigned char>(group[4]) |
                         (static_cast<unsigned char>(group[5]) << 8);
  std::printf("icon sizes");
  for (unsigned i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) {
    const unsigned width = static_cast<unsigned char>(group[6 + 14 * i]);
    std::printf(" %u", width == 0 ? 256 : width);
  }
  std::printf("\n");
  for (int size : {16, 32, 48}) {
    HANDLE icon = LoadImageW(module, first.c_str(), IMAGE_ICON, size, size, 0);
    std::printf("icon %d %s\n", size, icon != nullptr ? "loads" : "does not load");
    if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::printf("usage: orv_program_resources_reader.exe <program.exe>\n");
    return 2;
  }
  HMODULE module =
      LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) {
    std::printf("cannot read %s: error %lu\n", utf8(argv[1]).c_str(), GetLastError());
    return 2;
  }
  print_version(argv[1]);
  print_icons(module);
  const std::string manifest = resource(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
  std::printf("manifest:\n%s\n", manifest.empty() ? "(none)" : manifest.c_str());
  FreeLibrary(module);
  return 0;
}
