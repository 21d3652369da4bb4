// Scripts the host puts into pages of its window before the page's own.
// Their sources are web/host/*.js, built into the program.
#pragma once

#include <QString>
#include <QWebEngineScript>

namespace orv::host {

// A script injected when each document is created, before the page's own
// scripts, in the page's main world; in frames inside the page too when
// `sub_frames` is true.
QWebEngineScript document_start_script(const QString& name, const QString& source, bool sub_frames);

// The page side of the host's invoke function, for the main frame:
// window.__ORV_IPC__.invoke(command, args) -> Promise. Carries Qt's
// qwebchannel.js; calls made before the channel is connected are queued.
QString ipc_bootstrap_script();

// The line of ipc.js that Qt's qwebchannel.js takes the place of.
inline constexpr const char* kQWebChannelMarker = "__ORV_QWEBCHANNEL__";

// Cancels primary-button clicks on http, https, mailto and tel links that
// ask for a new window (target _blank, or Ctrl or Shift held) and hands the
// address to the opener's own command, which no page is granted: such a
// click opens nothing.
QString opener_script();

// The command the opener script asks for; no grant holds it.
inline constexpr const char* kOpenerCommand = "plugin:opener|open_url";

}  // namespace orv::host
