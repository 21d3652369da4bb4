/*
 * Brings a decoded printer into the form that is stored. The target check comes first and its
 * failure ends the work; then a copy has its target text trimmed, its width normalised and its
 * label rebuilt by tidy_label. The caller's printer is left unchanged.
 */
#include "core/settings/receipt_tidy.hpp"

#include <type_traits>
#include <variant>

#include "core/util/text.hpp"

namespace orv::core {
namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte,
// so malformed text still advances).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// One code point is white space exactly when trimming removes all of it.
bool is_white_space_code_point(std::string_view code_point) {
  return trim_white_space(code_point).empty();
}

bool is_canonical_width(std::uint8_t width) { return width == 32 || width == 42 || width == 48; }

}  // namespace

std::string tidy_label(std::string_view label) {
  std::string joined;
  bool pending_space = false;
  std::size_t at = 0;
  while (at < label.size()) {
    std::size_t length = sequence_length(static_cast<unsigned char>(label[at]));
    // A sequence cut off by the end of the label is shortened to the bytes left: 0xE2 as the last
    // byte asks for 3 and gets 1.
    if (at + length > label.size()) length = label.size() - at;
    const std::string_view code_point = label.substr(at, length);
    at += length;
    if (is_white_space_code_point(code_point)) {
      // The space is only noted here and written before the next word, so leading and trailing
      // runs vanish: "  a   b " becomes "a b".
      pending_space = !joined.empty();
      continue;
    }
    if (pending_space) joined += ' ';
    pending_space = false;
    joined += code_point;
  }
  if (code_point_count(joined) > kMaxLabelCodePoints) {
    return truncate_code_points(joined, kMaxLabelCodePoints);
  }
  return joined;
}

Result<ReceiptPrinter> tidy_receipt_printer(const ReceiptPrinter& printer) {
  if (auto checked = check_target(printer.target); !checked) {
    return fail(failure_detail(checked.error()));
  }
  ReceiptPrinter tidy = printer;
  std::visit(
      [](auto& target) {
        using Kind = std::decay_t<decltype(target)>;
        if constexpr (std::is_same_v<Kind, InstalledTarget>) {
          target.name = trim_white_space(target.name);
        } else {
          target.host = trim_white_space(target.host);
        }
      },
      tidy.target);
  if (!is_canonical_width(tidy.width)) tidy.width = 48;
  tidy.label = tidy_label(printer.label);
  return tidy;
}

}  // namespace orv::core
