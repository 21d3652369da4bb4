// The temporary folder helpers now live in tests/support; this path stays for
// the integration and Windows tests that include it.
#pragma once

#include "support/temp_folder.hpp"
