// The texts of an outgoing mail: recipient lists as the user types them,
// the SMTP client's "address|name" entries, body lines wrapped for the wire
// and the lines of a signature file.
//
// A recipient text is a list of entries separated by ";", "," or blanks;
// an entry is a name followed by the address in angle brackets, or a bare
// address. Everything here counts characters, not bytes: a UTF-8 sequence
// is never cut.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Longest line WrapText makes, and the distance within which a line break
// of the text ends the line instead (room for its CR LF).
inline constexpr size_t kMailLineLength = 72;
inline constexpr size_t kMailBreakReach = 74;

// The entries of a recipient text: from each start (after blanks, "," and
// ";") up to the first "@" that follows and on to the next blank, "," or
// ";" (or the end). A name with blanks before "<address>" stays one entry.
std::vector<std::string> SplitAddresses(std::string_view text);

// Each entry as "address|name": the name is the text before the first "<"
// (trimmed, empty without one), the address what follows it with one
// trailing ">" removed (trimmed).
std::vector<std::string> ToSmtpAddresses(const std::vector<std::string>& entries);

// The text in lines of at most kMailLineLength characters. A line break
// within the first kMailBreakReach characters ends the line there (the LF
// and a CR before it are dropped); otherwise a full line is cut after its
// last blank, or hard at the limit when it has none. The lines joined give
// the text without the dropped line breaks.
std::vector<std::string> WrapText(std::string_view text);

// The lines of a signature file to append to a body: an empty line, then
// the file's text wrapped by WrapText, with the end-of-file character (26)
// that some editors leave after the last line dropped.
std::vector<std::string> SignatureLines(std::string_view fileBytes);

// The check made before sending: the first "@" of the text has at least one
// character before it and at least one after it.
bool PlausibleAddress(std::string_view text);
// What a refused address is told with (the address for %s).
inline constexpr const char* kAddressInvalidText =
    "\"%s\" is an invalid email address - correct format is \"username@hostserver\"";

// The From field read as "Name <address>" (the address ends at the first
// ">") or as a bare address (no name).
void ParseSender(std::string_view text, std::string& name, std::string& address);

// One recipient as the fields show it: "Name <address>", or the bare
// address when there is no name (unless alwaysBracket asks for the
// "Name <address>" form even with an empty name).
std::string RecipientText(const std::string& name, const std::string& address, bool alwaysBracket = false);
