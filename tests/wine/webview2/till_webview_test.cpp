// The WebView2 web view glue against the scripted fake engine: what it sets
// and registers on attach, and how each engine event reaches the program's
// hooks, the access list and the command handler.
#include "host/webview2/till_webview.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/url/reference_urls.hpp"
#include "core/util/json.hpp"
#include "core/util/log.hpp"
#include "engine_loop.hpp"
#include "fake_engine.hpp"

namespace orv::testing {
namespace {

using core::Json;
using core::PageCall;
using core::PageLoadEvent;
using host::ComRef;

constexpr char kLocalOrigin[] = "http://orvtill.localhost";
constexpr char kSiteOrigin[] = "https://till.orvane.example";
constexpr char kStartPage[] = "http://orvtill.localhost/index.html";
constexpr char kCsp[] = "default-src 'self'; script-src 'self'";
// Ends in a line comment with no newline after it, so anything joined straight on would become
// part of that comment. `kFrameScripts` ends the same way; the test of the joined document script
// relies on both endings.
constexpr char kHostScripts[] = "/* host scripts */ window.__hostRan = true; // last line";
constexpr char kInitScript[] = "/* init script */ window.__initRan = true;";
constexpr char kFrameScripts[] = "/* every frame */ window.__guardRan = true; // last line";

constexpr unsigned char kIndexHtml[] =
    "<!doctype html><html><head><title>Start</title></head><body>till</body></html>";
// The size leaves out the literal's terminating zero byte, so the file's content is the page text
// alone. The entry refers to a static array, which outlives each test that serves it.
const host::EmbeddedFile kStartFiles[] = {
    {"index.html", kIndexHtml, sizeof kIndexHtml - 1},
};

// Hooks with nothing but what attach requires, for tests of the attach itself.
host::TillWebViewHooks bare_hooks(const host::AccessList& access,
                                  const host::LocalOriginFiles& files) {
  // The hooks hold plain pointers to `access` and `files`, so the caller has to keep both alive as
  // long as the web view that gets the hooks. No command handler is set, and `post_to_ui` runs the
  // work at once on the calling thread, so there is no queue for the test to run.
  host::TillWebViewHooks hooks;
  hooks.window.url = kStartPage;
  hooks.access = &access;
  hooks.local_files = &files;
  hooks.local_origin = kLocalOrigin;
  hooks.post_to_ui = [](std::function<void()> work) { work(); };
  return hooks;
}

// The UI thread's queue of posted work, run by the test when it chooses.
class UiQueue {
 public:
  void post(std::function<void()> work) {
    // The lock is needed because work can come from another thread, as when a test answers a held
    // call from a worker.
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  // Runs work until the queue is empty, including work that was posted by the work it runs.
  void run() {
    while (true) {
      std::function<void()> next;
      {
        // The lock covers taking one item out and ends before that item runs. `std::mutex` is not
        // recursive, so work that posts more work would block on itself if the lock were still
        // held.
        std::lock_guard lock(mutex_);
        if (work_.empty()) return;
        next = std::move(work_.front());
        work_.pop_front();
      }
      next();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
};

// Each test starts with the web view attached, the scripts added and the start page opened,
// because `SetUp` does all of that on the fakes. Tests then raise engine events on `webview` and
// read what came out: the fixture's records for the program's side, and the fakes' own records for
// the engine's side.
class TillWebViewTest : public ::testing::Test {
 protected:
  // The engine versions are fixed at construction because `SetUp` attaches right after it. The
  // initializers build on each other, the web view on the settings and the controller on the web
  // view, so the members have to stay declared in that order.
  explicit TillWebViewTest(int settings_version = FakeSettings::kNewest,
                           int webview_version = FakeWebView::kNewest)
      : settings(make_fake<FakeSettings>(settings_version)),
        webview(make_fake<FakeWebView>(settings, webview_version)),
        controller(make_fake<FakeController>(webview)),
        environment(make_fake<FakeEnvironment>()) {}

  void SetUp() override {
    core::WindowSpec window;
    window.label = "main";
    window.url = kStartPage;
    window.init_script = kInitScript;
    // The navigation hook of a till: its own two origins and nothing else.
    window.on_navigation = [this](const std::string& url) {
      // Recorded before the decision, so a test also sees the URLs that were refused. Returning
      // true lets the navigation go on; false cancels it.
      asked_navigation.push_back(url);
      return host::same_scheme_host_port(url, kLocalOrigin) ||
             host::same_scheme_host_port(url, kSiteOrigin);
    };
    window.on_new_window = [this](const std::string& url) { new_windows.push_back(url); };
    window.on_page_load = [this](const std::string& url, PageLoadEvent event) {
      page_loads.emplace_back(url, event);
    };
    host::TillWebViewHooks hooks;
    hooks.window = window;
    hooks.host_scripts = kHostScripts;
    hooks.frame_scripts = kFrameScripts;
    hooks.access = &access;
    hooks.handler = [this](PageCall call) { return handle(std::move(call)); };
    hooks.local_files = &files;
    hooks.local_origin = kLocalOrigin;
    // Posted work waits in `ui` until a test calls `ui.run()`. That lets a test look at the state
    // between the posting of an answer and its delivery.
    hooks.post_to_ui = [this](std::function<void()> work) { ui.post(std::move(work)); };
    auto attached = host::TillWebView::attach(as_interface<ICoreWebView2Environment>(environment),
                                              as_interface<ICoreWebView2Controller>(controller),
                                              std::move(hooks));
    // A fatal failure here ends `SetUp`, and googletest then skips the test body, so the tests can
    // use `view` without checking it.
    ASSERT_TRUE(attached.ok()) << attached.error();
    view = std::move(*attached);
    // What the program does before the first page: its own settings.
    ASSERT_TRUE(view->disable_default_context_menus().ok());
    // Each report is appended rather than kept in a flag, so a test can tell one report from none
    // or two.
    view->open_first_page([this](core::Status opened) { first_page.push_back(opened); });
    // Has to be read before `settle` turns the message loop. Afterwards the start page has been
    // opened, and the count could no longer show that nothing opened too early.
    navigated_before_the_loop = webview->navigated.size();
    ASSERT_TRUE(EngineLoop::settle());
  }

  // Runs before the fixture's members are destroyed, so `view` still exists at this point unless
  // the test reset it.
  void TearDown() override { EngineLoop::forget(); }

  // The program's side: "orv_info" answers with what it was asked, any other
  // command the access list lets through is unknown to it.
  bool handle(PageCall call) {
    // Recorded before anything is decided, so an empty `calls` proves that the call never got as
    // far as the handler.
    calls.push_back(call.command);
    if (call.command != "orv_info") return false;
    if (hold_answers) {
      // Keeps the responder and still returns true: the command counts as known although nobody
      // has answered yet. The test answers later through `held`, from another thread or after the
      // web view is gone.
      held.push_back(call.responder);
      return true;
    }
    call.responder->resolve(Json{{"command", call.command}, {"args", call.args}});
    return true;
  }

  // A page message as the engine delivers it, then the UI thread's turn.
  std::vector<Json> post_message(const std::string& source, const std::string& body) {
    // Remembers how many messages were posted so far, so a test that sends several messages gets
    // back the answers to this one alone. Without `ui.run()` the answer would still be waiting in
    // the queue and the result would be empty.
    const std::size_t before = webview->posted_json.size();
    ComRef<FakeWebMessageArgs> args;
    EXPECT_EQ(webview->raise(webview->web_message_received, args, source, body), S_OK);
    ui.run();
    return posted_since(before);
  }

  // Parses what was posted to the page from index `before` on; 0 gives everything since the
  // fixture was built. Text that does not parse fails the test and is left out, so the result can
  // then be shorter than what was posted.
  std::vector<Json> posted_since(std::size_t before) {
    std::vector<Json> answers;
    for (std::size_t i = before; i < webview->posted_json.size(); ++i) {
      auto parsed = core::parse_json_strict(webview->posted_json[i]);
      EXPECT_TRUE(parsed.ok()) << webview->posted_json[i];
      if (parsed.ok()) answers.push_back(*parsed);
    }
    return answers;
  }

  // `args` is JSON text carried inside a string, not a nested object: `{"detail":true}` travels as
  // a quoted string and the handler receives it parsed. A message with a real object there is
  // refused as malformed.
  static std::string call_body(const std::string& id, const std::string& command,
                               const std::string& args = "{}") {
    return core::to_json_compact(
        Json{{"id", id}, {"command", command}, {"args", args}, {"bytes", false}});
  }

  // Two predicates, one for the local origin and one for the site. Both compare scheme, host and
  // port, so a path or query makes no difference, while another port or http instead of https does
  // not match.
  host::AccessList access = host::AccessList::till(
      [](const orv::core::Url& url) {
        return host::same_scheme_host_port(url, orv::core::parse_reference_url(kLocalOrigin));
      },
      [](const orv::core::Url& url) {
        return host::same_scheme_host_port(url, orv::core::parse_reference_url(kSiteOrigin));
      });
  host::LocalOriginFiles files{kStartFiles, kCsp};
  UiQueue ui;
  ComRef<FakeSettings> settings;
  ComRef<FakeWebView> webview;
  ComRef<FakeController> controller;
  ComRef<FakeEnvironment> environment;
  // Declared after the access list, the files, the queue and the fakes, so it is destroyed before
  // them. The hooks given to attach hold plain pointers to `access` and `files` and reach `ui`
  // through `this`.
  std::unique_ptr<host::TillWebView> view;

  std::vector<core::Status> first_page;
  std::size_t navigated_before_the_loop = 0;
  std::vector<std::string> asked_navigation;
  std::vector<std::string> new_windows;
  std::vector<std::pair<std::string, PageLoadEvent>> page_loads;
  std::vector<std::string> calls;
  bool hold_answers = false;
  std::vector<std::shared_ptr<core::Responder>> held;
};

// --- attach ------------------------------------------------------------------

TEST_F(TillWebViewTest, AttachTurnsOffDeveloperToolsStatusBarZoomAndSwipeAndKeepsScriptDialogs) {
  // `put` holds the settings the host wrote, so these checks ask for an explicit write. Script
  // dialogs too have to be switched on by the host, not merely left at the engine's default.
  EXPECT_EQ(settings->put.at("AreDevToolsEnabled"), false);
  EXPECT_EQ(settings->put.at("IsStatusBarEnabled"), false);
  EXPECT_EQ(settings->put.at("AreDefaultScriptDialogsEnabled"), true);
  // A touch till: no zoom by Ctrl+wheel, keys or pinch, no swipe back.
  EXPECT_EQ(settings->put.at("IsZoomControlEnabled"), false);
  EXPECT_EQ(settings->put.at("IsPinchZoomEnabled"), false);
  EXPECT_EQ(settings->put.at("IsSwipeNavigationEnabled"), false);
  // The browser keys are the program's to ask for, through the engine web view.
  EXPECT_EQ(settings->put.count("AreBrowserAcceleratorKeysEnabled"), 0u);
}

TEST_F(TillWebViewTest, FirstPageOpensOnceTheScriptsAreInWithEverySettingPutBeforeIt) {
  // The engine adds the scripts later, from the message loop: nothing may
  // open before that.
  EXPECT_EQ(navigated_before_the_loop, 0u);
  // `navigations` keeps, for each navigation, the state of the fake at the moment it was asked
  // for. WebView2 applies a changed setting from the next navigation on, so a setting put after
  // this moment would come too late for the start page.
  ASSERT_EQ(webview->navigations.size(), 1u);
  const auto& first = webview->navigations.front();
  EXPECT_EQ(first.url, kStartPage);
  // The scripts that were ready at the navigation equal the scripts there are now, so none was
  // added after the page had been asked for.
  EXPECT_EQ(first.scripts_ready, webview->document_scripts.size());
  EXPECT_EQ(first.settings.at("AreDefaultContextMenusEnabled"), false);
  EXPECT_EQ(first.settings.at("IsSwipeNavigationEnabled"), false);
  ASSERT_EQ(first_page.size(), 1u);
  EXPECT_TRUE(first_page[0].ok()) << first_page[0].error();
}

TEST_F(TillWebViewTest, OneDocumentScriptTheLinkGuardInEveryFrameTheRestInTheMainFrame) {
  // WebView2 runs a document script in frames as well as in the main document. One script
  // therefore carries both parts: the frame scripts first, outside any condition, then a block
  // that runs only where `window` is the top window, holding the host scripts followed by the init
  // script.
  ASSERT_EQ(webview->document_scripts.size(), 1u);
  const std::string& script = webview->document_scripts.front();
  const auto guard_at = script.find(kFrameScripts);
  const auto top_at = script.find("if (window === window.top) {\n");
  const auto host_at = script.find(kHostScripts);
  const auto init_at = script.find(kInitScript);
  ASSERT_EQ(guard_at, 0u) << script;
  ASSERT_NE(top_at, std::string::npos);
  ASSERT_NE(host_at, std::string::npos);
  ASSERT_NE(init_at, std::string::npos);
  EXPECT_LT(guard_at, top_at);
  EXPECT_LT(top_at, host_at);
  EXPECT_LT(host_at, init_at);
  // Each part ends in a line comment: the next must not be part of it.
  EXPECT_NE(script.substr(guard_at, top_at - guard_at).find('\n'), std::string::npos);
  EXPECT_NE(script.substr(host_at, init_at - host_at).find('\n'), std::string::npos);
  // The closing brace stands on a line of its own. Were it on the init script's last line, an init
  // script ending in a line comment would swallow it and the whole script would fail to parse, the
  // link guard included.
  EXPECT_EQ(script.substr(script.size() - 3), "\n}\n");
}

TEST_F(TillWebViewTest, AttachFiltersTheLocalOriginForEveryRequestSourceAndOpensTheStartPageOnce) {
  ASSERT_EQ(webview->resource_filters.size(), 1u);
  EXPECT_EQ(webview->resource_filters[0].uri, std::string(kLocalOrigin) + "/*");
  EXPECT_EQ(webview->resource_filters[0].context, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  EXPECT_EQ(webview->resource_filters[0].sources,
            COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  EXPECT_EQ(webview->navigated, std::vector<std::string>{kStartPage});
}

TEST(TillWebViewFirstPage, ScriptsTheEngineCouldNotAddOpenNoPageAndSayWhy) {
  auto settings = make_fake<FakeSettings>(FakeSettings::kNewest);
  auto webview = make_fake<FakeWebView>(settings, FakeWebView::kNewest);
  // Set before the attach so that the fake reports this outcome when the script's completion
  // arrives. The attach itself still succeeds; the failure is known only once the message loop
  // turns, and it comes out through the callback of `open_first_page`.
  webview->script_outcome = E_OUTOFMEMORY;
  host::AccessList access{std::vector<host::Grant>{}};
  host::LocalOriginFiles files{kStartFiles, kCsp};
  auto attached = host::TillWebView::attach(
      as_interface<ICoreWebView2Environment>(make_fake<FakeEnvironment>()),
      as_interface<ICoreWebView2Controller>(make_fake<FakeController>(webview)),
      bare_hooks(access, files));
  ASSERT_TRUE(attached.ok()) << attached.error();
  std::vector<core::Status> opened;
  (*attached)->open_first_page([&](core::Status status) { opened.push_back(status); });
  ASSERT_TRUE(EngineLoop::settle());
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_FALSE(opened[0].ok());
  // `rfind` with position 0 can match nowhere but at the start, so this is a test for a prefix.
  // The rest of the text, the engine's reason, is left open. The other error checks use the same
  // form.
  EXPECT_EQ(opened[0].error().rfind("the page scripts were not added: ", 0), 0u)
      << opened[0].error();
  EXPECT_TRUE(webview->navigated.empty());
}

TEST(TillWebViewAttach, RefusesHooksWithoutAccessListFilesOrUiThread) {
  // Default hooks have null `access` and `local_files` and an empty `post_to_ui`. The refusal has
  // to come before the web view is touched, which the empty handler list below shows.
  auto settings = make_fake<FakeSettings>(FakeSettings::kNewest);
  auto webview = make_fake<FakeWebView>(settings, FakeWebView::kNewest);
  auto attached = host::TillWebView::attach(
      as_interface<ICoreWebView2Environment>(make_fake<FakeEnvironment>()),
      as_interface<ICoreWebView2Controller>(make_fake<FakeController>(webview)),
      host::TillWebViewHooks{});
  EXPECT_FALSE(attached.ok());
  EXPECT_TRUE(webview->navigated.empty());
  EXPECT_TRUE(webview->web_message_received.handlers.empty());
}

TEST(TillWebViewAttach, EngineRefusingAStepFailsTheAttachBeforeAnyPageOpens) {
  // One row for each step the engine can refuse. `call` is the name the fake looks up to refuse
  // it, `setting` says whether the settings or the web view does the refusing, and `error` is the
  // start of the message expected from attach.
  const struct {
    const char* call;
    bool setting;
    const char* error;
  } cases[] = {
      {"AreDevToolsEnabled", true, "the web view's developer tools setting failed"},
      {"AddScriptToExecuteOnDocumentCreated", false, "the page scripts could not be added"},
      {"NavigationStarting", false,
       "the web view's NavigationStarting event could not be registered"},
      {"WebMessageReceived", false,
       "the web view's WebMessageReceived event could not be registered"},
      {"FrameCreated", false, "the frame event could not be registered"},
      {"AddWebResourceRequestedFilterWithRequestSourceKinds", false,
       "the local origin's filter could not be added"},
      {"IsSwipeNavigationEnabled", true, "the web view's swipe navigation setting failed"},
      {"WebResourceRequested", false,
       "the web view's WebResourceRequested event could not be registered"},
  };
  host::AccessList access{std::vector<host::Grant>{}};
  host::LocalOriginFiles files{kStartFiles, kCsp};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // Fresh fakes in each round, so that a refusal from an earlier row cannot be the one that
    // fails this attach.
    auto settings = make_fake<FakeSettings>(FakeSettings::kNewest);
    auto webview = make_fake<FakeWebView>(settings, FakeWebView::kNewest);
    (c.setting ? settings->refuse : webview->refuse).insert(c.call);
    auto attached = host::TillWebView::attach(
        as_interface<ICoreWebView2Environment>(make_fake<FakeEnvironment>()),
        as_interface<ICoreWebView2Controller>(make_fake<FakeController>(webview)),
        bare_hooks(access, files));
    ASSERT_FALSE(attached.ok());
    EXPECT_EQ(attached.error().rfind(c.error, 0), 0u) << attached.error();
    // 0x80004005 is `E_FAIL`. The engine's code has to stay in the message, because the text in
    // front of it names only the step.
    EXPECT_NE(attached.error().find("HRESULT 0x80004005"), std::string::npos) << attached.error();
    EXPECT_TRUE(webview->navigated.empty());
  }
}

// --- engine web view ---------------------------------------------------------

TEST_F(TillWebViewTest, ContextMenusAndBrowserKeysGoOffWhenTheProgramAsks) {
  EXPECT_EQ(settings->put.at("AreDefaultContextMenusEnabled"), false);
  auto keys = view->disable_browser_accelerator_keys();
  ASSERT_TRUE(keys.ok()) << keys.error();
  // The result has two layers: `ok()` says the engine did not fail, and the value says whether the
  // setting exists and was put. An older engine without the setting gives ok with false, so
  // callers can go on without it.
  EXPECT_TRUE(*keys);
  EXPECT_EQ(settings->put.at("AreBrowserAcceleratorKeysEnabled"), false);
}

class OldEngineTest : public TillWebViewTest {
 protected:
  // Passes older interface versions to the fixture, so the inherited `SetUp` already attaches to
  // an engine that lacks some settings and the frame event. An attach that insisted on them would
  // fail there, before any test body ran.
  OldEngineTest() : TillWebViewTest(/*settings_version=*/2, /*webview_version=*/3) {}
};

TEST_F(OldEngineTest, SettingsItLacksAreLeftAndTheRestWorks) {
  auto keys = view->disable_browser_accelerator_keys();
  ASSERT_TRUE(keys.ok()) << keys.error();
  EXPECT_FALSE(*keys);
  EXPECT_EQ(settings->put.count("AreBrowserAcceleratorKeysEnabled"), 0u);
  EXPECT_EQ(settings->put.count("IsPinchZoomEnabled"), 0u);
  EXPECT_EQ(settings->put.count("IsSwipeNavigationEnabled"), 0u);
  EXPECT_EQ(settings->put.at("IsZoomControlEnabled"), false);
  // The older filter call covers what it can.
  ASSERT_EQ(webview->resource_filters.size(), 1u);
  // The older filter call has no argument for the request sources, and the fake records it as
  // covering documents only. On a newest engine the same filter is recorded with all source kinds.
  EXPECT_EQ(webview->resource_filters[0].sources,
            COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);
  // No frame events on such an engine, and the rest still works.
  EXPECT_TRUE(webview->frame_created.handlers.empty());
  EXPECT_EQ(post_message(kSiteOrigin + std::string("/till"), call_body("t:1", "orv_info")).size(),
            1u);
}

// --- navigation, new windows, page loads ---------------------------------------

TEST_F(TillWebViewTest, EachNavigationGoesToTheHookWhichDecides) {
  // The refused rows each break one part of the origin: 8443 instead of the default port, another
  // host, http instead of https, and a URL without a host. The query in the first row does no
  // harm, since the hook does not compare it.
  const struct {
    const char* url;
    bool cancelled;
  } cases[] = {
      {"http://orvtill.localhost/index.html?reason=crash", false},
      {"https://till.orvane.example/pos/42", false},
      {"https://till.orvane.example:8443/pos", true},
      {"https://elsewhere.example/", true},
      {"http://till.orvane.example/pos", true},
      {"about:blank", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    asked_navigation.clear();
    ComRef<FakeNavigationStartingArgs> args;
    EXPECT_EQ(webview->raise(webview->navigation_starting, args, c.url), S_OK);
    EXPECT_EQ(asked_navigation, std::vector<std::string>{c.url});
    EXPECT_EQ(args->cancel, c.cancelled);
  }
}

TEST_F(TillWebViewTest, NewWindowRequestIsHandledWithoutAWindowAndTellsTheHook) {
  ComRef<FakeNewWindowArgs> args;
  EXPECT_EQ(webview->raise(webview->new_window_requested, args, "https://receipts.example/r/7"),
            S_OK);
  // Both checks are needed: in WebView2 a request marked handled with no window given opens
  // nothing, while one left unhandled makes the engine open a popup window of its own.
  EXPECT_TRUE(args->handled);
  EXPECT_FALSE(args->new_window_given);
  EXPECT_EQ(new_windows, std::vector<std::string>{"https://receipts.example/r/7"});
}

TEST_F(TillWebViewTest, PageLoadStartsAtContentAndFinishesUnlessCancelled) {
  webview->source = "https://till.orvane.example/pos";
  ComRef<FakeContentLoadingArgs> loading;
  webview->raise(webview->content_loading, loading);
  const struct {
    bool is_success;
    int status;
    bool finished;
  } cases[] = {
      {true, 0, true},     // loaded
      {false, 12, true},   // cannot connect: the error page loaded
      {false, 14, false},  // cancelled or replaced: no page loaded
  };
  // Traced through the rows: the content event gives Started, the loaded page gives Finished, the
  // failed connection gives a second Finished, and the cancelled one adds nothing. Three entries
  // are expected in all.
  std::vector<std::pair<std::string, PageLoadEvent>> expected = {
      {"https://till.orvane.example/pos", PageLoadEvent::Started}};
  for (const auto& c : cases) {
    ComRef<FakeNavigationCompletedArgs> args;
    webview->raise(webview->navigation_completed, args, c.is_success, c.status);
    if (c.finished)
      expected.emplace_back("https://till.orvane.example/pos", PageLoadEvent::Finished);
  }
  EXPECT_EQ(page_loads, expected);
}

TEST_F(TillWebViewTest, NavigationResultsReachTheHandlerAsTheEngineGivesThem) {
  std::vector<std::pair<bool, int>> seen;
  ASSERT_TRUE(view->add_navigation_completed_handler(
                      [&](bool ok, int status) { seen.emplace_back(ok, status); })
                  .ok());
  // Status 14 belongs here although a cancelled navigation reports no finished page load: this
  // handler hears the raw result, and what to do about it is left to whoever registered it.
  const std::vector<std::pair<bool, int>> cases = {{true, 0}, {false, 6}, {false, 14}, {false, 16}};
  for (const auto& [ok, status] : cases) {
    ComRef<FakeNavigationCompletedArgs> args;
    EXPECT_EQ(webview->raise(webview->navigation_completed, args, ok, status), S_OK);
  }
  EXPECT_EQ(seen, cases);
}

constexpr char kTillPage[] = "https://till.orvane.example/pos";

// How a navigation to the site ends, and what the program hears of it.
struct HttpOutcomeCase {
  const char* name;
  int code;        // the response's HTTP status; 0: no response at all
  bool with_body;  // whether the response carried a page of the site's own
  // What the navigation handler must hear, after the host has judged the result. In the row
  // without a response, `status` is also the input, the error the fake engine reports.
  bool loaded;
  int status;
};

TEST_F(TillWebViewTest, HttpErrorStatusFailsOnlyWhereTheEnginesErrorPageStands) {
  std::vector<std::pair<bool, int>> seen;
  ASSERT_TRUE(view->add_navigation_completed_handler(
                      [&seen](bool ok, int status) { seen.emplace_back(ok, status); })
                  .ok());
  // A code of 400 or more does not settle the outcome, because a site may send an error page of
  // its own. The host asks the document for its protocol to learn whose page stands. A 500 with a
  // body ends as loaded with status 0; an empty 500 ends as failed with the invalid-response
  // status, while 401 and 407 get their own authentication statuses.
  const HttpOutcomeCase cases[] = {
      {"ok", 200, true, true, 0},
      {"site's own 500 page", 500, true, true, 0},
      {"site's own 404 page", 404, true, true, 0},
      {"empty 500", 500, false, false,
       COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE},
      {"empty 503", 503, false, false,
       COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE},
      {"empty 401", 401, false, false,
       COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED},
      {"empty 407", 407, false, false,
       COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED},
      {"no network", 0, false, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler stays registered and the fakes keep their records across the rows, so each
    // record is emptied before the next navigation. `page_loads` also still holds what came before
    // this test's first row.
    seen.clear();
    page_loads.clear();
    webview->executed.clear();
    if (c.code == 0) {
      EXPECT_EQ(webview->complete_failed_navigation(kTillPage, c.status), S_OK);
    } else {
      EXPECT_EQ(webview->complete_http_navigation(kTillPage, c.code, c.with_body), S_OK);
    }
    ASSERT_TRUE(EngineLoop::settle());
    // Exactly one report for each navigation: the result that waits for the document's answer must
    // not be reported early as well.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, int>>{{c.loaded, c.status}}));
    // Whichever page stands, it did finish loading.
    EXPECT_EQ(
        page_loads,
        (std::vector<std::pair<std::string, PageLoadEvent>>{{kTillPage, PageLoadEvent::Finished}}));
    // Only a navigation that got an error status asks the document.
    EXPECT_EQ(webview->executed, c.code >= 400 ? std::vector<std::string>{"location.protocol"}
                                               : std::vector<std::string>{});
  }
}

TEST_F(TillWebViewTest, HttpErrorOutcomeWaitsForTheDocumentsAnswer) {
  std::vector<std::pair<bool, int>> seen;
  ASSERT_TRUE(view->add_navigation_completed_handler(
                      [&seen](bool ok, int status) { seen.emplace_back(ok, status); })
                  .ok());
  EXPECT_EQ(webview->complete_http_navigation(kTillPage, 500, true), S_OK);
  // The answer comes from the message loop, never inside the event.
  EXPECT_TRUE(seen.empty());
  ASSERT_TRUE(EngineLoop::settle());
  EXPECT_EQ(seen, (std::vector<std::pair<bool, int>>{{true, 0}}));
}

TEST_F(TillWebViewTest, HttpErrorCountsAsTheEnginesPageWhenTheDocumentGivesNoAnswer) {
  std::vector<std::pair<bool, int>> seen;
  ASSERT_TRUE(view->add_navigation_completed_handler(
                      [&seen](bool ok, int status) { seen.emplace_back(ok, status); })
                  .ok());
  const struct {
    const char* name;
    bool refused;            // ExecuteScript fails at once
    HRESULT script_outcome;  // or its completion reports this
  } cases[] = {
      {"script refused", true, S_OK},
      {"script failed", false, E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    // Takes back the first row's refusal. Otherwise `ExecuteScript` would be refused again and the
    // second row would never reach the failing completion it is there for.
    webview->refuse.clear();
    if (c.refused) webview->refuse.insert("ExecuteScript");
    webview->script_run_outcome = c.script_outcome;
    // The site's own page stands, but nothing says so.
    EXPECT_EQ(webview->complete_http_navigation(kTillPage, 500, true), S_OK);
    ASSERT_TRUE(EngineLoop::settle());
    // With an answer, the same 500 page with a body would be reported as loaded. Without one the
    // host assumes the engine's error page, so a doubtful case leads to recovery rather than
    // leaving the till on a dead page.
    EXPECT_EQ(seen,
              (std::vector<std::pair<bool, int>>{
                  {false, COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE}}));
  }
}

TEST_F(TillWebViewTest, HttpErrorOutcomeIsDroppedOnceANewerNavigationCompleted) {
  std::vector<std::pair<bool, int>> seen;
  ASSERT_TRUE(view->add_navigation_completed_handler(
                      [&seen](bool ok, int status) { seen.emplace_back(ok, status); })
                  .ok());
  EXPECT_EQ(webview->complete_http_navigation(kTillPage, 503, false), S_OK);
  // The next page loads before the error page's document answered.
  EXPECT_EQ(webview->complete_http_navigation(kTillPage, 200, true), S_OK);
  ASSERT_TRUE(EngineLoop::settle());
  // The 200 needs no question and is reported at once. When the 503's answer then arrives, a newer
  // page already stands, so reporting it would send the program into recovery from a page that
  // works.
  EXPECT_EQ(seen, (std::vector<std::pair<bool, int>>{{true, 0}}));

  // A navigation the hook cancelled leaves the error page standing: its
  // outcome still counts.
  seen.clear();
  EXPECT_EQ(webview->complete_http_navigation(kTillPage, 503, false), S_OK);
  ComRef<FakeNavigationCompletedArgs> cancelled;
  webview->raise(webview->navigation_completed, cancelled, false,
                 COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
  ASSERT_TRUE(EngineLoop::settle());
  // The order shows the waiting: the cancellation came second but is reported first, because the
  // 503 has to wait for the message loop. Its answer still counts, since a cancelled navigation
  // replaced no page.
  EXPECT_EQ(seen, (std::vector<std::pair<bool, int>>{
                      {false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED},
                      {false, COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE}}));
}

TEST_F(TillWebViewTest, HttpErrorAnswerAfterTheWebViewWentIsIgnored) {
  bool heard = false;
  ASSERT_TRUE(view->add_navigation_completed_handler([&heard](bool, int) { heard = true; }).ok());
  EXPECT_EQ(webview->complete_http_navigation(kTillPage, 500, false), S_OK);
  // Destroyed while the script's answer is still on its way. The completion that arrives in
  // `settle` has to notice this by itself, because the engine delivers it regardless.
  view.reset();
  ASSERT_TRUE(EngineLoop::settle());
  EXPECT_FALSE(heard);
}

TEST_F(TillWebViewTest, UnreadableNavigationStatusGoesBackToTheEngineUnlessItSucceeded) {
  std::vector<std::pair<bool, int>> seen;
  ASSERT_TRUE(view->add_navigation_completed_handler(
                      [&](bool ok, int status) { seen.emplace_back(ok, status); })
                  .ok());
  ComRef<FakeNavigationCompletedArgs> failed;
  // The last argument makes reading the status fail. The host returns that error from the event
  // and does not call the handler, which would otherwise be given a status nobody had read.
  EXPECT_EQ(webview->raise(webview->navigation_completed, failed, false, 12, E_UNEXPECTED),
            E_UNEXPECTED);
  EXPECT_TRUE(seen.empty());
  // A successful navigation's status is never read.
  ComRef<FakeNavigationCompletedArgs> succeeded;
  EXPECT_EQ(webview->raise(webview->navigation_completed, succeeded, true, 0, E_UNEXPECTED), S_OK);
  EXPECT_EQ(seen, (std::vector<std::pair<bool, int>>{{true, 0}}));
}

TEST_F(TillWebViewTest, ProcessFailedKindsReachTheHandlerByNumber) {
  std::vector<int> kinds;
  ASSERT_TRUE(view->add_process_failed_handler([&](int kind) { kinds.push_back(kind); }).ok());
  const std::vector<int> cases = {0, 1, 2, 3, 7};
  for (int kind : cases) {
    ComRef<FakeProcessFailedArgs> args;
    EXPECT_EQ(webview->raise(webview->process_failed, args, kind, S_OK), S_OK);
  }
  EXPECT_EQ(kinds, cases);
}

TEST_F(TillWebViewTest, UnreadableProcessFailedKindGoesBackToTheEngine) {
  int calls_made = 0;
  ASSERT_TRUE(view->add_process_failed_handler([&](int) { ++calls_made; }).ok());
  ComRef<FakeProcessFailedArgs> args;
  // The last argument makes reading the kind fail. As the kind decides which recovery runs, the
  // handler is not called with a made-up one, and the error goes back to the engine.
  EXPECT_EQ(webview->raise(webview->process_failed, args, 1, E_UNEXPECTED), E_UNEXPECTED);
  EXPECT_EQ(calls_made, 0);
}

// --- page calls ------------------------------------------------------------------

TEST_F(TillWebViewTest, CallFromTheSiteIsDispatchedAndAnsweredWithItsId) {
  auto answers = post_message("https://till.orvane.example/pos?table=3",
                              call_body("k3x:1", "orv_info", R"({"detail":true})"));
  EXPECT_EQ(calls, std::vector<std::string>{"orv_info"});
  ASSERT_EQ(answers.size(), 1u);
  // The handler's answer comes back under `value` and repeats its input: the text
  // `{"detail":true}` sent in `args` returns as an object, which shows that it was parsed on the
  // way in.
  EXPECT_EQ(answers[0],
            (Json{{"id", "k3x:1"},
                  {"ok", true},
                  {"value", Json{{"command", "orv_info"}, {"args", Json{{"detail", true}}}}}}));
}

TEST_F(TillWebViewTest, CallFromTheStartPageIsDispatchedToo) {
  auto answers = post_message(kStartPage, call_body("s:9", "orv_info"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["ok"], true);
  EXPECT_EQ(answers[0]["id"], "s:9");
}

TEST_F(TillWebViewTest, AnswerGivenOnAnotherThreadIsPostedOnTheUiThread) {
  hold_answers = true;
  EXPECT_TRUE(post_message(kStartPage, call_body("w:1", "orv_info")).empty());
  ASSERT_EQ(held.size(), 1u);
  // The lambda holds its own shared pointer to the responder. After `join` the rejection has
  // certainly been made, so an empty `posted_json` means the answer is waiting in the queue, not
  // that the worker is late.
  std::thread worker([responder = held[0]] { responder->reject(Json("printer offline")); });
  worker.join();
  EXPECT_TRUE(webview->posted_json.empty()) << "posted off the UI thread";
  ui.run();
  const std::vector<Json> expected = {
      Json{{"id", "w:1"}, {"ok", false}, {"value", "printer offline"}}};
  EXPECT_EQ(posted_since(0), expected);
}

TEST_F(TillWebViewTest, AnswerAfterTheWebViewWentIsDropped) {
  hold_answers = true;
  post_message(kStartPage, call_body("g:1", "orv_info"));
  ASSERT_EQ(held.size(), 1u);
  view.reset();
  // The responder outlives the web view it would answer through. `ui.run()` then runs whatever was
  // queued for the answer, so the check covers a late answer at both points, when it is given and
  // when it is delivered.
  held[0]->resolve(Json(true));
  ui.run();
  EXPECT_TRUE(webview->posted_json.empty());
}

TEST_F(TillWebViewTest, CallFromAForeignOriginIsRefusedBeforeTheHandler) {
  // Another host, the site's host over http, a longer host name that merely begins with the
  // site's, and a source without a host. The third is why origins have to be compared by their
  // parts and not by a text prefix.
  const char* sources[] = {"https://evil.example/", "http://till.orvane.example/pos",
                           "https://till.orvane.example.evil.example/", "about:blank"};
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    auto answers = post_message(source, call_body("f:1", "orv_info"));
    ASSERT_EQ(answers.size(), 1u);
    // The refusal is still answered under the call's id, so the page's caller gets an error
    // instead of waiting forever. The command is one the handler knows, so an empty `calls` shows
    // that the access list stopped it.
    EXPECT_EQ(
        answers[0],
        (Json{{"id", "f:1"}, {"ok", false}, {"value", "Command orv_info not allowed by ACL"}}));
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(TillWebViewTest, CallFromAFrameIsRefusedUnreadAndLogged) {
  std::vector<std::string> warnings;
  core::log::set_capture([&](core::log::Level level, std::string_view, std::string_view message) {
    if (level == core::log::Level::Warn) warnings.emplace_back(message);
  });
  auto frame = make_fake<FakeFrame>();
  ComRef<FakeFrameCreatedArgs> created;
  // The host can listen to a frame only once the engine announces it, so this event comes first
  // and leaves one message handler on the frame.
  ASSERT_EQ(webview->raise(webview->frame_created, created, frame), S_OK);
  ASSERT_EQ(frame->web_message_received.handlers.size(), 1u);
  // The source is the site's own page and the call is well formed; from the main frame it would be
  // answered. Coming from a frame is reason enough to refuse it, and nothing is posted back.
  EXPECT_EQ(frame->post_message("https://till.orvane.example/pos", call_body("fr:1", "orv_info")),
            S_OK);
  ui.run();
  // The capture writes to the local `warnings` by reference, so it has to be removed before this
  // function ends.
  core::log::set_capture({});
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(webview->posted_json.empty());
  EXPECT_EQ(warnings,
            std::vector<std::string>{
                "a page message from a frame was refused: https://till.orvane.example/pos"});
}

TEST_F(TillWebViewTest, MalformedMessagesAreRefusedAndAnsweredOnlyWithAReadableId) {
  // The id decides who can be told. It has to be a string that is not empty; without one the
  // message is dropped silently, and with one the error is answered under it. In the last row the
  // id appears twice, which the strict parser refuses as a whole, so neither t:7 nor t:8 gets an
  // answer.
  const struct {
    const char* body;
    const char* answered_id;  // nullptr: no readable id, nobody to answer
  } cases[] = {
      {"not json at all", nullptr},
      {R"("orv_info")", nullptr},
      {R"(["t:1", "orv_info"])", nullptr},
      {R"({"command":"orv_info","args":"{}","bytes":false})", nullptr},
      {R"({"id":7,"command":"orv_info","args":"{}","bytes":false})", nullptr},
      {R"({"id":"","command":"orv_info","args":"{}","bytes":false})", nullptr},
      {R"({"id":"t:2","args":"{}","bytes":false})", "t:2"},
      {R"({"id":"t:3","command":42,"args":"{}","bytes":false})", "t:3"},
      {R"({"id":"t:4","command":"orv_info","args":{},"bytes":false})", "t:4"},
      {R"({"id":"t:5","command":"orv_info","args":"{}"})", "t:5"},
      {R"({"id":"t:6","command":"orv_info","args":"{}","bytes":"no"})", "t:6"},
      {R"({"id":"t:7","id":"t:8","command":"orv_info","args":"{}","bytes":false})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto answers = post_message(kSiteOrigin + std::string("/pos"), c.body);
    if (c.answered_id == nullptr) {
      EXPECT_TRUE(answers.empty());
      continue;
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["id"], c.answered_id);
    EXPECT_EQ(answers[0]["ok"], false);
    EXPECT_EQ(answers[0]["value"].get<std::string>().rfind("bad page call: ", 0), 0u)
        << answers[0].dump();
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(TillWebViewTest, AMessageOverTheReadersLimitIsRefusedBeforeItIsCopied) {
  std::vector<std::string> warnings;
  core::log::set_capture([&](core::log::Level level, std::string_view, std::string_view message) {
    if (level == core::log::Level::Warn) warnings.emplace_back(message);
  });
  // 3 << 20 is 3145728 characters, above the limit of 2097152 before the rest of the message is
  // counted. The message has a proper id, yet gets no answer: the size is checked before the text
  // is read, so the id is never known.
  const std::string data(3u << 20, 'A');
  auto answers = post_message(kSiteOrigin + std::string("/pos"),
                              call_body("big:1", "orv_print", R"({"dataB64":")" + data + "\"}"));
  core::log::set_capture({});
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(warnings, std::vector<std::string>{"a page message was refused: the text is larger "
                                               "than 2097152 characters"});
}

TEST_F(TillWebViewTest, BytesCallReachesTheHandlerWithoutArguments) {
  // A bytes call carries no argument text, whatever the message holds.
  auto answers = post_message(
      kStartPage, R"({"id":"b:1","command":"orv_info","args":"{\"x\":1}","bytes":true})");
  ASSERT_EQ(answers.size(), 1u);
  // The handler repeats its arguments, so null here shows that `{"x":1}` was dropped. It is null
  // and not an empty object, which lets a handler tell a bytes call from a call with no arguments
  // given.
  EXPECT_EQ(answers[0]["value"]["args"], Json());
}

// --- the local origin ----------------------------------------------------------------

struct ServedFile {
  // A copy of what the response held, so a test can read it after the event's arguments and the
  // response are gone.
  int status = 0;
  std::string reason;
  std::string headers;
  std::string body;
};

class LocalOriginTest : public TillWebViewTest {
 protected:
  // The response the host put for a request, or nothing.
  std::optional<ServedFile> request(const std::string& uri, const std::string& method) {
    ComRef<FakeResourceRequestedArgs> args;
    EXPECT_EQ(webview->raise(webview->web_resource_requested, args, uri, method), S_OK);
    // No response means the host left the request to the engine, which is different from a
    // response with status 404.
    if (!args->response) return std::nullopt;
    // The cast holds because the host makes its responses through the environment it was given at
    // attach, and here that is the fake one.
    auto* response = static_cast<FakeResourceResponse*>(args->response.get());
    return ServedFile{response->status, response->reason, response->headers, response->body};
  }
};

TEST_F(LocalOriginTest, StartPageIsServedWithItsSecurityPolicy) {
  // The bare root stands for index.html, and neither the query nor the fragment takes part in
  // finding the file. The recovery pages depend on that, since they open the start page with a
  // query.
  for (const char* uri : {"http://orvtill.localhost/", "http://orvtill.localhost/index.html",
                          "http://orvtill.localhost/index.html?reason=crash#top"}) {
    SCOPED_TRACE(uri);
    auto served = request(uri, "GET");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->reason, "OK");
    EXPECT_NE(served->headers.find("Content-Type: text/html"), std::string::npos)
        << served->headers;
    // The embedded page has no policy in it, so finding one in the body shows that it was written
    // in while serving. The check on `<body>till</body>` then makes sure the page's own content
    // survived.
    EXPECT_NE(served->body.find("Content-Security-Policy"), std::string::npos) << served->body;
    EXPECT_NE(served->body.find(kCsp), std::string::npos) << served->body;
    EXPECT_NE(served->body.find("<body>till</body>"), std::string::npos);
  }
}

TEST_F(LocalOriginTest, OtherRequestsGetTheirStatus) {
  // A path with `..` in it is answered like any other missing file. HEAD on an existing file gets
  // the status of GET but no body, and POST is refused although the file exists.
  const struct {
    const char* uri;
    const char* method;
    int status;
    const char* reason;
    bool body;
  } cases[] = {
      {"http://orvtill.localhost/missing.js", "GET", 404, "Not Found", false},
      {"http://orvtill.localhost/../index.html.bak", "GET", 404, "Not Found", false},
      {"http://orvtill.localhost/index.html", "POST", 405, "Method Not Allowed", false},
      {"http://orvtill.localhost/index.html", "HEAD", 200, "OK", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.uri);
    auto served = request(c.uri, c.method);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, c.status);
    EXPECT_EQ(served->reason, c.reason);
    EXPECT_EQ(!served->body.empty(), c.body);
  }
}

TEST_F(LocalOriginTest, RequestsOutsideTheLocalOriginAreLeftToTheEngine) {
  // Each URI differs from the local origin in one part: a longer host name, https, or a port. The
  // host has to put no response at all, since even a 404 would hide another server's answer.
  for (const char* uri :
       {"http://orvtill.localhost.example/index.html", "https://orvtill.localhost/index.html",
        "http://orvtill.localhost:8080/index.html"}) {
    SCOPED_TRACE(uri);
    EXPECT_FALSE(request(uri, "GET"));
  }
}

// --- what the host asks of the web view ------------------------------------------------

TEST_F(TillWebViewTest, ScriptsRunInTheCurrentPage) {
  // Success here means the engine took the script, not that it ran without error. The completion
  // arrives from the message loop afterwards.
  ASSERT_TRUE(view->run_script("window.__orvShell.show()").ok());
  EXPECT_EQ(webview->executed, std::vector<std::string>{"window.__orvShell.show()"});
  // The engine's answer comes later and finds the handler still there.
  EXPECT_TRUE(EngineLoop::settle());
}

TEST_F(TillWebViewTest, CurrentUrlIsTheEnginesSource) {
  // The bytes C3 A9 are é in UTF-8. WebView2 gives its source as UTF-16, so the URL has to survive
  // the conversion back. A hex escape takes in every hex digit that follows it, so the letter
  // after `\xA9` must not be one; `t` is not.
  webview->source = "https://till.orvane.example/pos/\xC3\xA9t\xC3\xA9";
  auto url = view->current_url();
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(*url, "https://till.orvane.example/pos/\xC3\xA9t\xC3\xA9");
}

TEST_F(TillWebViewTest, NavigateOpensUrlsAndRefusesOtherText) {
  ASSERT_TRUE(view->navigate("https://till.orvane.example/pos").ok());
  auto refused = view->navigate("not a url");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "not a URL: not a url");
  // The first entry comes from `SetUp`. The refused text left no entry, so it was stopped before
  // the engine was asked.
  EXPECT_EQ(webview->navigated,
            (std::vector<std::string>{kStartPage, "https://till.orvane.example/pos"}));
}

TEST_F(TillWebViewTest, BoundsAndFocusGoToTheController) {
  view->set_bounds(RECT{0, 0, 1920, 1080});
  view->focus();
  // A single entry also shows that attaching and opening the first page set no bounds; until the
  // host calls `set_bounds`, the controller is given no size.
  ASSERT_EQ(controller->bounds.size(), 1u);
  EXPECT_EQ(controller->bounds[0].right, 1920);
  EXPECT_EQ(controller->bounds[0].bottom, 1080);
  ASSERT_EQ(controller->focus_moves.size(), 1u);
  EXPECT_EQ(controller->focus_moves[0], COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

}  // namespace
}  // namespace orv::testing
