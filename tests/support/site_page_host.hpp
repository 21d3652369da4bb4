// A Host whose one window shows a page of the till site and whose every
// other operation succeeds doing nothing; tasks and blocking jobs run at once
// on the calling thread unless a subclass hands them to a runtime. For code
// that drives dispatch_command in a loop (fuzz targets, benchmarks), where
// FakeHost's recording and thread per task would get in the way.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/host/host.hpp"
#include "orv_build_settings.hpp"
#include "support/fake_host.hpp"

namespace orv::testing {

class SitePageHost : public core::Host {
 public:
  std::string version() const override { return "0.1.0"; }
  bool has_window(std::string_view) override { return true; }
  core::Result<std::string> current_url(const core::WebViewRef&) override {
    return std::string(orv::build::kSiteUrl) + "bills";
  }
  core::Status navigate(const core::WebViewRef&, const std::string&) override { return core::success(); }
  core::Status run_script(const core::WebViewRef&, const std::string&) override {
    return core::success();
  }
  core::Status unminimize(std::string_view) override { return core::success(); }
  core::Status show(std::string_view) override { return core::success(); }
  core::Status set_focus(std::string_view) override { return core::success(); }
  core::Status create_window(const core::WindowSpec&) override { return core::success(); }
  core::Status with_engine_webview(std::string_view,
                                   std::function<void(core::EngineWebView&)>) override {
    return core::fail(std::string("none"));
  }
  void exit(int) override {}
  void restart() override {}
  void spawn(std::function<void()> task) override { task(); }
  void spawn_blocking(std::function<void()> job) override { job(); }
  core::Result<std::string> app_data_dir() override { return std::string("/nonexistent"); }
  core::Result<std::string> app_log_dir() override { return std::string("/nonexistent"); }
  platform::Opener& opener() override { return opener_; }
  platform::Autostart& autostart() override { return autostart_; }

 private:
  FakeOpener opener_;
  FakeAutostart autostart_;
};

}  // namespace orv::testing
