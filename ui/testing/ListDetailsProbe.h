#pragma once
// For test programs: what the details list asked the desktop, and its actions reported instead of
// carried out. Never included by the program.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ui/ListDetails.h"

namespace ui {

// Reports each action ("open", "show", "copy") with its paths; for "open" and "show" instead of
// starting anything. An empty function restores the real actions.
void SetDetailsActionHook(std::function<void(const std::string&, const std::vector<std::wstring>&)> hook);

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
