/*
 * Reads the terminal's size with the TIOCGWINSZ ioctl and turns its column count into a layout
 * width. A terminal gets a count only from kNarrowestColumns up to just below kWideColumns, and
 * none otherwise.
 */
#include "console/terminal_width.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace zeran {

LayoutWidth layoutWidthFor(std::size_t columns) {
  // For example, 79 gives 79, while 80 and 19 give none; 0 falls below the lower bound and also
  // gives none.
  if (columns < kNarrowestColumns || columns >= kWideColumns) return std::nullopt;
  return columns;
}

std::optional<ScreenSize> screenSize() { return screenSizeOf(STDOUT_FILENO); }

std::optional<ScreenSize> screenSizeOf(int fd) {
  winsize size{};
  // Fails with ENOTTY when the descriptor is not a terminal.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  // A zero field means the size was not reported. It becomes kWideColumns columns or kDefaultLines
  // rows, so such a terminal gets the wide layout.
  return ScreenSize{size.ws_col != 0 ? size.ws_col : kWideColumns,
                    size.ws_row != 0 ? size.ws_row : kDefaultLines};
}

LayoutWidth layoutWidthOf(std::optional<ScreenSize> size) {
  if (!size) return std::nullopt;
  return layoutWidthFor(size->columns);
}

LayoutWidth layoutWidth() { return layoutWidthOf(screenSize()); }

}  // namespace zeran
