// Strict JSON parsing and typed decoding on top of nlohmann json.
//
// nlohmann's own parser keeps the last of two equal keys; records must refuse
// them, so parsing goes through a SAX handler that builds the value and
// checks every object's keys. The SAX events carry no text position, so the
// input is read through an iterator that remembers the last byte the lexer
// looked at: when a key event arrives, that is the key's closing quote.
#include "core/util/json.hpp"

#include <exception>
#include <iterator>
#include <set>
#include <vector>

#include "core/util/text.hpp"

namespace orv::core {
namespace {

// Texts from the input inside an error message (a parser message quotes the
// token it stopped in, which can be most of the input) are cut to this size;
// the place in the text already says where.
constexpr std::size_t kMaxMessageBytes = 160;

// An input iterator over the text that records the address of each byte the
// parser reads.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* at, const char** last_read) : at_(at), last_read_(last_read) {}

  reference operator*() const {
    *last_read_ = at_;
    return *at_;
  }
  TrackingIterator& operator++() {
    ++at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++at_;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** last_read_;
};

// "line L column C" for a byte offset: lines counted from 1, columns as the
// 1-based byte position within the line.
std::string place_of(std::string_view text, std::size_t offset) {
  if (offset > text.size()) {
    offset = text.size();
  }
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return "line " + std::to_string(line) + " column " + std::to_string(offset - line_start + 1);
}

// At most kMaxMessageBytes of `text`, cut between UTF-8 sequences, with
// "..." after a cut.
std::string shortened(std::string text) {
  if (text.size() <= kMaxMessageBytes) return text;
  std::size_t cut = kMaxMessageBytes;
  // Continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "...";
}

// A name from the input between backticks, escaped like a debug string
// (without its quotation marks) so a line break in it cannot split a log line.
std::string backticked(std::string_view name) {
  std::string quoted = debug_string(name);
  quoted = quoted.substr(1, quoted.size() - 2);
  return "`" + shortened(std::move(quoted)) + "`";
}

// nlohmann's message without its "[json.exception.<kind>] " tag and the
// "parse error at line L, column C: " prefix, which repeats what place_of
// adds.
std::string parser_message(const std::exception& error) {
  std::string message = error.what();
  if (message.rfind("[json.exception.", 0) == 0) {
    const std::size_t tag_end = message.find("] ");
    if (tag_end != std::string::npos) {
      message.erase(0, tag_end + 2);
    }
  }
  if (message.rfind("parse error", 0) == 0) {
    const std::size_t colon = message.find(": ");
    if (colon != std::string::npos) {
      message.erase(0, colon + 2);
    }
  }
  return shortened(std::move(message));
}

// Builds the value from the reader's events: a stack of the open arrays and
// objects, and the member a key event named, which the next value fills.
class ValueBuilder {
 public:
  explicit ValueBuilder(Json& root) : root_(root) {}

  void add(Json value) { (void)place(std::move(value)); }
  void open(Json empty_container) { open_.push_back(place(std::move(empty_container))); }
  void close() { open_.pop_back(); }
  // Keys reach here once each: the caller refuses a repeated one first.
  void key(const std::string& name) { member_ = &(*open_.back())[name]; }

 private:
  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  Json& root_;
  std::vector<Json*> open_;
  Json* member_ = nullptr;
};

class StrictHandler final : public nlohmann::json_sax<Json> {
 public:
  StrictHandler(std::string_view text, Json& result, const char** last_read)
      : text_(text), builder_(result), last_read_(last_read) {}

  bool null() override { return scalar(Json(nullptr)); }
  bool boolean(bool value) override { return scalar(Json(value)); }
  bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
  bool number_float(number_float_t value, const string_t& /*text*/) override {
    return scalar(Json(value));
  }
  bool string(string_t& value) override { return scalar(Json(std::move(value))); }
  bool binary(binary_t& value) override { return scalar(Json(std::move(value))); }

  bool start_object(std::size_t /*size*/) override {
    return open_container(Json::object());
  }
  bool key(string_t& name) override {
    std::set<std::string>& keys = open_keys_.back();
    if (!keys.insert(name).second) {
      error_ = "duplicate field " + backticked(name) + " at " + place_of(text_, read_offset());
      return false;
    }
    builder_.key(name);
    return true;
  }
  bool end_object() override { return close_container(); }
  bool start_array(std::size_t /*size*/) override {
    return open_container(Json::array());
  }
  bool end_array() override { return close_container(); }

  bool parse_error(std::size_t position, const std::string& /*last_token*/,
                   const Json::exception& error) override {
    // `position` counts the bytes read, the offending one included.
    const std::size_t offset = position == 0 ? 0 : position - 1;
    if (complete_) {
      error_ = "trailing characters at " + place_of(text_, offset);
    } else {
      error_ = parser_message(error) + " at " + place_of(text_, offset);
    }
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool scalar(Json value) {
    builder_.add(std::move(value));
    if (open_keys_.empty()) {
      complete_ = true;
    }
    return true;
  }

  bool open_container(Json empty_container) {
    if (open_keys_.size() >= kMaxJsonDepth) {
      error_ = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " arrays or objects at " +
               place_of(text_, read_offset());
      return false;
    }
    open_keys_.emplace_back();
    builder_.open(std::move(empty_container));
    return true;
  }

  bool close_container() {
    open_keys_.pop_back();
    builder_.close();
    if (open_keys_.empty()) {
      complete_ = true;
    }
    return true;
  }

  std::size_t read_offset() const {
    return *last_read_ == nullptr ? 0 : static_cast<std::size_t>(*last_read_ - text_.data());
  }

  std::string_view text_;
  ValueBuilder builder_;
  const char** last_read_;
  // The keys seen so far in each open array or object, outermost first.
  std::vector<std::set<std::string>> open_keys_;
  bool complete_ = false;
  std::string error_;
};

// The found value as decoder messages describe it: string "x",
// integer `5`, floating point `4.5`, boolean `true`, null, map, sequence.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return "string " + shortened(debug_string(value.get_ref<const std::string&>()));
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "map";
    case Json::value_t::array:
      return "sequence";
    default:
      return "byte array";
  }
}

std::string for_what(std::string_view what) {
  if (what.empty()) {
    return {};
  }
  return " for `" + std::string(what) + "`";
}

std::string invalid_type(const Json& value, std::string_view expected, std::string_view what) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected) + for_what(what);
}

