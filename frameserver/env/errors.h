// The host's errors. what() is always one finished line, ready to print after "frameserve: ".
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace frameserve {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A script that cannot run: bad syntax, an unknown function, a bad argument, a filter's own error.
class ScriptError : public Error {
 public:
  using Error::Error;
};

// Media that cannot be opened or decoded.
class MediaError : public Error {
 public:
  using Error::Error;
};

// A file that cannot be read or written.
class IoError : public Error {
 public:
  using Error::Error;
};

// The reader of a pipe we write to has gone (`render -o - | head`): nothing failed that the user needs
// told, so the tool ends quietly, as cat does.
class ClosedPipe : public IoError {
 public:
  using IoError::IoError;
};

// The one line the tool prints for a failure: "frameserve: " and the text, line ends made spaces.
std::string ErrorLine(std::string_view what);
// The same for any exception: its what(), "out of memory", or a word that its kind is unknown.
std::string ErrorLine(const std::exception_ptr& error);

}  // namespace frameserve
