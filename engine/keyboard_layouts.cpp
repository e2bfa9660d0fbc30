#include "engine/keyboard_layouts.hpp"

#include <array>
#include <utility>

#include "engine/unicode.hpp"

namespace zeran {

namespace {

struct Key {
  char32_t letter;  // lower case
  char plain;       // the key without shift
  char shifted;     // with shift: what the upper-case letter reads as
};

// The standard Russian layout (ЙЦУКЕН) with the Ukrainian letters at their
// keys, and the standard Greek layout (an accented Greek letter is typed as
// an accent key and the letter: only the plain letters are listed).
constexpr std::array kKeys = {
    Key{U'й', 'q', 'Q'},
    Key{U'ц', 'w', 'W'},
    Key{U'у', 'e', 'E'},
    Key{U'к', 'r', 'R'},
    Key{U'е', 't', 'T'},
    Key{U'н', 'y', 'Y'},
    Key{U'г', 'u', 'U'},
    Key{U'ш', 'i', 'I'},
    Key{U'щ', 'o', 'O'},
    Key{U'з', 'p', 'P'},
    Key{U'х', '[', '{'},
    Key{U'ъ', ']', '}'},
    Key{U'ф', 'a', 'A'},
    Key{U'ы', 's', 'S'},
    Key{U'в', 'd', 'D'},
    Key{U'а', 'f', 'F'},
    Key{U'п', 'g', 'G'},
    Key{U'р', 'h', 'H'},
    Key{U'о', 'j', 'J'},
    Key{U'л', 'k', 'K'},
    Key{U'д', 'l', 'L'},
    Key{U'ж', ';', ':'},
    Key{U'э', '\'', '"'},
    Key{U'я', 'z', 'Z'},
    Key{U'ч', 'x', 'X'},
    Key{U'с', 'c', 'C'},
    Key{U'м', 'v', 'V'},
    Key{U'и', 'b', 'B'},
    Key{U'т', 'n', 'N'},
    Key{U'ь', 'm', 'M'},
    Key{U'б', ',', '<'},
    Key{U'ю', '.', '>'},
    Key{U'ё', '`', '~'},
    Key{U'і', 's', 'S'},
    Key{U'ї', ']', '}'},
    Key{U'є', '\'', '"'},
    Key{U'ґ', '\\', '|'},
    // Greek
    Key{U'ς', 'w', 'W'},
    Key{U'ε', 'e', 'E'},
    Key{U'ρ', 'r', 'R'},
    Key{U'τ', 't', 'T'},
    Key{U'υ', 'y', 'Y'},
    Key{U'θ', 'u', 'U'},
    Key{U'ι', 'i', 'I'},
    Key{U'ο', 'o', 'O'},
    Key{U'π', 'p', 'P'},
    Key{U'α', 'a', 'A'},
    Key{U'σ', 's', 'S'},
    Key{U'δ', 'd', 'D'},
    Key{U'φ', 'f', 'F'},
    Key{U'γ', 'g', 'G'},
    Key{U'η', 'h', 'H'},
    Key{U'ξ', 'j', 'J'},
    Key{U'κ', 'k', 'K'},
    Key{U'λ', 'l', 'L'},
    Key{U'ζ', 'z', 'Z'},
    Key{U'χ', 'x', 'X'},
    Key{U'ψ', 'c', 'C'},
    Key{U'ω', 'v', 'V'},
    Key{U'β', 'b', 'B'},
    Key{U'ν', 'n', 'N'},
    Key{U'μ', 'm', 'M'},
};

// Upper-case Cyrillic and Greek letters and their lower-case forms.
std::pair<char32_t, bool> lowerOf(char32_t cp) {
  if (cp >= 0x0410 && cp <= 0x042F) return std::pair{cp + 0x20, true};  // А..Я
  if (cp >= 0x0400 && cp <= 0x040F) return std::pair{cp + 0x50, true};  // Ѐ..Џ
  if (cp == 0x0490) return std::pair{char32_t{0x0491}, true};           // Ґ
  if (cp >= 0x0391 && cp <= 0x03A9 && cp != 0x03A2) return std::pair{cp + 0x20, true};
  return std::pair{cp, false};
}

}  // namespace

// The Cyrillic letters that NFKD splits into a letter and a mark, composed
// again: each has a key of its own.
char32_t composed(char32_t base, char32_t mark) {
  struct Pair {
    char32_t base, mark, letter;
  };
  static constexpr Pair kPairs[] = {
      {U'и', 0x0306, U'й'}, {U'И', 0x0306, U'Й'}, {U'е', 0x0308, U'ё'},
      {U'Е', 0x0308, U'Ё'}, {U'і', 0x0308, U'ї'}, {U'І', 0x0308, U'Ї'},
  };
  for (const Pair& pair : kPairs) {
    if (pair.base == base && pair.mark == mark) return pair.letter;
  }
  return 0;
}

std::optional<SecretText> qwertyReading(std::string_view text) {
  SecretText out;
  out.reserve(text.size());
  bool mapped = false;
  for (std::size_t offset = 0; offset < text.size();) {
    std::size_t length = 0;
    char32_t letter = decodeUtf8(text, offset, length);
    std::size_t taken = length;
    if (offset + length < text.size()) {
      std::size_t markLength = 0;
      const char32_t mark = decodeUtf8(text, offset + length, markLength);
      if (const char32_t whole = composed(letter, mark)) {
        letter = whole;
        taken += markLength;
      }
    }
    const auto [lower, upper] = lowerOf(letter);
    const Key* key = nullptr;
    for (const Key& k : kKeys) {
      if (k.letter == lower) {
        key = &k;
        break;
      }
    }
    if (key == nullptr) {
      out.append(text.substr(offset, taken));
    } else {
      out.push_back(upper ? key->shifted : key->plain);
      mapped = true;
    }
    offset += taken;
  }
  if (!mapped) return std::nullopt;
  return out;
}

}  // namespace zeran
