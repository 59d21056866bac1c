#include "frameserver/preview/render_worker.h"
#include "frameserver/preview/reply.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

using frameserve::Lane;
using frameserve::RenderWorker;
using frameserve::Reply;

Reply Text(const char* body) { return frameserve::TextReply(200, body); }

// Waits, without a time limit of its own, until the worker holds count jobs; ctest's timeout bounds it.
void AwaitQueued(RenderWorker& worker, size_t count) {
  while (worker.Queued() != count) std::this_thread::yield();
}

TEST(RenderWorker, NewestRequestOfALaneWinsWhileOthersKeepTheirTurn) {
  RenderWorker worker;
  std::promise<void> started, release;
  auto blocker = std::async(std::launch::async, [&] {
    return worker.Run(Lane::kPicture, [&] {
      started.set_value();
      release.get_future().wait();
      return Text("running");
    });
  });
  started.get_future().wait();

  std::atomic<int> ran = 0;
  const auto job = [&](const char* name) {
    return [&ran, name] {
      ++ran;
      return Text(name);
    };
  };
  auto older = std::async(std::launch::async, [&] { return worker.Run(Lane::kPicture, job("older")); });
  AwaitQueued(worker, 1);
  auto sound = std::async(std::launch::async, [&] { return worker.Run(Lane::kSound, job("sound")); });
  AwaitQueued(worker, 2);
  auto newer = std::async(std::launch::async, [&] { return worker.Run(Lane::kPicture, job("newer")); });
  // The older picture leaves the queue, unrun, as the newer one joins it.
  EXPECT_FALSE(older.get());
  release.set_value();

  EXPECT_EQ(blocker.get()->Body(), "running");
  EXPECT_EQ(sound.get()->Body(), "sound");
  EXPECT_EQ(newer.get()->Body(), "newer");
  EXPECT_EQ(ran, 2);
}

TEST(RenderWorker, AFailingJobThrowsInItsCallerAndTheWorkerGoesOn) {
  RenderWorker worker;
  try {
    worker.Run(Lane::kInfo, []() -> Reply { throw std::runtime_error("clip exploded"); });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "clip exploded");
  }
  EXPECT_EQ(worker.Run(Lane::kInfo, [] { return Text("fine"); })->Body(), "fine");
}

// A job that never returns (a script opening a FIFO) must not hold its caller, nor those waiting
// behind it, once the worker is stopped; the job is not interrupted, and may end later.
TEST(RenderWorker, StopLetsGoOfEveryCallerWhileAJobStillRuns) {
  std::promise<void> started, release;
  auto released = release.get_future().share();
  std::optional<RenderWorker> worker(std::in_place);
  auto stuck = std::async(std::launch::async, [&] {
    return worker->Run(Lane::kReload, [&started, released] {
      started.set_value();
      released.wait();
      return Text("opened at last");
    });
  });
  started.get_future().wait();
  auto waiting = std::async(std::launch::async, [&] { return worker->Run(Lane::kInfo, [] { return Text("info"); }); });
  AwaitQueued(*worker, 1);

  worker->Stop();
  EXPECT_FALSE(stuck.get());
  EXPECT_FALSE(waiting.get());
  EXPECT_FALSE(worker->Run(Lane::kPicture, [] { return Text("too late"); })) << "no job is taken once stopped";
  EXPECT_FALSE(worker->AwaitIdle(std::chrono::milliseconds(10)));

  release.set_value();
  EXPECT_TRUE(worker->AwaitIdle(std::chrono::hours(1)));
  worker.reset();
}

}  // namespace
