// Unicode Normalization Form C (canonical decomposition, canonical ordering,
// canonical composition), on the tables of idna_properties.hpp.
#pragma once

#include <string>

namespace orv::core::idna {

std::u32string to_nfc(const std::u32string& text);

}  // namespace orv::core::idna
