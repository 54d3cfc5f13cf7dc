/*
 * Checks Helper::CheckConnection against a real HTTP server that each test starts on the loopback
 * interface. ProbeServer answers on its own thread, one connection after another, and records the
 * first line of each request, so a test can check both the result and what was actually sent. A
 * test must confirm that port() is not 0 before building addresses, because the constructor
 * reports a failed start in no other way. Failure cases cover refused connections, malformed
 * addresses, a file address and a server that stays silent.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Helper.h"

using Brantwell::QFX::Scripts::Helper;

namespace {

// A tiny HTTP server on 127.0.0.1 and a free port. Each path answers with a fixed status line,
// except "/hang", which accepts and never answers. Stops by itself when destroyed.
class ProbeServer {
 public:
  explicit ProbeServer(std::map<std::string, std::string> routes) : routes_(std::move(routes)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Leaving here keeps port_ at 0 and starts no thread, which is why the destructor tests
    // joinable().
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 8) != 0) return;
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ProbeServer() {
    // The order matters: the flag ends the thread's waits, join lets it finish, and only then is
    // the listening socket closed, since the thread uses it until the end.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(listen_);
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> requestLines() {
    // Returns a copy made under the lock, because the server thread may still be appending.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  // Waits in slices of 20 ms so that a stop request is noticed soon even when no data arrives.
  // Returns false on a stop or a poll error.
  bool waitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      int r = poll(&p, 1, 20);
      if (r > 0) return true;
      if (r < 0) return false;
    }
    return false;
  }
  void serve() {
    // At most a handful of connections per test; the loop ends when the test is done.
    for (int served = 0; served < 16 && waitReadable(listen_); ++served) {
      int c = accept(listen_, nullptr, nullptr);
      if (c < 0) continue;
      std::string request;
      char buf[1024];
      // Reads until the blank line that ends the request headers. A request can arrive in several
      // pieces, and the size limit ends the loop if that line never comes.
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192 && waitReadable(c)) {
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      std::string line = request.substr(0, request.find("\r\n"));
      {
        // Recorded before the answer goes out, so a client that already has its reply will find
        // its request in the list.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(line);
      }
      // Takes the part between the first two spaces: "GET /ok HTTP/1.1" gives "/ok".
      std::string path = line.size() > 4 ? line.substr(line.find(' ') + 1) : "";
      path = path.substr(0, path.find(' '));
      if (path == "/hang") {
        // Holds the connection open until the client closes it or the server is stopped.
        while (waitReadable(c)) {
          if (recv(c, buf, sizeof buf, 0) <= 0) break;
        }
      } else {
        auto it = routes_.find(path);
        std::string head = it != routes_.end() ? it->second : "404 Not Found";
        // The route text goes in directly after the version, so it may carry extra header lines,
        // as "/moved" does with its Location. The content length of 2 is that of "ok".
        std::string reply = "HTTP/1.1 " + head + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test program.
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      close(c);
    }
  }

  std::map<std::string, std::string> routes_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// The probe honours proxy settings; the test's traffic must stay on this machine.
[[maybe_unused]] const bool kNoProxy = setenv("no_proxy", "127.0.0.1,localhost", 1) == 0 &&
                                       setenv("NO_PROXY", "127.0.0.1,localhost", 1) == 0;

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
  // The socket is bound just to be given a free port number, never listens, and is closed again,
  // so a connection to that port is refused.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

TEST(HelperNetwork, CheckConnectionIsTrueOnlyForStatus200) {
  ProbeServer server({{"/ok", "200 OK"}, {"/missing", "404 Not Found"}, {"/broken", "500 Internal Server Error"},
                      {"/moved", "302 Found\r\nLocation: /ok"}});
  ASSERT_NE(server.port(), 0);
  struct Case {
    const char* path;
    bool reachable;
  };
  // "/moved" counts as reachable because the redirect is followed to "/ok", and the final status
  // is the one that decides.
  const Case cases[] = {{"/ok", true}, {"/missing", false}, {"/broken", false}, {"/moved", true}};
  for (const auto& c : cases) EXPECT_EQ(Helper::CheckConnection(server.url(c.path)), c.reachable) << c.path;
  auto lines = server.requestLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "GET /ok HTTP/1.1");
}

TEST(HelperNetwork, RefusedConnectionsAndBadAddressesAreFalse) {
  EXPECT_FALSE(Helper::CheckConnection("http://127.0.0.1:" + std::to_string(closedPort()) + "/"));
  EXPECT_FALSE(Helper::CheckConnection(""));
  EXPECT_FALSE(Helper::CheckConnection("not a url at all"));
  // Only web probes: a local file is never read.
  EXPECT_FALSE(Helper::CheckConnection("file:///etc/hostname"));
}

TEST(HelperNetwork, ServerThatNeverAnswersTimesOutAsFalse) {
  ProbeServer server({});
  ASSERT_NE(server.port(), 0);
  EXPECT_FALSE(Helper::CheckConnection(server.url("/hang"), 300));
  auto lines = server.requestLines();
  ASSERT_EQ(lines.size(), 1u) << "the request reached the server and was left unanswered";
  EXPECT_EQ(lines.front(), "GET /hang HTTP/1.1");
}

}  // namespace
