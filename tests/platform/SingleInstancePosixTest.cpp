#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Reads one byte from `fd`, waiting up to a minute; -1 when none came.
int ReadByte(int fd) {
  pollfd in{fd, POLLIN, 0};
  char c = 0;
  if (::poll(&in, 1, 60000) != 1 || ::read(fd, &c, 1) != 1) return -1;
  return c;
}

// The guard keeps process-wide state, so each copy of the program is a process of its own.
TEST(SingleInstance, SecondCopyAsksTheFirstAndAKilledFirstCopyBlocksNothing) {
  const std::string name = "quorvex-test-" + std::to_string(::getpid());
  int events[2], orders[2];  // first copy -> test, test -> first copy
  ASSERT_EQ(::pipe(events), 0);
  ASSERT_EQ(::pipe(orders), 0);
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    if (platform::ClaimInstance(name) != platform::InstanceRole::Only) ::_exit(3);
    // A request before the handler exists (no window yet) is dropped.
    if (::write(events[1], "r", 1) != 1) ::_exit(4);
    char go = 0;
    if (ReadByte(orders[0]) != 'h') ::_exit(5);
    platform::PublishInstanceWindow(0, [&] { go = ::write(events[1], "s", 1) == 1; });
    if (::write(events[1], "H", 1) != 1) ::_exit(4);
    ::pause();
    ::_exit(0);
  }
  ASSERT_EQ(ReadByte(events[0]), 'r');
  EXPECT_EQ(platform::ClaimInstance(name), platform::InstanceRole::Second);
  ASSERT_EQ(::write(orders[1], "h", 1), 1);
  ASSERT_EQ(ReadByte(events[0]), 'H');
  EXPECT_EQ(platform::ClaimInstance(name), platform::InstanceRole::Second);
  EXPECT_EQ(ReadByte(events[0]), 's') << "the first copy's handler was not asked";

  ::kill(first, SIGKILL);
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "first copy ended on its own with " << status;
  EXPECT_EQ(platform::ClaimInstance(name), platform::InstanceRole::Only);
  platform::ReleaseInstance();
  // Given up: the next claim is the only one again.
  EXPECT_EQ(platform::ClaimInstance(name), platform::InstanceRole::Only);
  platform::ReleaseInstance();
  for (int fd : {events[0], events[1], orders[0], orders[1]}) ::close(fd);
}

}  // namespace
