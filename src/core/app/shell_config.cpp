/*
 * Describes the program to the page shell script as a small JSON object. shell_config_json goes
 * from the reference URLs to the JSON text by way of ShellConfig, and fill_shell_script puts that
 * text into the script.
 */
#include "core/app/shell_config.hpp"

#include <nlohmann/json.hpp>

namespace orv::core {

std::string local_origin_text(const Url& local_origin) {
  std::string text = local_origin.scheme() + "://" + local_origin.hostname();
  if (local_origin.port_number()) text += ":" + std::to_string(*local_origin.port_number());
  return text;
}

ShellConfig make_shell_config(const ReferenceUrls& urls, std::string platform,
                              std::string version) {
  return ShellConfig{local_origin_text(urls.local_origin), site_origin_text(urls.site),
                     std::move(platform), std::move(version)};
}

std::string shell_config_to_json(const ShellConfig& config) {
  // ordered_json keeps members in the order they are added, so the order of these lines is the
  // order in the text.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["localOrigin"] = config.local_origin;
  json["origin"] = config.origin;
  json["platform"] = config.platform;
  json["version"] = config.version;
  // Compact; a text that is not valid UTF-8 gets U+FFFD rather than an
  // exception.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string shell_config_json(const ReferenceUrls& urls, std::string platform,
                              std::string version) {
  return shell_config_to_json(make_shell_config(urls, std::move(platform), std::move(version)));
}

// Searches only the original script, so a placeholder inside the JSON is not replaced again. For a
// script a__ORV_CONFIG__b and the JSON {}, the placeholder is found at 1, the search goes on from
// 15, and the result is a{}b.
std::string fill_shell_script(std::string_view script, std::string_view config_json) {
  std::string out;
  out.reserve(script.size() + config_json.size());
  std::size_t from = 0;
  while (true) {
    std::size_t at = script.find(kShellConfigPlaceholder, from);
    if (at == std::string_view::npos) break;
    out.append(script.substr(from, at - from));
    out.append(config_json);
    from = at + kShellConfigPlaceholder.size();
  }
  // Copies what follows the last placeholder, or the whole script when it holds none.
  out.append(script.substr(from));
  return out;
}

}  // namespace orv::core
