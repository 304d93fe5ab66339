#pragma once
// ListDetailsProbe: for test programs, what the details list asked the desktop.
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// ui/ListDetails.cpp may, and it does not: CListDetails only names the probe as a friend.
#include <cstddef>

#include "ui/ListDetails.h"

namespace ui {

class ListDetailsProbe {
 public:
  // How many distinct extensions the list has asked for (icons and type names).
  static std::size_t ExtensionsAsked(const CListDetails& list) { return list.m_types.Names().size(); }
  // How many of them the desktop gave an icon, and the pixel size of the first icon's small picture.
  static std::size_t IconsFound(const CListDetails& list) { return list.m_icons.size(); }
  static wxSize FirstIconSize(const CListDetails& list) {
    return list.m_icons.empty() ? wxSize() : list.m_icons[0].GetDefaultSize();
  }
};

}  // namespace ui
