// The web files the Windows program is built with: its page scripts are the
// WebView2 invoke script (never the Qt one) and the link guard, and the
// start page and shell script are there under the names the host serves.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/url/reference_urls.hpp"
#include "host/common/embedded_files.hpp"
#include "host/common/page_call_gate.hpp"
#include "host/webview2/page_scripts.hpp"
#include "orv_build_settings.hpp"

namespace orv::host {

// web/host/'s sources as they are in the tree, built into this test.
std::span<const EmbeddedFile> host_script_sources();

namespace {

std::string text_of(const EmbeddedFile& file) {
  return std::string(reinterpret_cast<const char*>(file.data), file.size);
}

std::string source(std::string_view name) {
  for (const EmbeddedFile& file : host_script_sources()) {
    if (name == file.path) return text_of(file);
  }
  ADD_FAILURE() << "no source " << name;
  return {};
}

std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t found = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++found;
  return found;
}

TEST(WebView2PageFiles, MainFrameGetsTheWebMessageInvokeScriptAndEveryFrameTheLinkGuard) {
  const std::string scripts = host_page_scripts();
  const std::string frames = host_frame_scripts();
  // The shared piece carries the host's call limit in place of its marker.
  const std::string shared_source = source("invoke_calls.js");
  ASSERT_EQ(count(shared_source, "__ORV_CALL_LIMIT__"), 1u);
  const std::string shared = call_limit_script(shared_source);
  EXPECT_EQ(count(shared, "Number('2097152')"), 1u);
  const std::string channel = source("webview2_ipc.js");
  const std::string guard = source("opener.js");
  ASSERT_FALSE(shared.empty());
  ASSERT_FALSE(channel.empty());
  ASSERT_FALSE(guard.empty());
  EXPECT_EQ(count(scripts, shared), 1u);
  EXPECT_EQ(count(scripts, channel), 1u);
  EXPECT_LT(scripts.find(shared), scripts.find(channel));
  // The link guard runs in frames too, as on Linux; the invoke function never does.
  EXPECT_EQ(count(scripts, guard), 0u);
  EXPECT_EQ(frames, guard + "\n");
  // Nothing of the Qt host's channel.
  for (const std::string& text : {scripts, frames}) {
    EXPECT_EQ(count(text, source("ipc.js")), 0u);
    EXPECT_EQ(count(text, "__ORV_QWEBCHANNEL__"), 0u);
    EXPECT_EQ(count(text, "__ORV_CALL_LIMIT__"), 0u);
  }
}

TEST(WebView2PageFiles, StartPageAndShellAreBuiltIn) {
  std::vector<std::string> names;
  for (const EmbeddedFile& file : start_page_files()) {
    EXPECT_GT(file.size, 0u) << file.path;
    names.emplace_back(file.path);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"index.html", "start.js", "start.css", "icon.png"}));
  ASSERT_EQ(page_shell_files().size(), 1u);
  EXPECT_STREQ(page_shell_files()[0].path, "shell.js");
  // The host writes the shell's configuration in place of this name.
  EXPECT_EQ(count(text_of(page_shell_files()[0]), "__ORV_CONFIG__"), 1u);
}

// WebView2 serves the start page under an http origin from its resource
// filter (an unregistered scheme would give the page an opaque origin that
// matches nothing). Pages report it as the build writes it, which is what
// the shell compares their origin with: no path, no default port.
TEST(WebView2PageFiles, TheLocalOriginIsAnHttpOriginWrittenAsPagesReportIt) {
  const core::Url local = core::make_reference_urls(build::kSiteUrl, build::kLocalOrigin).local_origin;
  EXPECT_EQ(local.scheme(), "http");
  EXPECT_FALSE(local.origin().is_opaque());
  EXPECT_EQ(local.origin().serialize(), build::kLocalOrigin);
  EXPECT_EQ(local.href(), std::string(build::kLocalOrigin) + "/");
}

}  // namespace
}  // namespace orv::host
