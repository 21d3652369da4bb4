/*
 * Runs the start-up step in a fixed order: start line, liveness clock, optional OS settings,
 * window, supervision hook, and the update service last. Failing to create the window or to reach
 * its engine view ends the step with that error, and the update service is then not started.
 */
#include "core/app/start_up.hpp"

#include "core/app/shell_config.hpp"
#include "core/url/url.hpp"
#include "core/util/log.hpp"
#include "orv_build_settings.hpp"

namespace orv::core {

std::string start_line(const std::string& version, const std::string& os,
                       const std::string& device, const std::string& site) {
  return std::string(build::kProductName) + " " + version + " on " + os + " (" + device +
         "), site " + site;
}

Status start_up(StartUpContext& context) {
  Host& host = context.host;
  log::info(log::kLib, start_line(host.version(), context.os_name, context.device_name,
                                  context.urls.site.href()));

  context.supervisor.start_liveness_clock();
  // Calling an empty std::function throws, so each optional step is tested first.
  if (context.keep_awake) context.keep_awake();
  if (context.apply_saved_autostart) context.apply_saved_autostart();

  std::string config = shell_config_json(context.urls, context.platform, host.version());
  std::string script = fill_shell_script(context.shell_script, config);

  WindowSpec window;
  window.label = std::string(kMainWindow);
  window.url = start_page_url(context.urls.local_origin).href();
  window.title = std::string(build::kProductName);
  window.init_script = std::move(script);
  NavigationPolicy& navigation = context.navigation;
  // The window callbacks capture the policy itself and not the context, which is a local of the
  // caller and is gone once start-up returns.
  window.on_navigation = [&navigation](const std::string& url) {
    return navigation.on_navigation(url);
  };
  window.on_new_window = [&navigation](const std::string& url) { navigation.on_new_window(url); };
  window.on_page_load = [&navigation](const std::string& url, PageLoadEvent event) {
    navigation.on_page_load(url, event);
  };
  if (auto created = host.create_window(window); !created) return created;

  Supervisor& supervisor = context.supervisor;
  // Captures the supervisor directly for the same reason, and needs the window created above.
  if (auto placed = host.with_engine_webview(
          kMainWindow, [&supervisor](EngineWebView& webview) { supervisor.hook_step(webview); });
      !placed) {
    return placed;
  }

  if (context.start_update_service) context.start_update_service();
  return success();
}

}  // namespace orv::core
