// frameserve: runs scripts of video filters on real media. The work lives in frameserve_cli.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "frameserver/cli/app.h"
#include "frameserver/cli/command_line.h"
#include "frameserver/cli/process.h"
#include "frameserver/env/errors.h"

int main(int argc, char** argv) {
  try {
    frameserve::SetUpProcess();
    return frameserve::RunTool(std::vector<std::string>(argv + 1, argv + argc));
  } catch (...) {
    std::fprintf(stderr, "%s\n", frameserve::ErrorLine(std::current_exception()).c_str());
    try {
      throw;
    } catch (const frameserve::UsageError&) {
      return 2;
    } catch (...) {
      return 1;
    }
  }
}
