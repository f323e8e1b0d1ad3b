/*
 * Turns download result codes and URLs into short texts for messages, and finds the extension in a
 * URL. The two URL functions split their input with CrackURL and fall back to the whole text when
 * it does not parse, so they return something usable for malformed input too. Nothing here touches
 * the network or keeps state.
 */
#include "documents/exchange/UrlFileInfo.h"

#include <curl/curl.h>

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"

// Several codes share one text, so the text cannot be turned back into a code. Codes not listed,
// CURLE_OK among them, come out as digits.
std::string UrlMonErrorText(int32_t code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
      return "invalid URL";
    case CURLE_NO_CONNECTION_AVAILABLE:
      return "no session";
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return "cannot connection to server";
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_HTTP_RETURNED_ERROR:
      return "requested resource not found";
    case CURLE_GOT_NOTHING:
      return "data not available";
    case CURLE_PARTIAL_FILE:
    case CURLE_WRITE_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return "download failure";
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_AUTH_ERROR:
      return "authentication required";
    case CURLE_BAD_CONTENT_ENCODING:
      return "no valid media";
    case CURLE_OPERATION_TIMEDOUT:
      return "connection timed out";
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_WEIRD_SERVER_REPLY:
      return "invalid request";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "protocol unknown";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return "security problem";
    case CURLE_FILE_COULDNT_READ_FILE:
    case CURLE_READ_ERROR:
      return "cannot load data";
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
      return "cannot instantiate object";
    case CURLE_TOO_MANY_REDIRECTS:
      return "redirect failed";
    default:
      return std::to_string(code);
  }
}

std::string ShortUrlPlace(const std::string& url, std::string* host) {
  TURLParts parts;
  std::string place = url;
  if (CrackURL(url, parts)) place = parts.Path + parts.Extra;
  // The host is written before the early return, so the caller gets it for short places as well.
  if (host) *host = parts.Host;
  if (place.size() <= 40) return place;
  // The last 40 bytes, moved on to the start of a character.
  size_t from = place.size() - 40;
  while (from < place.size() && (static_cast<unsigned char>(place[from]) & 0xC0) == 0x80) ++from;
  // A place of 60 bytes is cut at offset 20 and comes out as 43 bytes with the dots. When the cut
  // falls inside a UTF-8 character, its remaining bytes are skipped and the result is a little
  // shorter.
  return "..." + place.substr(from);
}

// Only the name after the last slash counts: "/files/report.pdf" gives ".pdf", while
// "/v1.2/report" gives nothing. Unlike UploadNameExtension, a name ending in a dot gives an empty
// result, not ".".
std::string UrlPathExtension(const std::string& url) {
  TURLParts parts;
  const std::string path = CrackURL(url, parts) ? parts.Path : url;
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return {};
  return name.substr(dot);
}
