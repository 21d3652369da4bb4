// The Qt host with a real web engine: the start page under the local origin
// and its policy, page calls and the access list, the window's hooks, and
// the web view events.
#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "host/qt/qt_host.hpp"
#include "support/test_http_server.hpp"

namespace orv::host {
namespace {

using orv::core::Json;
using orv::core::PageLoadEvent;
using orv::testing::TestHttpServer;

// Upper bound in milliseconds for one wait. QTest::qWaitFor runs the event loop and returns as
// soon as its condition holds, so the full 15 s are spent only when something fails to happen.
constexpr int kWaitMs = 15000;

// The title stands first in the head and `head` comes after it, so a page whose first head element
// is something else had it put there by the host. The policy test relies on this.
QByteArray html_page(const QByteArray& body, const QByteArray& head = "") {
  return "<!doctype html><html><head><title>t</title>" + head + "</head><body>" + body +
         "</body></html>";
}

TestHttpServer::Reply page_reply(int status, const QByteArray& html) {
  return {.status = status, .body = html.toStdString()};
}

// Fixture shared by the page tests: two local web servers, the embedded start page files, and one
// host whose hooks write down what they are told. A test sets up its pages, calls start_host,
// waits for a load with wait_finished and then looks into the page with eval or await_js. The
// records are plain vectors read between turns of the event loop; calls_ alone has a lock.
class HostPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.listening());
    ASSERT_TRUE(foreign_.listening());
    // Two scripts, one inline and one from a file, each leave a mark of their own. The policy in
    // start_host names 'self' for scripts and nothing that permits inline ones, so externalRan is
    // set and inlineRan stays undefined.
    files_.insert("index.html",
                  html_page("<p id=x>start</p><script>window.inlineRan = true;</script>"
                            "<script src=\"app.js\"></script>"));
    // seenInit copies the init script's mark at the moment app.js runs. It holds 'main' only if
    // the init script had already run by then, which a later look at __initMark could not show.
    files_.insert("app.js", "window.externalRan = true; window.seenInit = window.__initMark;");
    // Both pages come from the same local origin, so a test can look inside frames[0] from the
    // main frame without the browser refusing it.
    files_.insert("frame.html", html_page("<iframe src=\"inner.html\"></iframe>"));
    files_.insert("inner.html", html_page("inner"));
    files_.insert("loop.html", html_page("<script src=\"loop.js\"></script>"));
    // The endless loop starts 200 ms late so that the page can finish loading first. Looping at
    // once would keep the load from finishing, and the test waits for that before it looks for the
    // hang.
    files_.insert("loop.js", "setTimeout(function () { for (;;) {} }, 200);");
    files_.insert("keys.html", html_page("<p>till</p><script src=\"keys.js\"></script>"));
    // loadMark is a new random number on each load, so a reload shows as a changed mark. named()
    // puts the modifiers in a fixed order and lowers the key's case: Ctrl+Shift+R arrives with the
    // key 'R' and is kept as 'C+S+r'. Presses of Ctrl, Shift and Alt themselves are left out. The
    // listeners hold on to the two arrays, so a test must empty them in place; assigning new
    // arrays would leave the listeners writing to the old ones.
    files_.insert("keys.js",
                  "window.loadMark = Math.random(); window.downs = []; window.ups = [];"
                  "function named(e) { return (e.ctrlKey ? 'C+' : '') + (e.shiftKey ? 'S+' : '') +"
                  " (e.altKey ? 'A+' : '') + e.key.toLowerCase(); }"
                  "function keep(list) { return function (e) {"
                  " if (!/^(control|shift|alt)$/i.test(e.key)) list.push(named(e)); }; }"
                  "addEventListener('keydown', keep(downs)); addEventListener('keyup', keep(ups));");
    files_.insert("dialog.html", html_page("<p>table 4</p><script src=\"dialog.js\"></script>"));
    // The page asks before it is left only while holdOnLeave is set, so the other dialog cases are
    // not disturbed by a question of this kind.
    files_.insert("dialog.js",
                  "addEventListener('beforeunload', function (e) {"
                  " if (window.holdOnLeave) { e.preventDefault(); e.returnValue = ''; } });");
    files_.insert("links.html",
                  html_page("<a id=blank href=\"https://elsewhere.example/\" target=_blank>b</a>"
                            "<a id=mail href=\"mailto:a@b.example\" target=_blank>m</a>"));
  }

  // The host goes first because its hooks write to this fixture. Members are destroyed in reverse
  // order of declaration, so without this the record vectors declared after host_ would be gone
  // before the host is.
  void TearDown() override { host_.reset(); }

  // Builds the host and its window, then adds the engine handlers. files_ is read here, so a test
  // that wants further embedded files must add them before this call. Pages on the two servers are
  // separate and need only be there before they are loaded.
  void start_host(const std::string& first_page, WatchdogTimings watchdog = {}) {
    HostConfig config;
    config.product_name = "Orvane Till";
    config.app_id = "com.orvane.till.test";
    config.version = "0.1.0";
    config.local_origin = "orvtill://localhost";
    // This makes site_ the program's own site. foreign_ is named nowhere in the configuration, so
    // its pages stand for those of a stranger.
    config.site_url = site_.origin() + "/";
    // The site's origin is added to connect-src because the start page fetches from it; with
    // 'self' alone that request would be blocked. It is not added to script-src.
    config.content_security_policy =
        "default-src 'self'; script-src 'self'; connect-src 'self' " + site_.origin();
    config.start_page_files = files_;
    config.single_instance = false;
    config.watchdog = watchdog;
    config.command_handler = [this](orv::core::PageCall call) { return handle(std::move(call)); };
    host_ = std::make_unique<QtHost>(config);

    orv::core::WindowSpec window_spec;
    window_spec.label = "main";
    window_spec.url = first_page;
    window_spec.title = "Orvane Till";
    window_spec.fullscreen = false;
    window_spec.init_script = "window.__initMark = 'main';";
    window_spec.on_navigation = [this](const std::string& url) {
      navigations_.push_back(url);
      return url.find("blocked") == std::string::npos;
    };
    window_spec.on_new_window = [this](const std::string& url) { new_windows_.push_back(url); };
    // Other load events are dropped, so an address in finished_ means that its load came to an end
    // and not just that it began.
    window_spec.on_page_load = [this](const std::string& url, PageLoadEvent event) {
      if (event == PageLoadEvent::Finished) finished_.push_back(url);
    };
    ASSERT_TRUE(host_->create_window(window_spec).ok());
    ASSERT_TRUE(
        host_
            ->with_engine_webview(
                "main",
                [this](orv::core::EngineWebView& webview) {
                  ASSERT_TRUE(
                      webview
                          .add_process_failed_handler([this](int kind) { kinds_.push_back(kind); })
                          .ok());
                  ASSERT_TRUE(webview
                                  .add_navigation_completed_handler([this](bool ok, int status) {
                                    // Each entry is the success flag and the error status of one
                                    // completed navigation. Tests clear the list before they
                                    // navigate, as an entry carries no address to tell which page
                                    // it belongs to.
                                    completions_.emplace_back(ok, status);
                                  })
                                  .ok());
                })
            .ok());
  }

  // Stands in for the program's commands. False means that the command is unknown, and the page
  // gets a "not found" refusal. True means that the call is taken, and its responder answers
  // either before the return or later.
  bool handle(orv::core::PageCall call) {
    {
      // The inner block lets go of the lock before any answer is given, so nothing that follows
      // from the answer runs while it is held.
      std::lock_guard lock(mutex_);
      calls_.push_back(call.command);
    }
    if (call.command == "orv_status") return false;
    if (call.command == "orv_update_check") {
      // Answered later from another thread.
      std::thread([responder = call.responder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        responder->reject(Json("no update server"));
        responder->resolve(Json("a second answer is ignored"));
      }).detach();
      return true;
    }
    if (call.command == "orv_list_printers") {
      // Answered later on the UI thread, once the call has returned; a
      // second answer is ignored.
      QTimer::singleShot(20, qApp, [responder = call.responder] {
        // The order is the reverse of orv_update_check, where the rejection comes first. Between
        // them the two commands show that the first answer counts, whichever kind it is.
        responder->resolve(Json::array({"answered later"}));
        responder->reject(Json("a second answer"));
      });
      return true;
    }
    // Echoes the call as the host passed it on, so a test can read in the page how the arguments,
    // the bytes flag and the window label arrived.
    Json reply = {{"command", call.command}, {"args", call.args}, {"bytes", call.bytes_payload},
                  {"window", call.webview.label}};
    call.responder->resolve(reply);
    return true;
  }

  bool wait_finished(const std::string& needle) {
    return QTest::qWaitFor([&] {
      for (const auto& url : finished_) {
        if (url.find(needle) != std::string::npos) return true;
      }
      return false;
    }, kWaitMs);
  }

  // Evaluates a script in the page's main world and gives its result.
  QVariant eval(const QString& script) {
    QVariant result;
    bool done = false;
    // World 0 is the page's own, so the script sees the variables that the page's scripts set. The
    // result comes back through the event loop, which is why eval waits for it; the host's hooks
    // may run in the meantime. Many scripts end in '; 0' to give back a plain value where the last
    // expression has no useful one.
    host_->page()->runJavaScript(script, 0, [&](const QVariant& value) {
      result = value;
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs)) << script.toStdString();
    return result;
  }

  // Awaits a promise in the page; gives {"ok": bool, "value": ...}.
  Json await_js(const QString& expression) {
    // A fresh name for each call keeps an earlier answer from being taken for this one: the first
    // call writes to window.__r1, the next to window.__r2.
    const QString key = QStringLiteral("__r%1").arg(++await_counter_);
    // runJavaScript does not wait for a promise, so the page awaits it and leaves the outcome as
    // JSON text in a window variable. Both outcomes take the same shape. The two-argument form of
    // arg fills both places in one pass, so a percent sign inside the expression is not taken for
    // a place to fill.
    eval(QStringLiteral("(async () => { try { window.%1 = JSON.stringify({ok: true, value: await (%2)}); }"
                        " catch (e) { window.%1 = JSON.stringify({ok: false, value: e}); } })(); 0")
             .arg(key, expression));
    QString text;
    (void)QTest::qWaitFor([&] {
      // An empty string means that there is no answer yet. It can't be mistaken for one, as the
      // stored JSON text has at least its braces.
      const QVariant value = eval(QStringLiteral("window.%1 || ''").arg(key));
      text = value.toString();
      return !text.isEmpty();
    }, kWaitMs);
    // A timeout gives the same two fields as a real answer, so a test fails on its own check with
    // a readable value instead of on parsing an empty text.
    if (text.isEmpty()) return Json{{"ok", false}, {"value", "no answer"}};
    return Json::parse(text.toStdString());
  }

  QHash<QString, QByteArray> files_;
  TestHttpServer site_;
  TestHttpServer foreign_;
  std::unique_ptr<QtHost> host_;
  std::vector<std::string> navigations_;
  std::vector<std::string> new_windows_;
  std::vector<std::string> finished_;
  std::vector<int> kinds_;
  std::vector<std::pair<bool, int>> completions_;
  // Guards calls_, which the command handler fills and the tests read.
  std::mutex mutex_;
  std::vector<std::string> calls_;
  int await_counter_ = 0;
};

