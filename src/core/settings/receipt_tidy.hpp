// The check and clean-up every receipt printer passes before it is stored,
// and again when it is read back from the file.
#pragma once

#include <string>
#include <string_view>

#include "core/settings/local_settings.hpp"
#include "core/util/result.hpp"

namespace orv::core {

// Longest label kept, in Unicode code points.
inline constexpr std::size_t kMaxLabelCodePoints = 60;

// The label's words (split at runs of Unicode White_Space) joined by single
// spaces, cut to its first 60 code points.
std::string tidy_label(std::string_view label);

// Checks the target as print requests are checked, trims the printer name or
// host, sets a width other than 32, 42 or 48 to 48 and tidies the label. Fails
// with the detail text of the target check.
Result<ReceiptPrinter> tidy_receipt_printer(const ReceiptPrinter& printer);

}  // namespace orv::core
