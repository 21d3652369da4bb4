// The commands pages can call, as data: for each, the name pages call it by,
// where its work really runs (inline on the thread that delivered the call,
// as a job on the blocking pool, or queued for a printer from the delivering
// thread), and the arguments it
// reads, in the order it reads them (the first that fails is what the call is
// rejected with).
//
// Everything that must agree on the set of commands reads it from here: the
// bridge's dispatch, and the host's access list that decides which pages may
// call what. Adding a command is one line in the table, one Command and the
// work the program binds to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/bridge/argument_decoding.hpp"
#include "core/printing/target.hpp"
#include "core/settings/local_settings.hpp"
#include "core/util/result.hpp"

namespace orv::core {

enum class Command : std::uint8_t {
  Alive,
  Info,
  Autostart,
  GetSettings,
  SaveReceiptPrinter,
  Reload,
  Repair,
  Exit,
  ListPrinters,
  Print,
  OpenDrawer,
  PrinterStatus,
  TestPrint,
  UpdateCheck,
  UpdateInstall,
};
inline constexpr std::size_t kCommandCount = 15;

enum class Runs {
  Inline,    // to the end on the delivering thread, answered before dispatch returns
  Blocking,  // on the blocking pool, for work that waits on devices, the
             // system or the network: the call goes there straight away, so
             // it never holds one of the few task threads
  Queued,    // checked and queued on the delivering thread, so a page's calls
             // reach a printer in the order it made them; the device work then
             // runs on the blocking pool and answers later
};

// The arguments a command may read, each under its own key.
enum class Argument {
  None,
  PrinterTarget,  // "target": a printer target
  DataB64,        // "dataB64": receipt data in base64, at most kMaxJsonTextBytes
  Pin,            // "pin": 0-255
  Width,          // "width": 0-255
  Stamp,          // "stamp": any text (the test page keeps its first characters)
  Enabled,        // "enabled": optional boolean, missing and null alike
  Receipt,        // "receipt": optional receipt printer, missing and null alike
};

struct CommandEntry {
  Command command;
  std::string_view name;
  Runs runs;
  // Read in this order; None fills the places after the last.
  std::array<Argument, 3> arguments;
};

// Every command, in the order of Command.
const std::array<CommandEntry, kCommandCount>& command_table();
// The command pages call `name`, compared exactly; nullptr for any other name.
const CommandEntry* find_command(std::string_view name);
// The command names, in table order.
const std::array<std::string_view, kCommandCount>& command_names();

// A call's decoded arguments. Each command's work reads only the members its
// table entry lists; the others keep their defaults.
struct CommandArguments {
  Target target;
  std::string data_b64;
  // The argument text was over its size limit while the command reads print
  // data: the data cannot fit a print, and nothing else was read.
  bool data_too_large = false;
  std::uint8_t pin = 0;
  std::uint8_t width = 0;
  std::string stamp;
  std::optional<bool> enabled;            // nullopt: read the current state
  std::optional<ReceiptPrinter> receipt;  // nullopt: remove the printer
};

// Reads the arguments `entry` lists from a call. A command without arguments
// ignores what the page sent unless it could not be read at all.
Result<CommandArguments> read_arguments(const CommandEntry& entry, const ArgumentReader& reader);

}  // namespace orv::core
