// Windows error codes turned into HRESULTs for the spooler's error texts:
// positive codes get the Win32 facility and the failure bit, and values that
// already are HRESULTs (top bit set) or 0 stay as they are.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/printing/spooler.hpp"
#include "fake_spooler.hpp"

namespace orv::core {
namespace {

TEST(HresultFromWin32, TableOfZeroSmallAndTopBitValues) {
  const struct {
    std::uint32_t error;
    std::int32_t hresult;
  } cases[] = {
      {0, 0},
      {5, -2147024891},                                            // access denied: 0x80070005
      {1801, -2147023095},                                         // invalid printer name: 0x80070709
      {0xFFFF, -2146959361},                                       // 0x8007FFFF
      {0x12345, static_cast<std::int32_t>(0x80072345u)},           // only the low 16 bits
      {0x7FFFFFFF, static_cast<std::int32_t>(0x8007FFFFu)},        // largest positive value
      {0x80004005u, static_cast<std::int32_t>(0x80004005u)},       // E_FAIL: unchanged
      {0x80070005u, -2147024891},                                  // already converted
      {0x80000000u, static_cast<std::int32_t>(0x80000000u)},       // top bit alone
      {0xFFFFFFFFu, -1},                                           // -1 unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hresult_from_win32(c.error), c.hresult) << "error " << c.error;
  }
}

TEST(HresultFromWin32, ResultFormWritesATopBitValueAsItsOwnNumber) {
  orv::testing::FakeSpooler spooler;
  EXPECT_EQ(result_form_text(spooler, 0x80004005u), "System text 2147500037. (-2147467259)");
  EXPECT_EQ(job_form_text(spooler, 0x80004005u), "System text 2147500037. (2147500037)");
}

}  // namespace
}  // namespace orv::core
