/*
 * Takes requests to print, open a drawer, report status or list printers from the calling thread
 * to a printer and brings the reply back. The printing commands meet in run_print_job, which
 * checks the target and queues a PrintJob in PrintLocks under the printer's key; on the worker,
 * print_job chooses between a network and an installed printer. Status makes the same choice in
 * status_job but runs as a shared probe, and listing goes straight to the pool without a key. The
 * queued work holds no reference to PrintServices, only pointers to the sockets and printers it
 * names.
 */
#include "core/printing/print_commands.hpp"

#include <utility>

#include "core/printing/escpos.hpp"
#include "core/printing/net_print.hpp"
#include "core/util/log.hpp"
#include "core/util/text.hpp"

namespace orv::core {
namespace {

platform::SocketLayer& sockets_of(const PrintServices& services) {
  return services.sockets ? *services.sockets : platform::system_sockets();
}

InstalledPrinters& printers_of(const PrintServices& services) {
  return services.printers ? *services.printers : no_installed_printers();
}

// Runs `body` on the blocking pool; `done` gets its value, or the description
// of an abnormal end (an exception inside, a job dropped, no thread).
template <typename T>
void run_blocking(const PrintServices& services, std::function<T()> body,
                  std::function<void(Result<T, std::string>)> done) {
  // Both callbacks hold their own copy of `done`, as either the body's end or a failed start may
  // have to report.
  spawn_or_report(
      services.spawn_blocking, [body = std::move(body), done]() { done(run_catching(body)); },
      [done](std::string why) { done(fail(std::move(why))); });
}

}  // namespace

PrintReply print_job(const PrintJob& job, platform::SocketLayer& sockets,
                     InstalledPrinters& printers) {
  // run_print_job has checked this target already; here the check supplies the destination, whose
  // kind selects the path below.
  auto destination = check_target(job.target);
  if (!destination) return to_reply(destination.error());
  if (const auto* network = std::get_if<NetworkDestination>(&*destination)) {
    auto sent = send_to_network_printer(sockets, *network, job.bytes);
    return sent ? reply_ok() : to_reply(sent.error());
  }
  const auto& installed = std::get<InstalledDestination>(*destination);
  auto spooled = printers.print_raw(installed.name, job.document_name, job.bytes);
  return spooled ? reply_ok() : to_reply(spooled.error());
}

PrintReply status_job(const Target& target, platform::SocketLayer& sockets,
                      InstalledPrinters& printers) {
  auto destination = check_target(target);
  if (!destination) return to_reply(destination.error());
  if (const auto* network = std::get_if<NetworkDestination>(&*destination)) {
    auto probed = probe_network_printer(sockets, *network);
    return probed ? reply_ok() : to_reply(probed.error());
  }
  auto status = printers.status(std::get<InstalledDestination>(*destination).name);
  return status ? reply_ok() : to_reply(status.error());
}

void run_print_job(const PrintServices& services, Bytes bytes, const Target& target,
                   std::string_view document_name, PrintReplyFn done) {
  // Checked before queueing, so a bad target gets its reply at once and takes no place in a
  // printer's queue.
  if (auto checked = check_target(target); !checked) {
    done(to_reply(checked.error()));
    return;
  }
  // The job owns its target and name, because the caller's reference and view may be gone when the
  // worker reaches it.
  PrintJob job{std::move(bytes), target, std::string(document_name)};
  // Only addresses go into the queued work, so both objects must live until the printer's last job
  // has ended.
  platform::SocketLayer* sockets = &sockets_of(services);
  InstalledPrinters* printers = &printers_of(services);
  services.locks->submit(
      lock_key(target),
      [job = std::move(job), sockets, printers]() { return print_job(job, *sockets, *printers); },
      [done = std::move(done)](PrintReply reply) {
        // Jobs that PrintLocks fails along with an unreachable printer pass here too, so each of
        // them logs its own warning. The log comes first because the reply is moved away below.
        if (!reply.ok) {
          log::warn(log::kBridge,
                    "print failed: " + debug_quote(reply.error) + " " + debug_quote(reply.detail));
        }
        done(std::move(reply));
      },
      services.spawn_blocking);
}

void orv_print(const PrintServices& services, const Target& target, std::string_view data_b64,
               PrintReplyFn done) {
  // Data is checked before the target: when both are bad, the caller hears about the data.
  auto bytes = decode_print_data(data_b64);
  if (!bytes) {
    done(to_reply(bytes.error()));
    return;
  }
  run_print_job(services, std::move(*bytes), target, kReceiptDocument, std::move(done));
}

void orv_open_drawer(const PrintServices& services, const Target& target, std::uint8_t pin,
                     PrintReplyFn done) {
  auto connector = check_drawer_pin(pin);
  if (!connector) {
    // The pin check fails with a finished PrintReply, so it needs no to_reply.
    done(connector.error());
    return;
  }
  run_print_job(services, drawer_pulse(*connector), target, kDrawerDocument, std::move(done));
}

void orv_test_print(const PrintServices& services, const Target& target, std::uint8_t width,
                    std::string_view stamp, PrintReplyFn done) {
  // The page is built before run_print_job checks the target, so build_test_page must cope with a
  // target that will be refused.
  Bytes page = build_test_page(target, width, stamp, services.version);
  run_print_job(services, std::move(page), target, kTestPageDocument, std::move(done));
}

void orv_status(const PrintServices& services, const Target& target, PrintReplyFn done) {
  if (auto checked = check_target(target); !checked) {
    done(to_reply(checked.error()));
    return;
  }
  platform::SocketLayer* sockets = &sockets_of(services);
  InstalledPrinters* printers = &printers_of(services);
  // Status calls for one printer that come while its probe runs share it.
  services.locks->probe(
      lock_key(target),
      [target, sockets, printers]() { return status_job(target, *sockets, *printers); },
      std::move(done), services.spawn_blocking);
}

void orv_list_printers(const PrintServices& services, ListReplyFn done) {
  InstalledPrinters* printers = &printers_of(services);
  // Two results are nested: the outer one fails when list() threw or never ran, the inner one when
  // list() itself reported a failure.
  run_blocking<Result<std::vector<PrinterEntry>, SpoolFailure>>(
      services, [printers]() { return printers->list(); },
      [done = std::move(done)](
          Result<Result<std::vector<PrinterEntry>, SpoolFailure>, std::string> outcome) {
        if (!outcome) {
          done(fail(std::move(outcome.error())));
        } else if (!*outcome) {
          done(fail(failure_detail(outcome->error())));
        } else {
          done(printer_list_to_json(outcome->value()));
        }
      });
}

}  // namespace orv::core
