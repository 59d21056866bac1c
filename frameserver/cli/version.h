// What `frameserve --version` prints: what a bug report needs to say which build did what.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace frameserve {

// The tool's version, the FFmpeg libraries it runs with (as loaded, which may differ from those it was
// built against) and the plug-ins it loaded, one line each.
std::string VersionText(const std::set<std::filesystem::path>& plugins);

}  // namespace frameserve