template <typename Unsigned>
Result<Unsigned> decode_unsigned(const Json& value, std::string_view what,
                                 std::string_view type_name) {
  constexpr auto kMax = static_cast<Json::number_unsigned_t>(static_cast<Unsigned>(~Unsigned{0}));
  if (value.is_number_unsigned()) {
    const auto number = value.get<Json::number_unsigned_t>();
    if (number <= kMax) {
      return static_cast<Unsigned>(number);
    }
  } else if (value.is_number_integer()) {
    // Signed storage: "-0" in a text, or a value built from a signed C++
    // integer such as Json(5).
    const auto number = value.get<Json::number_integer_t>();
    if (number >= 0 && static_cast<Json::number_unsigned_t>(number) <= kMax) {
      return static_cast<Unsigned>(number);
    }
  } else {
    return fail(invalid_type(value, type_name, what));
  }
  // A negative integer, or one above the type's range.
  return fail("invalid value: " + describe(value) + ", expected " + std::string(type_name) +
              for_what(what));
}

}  // namespace

Result<Json> parse_json_strict(std::string_view text) {
  if (text.size() > kMaxJsonTextBytes) {
    return fail("the JSON text is too large: " + std::to_string(text.size()) +
                " bytes, at most " + std::to_string(kMaxJsonTextBytes) + " are read");
  }
  Json result;
  const char* last_read = nullptr;
  StrictHandler handler(text, result, &last_read);
  try {
    const TrackingIterator first(text.data(), &last_read);
    const TrackingIterator last(text.data() + text.size(), &last_read);
    if (!Json::sax_parse(first, last, &handler, Json::input_format_t::json, true)) {
      return fail(handler.error().empty() ? std::string("invalid JSON") : handler.error());
    }
    // nlohmann's lexer takes a NUL byte for the end of the input, so a text
    // such as "{}\0{...}" would pass with everything after the NUL ignored.
    // A raw NUL cannot stand inside a JSON string, so reading stopped there.
    if (last_read != nullptr && *last_read == '\0') {
      return fail("trailing characters at " +
                  place_of(text, static_cast<std::size_t>(last_read - text.data())));
    }
  } catch (const std::exception& error) {
    return fail(std::string(error.what()));
  }
  return result;
}

std::string to_json_compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string to_json_pretty(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

Result<const Json*> require_member(const Json& object, std::string_view key) {
  if (!object.is_object()) {
    return fail(invalid_type(object, "an object", ""));
  }
  const auto found = object.find(std::string(key));
  if (found == object.end()) {
    return fail("missing field `" + std::string(key) + "`");
  }
  return &*found;
}

const Json* find_member(const Json& object, std::string_view key) {
  if (!object.is_object()) {
    return nullptr;
  }
  const auto found = object.find(std::string(key));
  return found == object.end() ? nullptr : &*found;
}

Result<std::string> decode_string(const Json& value, std::string_view what) {
  if (!value.is_string()) {
    return fail(invalid_type(value, "a string", what));
  }
  return value.get<std::string>();
}

Result<std::string> decode_string(const Json& value, std::string_view what,
                                  std::size_t max_bytes) {
  if (value.is_string() && value.get_ref<const std::string&>().size() > max_bytes) {
    return fail("invalid length: string of " +
                std::to_string(value.get_ref<const std::string&>().size()) +
                " bytes, expected at most " + std::to_string(max_bytes) + " bytes" +
                for_what(what));
  }
  return decode_string(value, what);
}

Result<bool> decode_bool(const Json& value, std::string_view what) {
  if (!value.is_boolean()) {
    return fail(invalid_type(value, "a boolean", what));
  }
  return value.get<bool>();
}

Result<std::uint8_t> decode_u8(const Json& value, std::string_view what) {
  return decode_unsigned<std::uint8_t>(value, what, "u8");
}

Result<std::uint16_t> decode_u16(const Json& value, std::string_view what) {
  return decode_unsigned<std::uint16_t>(value, what, "u16");
}

Result<std::uint32_t> decode_u32(const Json& value, std::string_view what) {
  return decode_unsigned<std::uint32_t>(value, what, "u32");
}

Result<void> expect_object(const Json& value, std::string_view what) {
  if (!value.is_object()) {
    return fail(invalid_type(value, what.empty() ? std::string_view("an object") : what, ""));
  }
  return {};
}

Result<std::size_t> decode_enum(const Json& value, std::string_view what,
                                std::initializer_list<std::string_view> names) {
  std::string expected;
  for (const std::string_view name : names) {
    expected += expected.empty() ? "one of `" : ", `";
    expected += std::string(name) + "`";
  }
  if (!value.is_string()) {
    return fail(invalid_type(value, expected, what));
  }
  const auto& text = value.get_ref<const std::string&>();
  std::size_t index = 0;
  for (const std::string_view name : names) {
    if (text == name) {
      return index;
    }
    ++index;
  }
  return fail("unknown variant " + backticked(text) + ", expected " + expected + for_what(what));
}

}  // namespace orv::core
