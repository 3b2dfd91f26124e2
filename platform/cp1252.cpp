/*
 * Converts between Windows-1252 and Unicode by giving each byte one code point: only 0x80 to 0x9F
 * go through the table, every other byte is its own code point. Encoding walks the bytes into
 * UTF-8 or UTF-16; decoding reads one UTF-8 sequence at a time and maps it back through the same
 * table.
 */
#include "platform/cp1252.h"

#include <cstdint>

namespace {

// Unicode code points of the bytes 0x80 to 0x9F; the undefined ones map to
// the C1 control of the same number.
const std::uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::uint32_t CodePointOf(unsigned char byte) {
  // Index by offset from 0x80: byte 0x80 reads entry 0, 0x20AC.
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

void AppendUtf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Three bytes always suffice: the largest code point here is U+2122, below 0x10000.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Returns the Windows-1252 byte for a code point, or -1 when there is none.
int ByteOf(std::uint32_t cp) {
  // These ranges equal their code points; a C1 code point such as U+0080 is not among them.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    // Reverse table search: U+20AC gives 0x80, and the five undefined bytes' C1 controls give
    // their own byte back.
    if (kHighControls[i] == cp) return 0x80 + i;
  }
  return -1;
}

// Decodes one UTF-8 sequence at text[pos]; returns its length, 0 when invalid.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, std::uint32_t& cp) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1Fu, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0Fu, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07u, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the text's end is invalid.
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3Fu);
  }
  // Rejects overlong forms (C0 80 decodes to 0, under 0x80), values past Unicode and surrogates.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

void Cp1252ToUtf8(std::string_view text, std::string& utf8) {
  for (char c : text) AppendUtf8(CodePointOf(static_cast<unsigned char>(c)), utf8);
}

std::u16string Cp1252ToUtf16(std::string_view text) {
  std::u16string utf16;
  utf16.reserve(text.size());
  for (char c : text) utf16 += static_cast<char16_t>(CodePointOf(static_cast<unsigned char>(c)));
  return utf16;
}

bool Utf8ToCp1252(std::string_view utf8, std::string& text) {
  // On false, text keeps the bytes converted before the failing sequence.
  text.clear();
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::uint32_t cp = 0;
    const std::size_t length = DecodeUtf8(utf8, pos, cp);
    if (length == 0) return false;
    const int byte = ByteOf(cp);
    if (byte < 0) return false;
    text += static_cast<char>(byte);
    pos += length;
  }
  return true;
}