TEST_F(HostPageTest, StartPageIsServedWithItsPolicyAndInlineScriptsAreBlocked) {
  start_host("orvtill://localhost/index.html");
  ASSERT_TRUE(wait_finished("orvtill://localhost/index.html"));
  EXPECT_EQ(eval("document.getElementById('x').textContent").toString(), "start");
  EXPECT_TRUE(eval("window.externalRan === true").toBool());
  EXPECT_FALSE(eval("window.inlineRan === true").toBool()) << "the inline script ran";
  // The policy has to come first in the head, since a policy in a meta element does not apply to
  // content that stands before it.
  EXPECT_EQ(eval("document.head.firstElementChild.getAttribute('http-equiv')").toString(),
            "Content-Security-Policy");
  EXPECT_EQ(eval("document.head.firstElementChild.content").toString(),
            "default-src 'self'; script-src 'self'; connect-src 'self' " +
                QString::fromStdString(site_.origin()));
}

TEST_F(HostPageTest, PathsOutsideTheEmbeddedFilesAreNotFound) {
  start_host("orvtill://localhost/index.html");
  ASSERT_TRUE(wait_finished("index.html"));
  // Near misses of a name that does exist: an encoded step upwards, an added ending, another
  // letter case, a folder in front and a slash behind. A lookup that tidied or loosened the path
  // would serve some of them.
  for (const char* path : {"missing.html", "..%2Findex.html", "index.html.bak", "INDEX.HTML",
                           "sub/index.html", "index.html/"}) {
    completions_.clear();
    const std::string url = std::string("orvtill://localhost/") + path;
    ASSERT_TRUE(host_->navigate({"main"}, url).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completions_.empty(); }, kWaitMs)) << path;
    EXPECT_FALSE(completions_.back().first) << path;
    // A cancelled navigation is reported with 14, as the navigation hook test shows. Ruling it out
    // proves that the load was tried and failed and was not merely stopped on the way.
    EXPECT_NE(completions_.back().second, 14) << path;
  }
  // The bare origin is the start page.
  finished_.clear();
  ASSERT_TRUE(host_->navigate({"main"}, "orvtill://localhost/").ok());
  ASSERT_TRUE(wait_finished("orvtill://localhost/"));
  EXPECT_TRUE(eval("window.externalRan === true").toBool());
}

