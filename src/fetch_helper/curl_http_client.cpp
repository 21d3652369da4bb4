#include "fetch_helper/curl_http_client.hpp"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/util/unique_handle.hpp"
#include "platform/updates/transfer_pace.hpp"

namespace orv::fetch_helper {

using core::fail;
using core::HttpHeaders;
using core::HttpLimits;
using core::HttpResponse;
using core::Result;

namespace {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CleanUpEasy {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct FreeList {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CloseFile {
  int operator()(std::FILE* file) const { return std::fclose(file); }
};
using Easy = core::UniqueHandle<CURL*, CleanUpEasy>;
using HeaderList = core::UniqueHandle<curl_slist*, FreeList>;
using OwnedFile = core::UniqueHandle<std::FILE*, CloseFile>;

// Where a body goes, and how much of it may come. The write callback stops
// the transfer once the body would pass the cap, so a server that sends
// without end costs at most the cap.
struct BodySink {
  std::string* text = nullptr;  // the body kept in memory, or
  std::FILE* file = nullptr;    // the body written to a file
  std::uint64_t max_bytes = 0;
  std::uint64_t received = 0;
  bool too_large = false;
  bool write_failed = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t length = size * count;
  if (length > sink->max_bytes - sink->received) {
    sink->too_large = true;
    return 0;  // fewer bytes than given: libcurl ends the transfer with a write error
  }
  sink->received += length;
  if (sink->text) {
    sink->text->append(data, length);
    return length;
  }
  const std::size_t written = std::fwrite(data, 1, length, sink->file);
  if (written != length) sink->write_failed = true;
  return written;
}

// One transfer's set-up, shared by both kinds of GET.
class Transfer {
 public:
  Transfer(const std::string& url, const HttpHeaders& headers, const HttpLimits& limits,
           std::chrono::seconds time_limit, BodySink& sink)
      : easy_(Easy::unless(nullptr, curl_easy_init())),
        limits_(limits),
        time_limit_(time_limit),
        sink_(sink) {
    if (!easy_) return;
    error_[0] = '\0';
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) {
      if (curl_slist* head = curl_slist_append(list, (name + ": " + value).c_str())) list = head;
    }
    header_list_ = HeaderList::unless(nullptr, list);
    CURL* c = easy_.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list_.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits.connect_timeout.count() * 1000));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.stall_bytes_per_second);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_time.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit.count() * 1000));
    // A declared length over the cap fails before any of the body comes.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.max_bytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink_);
  }

  // Runs the transfer; gives the status code or a sentence saying why no
  // whole response came.
  Result<long> perform() {
    if (!easy_) return fail(std::string("could not start an HTTP transfer"));
    CURLcode code = curl_easy_perform(easy_.get());
    if (code != CURLE_OK) return fail(describe(code));
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

 private:
  std::string describe(CURLcode code) {
    std::string detail = error_[0] ? std::string(error_) : std::string(curl_easy_strerror(code));
    if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && sink_.too_large)) {
      return core::too_large_text(sink_.max_bytes);
    }
    if (code == CURLE_WRITE_ERROR && sink_.write_failed) {
      return "could not write the download to its file";
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
      curl_off_t connected_after = 0;
      curl_easy_getinfo(easy_.get(), CURLINFO_CONNECT_TIME_T, &connected_after);
      if (connected_after == 0) {
        return core::connect_limit_text(limits_.connect_timeout) + " (" + detail + ")";
      }
      // The stall check ends a transfer earlier than the time limit unless
      // the server keeps sending just fast enough.
      curl_off_t elapsed_us = 0;
      curl_easy_getinfo(easy_.get(), CURLINFO_TOTAL_TIME_T, &elapsed_us);
      const auto limit_us = static_cast<curl_off_t>(time_limit_.count()) * 1'000'000;
      if (elapsed_us + 100'000 >= limit_us) {
        return core::time_limit_text(time_limit_) + " (" + detail + ")";
      }
      return core::stall_text(limits_) + " (" + detail + ")";
    }
    return detail;
  }

  Easy easy_;
  HeaderList header_list_;
  HttpLimits limits_;
  std::chrono::seconds time_limit_;
  BodySink& sink_;
  char error_[CURL_ERROR_SIZE];
};

}  // namespace

CurlHttpClient::CurlHttpClient(HttpLimits limits) : limits_(limits) {
  init_curl_once();
}

Result<HttpResponse> CurlHttpClient::get(const std::string& url, const HttpHeaders& headers,
                                         std::uint64_t max_bytes) {
  HttpResponse response;
  BodySink sink;
  sink.text = &response.body;
  sink.max_bytes = max_bytes;
  Transfer transfer(url, headers, limits_, limits_.get_time_limit, sink);
  auto status = transfer.perform();
  if (!status) return fail(status.error());
  response.status = *status;
  return response;
}

Result<long> CurlHttpClient::download(const std::string& url, const HttpHeaders& headers,
                                      const std::string& path, std::uint64_t max_bytes) {
  auto file = OwnedFile::unless(nullptr, std::fopen(path.c_str(), "wb"));
  if (!file) return fail("could not create the file " + path);
  BodySink sink;
  sink.file = file.get();
  sink.max_bytes = max_bytes;
  Transfer transfer(url, headers, limits_, limits_.download_time_limit, sink);
  auto status = transfer.perform();
  // The file is complete only once it is closed without error.
  const bool closed = file.close() == 0;
  if (!status) return fail(status.error());
  if (!closed) return fail("could not write the file " + path);
  return *status;
}

}  // namespace orv::fetch_helper
