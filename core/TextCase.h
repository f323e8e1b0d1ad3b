// Upper-casing and case-insensitive comparison of UTF-8 text.
//
// One fixed, locale-independent mapping that keeps the byte length: ASCII
// letters, and every letter whose simple upper-case form has the same UTF-8
// length; all other bytes are left as they are. Offsets found in an
// upper-cased copy are therefore valid in the original, and indexes and
// ratings come out the same on every machine. Malformed sequences are copied
// unchanged, byte by byte.
#pragma once

#include <string>
#include <string_view>

std::string UpperCase(std::string_view text);
void UpperCaseInPlace(std::string& text);
// <0, 0, >0 as the upper-cased forms compare bytewise.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
