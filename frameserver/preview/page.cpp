/*
 * Builds the preview page by putting the built-in CSS and script in place of their marker
 * comments.
 */
#include "frameserver/preview/page.h"

#include <string_view>

#include "frameserver/preview/page_assets.h"

namespace frameserve {
namespace {

void Replace(std::string& text, std::string_view marker, std::string_view by) {
  const size_t at = text.find(marker);
  // Only the first marker is replaced; a missing one leaves the page as it is.
  if (at != std::string::npos) text.replace(at, marker.size(), by);
}

}  // namespace

std::string PreviewPage() {
  std::string page(kPageHtml);
  Replace(page, "/* page.css */", kPageCss);
  Replace(page, "/* page.js */", kPageJs);
  return page;
}

}  // namespace frameserve
