/*
 * Builds the version text: the tool's version, the five FFmpeg libraries' versions as the loaded
 * libraries report them, then one line per plug-in path, or a line saying none was found.
 */
#include "frameserver/cli/version.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace frameserve {
namespace {

// "59.27.100" from FFmpeg's packed version number.
std::string Dotted(unsigned version) {
  // FFmpeg's macros unpack the major, minor and micro fields from the single packed number.
  return std::to_string(AV_VERSION_MAJOR(version)) + "." + std::to_string(AV_VERSION_MINOR(version)) + "." +
         std::to_string(AV_VERSION_MICRO(version));
}

}  // namespace

std::string VersionText(const std::set<std::filesystem::path>& plugins) {
  // FRAMESERVE_VERSION must be a string literal, since it is joined to the literals around it at
  // compile time.
  std::string text = "frameserve " FRAMESERVE_VERSION "\n";
  text += "FFmpeg libraries: libavformat " + Dotted(avformat_version()) + ", libavcodec " + Dotted(avcodec_version()) +
          ", libavutil " + Dotted(avutil_version()) + ", libswscale " + Dotted(swscale_version()) +
          ", libswresample " + Dotted(swresample_version()) + "\n";
  if (plugins.empty()) text += "plug-in: none found\n";
  // A std::set lists the paths sorted and once each.
  for (const std::filesystem::path& plugin : plugins) text += "plug-in: " + plugin.string() + "\n";
  return text;
}

}  // namespace frameserve
