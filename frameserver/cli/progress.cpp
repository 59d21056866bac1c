/*
 * Draws the render's progress line and keeps it current. Update redraws at most once every 200 ms,
 * but always draws the first line and the final frame. It rewrites the line in place after a
 * carriage return and pads it with spaces to cover any longer earlier text. The destructor adds a
 * newline only if something was shown.
 */
#include "frameserver/cli/progress.h"

#include "frameserver/env/text.h"

namespace frameserve {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(200);

}  // namespace

std::string FormatProgress(int done, int total, double elapsed_seconds) {
  // Uses int64 so done * 100 cannot overflow int. For example, 120 of 250 gives 48; a total of
  // zero shows 100.
  const int percent = total > 0 ? static_cast<int>(int64_t{done} * 100 / total) : 100;
  char text[160];
  // With no time passed or no frame done there is no rate to show, so fps and time left are
  // dropped.
  if (elapsed_seconds <= 0 || done <= 0) {
    std::snprintf(text, sizeof text, "frame %d of %d (%d%%)", done, total, percent);
    return text;
  }
  const double fps = done / elapsed_seconds;
  std::snprintf(text, sizeof text, "frame %d of %d (%d%%), %.1f fps, %s left", done, total, percent, fps,
                FormatDuration((total - done) / fps).c_str());
  return text;
}

void ProgressLine::Update(int done, int total) {
  const Clock::time_point now = Clock::now();
  if (done < total && shown_length_ > 0 && now - last_shown_ < kInterval) return;
  last_shown_ = now;
  const std::string line = FormatProgress(done, total, std::chrono::duration<double>(now - started_).count());
  // For example, a 40-character line followed by a 35-character one gets 5 spaces to blank the old
  // tail.
  const size_t blank = shown_length_ > line.size() ? shown_length_ - line.size() : 0;
  std::fprintf(out_, "\r%s%*s", line.c_str(), static_cast<int>(blank), "");
  std::fflush(out_);
  shown_length_ = line.size();
  unfinished_ = true;
}

ProgressLine::~ProgressLine() {
  if (shown_length_ == 0) return;
  std::fputc('\n', out_);
  unfinished_ = false;
}

}  // namespace frameserve
