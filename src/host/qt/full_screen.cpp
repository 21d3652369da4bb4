#include "host/qt/full_screen.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace orv::host {

namespace {

const QString kFollowerName = QStringLiteral("orv-screen-follower");

void cover_screen(QWidget* window) {
  if (QScreen* screen = window->screen()) window->setGeometry(screen->geometry());
}

// Keeps a full screen window over its screen when the screen changes size
// (another resolution, a monitor plugged in) or the window moves to another
// screen. Lives as a child of the window.
class ScreenFollower : public QObject {
 public:
  explicit ScreenFollower(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kFollowerName);
    QWindow* handle = window->windowHandle();
    if (!handle) return;
    connect(handle, &QWindow::screenChanged, this, [this](QScreen* screen) {
      watch(screen);
      follow();
    });
    watch(handle->screen());
  }

 private:
  void watch(QScreen* screen) {
    disconnect(screen_geometry_);
    if (screen) {
      screen_geometry_ = connect(screen, &QScreen::geometryChanged, this, [this] { follow(); });
    }
  }
  void follow() {
    if (window_ && window_->isFullScreen()) cover_screen(window_);
  }

  QPointer<QWidget> window_;
  QMetaObject::Connection screen_geometry_;
};

}  // namespace

void show_full_screen(QWidget* window) {
  cover_screen(window);
  window->showFullScreen();
  if (!window->findChild<QObject*>(kFollowerName, Qt::FindDirectChildrenOnly)) {
    new ScreenFollower(window);
  }
}

}  // namespace orv::host
