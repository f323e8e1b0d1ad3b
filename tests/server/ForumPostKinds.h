// The kind bits of a forum post, as the forum tests build posts.
#pragma once

#include <cstdint>

inline constexpr uint8_t kMessage = 0x02, kReply = 0x08, kNote = 0x10;
