#pragma once
// RowTypes: the type names of the details window's rows, kept beside the records instead of in
// them. The desktop is asked once per distinct extension (exact case: ".jpg" and ".JPG" are two)
// and its answer, empty or not, is kept for as long as the RowTypes lives; each row holds only the
// number of its extension's entry, so a million rows of a few kinds cost 4 bytes each.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ui {

class RowTypes {
 public:
  // Where type names come from: platform::TypeNameOfExtension unless a test gives its own.
  using Source = std::wstring (*)(std::wstring_view extension);
  RowTypes();
  explicit RowTypes(Source source) : m_source(source) {}

  // Appends a row for a file with `extension` (with its dot, or empty) and returns its kind, the
  // number of the extension's entry. `isNew` (when given) tells whether the extension was asked
  // for just now.
  std::uint32_t AddRow(std::wstring_view extension, bool* isNew = nullptr);
  // Forgets the rows; what the desktop answered stays.
  void ClearRows() { m_kindOfRow.clear(); }
  void ReserveRows(std::size_t rows) { m_kindOfRow.reserve(rows); }

  std::size_t Rows() const { return m_kindOfRow.size(); }
  std::uint32_t KindOf(std::size_t row) const { return m_kindOfRow[row]; }
  // The type name of row `row`.
  const std::wstring& Of(std::size_t row) const { return m_names[m_kindOfRow[row]]; }
  // One type name per kind, in the order the extensions were first met.
  const std::vector<std::wstring>& Names() const { return m_names; }

 private:
  Source m_source;
  std::unordered_map<std::wstring, std::uint32_t> m_kindByExtension;
  std::vector<std::wstring> m_names;
  std::vector<std::uint32_t> m_kindOfRow;
  // Rows of one folder mostly share their extension: the last one is kept at hand.
  std::wstring m_lastExtension;
  std::uint32_t m_lastKind = 0;
  bool m_haveLast = false;
};

}  // namespace ui
