// frameserve: runs scripts of video filters on real media. The work lives in frameserve_cli.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "frameserver/cli/app.h"
#include "frameserver/cli/command_line.h"
#include "frameserver/cli/process.h"
#include "frameserver/env/errors.h"

namespace {

int Report(const char* what, int status) {
  std::fprintf(stderr, "%s\n", frameserve::ErrorLine(what).c_str());
  return status;
}

int Run(const std::vector<std::string>& args) {
  try {
    return frameserve::RunTool(args);
  } catch (const frameserve::ClosedPipe&) {
    // Nothing more can be said to a reader that has gone: end as a writer that SIGPIPE stops does.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    return 128 + SIGPIPE;
  } catch (const frameserve::UsageError& error) {
    return Report(error.what(), 2);
  } catch (const std::bad_alloc&) {
    return Report("out of memory", 1);
  } catch (const std::exception& error) {
    return Report(error.what(), 1);
  } catch (...) {
    return Report("failed with an error of unknown kind", 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    frameserve::SetUpProcess();
  } catch (const std::exception& error) {
    return Report(error.what(), 1);
  }
  return frameserve::OnLargeStack([&args] { return Run(args); });
}
