/*
 * Runs each HTTP transfer in a freshly started helper process and waits for its answer. `get` and
 * `download` build a request and pass it to `run`, which starts the helper on one end of a socket
 * pair, sends the request, collects the output until the helper closes its end, reaps the process
 * and decodes what came. One deadline covers both the reading and the wait for the process to end.
 * Once the helper has started, each way out of `run` goes through a wait for it, so no zombie is
 * left behind.
 */
#include "platform/posix/updates/helper_http_client.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "core/util/unique_handle.hpp"
#include "platform/posix/util/error_text.hpp"
#include "platform/updates/update_transport.hpp"

extern char** environ;

namespace orv::platform {

using core::fail;
using core::FetchAnswer;
using core::FetchRequest;
using core::Result;

namespace {

struct CloseDescriptor {
  int operator()(int fd) const { return close(fd); }
};
using Descriptor = core::UniqueHandle<int, CloseDescriptor>;

// How a child that gave no usable answer ended.
std::string how_it_ended(int status) {
  // The signal case comes first because `WEXITSTATUS` means something only for a process that
  // exited by itself.
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "exit code " + std::to_string(WEXITSTATUS(status));
}

// Blocks until the child has ended, so call it only for one that was killed or is sure to end.
// Should `waitpid` fail for a reason other than an interruption, the status stays 0.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Starts `path` with `child_end` as its standard input and output, its
// errors to /dev/null and no other descriptor of this process.
Result<pid_t> spawn_helper(const std::string& path, int child_end) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added. The copies made by `dup2` lack the close-on-exec
  // flag that `child_end` has, so they survive the exec, and the closing of everything from
  // descriptor 3 up has to come after them.
  posix_spawn_file_actions_adddup2(&actions, child_end, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, child_end, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // The till's threads may block signals; the helper starts with none
  // blocked and default handling.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without these flags the mask and the default set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  // `posix_spawn` returns its error number instead of setting `errno`, hence the use of `error` in
  // the message.
  const int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    return fail("could not start the download helper " + path + ": " + posix_error_text(error));
  }
  return pid;
}

bool send_all(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    // One call may take only part of the text, so the loop continues from `sent`. `MSG_NOSIGNAL`
    // turns a helper that is already gone into an error return; otherwise SIGPIPE could end the
    // whole till.
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

Result<FetchAnswer> HelperHttpClient::run(const FetchRequest& request, std::uint64_t body_cap,
                                          std::chrono::seconds time_limit) {
  int ends[2];
  // One socket pair serves both directions. Close-on-exec keeps these ends out of other programs
  // the till may start meanwhile.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return fail("could not start the download helper: " + posix_error_text(errno));
  }
  Descriptor ours(ends[0], CloseDescriptor{});
  // This copy has to be closed once the helper holds its own: while it stayed open, the read loop
  // would never see the end of the output.
  Descriptor theirs(ends[1], CloseDescriptor{});
  auto pid = spawn_helper(helper_, theirs.get());
  if (!pid) return fail(pid.error());
  (void)theirs.close();

  // Kills and reaps the helper, then hands the text back, so that a failing return can do both in
  // one expression.
  const auto give_up = [&](std::string why) {
    kill(*pid, SIGKILL);
    wait_for(*pid);
    return why;
  };
  // A helper that ends before reading its request is seen below, by its
  // answer missing.
  (void)send_all(ours.get(), core::encode_fetch_request(request));
  // Closes only the sending direction: the helper sees the end of its request while the answer can
  // still arrive.
  shutdown(ours.get(), SHUT_WR);

  // The answer line and, for a GET, the body: never more than this.
  const std::uint64_t most = body_cap + 64 * 1024;
  // The steady clock keeps a change of the system time from moving the deadline. A connect timeout
  // of 10 s, a limit of 60 s and a slack of 30 s allow 100 s in all.
  const auto deadline =
      std::chrono::steady_clock::now() + request.limits.connect_timeout + time_limit + slack_;
  std::string output;
  char buffer[64 * 1024];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      const auto allowed = std::chrono::duration_cast<std::chrono::seconds>(
          request.limits.connect_timeout + time_limit + slack_);
      return fail(give_up("the download helper did not finish within " +
                          std::to_string(allowed.count()) + " s"));
    }
    pollfd wait{ours.get(), POLLIN, 0};
    // `poll` takes an `int` of milliseconds, so a longer wait is clipped to `INT_MAX`. A return of
    // 0 just goes round again, and the check at the top decides whether time is up.
    const int ready = poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0)
      return fail(give_up("could not read the download helper's answer: " + posix_error_text(errno)));
    if (ready == 0) continue;
    const ssize_t n = recv(ours.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A helper that ended without reading all of its request resets the
    // connection once everything it wrote has been read: its end.
    if (n < 0 && errno == ECONNRESET) break;
    if (n < 0)
      return fail(give_up("could not read the download helper's answer: " + posix_error_text(errno)));
    if (n == 0) break;
    // Tested before appending, so `output` never grows beyond `most`.
    if (output.size() + static_cast<std::uint64_t>(n) > most) {
      return fail(give_up("the download helper sent more than the transfer may hold"));
    }
    output.append(buffer, static_cast<std::size_t>(n));
  }
  // The helper ends right after its answer; one that closed its output
  // but lives on is ended at the same deadline.
  int status = 0;
  for (;;) {
    // `WNOHANG` keeps this from blocking past the deadline; the loop asks again after 5 ms
    // instead.
    const pid_t ended = waitpid(*pid, &status, WNOHANG);
    if (ended == *pid || (ended < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(*pid, SIGKILL);
      status = wait_for(*pid);
      break;
    }
    if (ended == 0) usleep(5000);
  }
  auto answer = core::decode_fetch_answer(output);
  // With no complete line there is no word from the helper itself, so the way it ended is added,
  // as in "(signal 9)". Otherwise the exit status is not consulted.
  if (!answer && output.find('\n') == std::string::npos) {
    return fail(answer.error() + " (" + how_it_ended(status) + ")");
  }
  return answer;
}

