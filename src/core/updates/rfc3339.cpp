/*
 * Turns a date and time text into a DateTime in one pass from left to right. A small cursor hands
 * out fixed-width digit groups and single characters, and the first failure ends the parse with
 * its message. The shape of the whole text, up to its last character, is settled before the date
 * and time fields are tested for range, so a malformed stamp is reported as malformed even if its
 * month is also impossible.
 */
#include "core/updates/rfc3339.hpp"

#include <cstddef>
#include <string>

namespace orv::core {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // Reads without a bounds check, so callers test at_end() first.
  char peek() const { return text_[pos_]; }
  void skip() { ++pos_; }

  // Exactly `count` digits.
  Result<int> digits(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_end()) return fail(std::string("premature end of input"));
      char c = text_[pos_];
      if (c < '0' || c > '9') return fail(std::string("input contains invalid characters"));
      value = value * 10 + (c - '0');
      ++pos_;
    }
    return value;
  }

  Status expect(char wanted) {
    if (at_end()) return fail(std::string("premature end of input"));
    if (text_[pos_] != wanted) return fail(std::string("input contains invalid characters"));
    ++pos_;
    return success();
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table directly, so it must already be known to lie in 1 to 12.
int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

}  // namespace

Result<DateTime> parse_rfc3339(std::string_view text) {
  Reader in(text);
  DateTime t;
// Both macros return from the enclosing function on failure, and the do/while wrapper makes each
// use a single statement.
#define ORV_TRY(var, expr)            \
  do {                                \
    auto r_ = (expr);                 \
    if (!r_) return fail(r_.error()); \
    var = *r_;                        \
  } while (false)
#define ORV_EXPECT(ch)                \
  do {                                \
    auto s_ = in.expect(ch);          \
    if (!s_) return fail(s_.error()); \
  } while (false)

  ORV_TRY(t.year, in.digits(4));
  ORV_EXPECT('-');
  ORV_TRY(t.month, in.digits(2));
  ORV_EXPECT('-');
  ORV_TRY(t.day, in.digits(2));
  if (in.at_end()) return fail(std::string("premature end of input"));
  char sep = in.peek();
  if (sep != 'T' && sep != 't' && sep != ' ') {
    return fail(std::string("input contains invalid characters"));
  }
  in.skip();
  ORV_TRY(t.hour, in.digits(2));
  ORV_EXPECT(':');
  ORV_TRY(t.minute, in.digits(2));
  ORV_EXPECT(':');
  ORV_TRY(t.second, in.digits(2));
  if (!in.at_end() && in.peek() == '.') {
    in.skip();
    int count = 0;
    std::uint32_t nanos = 0;
    while (!in.at_end() && in.peek() >= '0' && in.peek() <= '9') {
      // Digits past the ninth are read but dropped, so the fraction is truncated, not rounded, and
      // nanos stays below 1000000000.
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(in.peek() - '0');
      ++count;
      in.skip();
    }
    if (count == 0) return fail(std::string("input contains invalid characters"));
    // Scales a short fraction up to nanoseconds: ".5" leaves nanos at 5 with count 1, and eight
    // multiplications make it 500000000.
    for (int i = count; i < 9; ++i) nanos *= 10;
    t.nanosecond = nanos;
  }
  if (in.at_end()) return fail(std::string("premature end of input"));
  char zone = in.peek();
  if (zone == 'Z' || zone == 'z') {
    in.skip();
  } else if (zone == '+' || zone == '-') {
    in.skip();
    int hours = 0;
    int minutes = 0;
    ORV_TRY(hours, in.digits(2));
    ORV_EXPECT(':');
    ORV_TRY(minutes, in.digits(2));
    if (hours > 23) return fail(std::string("the offset hour is out of range"));
    if (minutes > 59) return fail(std::string("the offset minute is out of range"));
    // The sign covers hours and minutes together: "-05:30" becomes -330.
    t.offset_minutes = (zone == '-' ? -1 : 1) * (hours * 60 + minutes);
  } else {
    return fail(std::string("input contains invalid characters"));
  }
  if (!in.at_end()) return fail(std::string("trailing input"));
#undef ORV_TRY
#undef ORV_EXPECT

  // The month goes first because days_in_month relies on it in the next test.
  if (t.month < 1 || t.month > 12) return fail(std::string("the month is out of range"));
  if (t.day < 1 || t.day > days_in_month(t.year, t.month)) {
    return fail(std::string("the day is out of range"));
  }
  if (t.hour > 23) return fail(std::string("the hour is out of range"));
  if (t.minute > 59) return fail(std::string("the minute is out of range"));
  // 60 is a leap second.
  if (t.second > 60) return fail(std::string("the second is out of range"));
  return t;
}

}  // namespace orv::core
