// The "HTML Format" block: header lines "Key:value" (Version, StartHTML,
// EndHTML, StartFragment, EndFragment, StartSelection, EndSelection; the
// offsets are byte offsets from the start of the block), optionally ended
// by a "SourceURL:" line, followed by the UTF-8 document.
//
// Blocks come from other programs: an offset that is missing, not a number,
// negative, past the end of the block, or that ends before it starts, makes
// the result empty.
#pragma once

#include <string>

#include "ui/dragdrop/ClipboardFormats.h"

// The document bytes from StartHTML up to (not including) EndHTML, as
// UTF-8 text up to the first NUL. Missing selection offsets take the
// fragment's; without a fragment start the result is empty.
std::string HtmlFormatToHtml(const TGlobalHandle& handle);

// The text after "SourceURL:" when the header names the selection, the
// fragment start and the document; empty otherwise.
std::string HtmlFormatSourceURL(const TGlobalHandle& handle);

// A block for the document, its fragment and selection being the whole
// document; the source URL line is left out when the URL is empty.
std::string MakeHtmlFormat(const std::string& html, const std::string& sourceUrl);
