// The updater's addresses as the HTTP clients take them: read by the
// program's URL parser, http and https only. A client that splits addresses
// itself gets this reader, so a redirect's Location resolves exactly as any
// other address the program reads.
#pragma once

#include <string>

#include "core/util/result.hpp"
#include "platform/updates/http_client.hpp"

namespace orv::core {

// `address`, resolved against `base` (an href this function gave) when one is
// given. Fails with "the address {address} is not valid: {why}" or "the
// address {href} is not an http or https address".
Result<HttpAddress> read_http_address(const std::string& address, const std::string* base);

}  // namespace orv::core
