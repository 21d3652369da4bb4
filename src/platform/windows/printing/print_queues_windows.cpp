// Windows reaches its installed printers through the print spooler
// (spooler_windows.cpp), not through a print server's queues.
#include "platform/printing/print_queues.hpp"

namespace orv::platform {

PrintQueues* system_print_queues() {
  return nullptr;
}

}  // namespace orv::platform
