#include "host/qt/xdg_opener.hpp"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace orv::host {

orv::core::Status XdgOpener::open_url(const std::string& url) {
  // The address is one argument, never a shell line; one that starts like an
  // option is not passed on.
  if (url.empty() || url.front() == '-') return orv::core::fail("not an address: " + url);
  if (!QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)})) {
    return orv::core::fail(std::string("could not start xdg-open"));
  }
  return orv::core::success();
}

}  // namespace orv::host