TEST_F(HostPageTest, TheStartPageCanProbeTheSite) {
  site_.serve("/build.json", {.status = 200, .body = "{}", .content_type = "application/json"});
  start_host("orvtill://localhost/index.html");
  ASSERT_TRUE(wait_finished("index.html"));
  // The site is another origin to the start page, so a 'no-cors' fetch that gets through gives an
  // 'opaque' response whose status can't be read. A fetch that the policy blocks, or that reaches
  // no server, rejects instead and shows as ok false.
  const Json probe = await_js(QStringLiteral(
      "fetch('%1/build.json?shell-check=1', {mode: 'no-cors', cache: 'no-store'}).then(r => r.type)")
      .arg(QString::fromStdString(site_.origin())));
  EXPECT_TRUE(probe["ok"].get<bool>()) << probe.dump();
  EXPECT_EQ(probe["value"], "opaque");
}

TEST_F(HostPageTest, PageCallsReachTheHandlerAndRefusalsCarryTheirTexts) {
  start_host("orvtill://localhost/index.html");
  ASSERT_TRUE(wait_finished("index.html"));

  Json ok = await_js("window.__ORV_IPC__.invoke('orv_info', {a: 1, b: 'x'})");
  ASSERT_TRUE(ok["ok"].get<bool>()) << ok.dump();
  EXPECT_EQ(ok["value"], (Json{{"command", "orv_info"}, {"args", {{"a", 1}, {"b", "x"}}},
                               {"bytes", false}, {"window", "main"}}));

  Json empty = await_js("window.__ORV_IPC__.invoke('orv_alive')");
  EXPECT_EQ(empty["value"]["args"], Json::object());

  // A byte array travels apart from the JSON arguments: the handler sees the bytes flag set and
  // null arguments. The call just before, made without arguments, arrives with an empty object
  // instead.
  Json bytes = await_js("window.__ORV_IPC__.invoke('orv_print', new Uint8Array([1, 2]))");
  EXPECT_EQ(bytes["value"]["bytes"], true) << bytes.dump();
  EXPECT_TRUE(bytes["value"]["args"].is_null());

  // Answered on the UI thread after the call returned (orv_update_check,
  // below, is answered from another thread).
  Json later = await_js("window.__ORV_IPC__.invoke('orv_list_printers', {})");
  EXPECT_EQ(later, (Json{{"ok", true}, {"value", Json::array({"answered later"})}}));
  // Each call settles once, whichever way its answer came.
  Json mixed = await_js(
      "Promise.all([0, 1, 2, 3, 4, 5].map(i => window.__ORV_IPC__.invoke(i % 2 ? 'orv_list_printers' : 'orv_info',"
      " {i}).then(v => [i, v], e => ['refused', i, e])))");
  ASSERT_TRUE(mixed["ok"].get<bool>()) << mixed.dump();
  for (int i = 0; i < 6; ++i) {
    const Json expected = i % 2 ? Json::array({"answered later"})
                                : Json{{"command", "orv_info"}, {"args", {{"i", i}}}, {"bytes", false},
                                       {"window", "main"}};
    EXPECT_EQ(mixed["value"][i], Json::array({i, expected})) << i;
  }

  struct Refusal {
    const char* call;
    const char* text;
  };
  // The refusals come from different places. The first two are turned down before the handler, as
  // the counts at the end confirm. orv_status reaches the handler, which returns false, and
  // orv_update_check is rejected by the handler's own thread.
  const Refusal refusals[] = {
      {"invoke('ORV_INFO', {})", "Command ORV_INFO not allowed by ACL"},
      {"invoke('plugin:opener|open_url', {url: 'https://x.example/'})",
       "Command plugin:opener|open_url not allowed by ACL"},
      {"invoke('orv_status', {})", "Command orv_status not found"},
      {"invoke('orv_update_check', {})", "no update server"},
  };
  for (const auto& refusal : refusals) {
    Json answer = await_js(QStringLiteral("window.__ORV_IPC__.%1").arg(refusal.call));
    EXPECT_FALSE(answer["ok"].get<bool>()) << refusal.call;
    EXPECT_EQ(answer["value"], refusal.text) << refusal.call;
  }

  // Over the host's limit: the page's invoke function refuses it with the
  // host's own text, and the call never reaches the host. At the limit
  // ({"dataB64":"…"} has 14 bytes around the text) it goes through.
  const std::size_t room = kMaxCallArgumentBytes - 14;
  Json at_limit = await_js(QStringLiteral("window.__ORV_IPC__.invoke('orv_print', {dataB64: 'A'.repeat(%1)})")
                               .arg(room));
  // The echoed answer is as long as the argument limit, so a failure message shows just its first
  // 300 characters.
  ASSERT_TRUE(at_limit["ok"].get<bool>()) << at_limit.dump().substr(0, 300);
  EXPECT_EQ(at_limit["value"]["args"]["dataB64"].get<std::string>().size(), room);
  // One byte over the limit, then 50 MiB, which is far over it. These calls use orv_test_print
  // while the permitted one used orv_print, so a count of zero for orv_test_print below proves
  // that neither of them arrived.
  for (const std::size_t size : {room + 1, std::size_t(50) << 20}) {
    Json oversized = await_js(
        QStringLiteral("window.__ORV_IPC__.invoke('orv_test_print', {dataB64: 'A'.repeat(%1)})").arg(size));
    EXPECT_FALSE(oversized["ok"].get<bool>()) << size;
    EXPECT_EQ(oversized["value"], oversized_call_text("orv_test_print")) << size;
  }

  std::lock_guard lock(mutex_);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "orv_test_print"), 0);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "ORV_INFO"), 0);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "plugin:opener|open_url"), 0);
}

