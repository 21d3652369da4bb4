/*
 * Tests a label's characters by their Bidi class and joining type, as looked up in
 * idna_properties. The Bidi test turns classes into bit sets and gathers its results in a
 * BidiState shared by the labels of a domain; it does not reject anything itself, since a failed
 * label matters only if some label is right-to-left. The caller therefore reads the state after
 * the last label. The joiner test stands alone and answers for one label at once.
 */
#include "core/url/idna_label_rules.hpp"

#include <cstdint>

#include "core/url/idna_properties.hpp"

namespace orv::core::idna {
namespace {

using Mask = std::uint32_t;

// One bit per class; the 23 classes fit in the 32 bits of Mask.
constexpr Mask bit(BidiClass c) { return Mask{1} << static_cast<unsigned>(c); }

constexpr Mask kL = bit(BidiClass::L);
constexpr Mask kRAL = bit(BidiClass::R) | bit(BidiClass::AL);
constexpr Mask kENAN = bit(BidiClass::EN) | bit(BidiClass::AN);
constexpr Mask kNeutrals = bit(BidiClass::ES) | bit(BidiClass::CS) | bit(BidiClass::ET) |
                           bit(BidiClass::ON) | bit(BidiClass::BN) | bit(BidiClass::NSM);
constexpr Mask kLtrAllowed = kL | bit(BidiClass::EN) | kNeutrals;
constexpr Mask kRtlAllowed = kRAL | kENAN | kNeutrals;
// Arabic numbers make a domain right-to-left too, though a label that starts with one does not
// pass the rule.
constexpr Mask kRtlMarkers = kRAL | bit(BidiClass::AN);

constexpr std::uint8_t kVirama = 9;

bool is_left_joining(JoiningType t) { return t == JoiningType::L || t == JoiningType::D; }
bool is_right_joining(JoiningType t) { return t == JoiningType::R || t == JoiningType::D; }

// ZWNJ at `at`: allowed after a virama, or between a left-joining and a
// right-joining character with only transparent ones in between.
bool non_joiner_allowed(const std::u32string& label, std::size_t at) {
  if (at == 0) return false;
  // A virama directly before is enough, whatever follows, so the joining types are looked at only
  // without one.
  if (combining_class(label[at - 1]) == kVirama) return true;
  std::size_t before = at;
  for (;;) {
    if (before == 0) return false;
    const JoiningType type = joining_type(label[--before]);
    if (type == JoiningType::T) continue;
    if (!is_left_joining(type)) return false;
    break;
  }
  for (std::size_t after = at + 1;; ++after) {
    if (after == label.size()) return false;
    const JoiningType type = joining_type(label[after]);
    if (type == JoiningType::T) continue;
    return is_right_joining(type);
  }
}

}  // namespace

void check_label_bidi(const std::u32string& label, BidiState& state) {
  if (label.empty()) return;
  const Mask first = bit(bidi_class(label.front()));
  // The last character that is not a non-spacing mark.
  Mask last = first;
  // Stops before index 0: if all later characters are non-spacing marks, `last` stays the class of
  // the first one.
  for (std::size_t at = label.size(); at > 1; --at) {
    const BidiClass c = bidi_class(label[at - 1]);
    if (c != BidiClass::NSM) {
      last = bit(c);
      break;
    }
  }
  Mask all = 0;
  for (char32_t code : label) all |= bit(bidi_class(code));

  bool passes = (first & ~(kL | kRAL)) == 0;  // starts with L, R or AL
  if ((first & kL) != 0) {
    // A left-to-right label must end in L or EN, trailing marks aside, so "a1" passes and "a-"
    // does not.
    passes = passes && (last & ~(kL | bit(BidiClass::EN))) == 0 && (all & ~kLtrAllowed) == 0;
  } else {
    // A right-to-left label may hold European or Arabic digits but not both; the last test fails
    // when both bits are set. A label with any other first class also comes here, with `passes`
    // already false.
    passes = passes && (last & ~(kRAL | kENAN)) == 0 && (all & ~kRtlAllowed) == 0 &&
             (all & kENAN) != kENAN;
  }
  if (!passes) state.all_labels_pass = false;
  if ((all & kRtlMarkers) != 0) state.has_rtl_label = true;
}

bool joiners_allowed(const std::u32string& label) {
  for (std::size_t at = 0; at < label.size(); ++at) {
    if (label[at] == U'\u200C') {
      if (!non_joiner_allowed(label, at)) return false;
    } else if (label[at] == U'\u200D') {
      // ZWJ: allowed only after a virama.
      if (at == 0 || combining_class(label[at - 1]) != kVirama) return false;
    }
  }
  return true;
}

}  // namespace orv::core::idna
