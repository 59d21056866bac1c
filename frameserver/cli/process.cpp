#include "frameserver/cli/process.h"

extern "C" {
#include <libavutil/log.h>
}

#include "frameserver/writers/output_file.h"

namespace frameserve {

void SetUpProcess() {
  IgnoreWriteSignals();
  av_log_set_level(AV_LOG_QUIET);
}

}  // namespace frameserve
