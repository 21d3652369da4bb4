// The Unicode data of the IDNA processing, generated at build time by
// scripts/gen_idna_tables.py. Every range table is sorted by code point and
// its ranges do not overlap, so a binary search finds a code point's entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv::core::idna_tables {

// The UTS #46 mapping of the code points first..last: each maps to itself
// (`identity`) or to the `length` code points at `offset` in kMappingPool.
// Disallowed code points map to U+FFFD.
struct MappingRange {
  char32_t first;
  char32_t last;
  std::uint32_t offset;
  std::uint8_t length;
  bool identity;
};

struct CombiningClassRange {
  char32_t first;
  char32_t last;
  std::uint8_t combining_class;
};

// A canonical decomposition: one or two code points (`second` 0 for one).
struct Decomposition {
  char32_t code;
  char32_t first;
  char32_t second;
};

// A pair that canonical composition joins into `composite`.
struct Composition {
  char32_t first;
  char32_t second;
  char32_t composite;
};

enum class BidiClass : std::uint8_t {
  L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS,
  ON, LRE, LRO, RLE, RLO, PDF, LRI, RLI, FSI, PDI
};

struct BidiRange {
  char32_t first;
  char32_t last;
  BidiClass bidi_class;
};

enum class JoiningType : std::uint8_t { U, C, D, L, R, T };

struct JoiningRange {
  char32_t first;
  char32_t last;
  JoiningType joining_type;
};

struct CodeRange {
  char32_t first;
  char32_t last;
};

extern const char32_t kMappingPool[];
extern const MappingRange kMappings[];
extern const std::size_t kMappings_size;
extern const CombiningClassRange kCombiningClasses[];
extern const std::size_t kCombiningClasses_size;
extern const Decomposition kDecompositions[];
extern const std::size_t kDecompositions_size;
extern const Composition kCompositions[];
extern const std::size_t kCompositions_size;
extern const BidiRange kBidiClasses[];
extern const std::size_t kBidiClasses_size;
extern const JoiningRange kJoiningTypes[];
extern const std::size_t kJoiningTypes_size;
extern const CodeRange kCombiningMarks[];  // General_Category M
extern const std::size_t kCombiningMarks_size;

}  // namespace orv::core::idna_tables