Result<core::HttpResponse> HelperHttpClient::get(const std::string& url,
                                                 const core::HttpHeaders& headers,
                                                 std::uint64_t max_bytes) {
  FetchRequest request{FetchRequest::Kind::Get, url, headers, max_bytes, {}, limits_};
  auto answer = run(request, max_bytes, limits_.get_time_limit);
  if (!answer) return fail(answer.error());
  return core::HttpResponse{answer->status, std::move(answer->body)};
}

Result<long> HelperHttpClient::download(const std::string& url, const core::HttpHeaders& headers,
                                        const std::string& path, std::uint64_t max_bytes) {
  FetchRequest request{FetchRequest::Kind::Download, url, headers, max_bytes, path, limits_};
  // The body goes to the file, not through the socket, so the cap is 0 and only the 64 KiB
  // allowance for the answer line remains.
  auto answer = run(request, 0, limits_.download_time_limit);
  if (!answer) return fail(answer.error());
  return answer->status;
}

// For `/opt/till/bin/orvane-till` the folder is `/opt/till/bin`, and the second candidate lies in
// `/opt/till/bin/../libexec/orvane-till/`. A name without a slash means the current folder.
std::string fetch_helper_path(const std::string& program) {
  const auto slash = program.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : program.substr(0, slash);
  const std::string beside = folder + "/" + core::kFetchHelperName;
  const std::string installed =
      folder + "/../libexec/orvane-till/" + std::string(core::kFetchHelperName);
  if (access(beside.c_str(), X_OK) != 0 && access(installed.c_str(), X_OK) == 0) return installed;
  return beside;
}

std::string fetch_helper_path() {
  char self[PATH_MAX];
  // `readlink` adds no terminating null, so the string is built from the returned length. If it
  // fails, the search starts from the current folder.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  return fetch_helper_path(length > 0 ? std::string(self, static_cast<std::size_t>(length))
                                      : std::string("./orvane-till"));
}

// The address reader is not used here; the client gets the default limits and slack.
std::shared_ptr<core::HttpClient> make_os_http_client(core::HttpAddressReader) {
  return std::make_shared<HelperHttpClient>(fetch_helper_path());
}

}  // namespace orv::platform
