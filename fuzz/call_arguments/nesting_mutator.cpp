// A mutator for argument text that a quarter of the time nests a run of
// arrays or objects, up to 200,000 deep, at a random place (with its closers
// half of the time), and otherwise leaves the work to libFuzzer's own
// mutations. Random byte changes alone rarely build deep nesting.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size,
                                        std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  std::minstd_rand random(seed);
  if (random() % 4 != 0) return LLVMFuzzerMutate(data, size, max_size);

  static constexpr std::string_view kOpeners[] = {"[", "{\"a\":", "[{\"x\":", "{\"\":["};
  static constexpr std::string_view kClosers[] = {"]", "}", "}]", "]}"};
  const std::size_t kind = random() % 4;
  const std::string_view opener = kOpeners[kind];
  const std::string_view closer = kClosers[kind];
  const bool closed = random() % 2 == 0;
  const std::size_t per_level = opener.size() + (closed ? closer.size() : 0);
  if (max_size <= size || per_level == 0) return LLVMFuzzerMutate(data, size, max_size);
  std::size_t depth = 1 + random() % 200000;
  if (depth * per_level > max_size - size) depth = (max_size - size) / per_level;
  if (depth == 0) return LLVMFuzzerMutate(data, size, max_size);

  const std::size_t at = size == 0 ? 0 : random() % (size + 1);
  std::string out(reinterpret_cast<const char*>(data), at);
  out.reserve(size + depth * per_level);
  for (std::size_t i = 0; i < depth; ++i) out += opener;
  if (closed) {
    for (std::size_t i = 0; i < depth; ++i) out += closer;
  }
  out.append(reinterpret_cast<const char*>(data) + at, size - at);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
