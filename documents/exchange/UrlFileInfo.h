// What the upload operations say about a URL: the texts of the downloader's
// result codes, the content type a response names, and the URL's place as
// the messages show it.
//
// Result codes are libcurl's (core/ogeturl.h): the ones that have a meaning
// users know get a short text, every other code is shown in decimal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ogeturl.h"  // ContentTypeOfHeaders

// "invalid URL", "cannot connection to server", "connection timed out", ...;
// the code in decimal when it has no text.
std::string UrlMonErrorText(int32_t code);


// The URL's path and extra part, its last 40 characters behind "..." when
// longer; `host` gets the host. The URL itself (shortened alike) when it
// does not parse.
std::string ShortUrlPlace(const std::string& url, std::string* host = nullptr);

// The extension (with its ".") of the last name in a URL's path; empty
// when that name has none.
std::string UrlPathExtension(const std::string& url);
