#include "frameserver/preview/render_worker.h"
#include "frameserver/preview/reply.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using frameserve::Lane;
using frameserve::RenderWorker;
using frameserve::Reply;

Reply Text(const char* body) {
  Reply reply;
  reply.body = body;
  return reply;
}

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

  EXPECT_EQ(blocker.get()->body, "running");
  EXPECT_EQ(sound.get()->body, "sound");
  EXPECT_EQ(newer.get()->body, "newer");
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
  EXPECT_EQ(worker.Run(Lane::kInfo, [] { return Text("fine"); })->body, "fine");
}

}  // namespace
