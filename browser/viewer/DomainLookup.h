// The address box's domain-lookup button: the host of the address shown,
// without a leading "www." (any case), put into the "WhoIsURL" setting in
// place of every "<DOMAIN>" (any case) and opened in a new tab. Whatever
// stops it is said in an information box.
#pragma once

#include <functional>
#include <string>

inline constexpr const char* kNoUrlForLookup = "No URL for a domain lookup";
inline constexpr const char* kNoHostForLookup = "Cannot perform a domain lookup on this URL";
inline constexpr const char* kNoDomainPlaceholder =
    "Missing '<DOMAIN>' in domain lookup query URL - right click icon to change setting";

// The lookup address for the address box's text, or false with the message
// that says why there is none.
bool DomainLookupUrl(const std::string& addressText, const std::string& whoIsUrl, std::string& lookupUrl,
                     std::string& message);

// The button: opens the lookup through `openInNewTab` or shows the message.
void frmHtmlViewerbtnWhoIsClick(const std::string& addressText, const std::string& whoIsUrl,
                                const std::function<void(const std::string& url)>& openInNewTab);
