/*
 * Parses the tool's command line into a Command. ParseCommandLine takes the first word as a
 * command or as --help or --version, and finds the command's row in a table that holds its help
 * text, the options it accepts and an optional check of those options together. Parse walks the
 * remaining words through a Parser, which splits "--name=value" words and hands values to each
 * option's apply function. The same rows and options produce the help pages, so an option listed
 * for a command is both documented and accepted.
 */
#include "frameserver/cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "frameserver/env/text.h"

namespace frameserve {
namespace {

// Reads the words after the command one at a time; an option's apply function calls Value or
// Number to take its value, either the one attached with '=' or the following word.
class Parser {
 public:
  Parser(std::string_view command, std::span<const std::string> args) : command_(command), args_(args) {}

  // Returned, not thrown, so callers write throw Fail(...); for render it reads "render: -o OUT is
  // required; see 'frameserve render --help'".
  UsageError Fail(const std::string& what) const {
    return UsageError(std::string(command_) + ": " + what + "; see 'frameserve " + std::string(command_) + " --help'");
  }

  bool Done() const { return next_ == args_.size(); }

  // The next word; of "--name=value", the name, its value kept for Value().
  const std::string& Next() {
    // A value still attached here was never taken, so the previous option was a flag given as
    // "--flag=value".
    if (attached_) throw Fail(word_ + " takes no value");
    const std::string& arg = args_[next_++];
    const size_t equals = arg.find('=');
    // Only words starting with "--" and holding '=' are split; "-o=x" or a script named "a=b.avs"
    // come back whole.
    if (!arg.starts_with("--") || equals == std::string::npos) return arg;
    word_ = arg.substr(0, equals);
    attached_ = arg.substr(equals + 1);
    return word_;
  }

  // An attached value is moved into value_ so the returned reference outlives the reset; otherwise
  // the next word is taken as the value even if it starts with '-', which lets "-o -" name
  // standard output.
  const std::string& Value(const std::string& option) {
    if (attached_) {
      value_ = std::move(*attached_);
      attached_.reset();
      return value_;
    }
    if (Done()) throw Fail(option + " needs a value");
    return args_[next_++];
  }

  // Throws when the last option had a value attached that it does not take.
  void End() const {
    if (attached_) throw Fail(word_ + " takes no value");
  }

  int Number(const std::string& option, int least) {
    const std::string& text = Value(option);
    int value = 0;
    // from_chars needs the whole text to be digits with an optional minus: "5x", " 5" and "+5" are
    // refused, as is "--start=" with its empty value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least)
      throw Fail(option + " needs a whole number from " + std::to_string(least) + ", got '" + text + "'");
    return value;
  }

  // An option that takes a value may be given once: a second value would silently win otherwise.
  void Once(const std::string& option) {
    // Keyed by the option name alone, so "--start 1 --start=2" is caught as well.
    if (!given_.insert(option).second) throw Fail(option + " is given twice");
  }

