#include "platform/posix/device/desktop_entry.hpp"

namespace orv::platform {
namespace {

// A desktop-entry string value: no raw control characters, a backslash
// doubled. Also used for the Name key.
std::string escape_string_value(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string desktop_exec_value(std::string_view executable) {
  std::string argument = "\"";
  for (const char c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      argument += '\\';
      argument += c;
    } else if (c == '%') {
      argument += "%%";
    } else {
      argument += c;
    }
  }
  argument += '"';
  return escape_string_value(argument);
}

std::string autostart_desktop_entry(std::string_view name, std::string_view executable) {
  std::string entry = "[Desktop Entry]\n";
  entry += "Type=Application\n";
  entry += "Name=" + escape_string_value(name) + "\n";
  entry += "Exec=" + desktop_exec_value(executable) + "\n";
  // Once the program is removed, the session skips the entry instead of
  // failing to start a missing file at every login.
  entry += "TryExec=" + escape_string_value(executable) + "\n";
  entry += "Terminal=false\n";
  entry += "X-GNOME-Autostart-enabled=true\n";
  return entry;
}

bool desktop_entry_runs(std::string_view entry_text, std::string_view exec) {
  bool exec_matches = false;
  while (!entry_text.empty()) {
    const auto end = entry_text.find('\n');
    const std::string_view line = entry_text.substr(0, end);
    entry_text = end == std::string_view::npos ? std::string_view() : entry_text.substr(end + 1);
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    if (line.substr(0, 5) == "Exec=") exec_matches = line.substr(5) == exec;
  }
  return exec_matches;
}

}  // namespace orv::platform
