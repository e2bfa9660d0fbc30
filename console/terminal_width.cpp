#include "console/terminal_width.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace zeran {

LayoutWidth layoutWidthFor(std::size_t columns) {
  if (columns < kNarrowestColumns || columns >= kWideColumns) return std::nullopt;
  return columns;
}

std::size_t screenColumns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kWideColumns;
  return size.ws_col;
}

LayoutWidth layoutWidth() {
  winsize size{};
  // Fails with ENOTTY when standard output is not a terminal.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return layoutWidthFor(size.ws_col);
}

}  // namespace zeran
