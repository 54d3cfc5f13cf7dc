/*
 * Starts a private X server, learns its display number through a pipe and puts that into DISPLAY
 * for this process and its later children. The server runs until stop(), which the destructor and
 * a repeated start() also call.
 */
#include "support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace platform_test {

bool VirtualDisplay::start(int width, int height, std::string& reason) {
  stop();
  int fds[2];
  if (pipe(fds) != 0) {
    reason = "pipe failed";
    return false;
  }
  // -displayfd lets the server pick a free display number and tell us once it accepts clients,
  // so parallel test processes never collide.
  std::string fd = std::to_string(fds[1]);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change until the spawn is done.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // Quiet: Xvfb's start-up chatter is not test output.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy of the write end closed, read() reports end of file if the server dies, instead
  // of leaving poll() to run out its time.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    pid_ = -1;
    reason = "Xvfb could not be started (" + std::string(std::strerror(rc)) + "); install it with scripts/install-deps";
    return false;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The number may arrive in pieces, so reading goes on to the newline; "99" and a newline become
  // ":99".
  while (number.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty()) {
    reason = "Xvfb started but never reported a display";
    stop();
    return false;
  }
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  return true;
}

void VirtualDisplay::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting after the signal reaps the child, so no zombie remains.
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  display_.clear();
}

}  // namespace platform_test
