// The background image of a page for "Save Background as Project
// Resource...": the body's background attribute made absolute against the
// page's address. Only relative addresses and http, https and file images
// are offered; any other scheme (javascript, mailto, ftp, ...) gives none.
#pragma once

#include <string>

// Empty when the attribute is empty, names another scheme, the page has no
// address, or the two do not make a valid address.
std::string BackgroundImageUrl(const std::string& backgroundAttribute, const std::string& pageUrl);
