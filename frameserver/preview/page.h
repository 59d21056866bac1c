// The preview's page: HTML, CSS and JavaScript built into the tool, nothing fetched from elsewhere.
#pragma once

#include <string>

namespace frameserve {

// The page, its style and script inline.
std::string PreviewPage();

// What the page may load and run: its own inline style and script, and requests to us alone. No other
// page may frame it.
inline constexpr const char* kPageSecurityPolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace frameserve
