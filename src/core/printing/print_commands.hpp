// The five print commands: what each checks and in which order, the printer
// work on the blocking pool (one queue and one shared status probe per
// printer key, see PrintLocks), the replies and the one warning for failed
// jobs. A printer's jobs run in the order these functions were called.
//
// The commands never block the thread that calls them: they start their job
// on the blocking pool and reply through `done` when it ends, from that
// pool's thread. Check failures reply at once, on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/printing/installed_printers.hpp"
#include "core/printing/print_data.hpp"
#include "core/printing/print_locks.hpp"
#include "core/printing/print_reply.hpp"
#include "core/printing/target.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"
#include "platform/printing/socket.hpp"

namespace orv::core {

inline constexpr std::string_view kReceiptDocument = "Orvane receipt";
inline constexpr std::string_view kDrawerDocument = "Orvane cash drawer";
inline constexpr std::string_view kTestPageDocument = "Orvane test page";

using PrintReplyFn = std::function<void(PrintReply)>;
using ListReplyFn = std::function<void(Result<Json>)>;

// What the commands use; given by the bridge from the host.
struct PrintServices {
  BlockingSpawner spawn_blocking;
  PrintLocks* locks = nullptr;
  std::string version;                          // the application's version text
  platform::SocketLayer* sockets = nullptr;     // nullptr: the system's sockets
  InstalledPrinters* printers = nullptr;        // nullptr: no_installed_printers()
};

struct PrintJob {
  Bytes bytes;
  Target target;
  std::string document_name;
};

// The body that runs on the printer's worker, which PrintLocks runs for one
// job of that printer at a time.
PrintReply print_job(const PrintJob& job, platform::SocketLayer& sockets,
                     InstalledPrinters& printers);
// The body of orv_status on the worker thread; takes no lock.
PrintReply status_job(const Target& target, platform::SocketLayer& sockets,
                      InstalledPrinters& printers);

void run_print_job(const PrintServices& services, Bytes bytes, const Target& target,
                   std::string_view document_name, PrintReplyFn done);

void orv_print(const PrintServices& services, const Target& target, std::string_view data_b64,
               PrintReplyFn done);
void orv_open_drawer(const PrintServices& services, const Target& target, std::uint8_t pin,
                     PrintReplyFn done);
void orv_status(const PrintServices& services, const Target& target, PrintReplyFn done);
void orv_test_print(const PrintServices& services, const Target& target, std::uint8_t width,
                    std::string_view stamp, PrintReplyFn done);
// Resolves with the printer list as JSON, or fails with the failure's text.
void orv_list_printers(const PrintServices& services, ListReplyFn done);

}  // namespace orv::core
