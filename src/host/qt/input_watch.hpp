// An application-wide event filter that notes the time of the last key or
// pointer input: the idle source of the update service. It lets every event
// through; the till page's own key handlers see every key.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>

#include "core/host/host.hpp"

namespace orv::host {

class InputWatch : public QObject, public orv::platform::IdleSource {
  Q_OBJECT
 public:
  explicit InputWatch(QObject* parent = nullptr);

  std::uint32_t last_input_tick() override { return last_input_tick_.load(); }
  std::uint32_t tick_count() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::atomic<std::uint32_t> last_input_tick_;
};

}  // namespace orv::host
