#pragma once
// A text that has shorter forms for a narrow or short screen. The forms are
// given fullest first, and the first that fits is the one shown; when none
// does, the last, the barest: something must be shown, and the terminal
// wraps what runs over. Every choice between such forms is made here, so
// that each follows the same rule.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/terminal_width.hpp"

namespace zeran {

// The first of the one-line `forms` that takes at most `width` columns
// (textColumns: escape sequences take none), or the last. With no width (the
// wide layout) the first, as it has always been written. `forms` holds at
// least one form.
std::string firstThatFits(LayoutWidth width, std::initializer_list<std::string_view> forms);

// The same choice where a form is costly to make, or fits other than by its
// columns (a screen that must fit the rows): makeForm(0), makeForm(1), ...
// up to makeForm(count - 1), each made only when `fits` refused the one
// before. `count` is at least one.
template <class MakeForm, class Fits>
auto firstThatFits(std::size_t count, const MakeForm& makeForm, const Fits& fits) {
  auto form = makeForm(std::size_t{0});
  for (std::size_t next = 1; next < count && !fits(form); ++next) form = makeForm(next);
  return form;
}

}  // namespace zeran
