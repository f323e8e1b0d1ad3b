// Port lists as the settings and the server's switches write them.
//
// A packed port list is a byte string of u32 port numbers (little-endian),
// 4 bytes each. A text port list holds entries separated by blanks, tabs,
// commas or semicolons, each "host:port" or a port alone (any host).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TPortRec {
  std::string Host;  // empty = any host
  int32_t Port = 0;  // 0..65535
};

// Every run of digits in the text that forms a number from 1 to 65535, in
// order; everything else is skipped. False when none was found.
bool ParsePortNumbers(std::string_view text, std::string& packed);
std::string PortNumbersToStr(std::string_view packed);  // "80;443"

// Entries whose port is not a whole number from 0 to 65535 are skipped.
// False when no entry was taken.
bool ParsePortList(std::string_view text, std::vector<TPortRec>& ports);
std::string PortRecToStr(const TPortRec& rec);  // "host:80", or "*:80" for any host
