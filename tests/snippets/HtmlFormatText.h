// Builds "HTML Format" clipboard text with true byte offsets, as a browser
// puts it on the clipboard.
#pragma once

#include <cstdio>
#include <string>

namespace snippettest {

// Puts a header of byte offsets in front of an HTML page, with the fragment between two marker
// comments; the offsets count from the start of the whole text, so they include the header itself.
struct THtmlFormatParts {
  std::string Before = "<html><head><title>Optics page</title></head><body>\r\n";
  std::string Fragment;
  std::string After = "\r\n</body></html>";
  std::string SourceUrl = "http://h/d/p.htm";
  bool Selection = true;  // write StartSelection / EndSelection
};

inline std::string MakeHtmlFormat(const THtmlFormatParts& parts) {
  const std::string markers[2] = {"<!--StartFragment-->", "<!--EndFragment-->"};
  const std::string body = parts.Before + markers[0] + parts.Fragment + markers[1] + parts.After;
  auto header = [&](int startHtml) {
    // With the default Before of 53 bytes and the 20-byte start marker, the fragment begins 73
    // bytes after startHtml.
    const int startFragment = startHtml + static_cast<int>(parts.Before.size() + markers[0].size());
    const int endFragment = startFragment + static_cast<int>(parts.Fragment.size());
    const int endHtml = startHtml + static_cast<int>(body.size());
    char text[400];
    if (parts.Selection)
      std::snprintf(text, sizeof text,
                    "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\nEndFragment:%010d\r\n"
                    "StartSelection:%010d\r\nEndSelection:%010d\r\n",
                    startHtml, endHtml, startFragment, endFragment, startFragment, endFragment);
    else
      std::snprintf(text, sizeof text,
                    "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\nEndFragment:%010d\r\n",
                    startHtml, endHtml, startFragment, endFragment);
    // Qt's drags name no source: then the line is left out.
    return std::string(text) + (parts.SourceUrl.empty() ? std::string() : "SourceURL:" + parts.SourceUrl + "\r\n");
  };
  // The first pass is needed just for its length. Offsets are padded to ten digits, so the second
  // header is equally long and its offsets are true.
  const std::string first = header(0);
  return header(static_cast<int>(first.size())) + body;
}

}  // namespace snippettest
