// frameserve: runs scripts of video filters on real media. The work lives in frameserve_cli.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "frameserver/cli/app.h"
#include "frameserver/cli/command_line.h"
#include "frameserver/cli/process.h"
#include "frameserver/env/errors.h"

namespace {

// Prints the failure's one line; a usage error ends with 2, any other failure with 1.
int Report() {
  std::fprintf(stderr, "%s\n", frameserve::ErrorLine(std::current_exception()).c_str());
  try {
    throw;
  } catch (const frameserve::UsageError&) {
    return 2;
  } catch (...) {
    return 1;
  }
}

int Run(const std::vector<std::string>& args) {
  try {
    return frameserve::RunTool(args);
  } catch (const frameserve::ClosedPipe&) {
    // Nothing more can be said to a reader that has gone: end as a writer that SIGPIPE stops does.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    return 128 + SIGPIPE;
  } catch (...) {
    return Report();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    frameserve::SetUpProcess();
  } catch (...) {
    return Report();
  }
  return frameserve::OnLargeStack([&args] { return Run(args); });
}
