// CacheAudio's serving of audio requests: silence outside the clip, and the clip's positions from the
// most-recently-used blocks, each block asked of the child whole when it is not cached.
//
// A request is served as runs, one copy per block it touches, in ascending order. The child sees
// exactly the requests, and the block list ends in exactly the order, that looking up every position
// on its own would give: positions of one block after the first find it at the front.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "cacheaudio/cacheaudio.h"
#include "host/audio_span.h"

void CacheAudio::GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) {
  // A clip without channels has no bytes to write (and a caller may pass no buffer for none).
  if (sample_bytes == 0) return;
  // Silence before the clip and after it; the clip's own part from the blocks, or straight from the
  // child when blocks would be empty.
  ServeAudio(buf, start, count, 0, vi.num_audio_samples, vi, [&](uint8_t* out, int64_t first, int64_t inside) {
    if (block_samples > 0)
      ServeFromBlocks(out, first, inside, env);
    else
      child->GetAudio(out, first, inside, env);
  });
}

void CacheAudio::ServeFromBlocks(uint8_t* out, int64_t first, int64_t count, IScriptEnvironment* env) {
  const int64_t end = first + count;
  for (int64_t p = first; p < end;) {
    const AudioBlock& block = FetchBlock(p, env);
    const int64_t offset = p - block.start;
    const int64_t run = std::min(end - p, block_samples - offset);
    std::memcpy(out, block.buffer.get() + offset * sample_bytes, static_cast<size_t>(run * sample_bytes));
    out += run * sample_bytes;
    p += run;
  }
}

const AudioBlock& CacheAudio::FetchBlock(int64_t position, IScriptEnvironment* env) {
  const int64_t key = position - position % block_samples;
  const auto found = std::find_if(blocks.begin(), blocks.end(), [key](const auto& block) { return block->start == key; });
  if (found != blocks.end()) {
    blocks.splice(blocks.begin(), blocks, found);
    return *blocks.front();
  }

  // Until the cache is full a miss adds a block; from then on it refills the least recently used one.
  if (blocks.size() < static_cast<size_t>(max_blocks))
    blocks.push_front(std::make_unique<AudioBlock>(block_bytes));
  else
    blocks.splice(blocks.begin(), blocks, std::prev(blocks.end()));
  AudioBlock& block = *blocks.front();
  block.start = key;
  try {
    child->GetAudio(block.buffer.get(), key, block_samples, env);
  } catch (...) {
    // Half written: never serve it, and make it the first block to be refilled.
    block.start = AudioBlock::kEmpty;
    blocks.splice(blocks.end(), blocks, blocks.begin());
    throw;
  }
  return block;
}