 private:
  std::string_view command_;
  std::span<const std::string> args_;
  size_t next_ = 0;
  std::string word_;                    // the option of "--name=value"
  // An optional, so "--json=" with an empty value is still told apart from no value at all.
  std::optional<std::string> attached_;  // its value, until taken
  std::string value_;
  std::set<std::string> given_;  // options with a value seen so far
};

// One option as --help shows it and as the parser applies it.
struct Option {
  std::string_view name;   // "--start"
  std::string_view value;  // what it takes, as help names it ("N"); empty for a flag
  std::string_view help;   // a line break continues the text under itself
  // Called with the option's own name, which it uses in error messages, and the command being
  // filled.
  void (*apply)(Parser& parser, const std::string& name, Command& command);
};

void SetProgress(Parser& parser, ProgressMode mode, Command& command) {
  // Repeating the same mode is allowed; two different modes conflict, e.g. --quiet after
  // --progress.
  if (command.progress != ProgressMode::kAuto && command.progress != mode)
    throw parser.Fail("--progress and --quiet exclude each other");
  command.progress = mode;
}

const Option kScriptText{"-e", "TEXT", "the script itself, given on the command line",
                         [](Parser& p, const std::string& name, Command& c) { c.script_text = p.Value(name); }};
const Option kJson{"--json", "", "one JSON object in place of lines for a person to read",
                   [](Parser&, const std::string&, Command& c) { c.json = true; }};
const Option kNoIndexCache{"--no-index-cache", "", "index media files anew, neither reading nor writing the index cache",
                           [](Parser&, const std::string&, Command& c) { c.index_cache = false; }};
const Option kOutput{"-o", "OUT", "the file to write; it appears only once complete",
                     [](Parser& p, const std::string& name, Command& c) { c.output = p.Value(name); }};
const Option kStart{"--start", "N", "the first frame to write (default 0)",
                    [](Parser& p, const std::string& name, Command& c) { c.start = p.Number(name, 0); }};
const Option kCount{"--count", "N", "how many frames to write (default: to the end)",
                    [](Parser& p, const std::string& name, Command& c) { c.count = p.Number(name, 1); }};
const Option kProgress{"--progress", "", "show progress on stderr even when it is not a terminal",
                       [](Parser& p, const std::string&, Command& c) { SetProgress(p, ProgressMode::kOn, c); }};
const Option kQuiet{"--quiet", "", "show no progress",
                    [](Parser& p, const std::string&, Command& c) { SetProgress(p, ProgressMode::kOff, c); }};
const Option kVcodec{"--vcodec", "NAME",
                     ".mkv: the video encoder, any the FFmpeg libraries offer, or a format\n"
                     "(h264: its first encoder, as ffmpeg picks it)",
                     [](Parser& p, const std::string& name, Command& c) { c.vcodec = p.Value(name); }};
const Option kAcodec{"--acodec", "NAME", ".mkv: the audio encoder",
                     [](Parser& p, const std::string& name, Command& c) { c.acodec = p.Value(name); }};
const Option kPort{"--port", "N", "the port to listen on (default: a free one)",
                   [](Parser& p, const std::string& name, Command& c) {
                     c.port = p.Number(name, 1);
                     // Number has already refused anything below 1, so the port ends up within 1
                     // to 65535.
                     if (c.port > 65535) throw p.Fail("--port must be at most 65535, got " + std::to_string(c.port));
                   }};

// Why an output takes no encoder: every format but Matroska is written as the clip holds it. Empty for
// Matroska, and for a name whose format the render itself refuses.
std::string_view WithoutEncoders(const std::string& output) {
  // The "-" output is standard output, which is written as Y4M.
  if (output == "-") return "Y4M video is written uncompressed";
  // Lowercased, so "CLIP.WAV" is treated like "clip.wav".
  const std::string extension = Lowercase(std::filesystem::path(output).extension().string());
  if (extension == ".y4m") return "Y4M video is written uncompressed";
  if (extension == ".wav") return "WAV audio is written uncompressed, in the clip's own sample type";
  if (extension == ".png") return "a PNG is one picture, compressed without loss by libpng";
  return "";
}

// Runs after all options are parsed, so -o may come before or after --vcodec.
void CheckRender(const Parser& parser, Command& command) {
  if (command.output.empty()) throw parser.Fail("-o OUT is required");
  const std::string_view why = WithoutEncoders(command.output);
  // Either encoder option given for a non-Matroska output fails, e.g. "--vcodec h264 -o a.wav" is
  // refused with the WAV reason.
  for (const auto& [option, value] : {std::pair{"--vcodec", &command.vcodec}, std::pair{"--acodec", &command.acodec}})
    if (!value->empty() && !why.empty())
      throw parser.Fail(std::string(option) + " does not apply to '" + command.output + "': " + std::string(why) +
                        "; encoders are chosen for .mkv only");
}

// One command: its help and the options it takes. A new command is a row here.
struct CommandRow {
  std::string_view name;
  Command::Kind kind;
  std::string_view summary;  // its line in the tool's help
  std::string_view usage;    // after "usage: frameserve "
  std::string_view about;    // what it does, before the list of options
  std::string_view script;   // what SCRIPT may be
  std::vector<const Option*> options;
  void (*check)(const Parser& parser, Command& command);  // what the options must be together; may be null
};

const std::vector<CommandRow>& Commands() {
  // Built once, on first use, and read by both the help text and the parser.
  static const std::vector<CommandRow> rows = {
      {"info", Command::Kind::kInfo, "print the properties of a script's clip",
       "info (SCRIPT | -e TEXT) [--json] [--no-index-cache]",
       "Prints the properties of the clip a script makes.\n",
       "a script file, or a media file (opened as MediaSource)",
       {&kScriptText, &kJson, &kNoIndexCache}, nullptr},
      {"render", Command::Kind::kRender,
       "write a script's clip to a file (.y4m, .wav, .png, .mkv) or to standard output",
       "render (SCRIPT | -e TEXT) -o OUT [--start N] [--count N]\n"
       "                         [--progress | --quiet] [--vcodec NAME] [--acodec NAME]\n"
       "                         [--no-index-cache]",
       "Writes the clip a script makes; the extension of OUT chooses the format:\n"
       "  .y4m  the video, uncompressed (OUT '-' writes it to standard output)\n"
       "  .wav  the audio, in the clip's own sample type\n"
       "  .png  one frame (--start, default 0) as 8-bit RGB\n"
       "  .mkv  video and audio, lossless by default (FFV1; FLAC, or PCM for 8-bit, 32-bit and float)\n"
       "FRAMESERVE_DECODE_CACHE_MIB=N: MiB of decoded pictures MediaSource keeps for steps back (256).\n",
       "a script file, or a media file (opened as MediaSource)",
       {&kScriptText, &kOutput, &kStart, &kCount, &kProgress, &kQuiet, &kVcodec, &kAcodec, &kNoIndexCache},
       CheckRender},
      {"preview", Command::Kind::kPreview,
       "step through a script's clip in a web browser, seeing and hearing each frame",
       "preview (SCRIPT | -e TEXT) [--port N] [--no-index-cache]",
       "Serves a page on this machine that shows the clip a script makes frame by frame, with its sound.\n"
       "Prints the page's address (http://127.0.0.1:PORT/?token=TOKEN) as the first line and serves until\n"
       "interrupted (Ctrl-C). Only that address, token included, is let in.\n"
       "FRAMESERVE_DECODE_CACHE_MIB=N: MiB of decoded pictures MediaSource keeps, so that after the first\n"
       "step back into a group of pictures the next steps back are not decoded again (default 256).\n",
       "a script file; R on the page reads it again",
       {&kScriptText, &kPort, &kNoIndexCache}, nullptr},
      {"sync", Command::Kind::kSync, "measure how far a script's sound is from its picture, by flashes and beeps",
       "sync (SCRIPT | -e TEXT) [--json] [--progress | --quiet] [--no-index-cache]",
       "Reads the clip a script makes straight through and finds flashes (a frame much brighter than the\n"
       "one before) and beeps (the onset of a tone burst, to the sample). Pairs each beep with the nearest\n"
       "flash and prints, per pair, the frame, the picture and sound times and the offset (sound less\n"
       "picture: positive means the sound is late), then the median offset, the worst and the drift.\n",
       "a script file, or a media file (opened as MediaSource)",
       {&kScriptText, &kJson, &kProgress, &kQuiet, &kNoIndexCache}, nullptr},
  };
  return rows;
}

constexpr size_t kHelpColumn = 20;  // where the text of an option's line starts

// Indents the words by two spaces and pads to kHelpColumn, keeping at least two spaces after long
// words: "  --start N" (11 characters) is padded to 20, and "  --no-index-cache" (18) also to 20.
std::string HelpLine(std::string_view words, std::string_view text) {
  std::string line = "  " + std::string(words);
  line.resize(std::max(line.size() + 2, kHelpColumn), ' ');
  // Each newline in the text continues on a new line indented to the same column, so multi-line
  // help stays aligned.
  for (const char c : text) line += c == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, c);
  return line + "\n";
}

std::string ToolHelp() {
  std::string help =
      "usage: frameserve COMMAND [OPTIONS]\n"
      "\n"
      "Runs a script of video filters (plug-ins such as soundtrace.so included) on real media.\n"
      "\n"
      "       frameserve --version\n"
      "\n"
      "commands:\n";
  for (const CommandRow& row : Commands()) {
    std::string name(row.name);
    // Command names are padded to eight characters with at least one space: "render" gets two
    // spaces, "preview" one.
    name.resize(std::max<size_t>(name.size() + 1, 8), ' ');
    help += "  " + name + std::string(row.summary) + "\n";
  }
  return help + "\n'frameserve COMMAND --help' tells more about each.\n";
}

std::string CommandHelp(const CommandRow& row) {
  std::string help = "usage: frameserve " + std::string(row.usage) + "\n\n" + std::string(row.about) + "\n";
  // The SCRIPT line comes first, then one line per option in the row's order.
  help += HelpLine("SCRIPT", row.script);
  for (const Option* option : row.options)
    help += HelpLine(std::string(option->name) + (option->value.empty() ? "" : " " + std::string(option->value)),
                     option->help);
  return help;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

bool WantsHelp(std::span<const std::string> args) {
  for (const std::string& arg : args)
    if (IsHelp(arg)) return true;
  return false;
}

Command Parse(const CommandRow& row, std::span<const std::string> args) {
  Parser parser(row.name, args);
  Command command;
  command.kind = row.kind;
  while (!parser.Done()) {
    const std::string& arg = parser.Next();
    // Any word not starting with '-' is the script path, and only one is allowed; a bare "-" is
    // looked up as an option and reported as unknown.
    if (!arg.starts_with("-")) {
      if (!command.script_path.empty()) throw parser.Fail("unexpected argument '" + arg + "'");
      command.script_path = arg;
      continue;
    }
    const auto option = std::find_if(row.options.begin(), row.options.end(),
                                     [&](const Option* o) { return o->name == arg; });
    if (option == row.options.end()) throw parser.Fail("unknown option '" + arg + "'");
    // Only options that take a value are limited to one use; flags such as --json may repeat.
    if (!(*option)->value.empty()) parser.Once(arg);
    const std::string name = arg;  // Next() may reuse the storage arg refers to
    (*option)->apply(parser, name, command);
  }
  // Catches a flag with an attached value in the last word, which no later Next call would see.
  parser.End();
  // Exactly one script source is required: the path or -e.
  if (command.script_text && !command.script_path.empty())
    throw parser.Fail("give a script file or -e TEXT, not both");
  if (!command.script_text && command.script_path.empty()) throw parser.Fail("give a script file or -e TEXT");
  // The row's own check runs last, once the script source is known to be valid.
  if (row.check) row.check(parser, command);
  return command;
}

// Only the help text is set on an otherwise default Command.
Command Help(std::string text) {
  Command command;
  command.help = std::move(text);
  return command;
}

}  // namespace

Command ParseCommandLine(std::span<const std::string> args) {
  // An empty command line is a usage error rather than help.
  if (args.empty()) throw UsageError("no command given; see 'frameserve --help'");
  const std::string& name = args.front();
  const std::span<const std::string> rest = args.subspan(1);
  // Help and --version are recognized here only as the first word; help elsewhere is handled per
  // command.
  if (IsHelp(name)) return Help(ToolHelp());
  if (name == "--version") {
    // Nothing may follow --version, not even another option.
    if (rest.size() > 0) throw UsageError("--version takes nothing after it; see 'frameserve --help'");
    Command command;
    command.kind = Command::Kind::kVersion;
    return command;
  }
  for (const CommandRow& row : Commands())
    if (row.name == name) return WantsHelp(rest) ? Help(CommandHelp(row)) : Parse(row, rest);
  throw UsageError("unknown command '" + name + "'; see 'frameserve --help'");
}

}  // namespace frameserve
