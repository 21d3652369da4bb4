// Started by the restart test: writes the command line it was given, and a
// line end once all of it is written, to the file that ORV_RESTART_MARKER
// names, then ends.
#include <windows.h>

#include <cstdio>

int main() {
  const wchar_t* command_line = GetCommandLineW();
  wchar_t marker[MAX_PATH * 2] = {};
  if (GetEnvironmentVariableW(L"ORV_RESTART_MARKER", marker, MAX_PATH * 2) == 0) return 2;
  const int size = WideCharToMultiByte(CP_UTF8, 0, command_line, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return 3;
  char* text = new char[static_cast<unsigned>(size)];
  WideCharToMultiByte(CP_UTF8, 0, command_line, -1, text, size, nullptr, nullptr);
  FILE* file = _wfopen(marker, L"wb");
  if (file == nullptr) return 4;
  std::fprintf(file, "%s\n", text);
  std::fclose(file);
  delete[] text;
  return 0;
}
