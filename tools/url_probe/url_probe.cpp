// url_probe: one JSON object a line on standard input, {"input": ..., "base":
// ...} with the base optional or null; one JSON line a line on standard
// output with the href, the origin and the components as the JavaScript URL
// API names them, or {"failure":true} when the input (or its base) is not a
// URL. A line that is not such an object gets {"error": "..."}.
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/url/url.hpp"

namespace {

using orv::core::Url;
using Json = nlohmann::ordered_json;

std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json describe(const Url& url) {
  Json out = Json::object();
  out["href"] = url.href();
  out["origin"] = url.origin().serialize();
  out["protocol"] = url.protocol();
  out["username"] = url.username();
  out["password"] = url.password();
  out["host"] = url.host();
  out["hostname"] = url.hostname();
  out["port"] = url.port();
  out["pathname"] = url.pathname();
  out["search"] = url.search();
  out["hash"] = url.hash();
  return out;
}

Json probe(const std::string& line) {
  Json request = Json::parse(line, nullptr, false);
  if (request.is_discarded() || !request.is_object() || !request.contains("input") ||
      !request["input"].is_string()) {
    return Json{{"error", "expected an object with a string member \"input\""}};
  }
  std::optional<Url> base;
  if (request.contains("base") && !request["base"].is_null()) {
    if (!request["base"].is_string()) return Json{{"error", "\"base\" must be a string or null"}};
    auto parsed_base = orv::core::parse_url(request["base"].get<std::string>());
    if (!parsed_base) return Json{{"failure", true}};
    base = std::move(parsed_base).value();
  }
  auto url = orv::core::parse_url(request["input"].get<std::string>(), base ? &*base : nullptr);
  if (!url) return Json{{"failure", true}};
  return describe(*url);
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    std::cout << dump(probe(line)) << '\n';
  }
  std::cout.flush();
  return 0;
}