TEST_F(HostPageTest, SitePagesMayCallEvenBeforeTheChannelIsReadyForeignPagesMayNot) {
  // An inline script of the site page calls at once, before the channel is up.
  site_.serve("/till", page_reply(200, html_page("<script>window.early = window.__ORV_IPC__.invoke("
                                                 "'orv_info', {early: true});</script>")));
  foreign_.serve("/", page_reply(200, html_page("foreign")));
  start_host(site_.url("/till?table=4"));
  ASSERT_TRUE(wait_finished("/till"));
  // The page kept the promise of its early call in window.early. Awaiting it here works whether
  // the answer has already come or is still on its way.
  Json early = await_js("window.early");
  ASSERT_TRUE(early["ok"].get<bool>()) << early.dump();
  EXPECT_EQ(early["value"]["args"], (Json{{"early", true}}));

  // The invoke function exists on the foreign page too; what differs is the answer, a refusal that
  // the page receives as a normal rejection.
  ASSERT_TRUE(host_->navigate({"main"}, foreign_.url("/")).ok());
  ASSERT_TRUE(wait_finished(foreign_.origin()));
  Json refused = await_js("window.__ORV_IPC__.invoke('orv_info', {})");
  EXPECT_FALSE(refused["ok"].get<bool>());
  EXPECT_EQ(refused["value"], "Command orv_info not allowed by ACL");
}

