/*
 * Turns any failure into the single line the tool prints.
 */
#include "frameserver/env/errors.h"

#include <new>

namespace frameserve {

std::string ErrorLine(std::string_view what) {
  std::string line = "frameserve: ";
  line += what;
  // Line ends in what() become spaces, so a multi-line message still prints as one line.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

std::string ErrorLine(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return ErrorLine("out of memory");
  } catch (const std::exception& e) {
    return ErrorLine(e.what());
  } catch (...) {
    return ErrorLine("failed with an error of unknown kind");
  }
}

}  // namespace frameserve
