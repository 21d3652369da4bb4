/*
 * Holds the fixed table of page commands and turns a call's raw arguments into typed values. The
 * entry find_command gives for a name drives read_arguments, which passes each listed Argument to
 * read_argument and stops at the first failure. The table is constexpr, so pointers to its entries
 * and views of its names stay valid for the whole run and need no lock.
 */
#include "core/bridge/command_table.hpp"

#include <algorithm>
#include <utility>

#include "core/util/json.hpp"

namespace orv::core {
namespace {

using A = Argument;

// Places left out of an argument list become Argument::None, the enumerator with value 0:
// {A::PrinterTarget, A::Pin} is stored as PrinterTarget, Pin, None.
constexpr std::array<CommandEntry, kCommandCount> kTable = {{
    {Command::Alive, "orv_alive", Runs::Inline, {}},
    {Command::Info, "orv_info", Runs::Inline, {}},
    {Command::Autostart, "orv_autostart", Runs::Inline, {A::Enabled}},
    {Command::GetSettings, "orv_get_settings", Runs::Inline, {}},
    {Command::SaveReceiptPrinter, "orv_save_receipt_printer", Runs::Inline, {A::Receipt}},
    {Command::Reload, "orv_reload", Runs::Inline, {}},
    {Command::Repair, "orv_repair", Runs::Inline, {}},
    {Command::Exit, "orv_exit", Runs::Inline, {}},
    {Command::ListPrinters, "orv_list_printers", Runs::Blocking, {}},
    {Command::Print, "orv_print", Runs::Queued, {A::PrinterTarget, A::DataB64}},
    {Command::OpenDrawer, "orv_open_drawer", Runs::Queued, {A::PrinterTarget, A::Pin}},
    {Command::PrinterStatus, "orv_status", Runs::Queued, {A::PrinterTarget}},
    {Command::TestPrint, "orv_test_print", Runs::Queued, {A::PrinterTarget, A::Width, A::Stamp}},
    {Command::UpdateCheck, "orv_update_check", Runs::Blocking, {}},
    {Command::UpdateInstall, "orv_update_install", Runs::Blocking, {}},
}};

// Command values index the table.
constexpr bool in_command_order() {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    // A row missing at the end is caught too: it would be zero-filled and so hold Command::Alive,
    // value 0, at index 14.
    if (static_cast<std::size_t>(kTable[i].command) != i) return false;
  }
  return true;
}
static_assert(in_command_order(), "the table lists the commands in the order of Command");

// Stores one decoded value, or passes the rejection text on.
template <typename T, typename U>
Status store(Result<T> decoded, U& into) {
  // On failure `into` keeps the value it had.
  if (!decoded) return fail(std::move(decoded.error()));
  into = std::move(*decoded);
  return success();
}

Status read_argument(Argument argument, const ArgumentReader& reader, CommandArguments& into) {
  switch (argument) {
    // Reached for the unused places of a shorter list, since read_arguments walks all three;
    // failing here would reject every command that takes one or two arguments.
    case Argument::None:
      return success();
    case Argument::PrinterTarget:
      return store(reader.target("target"), into.target);
    case Argument::DataB64:
      // Receipt data is bounded by the argument text's size; the print
      // command answers an oversized print with its own reply.
      return store(reader.string("dataB64", kMaxJsonTextBytes), into.data_b64);
    case Argument::Pin:
      return store(reader.u8("pin"), into.pin);
    case Argument::Width:
      return store(reader.u8("width"), into.width);
    case Argument::Stamp:
      return store(reader.string("stamp", kMaxJsonTextBytes), into.stamp);
    case Argument::Enabled:
      return store(reader.optional_bool("enabled"), into.enabled);
    case Argument::Receipt:
      return store(reader.optional_receipt("receipt"), into.receipt);
  }
  return success();
}

}  // namespace

const std::array<CommandEntry, kCommandCount>& command_table() {
  return kTable;
}

const CommandEntry* find_command(std::string_view name) {
  for (const auto& entry : kTable) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

const std::array<std::string_view, kCommandCount>& command_names() {
  // Built once, on the first call; the language makes the initialization of a local static safe
  // when several threads arrive together.
  static const std::array<std::string_view, kCommandCount> names = [] {
    std::array<std::string_view, kCommandCount> list{};
    for (std::size_t i = 0; i < kTable.size(); ++i) list[i] = kTable[i].name;
    return list;
  }();
  return names;
}

Result<CommandArguments> read_arguments(const CommandEntry& entry, const ArgumentReader& reader) {
  CommandArguments arguments;
  // Lists are filled from the front, so None in the first place means the command takes no
  // arguments.
  if (entry.arguments.front() == Argument::None) {
    if (auto readable = reader.readable(); !readable) return fail(std::move(readable.error()));
    return arguments;
  }
  // Only print data can make a print command's argument text that long; the
  // print command answers that with its own reply, whatever else was sent.
  if (reader.too_large() && std::find(entry.arguments.begin(), entry.arguments.end(),
                                      Argument::DataB64) != entry.arguments.end()) {
    // Succeeds with only the flag set: target and data_b64 are still defaults, so the print work
    // has to test the flag before using them. Only orv_print lists DataB64; any other command goes
    // on to the loop below.
    arguments.data_too_large = true;
    return arguments;
  }
  // For orv_test_print the order is target, width, stamp: when both target and width are bad, the
  // page gets the target's error.
  for (const Argument argument : entry.arguments) {
    if (auto read = read_argument(argument, reader, arguments); !read) {
      return fail(std::move(read.error()));
    }
  }
  return arguments;
}

}  // namespace orv::core
