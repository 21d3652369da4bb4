// Linux reaches its installed printers through the CUPS server that the CUPS
// client configuration names.
#include "platform/posix/printing/cups_queues.hpp"

namespace orv::platform {

PrintQueues* system_print_queues() {
  static CupsQueues queues;
  return &queues;
}

}  // namespace orv::platform
