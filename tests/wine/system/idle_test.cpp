// The session idle source on Windows: GetLastInputInfo and GetTickCount.
#include "platform/windows/system/last_input_idle.hpp"

#include <gtest/gtest.h>
#include <windows.h>

namespace orv::platform {
namespace {

TEST(WindowsIdleSource, TickCountIsTheSystemTickCount) {
  auto idle = make_session_idle_source();
  ASSERT_NE(idle, nullptr);
  DWORD before = GetTickCount();
  std::uint32_t tick = idle->tick_count();
  DWORD after = GetTickCount();
  // Unsigned differences stay right across a wrap of the tick count.
  EXPECT_LE(static_cast<std::uint32_t>(tick - before), static_cast<std::uint32_t>(after - before));
}

TEST(WindowsIdleSource, LastInputIsTheSessionsLastInput) {
  auto idle = make_session_idle_source();
  ASSERT_NE(idle, nullptr);
  LASTINPUTINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetLastInputInfo(&info));
  EXPECT_EQ(idle->last_input_tick(), info.dwTime);
}

TEST(WindowsIdleSource, SyntheticInputMovesTheLastInputForward) {
  auto idle = make_session_idle_source();
  ASSERT_NE(idle, nullptr);
  Sleep(50);
  std::uint32_t before_input = idle->tick_count();
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_MOVE;
  input.mi.dx = 1;
  if (SendInput(1, &input, sizeof input) != 1) {
    GTEST_SKIP() << "this session takes no synthetic input";
  }
  std::uint32_t last = idle->last_input_tick();
  std::uint32_t now = idle->tick_count();
  // The input came after `before_input`: the idle time is at most the time since.
  EXPECT_LE(static_cast<std::uint32_t>(now - last), static_cast<std::uint32_t>(now - before_input));
}

}  // namespace
}  // namespace orv::platform
