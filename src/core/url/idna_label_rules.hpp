// The contextual rules UTS #46 applies to each label with CheckBidi and
// CheckJoiners: the Bidi Rule of RFC 5893 and the CONTEXTJ rules of RFC 5892.
#pragma once

#include <string>

namespace orv::core::idna {

// What the Bidi Rule needs from the labels of one domain: a domain with any
// right-to-left label must have every label pass the rule.
struct BidiState {
  bool has_rtl_label = false;
  bool all_labels_pass = true;
};

// Checks one non-empty label against the Bidi Rule and records it in `state`.
void check_label_bidi(const std::u32string& label, BidiState& state);

// Whether each ZERO WIDTH NON-JOINER and ZERO WIDTH JOINER in `label` stands
// where the joiner rules allow it.
bool joiners_allowed(const std::u32string& label);

}  // namespace orv::core::idna