TEST_F(HostPageTest, TheNavigationHookCancels) {
  start_host("orvtill://localhost/index.html");
  ASSERT_TRUE(wait_finished("index.html"));
  eval("location.href = 'orvtill://localhost/blocked.html'; 0");
  // Waits on navigations_ because a cancelled page never shows up in finished_.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return std::find(navigations_.begin(), navigations_.end(), "orvtill://localhost/blocked.html") !=
           navigations_.end();
  }, kWaitMs));
  // A later navigation goes through; the cancelled one never loaded.
  eval("location.href = 'orvtill://localhost/frame.html'; 0");
  ASSERT_TRUE(wait_finished("frame.html"));
  for (const auto& url : finished_) EXPECT_EQ(url.find("blocked"), std::string::npos) << url;
  // A cancelled navigation need not report a completion, so the loop accepts there being none. If
  // one failed, it must carry the status for a cancelled load.
  for (const auto& [ok, status] : completions_) {
    if (!ok) {
      EXPECT_EQ(status, 14);
    }
  }
  auto url = host_->current_url({"main"});
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(*url, "orvtill://localhost/frame.html");
}

TEST_F(HostPageTest, NewWindowsAreRefusedAndNewWindowLinksOpenNothing) {
  start_host("orvtill://localhost/links.html");
  ASSERT_TRUE(wait_finished("links.html"));
  const auto windows_before = QApplication::topLevelWidgets().size();
  // The links are clicked before window.open is called, so by the time the script's request is
  // recorded, one from a link would normally be there as well. Comparing the whole list then shows
  // that the script's request was the only one.
  eval("document.getElementById('blank').click(); document.getElementById('mail').click(); 0");
  eval("window.open('https://other.example/page'); 0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !new_windows_.empty(); }, kWaitMs));
  // The links were cancelled in the page; only the script's request arrived.
  EXPECT_EQ(new_windows_, std::vector<std::string>{"https://other.example/page"});
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windows_before);
  EXPECT_EQ(*host_->current_url({"main"}), "orvtill://localhost/links.html");
  std::lock_guard lock(mutex_);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(HostPageTest, InitScriptRunsInTheMainFrameOnlyBeforePageScripts) {
  start_host("orvtill://localhost/frame.html");
  ASSERT_TRUE(wait_finished("frame.html"));
  // The main frame's load event is not relied on for the frame inside. Reading frames[0] too early
  // could find its first empty document, where the marks are missing for the wrong reason.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return eval("!!(frames[0] && frames[0].document.readyState === 'complete')").toBool();
  }, kWaitMs));
  EXPECT_EQ(eval("window.__initMark").toString(), "main");
  EXPECT_TRUE(eval("frames[0].__initMark === undefined").toBool());
  EXPECT_TRUE(eval("frames[0].__ORV_IPC__ === undefined").toBool());
  // Nor can a frame reach the channel behind it, which the main frame holds.
  EXPECT_TRUE(eval("!!(window.qt && window.qt.webChannelTransport)").toBool());
  EXPECT_TRUE(eval("!(frames[0].qt && frames[0].qt.webChannelTransport)").toBool());
  ASSERT_TRUE(host_->navigate({"main"}, "orvtill://localhost/index.html").ok());
  ASSERT_TRUE(wait_finished("index.html"));
  EXPECT_EQ(eval("window.seenInit").toString(), "main");
}

TEST_F(HostPageTest, AKilledRendererReportsKindOneAndThePageLoadsAgain) {
  start_host("orvtill://localhost/index.html");
  ASSERT_TRUE(wait_finished("index.html"));
  const qint64 pid = host_->page()->renderProcessPid();
  // Must hold before the kill: a process id of 0 would send the signal to the test's own process
  // group.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kinds_.empty(); }, kWaitMs));
  EXPECT_EQ(kinds_, std::vector<int>{1});
  finished_.clear();
  // The query gives this load an address of its own to wait for, while the embedded index.html is
  // still what gets served. The script result below then shows that a working renderer is back.
  ASSERT_TRUE(host_->navigate({"main"}, "orvtill://localhost/index.html?why=crash").ok());
  ASSERT_TRUE(wait_finished("why=crash"));
  EXPECT_TRUE(eval("window.externalRan === true").toBool());
}

TEST_F(HostPageTest, AHungPageIsReportedAgainWhileItStaysHung) {
  start_host("orvtill://localhost/loop.html", WatchdogTimings{300, 1500, 1000});
  ASSERT_TRUE(wait_finished("loop.html"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kinds_.empty(); }, kWaitMs));
  EXPECT_EQ(kinds_, std::vector<int>{2});
  // The hang goes on: reported again about once a second, never faster.
  QTest::qWait(2500);
  EXPECT_GE(kinds_.size(), 2u);
  EXPECT_LE(kinds_.size(), 4u);
  for (int kind : kinds_) EXPECT_EQ(kind, 2);
}

// The engine's dialogs run an event loop of their own until they close, so
// what happens while one is up is looked at from a timer inside that loop.
struct DialogSeen {
  bool shown = false;
  std::vector<int> kinds;  // process failed kinds reported before it closed
  // Set whether or not a dialog was found, so the wait ends in both cases and `shown` tells them
  // apart.
  bool closed = false;
};

