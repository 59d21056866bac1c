// `frameserve preview`: serves the script's clip to a browser until told to stop.
#pragma once

#include <functional>
#include <string>

#include "frameserver/preview/session.h"

namespace frameserve {

// Runs the script, listens on 127.0.0.1:port (0: a free port), hands the page's address to
// print_address and serves until SIGINT, SIGTERM or SIGHUP, then stops cleanly. Throws the script's
// error, or IoError when it cannot listen, before anything is printed.
void RunPreview(PreviewScript script, int port, const std::function<void(const std::string&)>& print_address);

}  // namespace frameserve
