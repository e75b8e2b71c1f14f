// The ends' bounded write on a real pipe: a terminal that takes its bytes slowly gets them all, one
// that takes nothing is given up on.
#include "hosts/terminal/bounded_write.h"
#include "hosts/common/write_fully.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using std::chrono::milliseconds;

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    read = ends[0];
    write = ends[1];
    fcntl(write, F_SETPIPE_SZ, 4096);
    fcntl(write, F_SETFL, fcntl(write, F_GETFL) | O_NONBLOCK);
  }
  ~Pipe() {
    close(read);
    close(write);
  }
};

// 4 KB every 300 ms, the whole taking well over the second a stall may last: each bit of progress
// starts the stall's clock again.
TEST(BoundedWrite, ASlowButMovingTerminalGetsEveryByte) {
  Pipe pipe;
  ASSERT_GE(pipe.write, 0);
  const std::string bytes(8 * 4096, 'x');
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    while (received.size() < bytes.size()) {
      std::this_thread::sleep_for(milliseconds(300));
      const ssize_t got = ::read(pipe.read, buffer, sizeof buffer);
      if (got <= 0) return;
      received.append(buffer, static_cast<size_t>(got));
    }
  });
  const bool written = host::WriteFully(pipe.write, bytes, host::kTerminalStallMilliseconds);
  // Whatever the write did, the reader then comes to the end.
  close(pipe.write);
  pipe.write = -1;
  reader.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(received.size(), bytes.size());
}

TEST(BoundedWrite, ATerminalThatTakesNothingIsGivenUpOn) {
  Pipe pipe;
  ASSERT_GE(pipe.write, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(
      host::WriteFully(pipe.write, std::string(64 * 1024, 'x'), host::kTerminalStallMilliseconds));
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            milliseconds(host::kTerminalStallMilliseconds));
}

}  // namespace