TEST_F(HostPageTest, APageWaitingOnItsOwnDialogIsNotHungAndAHangAfterItIsStillCaught) {
  // The watchdog would report a hang 1.8 s after the page stopped answering.
  start_host("orvtill://localhost/dialog.html", WatchdogTimings{300, 1500});
  ASSERT_TRUE(wait_finished("dialog.html"));
  struct Case {
    const char* kind;
    QString open;  // a script that leaves a dialog open
  };
  // Each script opens its dialog from a zero timeout. The script itself then returns its 0 first,
  // and eval gets its result before the dialog holds up the page.
  const Case cases[] = {
      {"alert", "setTimeout(function () { alert('Card declined'); }, 0); 0"},
      {"confirm", "setTimeout(function () { window.answer = confirm('Void the bill?'); }, 0); 0"},
      {"prompt", "setTimeout(function () { window.answer = prompt('Amount', '10'); }, 0); 0"},
      // Leaving a page that asks first (it needs a click on the page before).
      {"leave page",
       "window.holdOnLeave = true;"
       "setTimeout(function () { location.href = 'orvtill://localhost/index.html'; }, 0); 0"},
  };
  for (const auto& c : cases) {
    if (std::string(c.kind) == "leave page") {
      // Browsers ignore a page's wish to ask before it is left until the user has interacted with
      // it. The click goes to the view's focus proxy, the inner widget that takes the input, and
      // the wait makes sure that the page has registered it.
      QTest::mouseClick(host_->view()->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
      ASSERT_TRUE(QTest::qWaitFor([&] {
        return eval("navigator.userActivation.hasBeenActive").toBool();
      }, kWaitMs));
    }
    DialogSeen seen;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      seen.shown = dialog != nullptr;
      // Copied before the dialog is dismissed, so a report made after it closed can't be confused
      // with one made while it was open.
      seen.kinds = kinds_;
      if (dialog) dialog->reject();  // the user dismisses it (stays on the page)
      seen.closed = true;
    });
    // 4 s is more than twice the 1.8 s after which a hang would be reported, so a watchdog that
    // kept counting would have spoken by then. The timer starts before the script because the
    // dialog's own loop may hold up the code after it.
    closer.start(4000);
    eval(c.open);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.closed; }, kWaitMs)) << c.kind;
    EXPECT_TRUE(seen.shown) << c.kind << ": no dialog came up";
    EXPECT_TRUE(seen.kinds.empty()) << c.kind << ": reported as hung while its dialog was open";
    // The page carries on where it was.
    EXPECT_TRUE(eval("document.body.textContent === 'table 4'").toBool()) << c.kind;
    // Disarms the question again, so that later navigation and the end of the test don't bring up
    // another dialog.
    eval("window.holdOnLeave = false; 0");
  }
  EXPECT_EQ(*host_->current_url({"main"}), "orvtill://localhost/dialog.html");
  EXPECT_TRUE(kinds_.empty());
  // The watchdog is back: a page that hangs now is reported.
  eval("setTimeout(function () { for (;;) {} }, 0); 0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kinds_.empty(); }, kWaitMs));
  EXPECT_EQ(kinds_, std::vector<int>{2});
}

TEST_F(HostPageTest, AnAnsweringPageIsNotReportedAsHung) {
  start_host("orvtill://localhost/index.html", WatchdogTimings{100, 1000});
  ASSERT_TRUE(wait_finished("index.html"));
  // With these timings a hang would be reported after about 1.1 s, so 2.5 s without a report
  // covers that time twice.
  QTest::qWait(2500);
  EXPECT_TRUE(kinds_.empty());
}

TEST_F(HostPageTest, LoadResultsCarryWebErrorStatusNumbers) {
  site_.serve("/missing", page_reply(404, html_page("gone")));
  site_.serve("/broken", page_reply(500, html_page("broken")));
  // No page of the server's own: the engine shows its error page instead.
  site_.serve("/bare500", page_reply(500, ""));
  site_.serve("/bare503", page_reply(503, ""));
  struct Case {
    std::string url;
    bool ok;
    int status;
  };
  // An HTTP error alone is not a failed load: with a body of its own, a 404 or 500 page counts as
  // shown and has status 0. The same 500 with an empty body fails with 8, and a port where nobody
  // listens fails with 12.
  const Case cases[] = {
      {site_.url("/missing"), true, 0},  // an error page still shows
      {site_.url("/broken"), true, 0},
      {site_.url("/bare500"), false, 8},
      {site_.url("/bare503"), false, 8},
      {"http://127.0.0.1:" + std::to_string(orv::testing::closed_port()) + "/", false, 12},
  };
  start_host("orvtill://localhost/index.html");
  ASSERT_TRUE(wait_finished("index.html"));
  for (const auto& c : cases) {
    completions_.clear();
    ASSERT_TRUE(host_->navigate({"main"}, c.url).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completions_.empty(); }, kWaitMs)) << c.url;
    EXPECT_EQ(completions_.back(), std::make_pair(c.ok, c.status)) << c.url;
  }
}

TEST_F(HostPageTest, HostCallsWorkFromAnotherThread) {
  start_host("orvtill://localhost/index.html");
  ASSERT_TRUE(wait_finished("index.html"));
  // The starting values are the opposite of what is expected: two failures where success should
  // come, and a success where a failure should. A call that never ran therefore can't pass the
  // checks.
  orv::core::Result<std::string> url = orv::core::fail(std::string("not run"));
  orv::core::Status navigated = orv::core::fail(std::string("not run"));
  orv::core::Status missing = orv::core::success();
  bool done = false;
  std::thread worker([&] {
    url = host_->current_url({"main"});
    navigated = host_->navigate({"main"}, "orvtill://localhost/frame.html");
    // There is no window with the label 'other', so this call must fail even though its address is
    // a good one.
    missing = host_->navigate({"other"}, "orvtill://localhost/frame.html");
    done = true;
  });
  // The event loop keeps turning while the worker runs. Joining the thread straight away would
  // block this thread, and a call passed over to it could never be carried out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
  worker.join();
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(*url, "orvtill://localhost/index.html");
  EXPECT_TRUE(navigated.ok());
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(wait_finished("frame.html"));
}

