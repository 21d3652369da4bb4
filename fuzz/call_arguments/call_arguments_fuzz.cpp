// Fuzzes the reader that every page call's argument text goes through in the
// host, with what the program then does with the value: keep it in the call,
// copy the call (task commands carry their arguments to another thread) and
// write it out. The libFuzzer build adds a mutator that nests arrays and
// objects tens of thousands deep, the shape that exhausts a recursive reader.
#include "core/bridge/argument_decoding.hpp"
#include "support/fuzz_check.hpp"

using orv::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orv::core::PageCall call;
  call.command = "orv_print";
  orv::core::read_call_arguments(call, orv::fuzz::text_of(data, size), false);
  // Either an argument object or a short reason, never both and never neither.
  check(call.args_error.empty() == call.args.is_object());
  check(call.args_error.size() < 500);
  check(!call.bytes_payload);
  const orv::core::PageCall copy = call;
  check(copy.args == call.args);
  (void)orv::core::to_json_compact(copy.args);
  return 0;
}
