/*
 * Numbers each row's extension, asking the source for a name only when the extension is new.
 */
#include "ui/RowTypes.h"

#include "platform/TypeName.h"

namespace ui {

RowTypes::RowTypes() : m_source(&platform::TypeNameOfExtension) {}

std::uint32_t RowTypes::AddRow(std::wstring_view extension, bool* isNew) {
  if (isNew != nullptr) *isNew = false;
  if (!m_haveLast || extension != m_lastExtension) {
    m_lastExtension.assign(extension);
    // The new number is the size of m_names before the push, so it indexes that name: .jpg, .png,
    // .jpg give 0, 1, 0.
    auto [it, added] = m_kindByExtension.try_emplace(m_lastExtension, static_cast<std::uint32_t>(m_names.size()));
    if (added) {
      // Decided from the name alone: nothing on disk is touched.
      m_names.push_back(m_source(extension));
      if (isNew != nullptr) *isNew = true;
    }
    m_lastKind = it->second;
    m_haveLast = true;
  }
  m_kindOfRow.push_back(m_lastKind);
  return m_lastKind;
}

}  // namespace ui