TEST_F(HostPageTest, WithBrowserKeysOffThePageGetsEveryKeyAndTheBrowserDoesNothing) {
  start_host("orvtill://localhost/keys.html");
  ASSERT_TRUE(wait_finished("keys.html"));
  bool accelerators_off = false;
  ASSERT_TRUE(host_
                  ->with_engine_webview("main",
                                        [&](orv::core::EngineWebView& webview) {
                                          EXPECT_TRUE(webview.disable_default_context_menus().ok());
                                          auto off = webview.disable_browser_accelerator_keys();
                                          // Two things must be true: the call succeeded, and its
                                          // value says that the keys are now off.
                                          accelerators_off = off.ok() && *off;
                                        })
                  .ok());
  EXPECT_TRUE(accelerators_off);
  EXPECT_EQ(host_->view()->contextMenuPolicy(), Qt::NoContextMenu);
  // The view hands its input to an inner widget of the engine, which may appear only after a
  // while. Key events have to go to that widget to reach the page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host_->view()->focusProxy() != nullptr; }, kWaitMs));
  QWidget* target = host_->view()->focusProxy();

  int prints = 0, finds = 0, downloads = 0;
  QObject::connect(host_->page(), &QWebEnginePage::printRequested, [&] { ++prints; });
  QObject::connect(host_->page(), &QWebEnginePage::findTextFinished, [&] { ++finds; });
  QObject::connect(host_->page()->profile(), &QWebEngineProfile::downloadRequested,
                   [&] { ++downloads; });
  // Taken before the first key so that the end of the test can compare: a changed mark means a
  // reload, a changed history length a navigation, and a changed pixel ratio a zoom.
  const QString mark = eval("String(loadMark)").toString();
  const int history = eval("history.length").toInt();
  const double pixel_ratio = eval("devicePixelRatio").toDouble();
  const auto windows = QApplication::topLevelWidgets().size();
  const auto navigations = navigations_.size();

  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const Qt::KeyboardModifiers ctrl_shift = Qt::ControlModifier | Qt::ShiftModifier;
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;  // what the keyboard types with it
    const char* seen;  // what the page's handlers see
  };
  const Key keys[] = {
      {Qt::Key_F3, {}, "", "f3"},  // find next
      {Qt::Key_F5, {}, "", "f5"},  // reload
      {Qt::Key_F5, ctrl, "", "C+f5"},  // reload without the cache
      {Qt::Key_F12, {}, "", "f12"},  // developer tools
      {Qt::Key_R, ctrl, "r", "C+r"},
      {Qt::Key_R, ctrl_shift, "R", "C+S+r"},
      {Qt::Key_F, ctrl, "f", "C+f"},
      {Qt::Key_G, ctrl, "g", "C+g"},
      {Qt::Key_P, ctrl, "p", "C+p"},
      {Qt::Key_S, ctrl, "s", "C+s"},
      {Qt::Key_U, ctrl, "u", "C+u"},
      {Qt::Key_0, ctrl, "0", "C+0"},
      {Qt::Key_Plus, ctrl, "+", "C++"},
      {Qt::Key_Equal, ctrl, "=", "C+="},
      {Qt::Key_Minus, ctrl, "-", "C+-"},
      {Qt::Key_I, ctrl_shift, "I", "C+S+i"},
      {Qt::Key_J, ctrl_shift, "J", "C+S+j"},
      {Qt::Key_C, ctrl_shift, "C", "C+S+c"},
      {Qt::Key_Left, Qt::AltModifier, "", "A+arrowleft"},
      {Qt::Key_Right, Qt::AltModifier, "", "A+arrowright"},
      {Qt::Key_Back, {}, "", "browserback"},
      {Qt::Key_Forward, {}, "", "browserforward"},
      {Qt::Key_Refresh, {}, "", "browserrefresh"},
      {Qt::Key_ZoomIn, {}, "", "zoomin"},
      {Qt::Key_ZoomOut, {}, "", "zoomout"},
      // The till's own settings chord.
      {Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, "H", "C+S+A+h"},
  };
  for (const auto& k : keys) {
    // Empties the arrays in place, since the page's listeners keep hold of these very arrays.
    eval("downs.length = 0; ups.length = 0; 0");
    // As a keyboard delivers it: the shortcut check first, then the key.
    const QString text = QString::fromLatin1(k.text);
    // Qt first asks with ShortcutOverride whether the focused widget wants the key for itself, and
    // only then sends the press. Leaving this step out would skip the point where the view could
    // claim the key for a browser shortcut.
    QKeyEvent shortcut(QEvent::ShortcutOverride, k.key, k.modifiers, text);
    QApplication::sendEvent(target, &shortcut);
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, text);
    QApplication::sendEvent(target, &release);
    const bool both = QTest::qWaitFor([&] {
      return eval("downs.length > 0 && ups.length > 0").toBool();
    }, 3000);
    const QString seen = eval("JSON.stringify([downs, ups])").toString();
    EXPECT_TRUE(both) << k.seen << ": the page saw " << seen.toStdString();
    // Exactly one press and one release are allowed. Ctrl+Shift+R must read [["C+S+r"],["C+S+r"]];
    // a key delivered twice would add a second entry and fail.
    EXPECT_EQ(seen.toStdString(), QStringLiteral("[[\"%1\"],[\"%1\"]]").arg(k.seen).toStdString());
  }
  // Whatever the engine would start takes a moment to show.
  QTest::qWait(500);
  EXPECT_EQ(eval("String(loadMark)").toString(), mark) << "the page was reloaded";
  EXPECT_EQ(*host_->current_url({"main"}), "orvtill://localhost/keys.html");
  EXPECT_EQ(eval("history.length").toInt(), history);
  EXPECT_EQ(navigations_.size(), navigations);
  EXPECT_EQ(host_->page()->zoomFactor(), 1.0);
  EXPECT_EQ(eval("devicePixelRatio").toDouble(), pixel_ratio) << "the page was zoomed";
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << "a window was opened";
  EXPECT_TRUE(new_windows_.empty());
  EXPECT_EQ(prints, 0);
  EXPECT_EQ(finds, 0);
  EXPECT_EQ(downloads, 0);
}

