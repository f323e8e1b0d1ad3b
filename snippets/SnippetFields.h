// The snippet record's two small fields as the snippet pages use them. The
// record's 8-bit field (named Colour) carries the share byte: 0 to 100 per
// cent of the source page, 255 for a source outside the program's browser.
// Its 32-bit field (named Share) carries the background colour, 0x00BBGGRR.
// The project's preview pages read the share byte the same way.
#pragma once

#include <cstdint>

#include "core/records/EnumSnippets.h"

inline constexpr uint8_t kShareExternal = 255;
inline constexpr uint32_t kSnippetWhite = 0x00FFFFFF;

inline uint8_t SnippetShare(const TEnumSnippet& snippet) { return snippet.Colour; }
inline void SetSnippetShare(TEnumSnippet& snippet, uint8_t share) { snippet.Colour = share; }
inline uint32_t SnippetBackColour(const TEnumSnippet& snippet) { return snippet.Share; }
inline void SetSnippetBackColour(TEnumSnippet& snippet, uint32_t colour) { snippet.Share = colour; }
