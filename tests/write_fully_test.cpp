// One write for every host: a signal's interruption retried, a write that takes nothing taken for
// failure, and a bound that gives up on a reader that has stopped but waits for a slow one.
#include "hosts/common/write_fully.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A pipe of one page, closed at the end.
struct Pipe {
  Pipe() {
    if (pipe(ends) != 0) throw std::runtime_error("no pipe");
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
  }
  ~Pipe() {
    close(ends[0]);
    close(ends[1]);
  }
  int reader() const { return ends[0]; }
  int writer() const { return ends[1]; }
  void SetNonBlocking(int fd, bool on) const {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
  }
  // Fills it until it takes no more; what went in.
  std::string Fill() const {
    SetNonBlocking(writer(), true);
    std::string in;
    const std::string page(4096, 'f');
    for (ssize_t count; (count = write(writer(), page.data(), page.size())) > 0;) {
      in.append(page, 0, static_cast<size_t>(count));
    }
    return in;
  }
  // Reads `size` bytes, or what came until nothing more did for two seconds.
  std::string ReadAll(size_t size) const {
    std::string out(size, '\0');
    size_t got = 0;
    while (got < size) {
      pollfd readable{reader(), POLLIN, 0};
      if (poll(&readable, 1, 2000) <= 0) break;
      const ssize_t count = read(reader(), out.data() + got, size - got);
      if (count <= 0) break;
      got += static_cast<size_t>(count);
    }
    out.resize(got);
    return out;
  }
  int ends[2];
};

std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

void Nothing(int) {}

// A blocking write into a full pipe is interrupted by a signal (no SA_RESTART) before it takes a
// byte, so write(2) fails with EINTR; the rest still arrives.
TEST(WriteFully, RetriesAWriteASignalInterrupted) {
  struct sigaction nothing {};
  nothing.sa_handler = Nothing;
  struct sigaction saved {};
  sigaction(SIGUSR1, &nothing, &saved);
  Pipe pipe;
  const std::string filled = pipe.Fill();
  pipe.SetNonBlocking(pipe.writer(), false);
  const std::string bytes = Bytes(3 * 4096);
  const pthread_t writer = pthread_self();
  std::string out;
  std::thread reader([&] {
    std::this_thread::sleep_for(milliseconds(100));
    pthread_kill(writer, SIGUSR1);
    std::this_thread::sleep_for(milliseconds(100));
    out = pipe.ReadAll(filled.size() + bytes.size());
  });
  const bool written = host::WriteFully(pipe.writer(), bytes);
  reader.join();
  sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_TRUE(written);
  EXPECT_EQ(out, filled + bytes);
}

// The cases the descriptor itself cannot be made to give: a write that takes nothing, and a
// signal's interruption between bytes, through a write of the test's own.
thread_local std::string taken;
thread_local int calls = 0;

ssize_t TakesNothing(int, const void*, size_t) {
  ++calls;
  return 0;
}

ssize_t InterruptedEveryOtherTime(int, const void* data, size_t size) {
  if (calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  const size_t count = std::min<size_t>(size, 3);
  taken.append(static_cast<const char*>(data), count);
  return static_cast<ssize_t>(count);
}

TEST(WriteFully, AWriteThatTakesNothingIsFailureNotALoop) {
  calls = 0;
  EXPECT_FALSE(host::WriteFully(1, "bytes", {}, TakesNothing));
  EXPECT_EQ(calls, 1);
  calls = 0;
  const host::Written done = host::WriteWhatFits(1, "bytes", TakesNothing);
  EXPECT_TRUE(done.failed);
  EXPECT_EQ(done.taken, 0u);
}

TEST(WriteFully, InterruptionsBetweenPartsAreRetried) {
  calls = 0;
  taken.clear();
  EXPECT_TRUE(host::WriteFully(1, "the whole of it", {}, InterruptedEveryOtherTime));
  EXPECT_EQ(taken, "the whole of it");
}

// Without a write that waits, a full non-blocking descriptor stops it without failure.
TEST(WriteFully, WhatFitsStopsAtAFullDescriptor) {
  Pipe pipe;
  pipe.Fill();
  const host::Written done = host::WriteWhatFits(pipe.writer(), "more");
  EXPECT_FALSE(done.failed);
  EXPECT_EQ(done.taken, 0u);
}

// A reader that has stopped: the bound gives up after it, not before, and not much later.
TEST(WriteFully, ABoundGivesUpOnAStall) {
  Pipe pipe;
  pipe.Fill();
  const auto start = steady_clock::now();
  EXPECT_FALSE(host::WriteFully(pipe.writer(), Bytes(4096), 300));
  const auto took = steady_clock::now() - start;
  EXPECT_GE(took, milliseconds(300));
  EXPECT_LT(took, milliseconds(3000));
}

// A slow reader that keeps taking a page every 50 ms, for far longer than the bound: every byte
// taken starts the stall's clock again, so all of it goes through.
TEST(WriteFully, EveryByteTakenStartsTheStallClockAgain) {
  Pipe pipe;
  const std::string filled = pipe.Fill();
  const std::string bytes = Bytes(20 * 4096);
  std::atomic<bool> done = false;
  std::string out;
  pipe.SetNonBlocking(pipe.reader(), true);
  std::thread reader([&] {
    std::string page(4096, '\0');
    while (out.size() < filled.size() + bytes.size()) {
      std::this_thread::sleep_for(milliseconds(50));
      const ssize_t count = read(pipe.reader(), page.data(), page.size());
      if (count > 0) out.append(page, 0, static_cast<size_t>(count));
      if (done && count <= 0) break;
    }
  });
  const auto start = steady_clock::now();
  const bool written = host::WriteFully(pipe.writer(), bytes, 400);
  const auto took = steady_clock::now() - start;
  done = true;
  reader.join();
  EXPECT_TRUE(written);
  EXPECT_GT(took, milliseconds(400)) << "the reader was not slow enough to show the clock reset";
  EXPECT_EQ(out, filled + bytes);
}

}  // namespace
