/*
 * Runs GET requests through libcurl, with the body going to a string or to a file. Each request
 * builds its own Transfer, which sets up an easy handle with headers and limits; get and download
 * add the write callback and its target before perform runs it. A missing response becomes an
 * error sentence, while any HTTP status, such as 404, is a result for the caller to judge.
 */
#include "core/updates/curl_http_client.hpp"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace orv::core {
namespace {

// libcurl's global set-up has to finish before the first easy handle is made; call_once makes
// clients built on other threads meanwhile wait for it.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::size_t append_to_string(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// fwrite counts items, so the result is turned back into bytes. A short write gives less than
// libcurl passed in, which makes it abort the transfer.
std::size_t write_to_file(char* data, std::size_t size, std::size_t count, void* user) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(user)) * size;
}

// One transfer's set-up, shared by both kinds of GET.
class Transfer {
 public:
  Transfer(const std::string& url, const HttpHeaders& headers, const HttpLimits& limits)
      : easy_(curl_easy_init()), limits_(limits) {
    if (!easy_) return;
    // libcurl may fail without writing a text here; describe then finds it empty and uses the
    // generic message.
    error_[0] = '\0';
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) {
      if (curl_slist* head = curl_slist_append(list, (name + ": " + value).c_str())) list = head;
    }
    header_list_.reset(list);
    CURL* c = easy_.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // libcurl keeps only pointers to the header list and the error buffer, so both are members,
    // and the object must stay in place once set up.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list_.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Without this, libcurl's own default would also let a redirect lead to ftp.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits.connect_timeout.count() * 1000));
    // No limit on the total time is set: a large download may take as long as it needs while it
    // stays above the stall rate.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.stall_bytes_per_second);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_time.count()));
  }

  CURL* handle() { return easy_.get(); }

  // Runs the transfer; gives the status code or a sentence saying why no
  // response came.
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
    if (code == CURLE_OPERATION_TIMEDOUT) {
      // The connect and stall limits end in the same code; the connect time is still 0 when no
      // connection was made.
      curl_off_t connected_after = 0;
      curl_easy_getinfo(easy_.get(), CURLINFO_CONNECT_TIME_T, &connected_after);
      if (connected_after == 0) {
        return "could not connect to the server within " +
               std::to_string(limits_.connect_timeout.count()) + " s (" + detail + ")";
      }
      return "the transfer stalled: the server sent less than " +
             std::to_string(limits_.stall_bytes_per_second) + " byte(s) per second for " +
             std::to_string(limits_.stall_time.count()) + " s (" + detail + ")";
    }
    return detail;
  }

  std::unique_ptr<CURL, EasyDeleter> easy_;
  std::unique_ptr<curl_slist, SlistDeleter> header_list_;
  HttpLimits limits_;
  char error_[CURL_ERROR_SIZE];
};

}  // namespace

CurlHttpClient::CurlHttpClient(HttpLimits limits) : limits_(limits) {
  init_curl_once();
}

Result<HttpResponse> CurlHttpClient::get(const std::string& url, const HttpHeaders& headers) {
  Transfer transfer(url, headers, limits_);
  HttpResponse response;
  if (CURL* c = transfer.handle()) {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append_to_string);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.body);
  }
  auto status = transfer.perform();
  if (!status) return fail(status.error());
  response.status = *status;
  return response;
}

Result<long> CurlHttpClient::download(const std::string& url, const HttpHeaders& headers,
                                      const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return fail("could not create the file " + path);
  Transfer transfer(url, headers, limits_);
  if (CURL* c = transfer.handle()) {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_to_file);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, file.get());
  }
  auto status = transfer.perform();
  // The file is complete only once it is closed without error.
  std::FILE* raw = file.release();
  // FileCloser would drop the result of fclose, yet the last buffered bytes may fail to be written
  // only here. A transfer error is still reported first.
  bool closed = std::fclose(raw) == 0;
  if (!status) return fail(status.error());
  if (!closed) return fail("could not write the file " + path);
  return *status;
}

}  // namespace orv::core