// A till's touch screen and mouse: no zoom by Ctrl+wheel or by a pinch, and
// no way back through the history by the mouse's back and forward buttons.
TEST_F(HostPageTest, NoZoomAndNoHistoryGesturesOnATill) {
  start_host("orvtill://localhost/index.html");
  ASSERT_TRUE(wait_finished("index.html"));
  // The second page gives the history an entry to go back to. With a single page, the back button
  // would change nothing even if it worked.
  ASSERT_TRUE(host_->navigate({"main"}, "orvtill://localhost/keys.html").ok());
  ASSERT_TRUE(wait_finished("keys.html"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return host_->view()->focusProxy() != nullptr; }, kWaitMs));
  QWidget* target = host_->view()->focusProxy();
  const QString mark = eval("String(loadMark)").toString();
  const double pixel_ratio = eval("devicePixelRatio").toDouble();
  const QPoint middle = target->rect().center();

  // An angle of 120 is one notch of an ordinary mouse wheel, so this is five notches with Ctrl
  // held, enough to show a zoom if there were one.
  for (int turn = 0; turn < 5; ++turn) {
    QWheelEvent wheel(QPointF(middle), target->mapToGlobal(QPointF(middle)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
  }
  QPointingDevice* screen = QTest::createTouchDevice();
  QTest::touchEvent(target, screen).press(0, middle - QPoint(20, 0)).press(1, middle + QPoint(20, 0));
  // Each statement sends one touch event with both fingers. They start 40 pixels apart and end 340
  // apart (20 + 10 * 15 = 170 to each side), which is a wide pinch outwards. The short pauses
  // spread the moves over time as a hand would, and the release below happens at the last
  // position.
  for (int step = 1; step <= 10; ++step) {
    QTest::qWait(16);
    QTest::touchEvent(target, screen)
        .move(0, middle - QPoint(20 + step * 15, 0))
        .move(1, middle + QPoint(20 + step * 15, 0));
  }
  QTest::touchEvent(target, screen).release(0, middle - QPoint(170, 0)).release(1, middle + QPoint(170, 0));
  QTest::mouseClick(target, Qt::BackButton, {}, middle);
  QTest::mouseClick(target, Qt::ForwardButton, {}, middle);

  // Whatever the engine would do takes a moment to show.
  QTest::qWait(800);
  EXPECT_EQ(*host_->current_url({"main"}), "orvtill://localhost/keys.html");
  EXPECT_EQ(eval("String(loadMark)").toString(), mark) << "another page was shown";
  EXPECT_EQ(host_->page()->zoomFactor(), 1.0);
  EXPECT_EQ(eval("devicePixelRatio").toDouble(), pixel_ratio) << "the page was zoomed";
  // A pinch enlarges the visual viewport and leaves the zoom factor and the pixel ratio as they
  // were, so it needs a check of its own.
  EXPECT_EQ(eval("visualViewport.scale").toDouble(), 1.0) << "the page was pinched";
}

TEST_F(HostPageTest, TheIdleSourceNotesKeyAndPointerInput) {
  start_host("orvtill://localhost/index.html");
  ASSERT_TRUE(wait_finished("index.html"));
  auto& idle = host_->idle_source();
  // Lets the clock move on, so that `before` is later than anything noted while the page was
  // starting.
  QTest::qWait(50);
  const std::uint32_t before = idle.tick_count();
  EXPECT_LT(idle.last_input_tick(), before);
  QWidget* target = host_->view()->focusProxy() ? host_->view()->focusProxy() : host_->view();
  QTest::keyClick(target, Qt::Key_A);
  // Equality is allowed because the key may arrive within the same tick in which `before` was
  // read.
  EXPECT_GE(idle.last_input_tick(), before);
  // Moves the clock past the key press. The last input tick can then reach `later` only through
  // the pointer input that follows, not through the key.
  QTest::qWait(50);
  const std::uint32_t later = idle.tick_count();
  QTest::mouseMove(target, QPoint(10, 10));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  EXPECT_GE(idle.last_input_tick(), later);
}

}  // namespace
}  // namespace orv::host
