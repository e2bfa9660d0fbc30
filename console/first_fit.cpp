#include "console/first_fit.hpp"

#include "console/text_layout.hpp"

namespace zeran {

std::string firstThatFits(LayoutWidth width, std::initializer_list<std::string_view> forms) {
  return std::string(firstThatFits(
      forms.size(), [&](std::size_t form) { return forms.begin()[form]; },
      [&](std::string_view form) { return !width || textColumns(form) <= *width; }));
}

}  // namespace zeran
