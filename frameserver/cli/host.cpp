#include "frameserver/cli/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/filters/filters.h"
#include "frameserver/script/interpreter.h"
#include "frameserver/sources/sources.h"

namespace frameserve {
namespace {

// LoadPlugin("path"): a plug-in's functions, from the script on. A relative path is taken from the
// working directory.
AVSValue LoadPlugin(AVSValue args, void* user_data, IScriptEnvironment* env) {
  static_cast<PluginLoader*>(user_data)->Load(args[0].AsString(""), *env);
  static_cast<ScriptEnvironment*>(env)->NoteInput(args[0].AsString(""));
  return AVSValue();
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kSniffBytes = 1 << 16;

// A script is UTF-8 text: control bytes other than line and tab spacing, or bytes that UTF-8 does not
// allow, mark a media file. A sequence cut off by the end of what was read still counts as text.
bool IsText(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
    const int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || c == 0x7F) return false;
    for (int k = 1; k < length && i + k < bytes.size(); ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 0x2) return false;
    i += static_cast<size_t>(length);
  }
  return true;
}

// What the file at path is when it is not a file to read, as messages say it; nothing for a regular file.
const char* NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return nullptr;
}

// A script or media file must be a regular file that holds something: a pipe or a device would be read
// until its writer ends, which may be never, and nothing in an empty file tells script from media. It is
// opened without waiting (opening a FIFO waits for a writer) and examined once open, so what is read is
// what was examined.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> OpenInputFile(const std::string& path) {
  const auto fail = [&](const std::string& why) { return IoError("cannot open '" + path + "': " + why); };
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw fail(errno == ENOENT ? "no such file" : std::strerror(errno));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fdopen(fd, "rb"), std::fclose);
  if (!file) {
    close(fd);
    throw fail(std::strerror(errno));
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) throw fail(std::strerror(errno));
  if (const char* what = NotAFile(status.st_mode)) throw fail(std::string("it is ") + what + ", not a regular file");
  if (status.st_size == 0) throw fail("empty file");
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file;
}

// The script in a file; nullopt when the file holds media rather than text. Only the start of a media
// file is read.
std::optional<std::string> ReadScriptFile(const std::string& path) {
  const auto file = OpenInputFile(path);
  std::string text;
  char buffer[kSniffBytes];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    if (text.empty() && !IsText(std::string_view(buffer, got))) return std::nullopt;
    text.append(buffer, got);
  }
  if (std::ferror(file.get())) throw IoError("cannot read script '" + path + "': " + std::strerror(errno));
  return text;
}

}  // namespace

std::filesystem::path ExecutableDirectory() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw Error("cannot find the tool's own path in /proc/self/exe: " + error.message());
  return self.parent_path();
}

Host::Host(const std::filesystem::path& executable_dir, const char* search_path, const MediaSettings& media)
    : media_(media) {
  RegisterSources(env_, media_);
  RegisterFilters(env_);
  env_.AddFunction("LoadPlugin", "s", LoadPlugin, &loader_);
  for (const std::filesystem::path& directory : PluginDirectories(executable_dir, search_path))
    loader_.LoadDirectory(directory, env_);
}

HostClip Host::ScriptClip(const Command& command) {
  env_.ForgetInputs();
  std::optional<std::string> text = command.script_text;
  if (!text) {
    text = ReadScriptFile(command.script_path);
    env_.NoteInput(command.script_path);
  }
  if (!text) {  // a media file given in place of a script
    const std::vector<Argument> args = {{"", AVSValue(command.script_path.c_str())}};
    return env_.Invoke("MediaSource", args).ToHostClip();
  }
  // Editors on Windows start UTF-8 files with a byte-order mark (and end lines with CR LF, which the
  // script language reads as spacing).
  std::string_view script = *text;
  if (script.starts_with(kByteOrderMark)) script.remove_prefix(kByteOrderMark.size());
  const ScriptValue value = RunScript(env_, script);
  if (!value.IsClip())
    throw ScriptError("the script's value is " + TypeWithArticle(value.plain.Type()) + ", not a clip");
  return value.ToHostClip();
}

}  // namespace frameserve
