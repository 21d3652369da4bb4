// The CUPS client library, loaded the first time an installed printer is
// used rather than when the program starts: a till that prints only to
// network printers never maps libcups and the libraries only it needs
// (Avahi's client among them).
#pragma once

#include <cups/cups.h>

#include "core/util/result.hpp"

namespace orv::platform {

// Every function of the library that the till calls, by its own name.
// clang-format off
#define ORV_CUPS_FUNCTIONS(X)                                                     \
  X(cupsCancelJob2) X(cupsCreateJob) X(cupsDoRequest) X(cupsEncryption)           \
  X(cupsFinishDocument) X(cupsLastError) X(cupsLastErrorString) X(cupsServer)     \
  X(cupsStartDocument) X(cupsWriteRequestData) X(httpAssembleURI) X(httpClose)    \
  X(httpConnect2) X(httpError) X(httpSetTimeout) X(ippAddString) X(ippAddStrings) \
  X(ippDelete) X(ippFindAttribute) X(ippFirstAttribute) X(ippGetBoolean)          \
  X(ippGetCount) X(ippGetGroupTag) X(ippGetInteger) X(ippGetName) X(ippGetString) \
  X(ippGetValueTag) X(ippNewRequest) X(ippNextAttribute) X(ippPort)
// clang-format on

struct CupsLibrary {
#define ORV_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
  ORV_CUPS_FUNCTIONS(ORV_CUPS_MEMBER)
#undef ORV_CUPS_MEMBER
};

// The file the system's CUPS client library is loaded from (package libcups2).
inline constexpr const char* kCupsLibraryFile = "libcups.so.2";

// Loads `file` and looks up every function; the failure names the file and
// what went wrong. A library once loaded stays loaded.
core::Result<CupsLibrary> load_cups_library(const char* file);

// The system's library, loaded once on first use, from any thread; every
// later call gives the same library or the same failure.
const core::Result<CupsLibrary>& cups_library();

}  // namespace orv::platform
