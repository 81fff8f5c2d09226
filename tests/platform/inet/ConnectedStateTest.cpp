// The adapter check of InternetGetConnectedState keeps its answer between checks, yet a link that comes up or goes down
// is seen by the first check after the kernel tells of it. The test runs in a network namespace of its own (a child
// process that may make one), where only a pair of virtual links it makes itself comes and goes.
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/inet/WinInet.h"

extern char** environ;

namespace {

// Runs a program with its arguments and waits for it; true when it exits with 0.
bool RunProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const bool started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool LanBit() {
  DWORD flags = 0;
  InternetGetConnectedState(&flags, 0);
  return (flags & INTERNET_CONNECTION_LAN) != 0;
}

// Hears of link changes in the namespace of the thread that makes it.
class LinkEvents {
 public:
  LinkEvents() : socket_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK;
    if (socket_ >= 0 && bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(socket_);
      socket_ = -1;
    }
  }
  ~LinkEvents() {
    if (socket_ >= 0) close(socket_);
  }
  LinkEvents(const LinkEvents&) = delete;
  LinkEvents& operator=(const LinkEvents&) = delete;

  bool Ok() const { return socket_ >= 0; }

  // Blocks until the kernel tells that the link is running (or no longer running); false when the socket fails.
  bool AwaitRunning(const char* name, bool running) {
    const unsigned int index = if_nametoindex(name);
    char buffer[16384];
    for (;;) {
      const ssize_t received = recv(socket_, buffer, sizeof buffer, 0);
      if (received <= 0) return false;
      size_t left = static_cast<size_t>(received);
      for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, left);
           message = NLMSG_NEXT(message, left)) {
        if (message->nlmsg_type != RTM_NEWLINK) continue;
        const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(message));
        const bool isRunning = (link->ifi_flags & IFF_RUNNING) != 0 && (link->ifi_flags & IFF_UP) != 0;
        if (static_cast<unsigned int>(link->ifi_index) == index && isRunning == running) return true;
      }
    }
  }

 private:
  int socket_;
};

// In a fresh network namespace (only a loopback that is down): no adapter, then a link pair that comes up with an
// address, then goes down again. Each answer is asked twice, so the second answer is the kept one.
bool AdapterChangesAreSeen() {
  if (unshare(CLONE_NEWNET) != 0) {
    std::fprintf(stderr, "no network namespace of its own\n");
    return false;
  }
  LinkEvents events;
  if (!events.Ok()) {
    std::fprintf(stderr, "no route socket\n");
    return false;
  }
  if (LanBit() || LanBit()) {
    std::fprintf(stderr, "a namespace without links had an adapter\n");
    return false;
  }
  if (!RunProgram({"ip", "link", "add", "orvek0", "type", "veth", "peer", "name", "orvek1"}) ||
      !RunProgram({"ip", "addr", "add", "10.254.0.1/24", "dev", "orvek0"}) || !RunProgram({"ip", "link", "set", "orvek1", "up"}) ||
      !RunProgram({"ip", "link", "set", "orvek0", "up"}) || !events.AwaitRunning("orvek0", true)) {
    std::fprintf(stderr, "the link pair did not come up\n");
    return false;
  }
  if (!LanBit() || !LanBit()) {
    std::fprintf(stderr, "the running link was not seen\n");
    return false;
  }
  // The peer goes down first: a peer left up loses its carrier only a while after the other end goes down, and until
  // then it is still a running adapter with a link-local address.
  if (!RunProgram({"ip", "link", "set", "orvek1", "down"}) || !RunProgram({"ip", "link", "set", "orvek0", "down"}) ||
      !events.AwaitRunning("orvek0", false)) {
    std::fprintf(stderr, "the link pair did not go down\n");
    return false;
  }
  if (LanBit() || LanBit()) {
    std::fprintf(stderr, "the links that went down were still seen\n");
    return false;
  }
  return true;
}

TEST(ConnectedStateTest, AnAdapterThatComesOrGoesIsSeenByTheNextCheck) {
  if (!RunProgram({"unshare", "--net", "ip", "link", "add", "orvek0", "type", "veth", "peer", "name", "orvek1"})) {
    GTEST_SKIP() << "this machine lets the test make no network namespace with links of its own";
  }
  // The child starts the test program afresh, so its adapter check begins in the child's own namespace.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(AdapterChangesAreSeen() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
