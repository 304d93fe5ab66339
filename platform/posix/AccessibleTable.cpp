/*
 * Presents a list, reached through an AccessibleTableModel, to screen readers as ATK table and
 * cell objects. SetAccessibleTable hooks the child functions of the widget's accessible class and
 * hangs a table on that object; ATK's calls then land in the static functions here, which go
 * through TableState to the model. The two notify functions tell readers of new contents and of a
 * moved focus. Detach clears the model pointer, after which objects still held by a reader answer
 * as defunct. The model is a bare pointer, so it must be detached before it is destroyed.
 */
#include "platform/AccessibleTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtk/gtk.h>

#include "platform/Text.h"

// The toolkit's own accessible object of the rows window is a plain container that cannot be
// given a table's interfaces, so the table is an object of our own, made its last child. The
// table's children are the column headings, then the cells row by row, as the toolkit's own
// tables order them; a cell object is made only when a reader asks for it, and knows only its
// row and column: its text is read from the list each time it is asked for.
namespace platform {

namespace {
struct TableState;

// GObject allocates this struct and runs no C++ constructor, so the C++ members live behind a
// pointer that TableInit and TableFinalize manage. The parent must stay the first member for the
// casts to hold.
struct QvTable {
  AtkObject parent;
  TableState* state;
};
struct QvTableClass {
  AtkObjectClass parent;
};

struct QvCell {
  AtkObject parent;
  QvTable* table;  // a reference held: a reader may keep a cell longer than the list lives
  int row;         // -1: the column's heading
  int column;
  std::string* text;  // what get_name and get_description last answered
};
struct QvCellClass {
  AtkObjectClass parent;
};

// Owns one reference to each cell and heading in its containers. The strings are kept here because
// ATK's getters return bare pointers that must outlive the call.
struct TableState {
  AccessibleTableModel* model = nullptr;
  AtkObject* holder = nullptr;  // the rows window's accessible object (not referenced)
  std::unordered_map<std::int64_t, AtkObject*> cells;
  std::vector<AtkObject*> headings;
  std::vector<std::string> headingTexts;
  // Holds a reference of its own, so the loss of focus can still be announced on this object after
  // DropCells has let it go.
  AtkObject* focused = nullptr;
  std::string name, description;
};

GType QvTableType();
GType QvCellType();
#define QV_TABLE(o) (reinterpret_cast<QvTable*>(o))
#define QV_CELL(o) (reinterpret_cast<QvCell*>(o))

// Takes any pointer type because a GObject interface pointer, such as AtkTable or AtkComponent, is
// the address of the object itself. The cast is unchecked: pass only a table.
TableState* StateOf(gpointer table) { return QV_TABLE(table)->state; }
AccessibleTableModel* ModelOf(gpointer table) { return StateOf(table)->model; }
// Counts are 0 once the table is detached, so the range checks built on them fail before the null
// model is used.
int Columns(gpointer table) { return ModelOf(table) != nullptr ? ModelOf(table)->ColumnCount() : 0; }
int Rows(gpointer table) { return ModelOf(table) != nullptr ? ModelOf(table)->RowCount() : 0; }

// The caller owns the returned reference. The cell in turn references the table, so table and
// cells keep each other alive until Detach drops the cells.
AtkObject* NewCell(QvTable* table, int row, int column) {
  auto* cell = static_cast<QvCell*>(g_object_new(QvCellType(), nullptr));
  cell->table = QV_TABLE(g_object_ref(table));
  cell->row = row;
  cell->column = column;
  AtkObject* object = ATK_OBJECT(cell);
  atk_object_set_parent(object, ATK_OBJECT(table));
  object->role = row < 0 ? ATK_ROLE_TABLE_COLUMN_HEADER : ATK_ROLE_TABLE_CELL;
  return object;
}

// The cell's object, made if it is not there yet; not referenced for the caller.
AtkObject* CellAt(QvTable* table, int row, int column) {
  // Row -1 stands for the headings; anything outside the current rows and columns gives null.
  TableState* state = table->state;
  const int columns = Columns(table);
  if (column < 0 || column >= columns || row < -1 || row >= Rows(table)) return nullptr;
  if (row < 0) {
    // Headings are made all together and made anew when the number of columns has changed.
    if (state->headings.size() != static_cast<std::size_t>(columns)) {
      for (AtkObject* heading : state->headings) g_object_unref(heading);
      state->headings.clear();
      for (int c = 0; c < columns; ++c) state->headings.push_back(NewCell(table, -1, c));
    }
    return state->headings[static_cast<std::size_t>(column)];
  }
  // With 4 columns, row 3, column 2 has key 14. The key is worked out in 64 bits, since rows times
  // columns may pass an int. It depends on the number of columns, so cells kept across a change of
  // that number would be found under wrong positions.
  const std::int64_t key = static_cast<std::int64_t>(row) * columns + column;
  auto found = state->cells.find(key);
  if (found != state->cells.end()) return found->second;
  AtkObject* cell = NewCell(table, row, column);
  state->cells.emplace(key, cell);
  return cell;
}

// Gives up only the table's references: a cell that a reader still holds lives on and answers for
// its position.
void DropCells(TableState* state) {
  for (auto& [key, cell] : state->cells) g_object_unref(cell);
  state->cells.clear();
}

// --- the table ---

gint TableChildren(AtkObject* object) {
  // The headings count as one more row: 3 columns and 10 rows make 33 children. ATK counts in
  // gint, so a larger product is capped.
  const gint64 n = static_cast<gint64>(Columns(object)) * (1 + Rows(object));
  return n > G_MAXINT ? G_MAXINT : static_cast<gint>(n);
}

// Undoes the row-by-row numbering: with 3 columns, index 7 is row 7 / 3 - 1 = 1, column 1, and
// indexes 0 to 2 give row -1, the headings. The caller gets a reference of its own beside the
// cached one.
AtkObject* TableChild(AtkObject* object, gint index) {
  const int columns = Columns(object);
  if (columns == 0 || index < 0 || index >= TableChildren(object)) return nullptr;
  AtkObject* cell = CellAt(QV_TABLE(object), index / columns - 1, index % columns);
  return cell != nullptr ? ATK_OBJECT(g_object_ref(cell)) : nullptr;
}

const gchar* TableName(AtkObject* object) {
  TableState* state = StateOf(object);
  // Read anew while there is a model; a detached table repeats its last answer.
  // NotifyAccessibleTableChanged compares against this kept text, so it holds what readers were
  // last told.
  if (state->model != nullptr) state->name = ToUtf8(state->model->TableName());
  return state->name.c_str();
}

const gchar* TableDescription(AtkObject* object) {
  TableState* state = StateOf(object);
  if (state->model != nullptr) state->description = ToUtf8(state->model->TableDescription());
  return state->description.c_str();
}

// Where the holder's own children end: the table comes after them.
using ChildCountFunction = gint (*)(AtkObject*);
using ChildFunction = AtkObject* (*)(AtkObject*, gint);
// What a holder's class did before WrapChildren replaced its functions.
struct HolderFunctions {
  ChildCountFunction count;
  ChildFunction child;
};
std::map<GType, HolderFunctions>& WrappedHolders() {
  static std::map<GType, HolderFunctions> classes;
  return classes;
}
constexpr char kTableMark[] = "quorvex-accessible-table";

// Walks up the parent types because a subclass set up after the wrapping copies the replaced
// functions from its parent's class and has no entry of its own.
const HolderFunctions* OriginalOf(AtkObject* object) {
  for (GType type = G_OBJECT_TYPE(object); type != 0; type = g_type_parent(type)) {
    auto found = WrappedHolders().find(type);
    if (found != WrappedHolders().end()) return &found->second;
  }
  return nullptr;
}

// Asks the saved function, not the object, since the object's count now includes the table.
gint HolderOwnChildren(AtkObject* holder) {
  const HolderFunctions* original = OriginalOf(holder);
  return original != nullptr && original->count != nullptr ? original->count(holder) : 0;
}

// The table follows the holder's own children, so with 2 of those its index is 2. HolderChild and
// the children-changed signals rely on the same number.
gint TableIndexInParent(AtkObject* object) {
  AtkObject* holder = StateOf(object)->holder;
  return holder != nullptr ? HolderOwnChildren(holder) : -1;
}

AtkStateSet* TableStates(AtkObject* object) {
  AtkStateSet* states = atk_state_set_new();
  TableState* state = StateOf(object);
  // Checked first, so that a detached table reports nothing but being defunct.
  if (state->model == nullptr) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  // Managing descendants tells readers not to track the cells one by one; the focused one is
  // announced by active-descendant-changed instead.
  for (AtkStateType s : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_MANAGES_DESCENDANTS})
    atk_state_set_add_state(states, s);
  if (state->holder != nullptr) {
    // Whether the table can be seen depends on the rows window, so these two states are taken from
    // it. The returned set is a reference and is released below.
    AtkStateSet* holderStates = atk_object_ref_state_set(state->holder);
    for (AtkStateType s : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING})
      if (atk_state_set_contains_state(holderStates, s)) atk_state_set_add_state(states, s);
    g_object_unref(holderStates);
  }
  return states;
}

AtkObject* TableRefAt(AtkTable* table, gint row, gint column) {
  // CellAt would take row -1 as a heading, but in ATK's table calls rows are data rows only.
  if (row < 0) return nullptr;
  AtkObject* cell = CellAt(QV_TABLE(table), row, column);
  return cell != nullptr ? ATK_OBJECT(g_object_ref(cell)) : nullptr;
}
// The reverse of TableChild's division: with 3 columns, row 2, column 1 is (2 + 1) * 3 + 1 = 10.
gint TableIndexAt(AtkTable* table, gint row, gint column) {
  if (row < 0 || row >= Rows(table) || column < 0 || column >= Columns(table)) return -1;
  return (row + 1) * Columns(table) + column;
}
// A heading's index has a column too: with 3 columns, both 1 and 10 give column 1.
gint TableColumnAtIndex(AtkTable* table, gint index) {
  return Columns(table) > 0 && index >= 0 ? index % Columns(table) : -1;
}
// With 3 columns, index 10 gives row 10 / 3 - 1 = 2; the headings' indexes 0 to 2 belong to no row
// and give -1.
gint TableRowAtIndex(AtkTable* table, gint index) {
  return Columns(table) > 0 && index >= Columns(table) ? index / Columns(table) - 1 : -1;
}
gint TableColumnCount(AtkTable* table) { return Columns(table); }
gint TableRowCount(AtkTable* table) { return Rows(table); }
gint TableSpan(AtkTable*, gint, gint) { return 1; }
// Every column has its own string, so asking for one heading does not overwrite the answer given
// for another.
const gchar* TableColumnDescription(AtkTable* table, gint column) {
  TableState* state = StateOf(table);
  if (column < 0 || column >= Columns(table)) return nullptr;
  state->headingTexts.resize(static_cast<std::size_t>(Columns(table)));
  state->headingTexts[static_cast<std::size_t>(column)] = ToUtf8(state->model->Heading(column));
  return state->headingTexts[static_cast<std::size_t>(column)].c_str();
}
// Returned without a reference for the caller, unlike the cell from TableRefAt, as ATK's two
// functions differ in ownership.
AtkObject* TableColumnHeader(AtkTable* table, gint column) { return CellAt(QV_TABLE(table), -1, column); }
// The row check also covers a detached table, whose row count is 0, so the model is not touched
// then.
gboolean TableRowSelected(AtkTable* table, gint row) {
  return row >= 0 && row < Rows(table) && ModelOf(table)->IsRowSelected(row);
}
// Selection goes by whole rows, so the column plays no part.
gboolean TableCellSelected(AtkTable* table, gint row, gint) { return TableRowSelected(table, row); }
// Asks the model about every row, so the cost grows with the list and not with the selection. The
// array is allocated with GLib because the caller releases it with g_free; with nothing selected
// it is null.
gint TableSelectedRows(AtkTable* table, gint** selected) {
  std::vector<gint> rows;
  for (int r = 0, n = Rows(table); r < n; ++r)
    if (ModelOf(table)->IsRowSelected(r)) rows.push_back(r);
  if (selected != nullptr) {
    *selected = rows.empty() ? nullptr : g_new(gint, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) (*selected)[i] = rows[i];
  }
  return static_cast<gint>(rows.size());
}
gint TableSelectedColumns(AtkTable*, gint** selected) {
  if (selected != nullptr) *selected = nullptr;
  return 0;
}

void TableInterface(gpointer gIface, gpointer) {
  auto* iface = static_cast<AtkTableIface*>(gIface);
  iface->ref_at = TableRefAt;
  iface->get_index_at = TableIndexAt;
  iface->get_column_at_index = TableColumnAtIndex;
  iface->get_row_at_index = TableRowAtIndex;
  iface->get_n_columns = TableColumnCount;
  iface->get_n_rows = TableRowCount;
  iface->get_column_extent_at = TableSpan;
  iface->get_row_extent_at = TableSpan;
  iface->get_column_description = TableColumnDescription;
  iface->get_column_header = TableColumnHeader;
  iface->is_row_selected = TableRowSelected;
  iface->is_selected = TableCellSelected;
  iface->get_selected_rows = TableSelectedRows;
  iface->get_selected_columns = TableSelectedColumns;
}

// The table covers the rows window.
void TableExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  *x = *y = *width = *height = 0;
  // A detached table has no holder and keeps the zeros set above.
  AtkObject* holder = StateOf(component)->holder;
  if (holder != nullptr && ATK_IS_COMPONENT(holder))
    atk_component_get_extents(ATK_COMPONENT(holder), x, y, width, height, coords);
}

void TableComponent(gpointer gIface, gpointer) {
  static_cast<AtkComponentIface*>(gIface)->get_extents = TableExtents;
}

void TableInit(GTypeInstance* table, gpointer) { QV_TABLE(table)->state = new TableState; }

// Runs once the last reference is gone. The parent class is looked up from the object's own class,
// which works only while no type derives from this one: for a subclass the lookup would lead back
// here.
void TableFinalize(GObject* object) {
  TableState* state = StateOf(object);
  DropCells(state);
  for (AtkObject* heading : state->headings) g_object_unref(heading);
  if (state->focused != nullptr) g_object_unref(state->focused);
  delete state;
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

// Functions not set here are inherited from AtkObject, among them the parent lookup, which uses
// what atk_object_set_parent stored.
void TableClassInit(gpointer tableClass, gpointer) {
  G_OBJECT_CLASS(tableClass)->finalize = TableFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(tableClass);
  atk->get_n_children = TableChildren;
  atk->ref_child = TableChild;
  atk->get_name = TableName;
  atk->get_description = TableDescription;
  atk->get_index_in_parent = TableIndexInParent;
  atk->ref_state_set = TableStates;
}

// The static initialiser registers the type once, on first use; GLib refuses a second registration
// under the same name.
GType QvTableType() {
  static GType type = [] {
    GType t = g_type_register_static_simple(
        ATK_TYPE_OBJECT, "QuorvexAccessibleTable", sizeof(QvTableClass),
        TableClassInit, sizeof(QvTable),
        TableInit, GTypeFlags(0));
    const GInterfaceInfo table = {TableInterface, nullptr, nullptr};
    g_type_add_interface_static(t, ATK_TYPE_TABLE, &table);
    const GInterfaceInfo component = {TableComponent, nullptr, nullptr};
    g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
    return t;
  }();
  return type;
}

// --- the cells and the headings ---

bool CellLive(QvCell* cell) {
  // A kept cell may have outlived its position: one at row 9 is no longer live when the list
  // shrinks to 5 rows. A heading's row of -1 passes the row test, so it lives as long as its
  // column and the model do.
  return ModelOf(cell->table) != nullptr && cell->row < Rows(cell->table) && cell->column < Columns(cell->table);
}

const gchar* CellName(AtkObject* object) {
  QvCell* cell = QV_CELL(object);
  // An empty text and not null, and the model is not asked about a position it no longer has.
  if (!CellLive(cell)) return "";
  AccessibleTableModel* model = ModelOf(cell->table);
  *cell->text = ToUtf8(cell->row < 0 ? model->Heading(cell->column) : model->CellText(cell->row, cell->column));
  return cell->text->c_str();
}

// The sort column's heading says its direction; the others say nothing more.
const gchar* CellDescription(AtkObject* object) {
  QvCell* cell = QV_CELL(object);
  // The order matters: CellLive must pass before the model is asked for its sort column, since the
  // pointer is null after Detach.
  if (cell->row >= 0 || !CellLive(cell) || ModelOf(cell->table)->SortColumn() != cell->column) return "";
  return ModelOf(cell->table)->SortAscending() ? "Sorted ascending" : "Sorted descending";
}

// As web tables say it (aria-sort): "sort" is "ascending", "descending" or "none".
AtkAttributeSet* CellAttributes(AtkObject* object) {
  QvCell* cell = QV_CELL(object);
  if (cell->row >= 0 || !CellLive(cell)) return nullptr;
  AccessibleTableModel* model = ModelOf(cell->table);
  // The list, its entry and both strings come from GLib's allocator because the caller frees the
  // whole set with atk_attribute_set_free.
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup("sort");
  attribute->value = g_strdup(model->SortColumn() != cell->column ? "none"
                              : model->SortAscending()            ? "ascending"
                                                                  : "descending");
  return g_slist_append(nullptr, attribute);
}

gint CellIndexInParent(AtkObject* object) {
  QvCell* cell = QV_CELL(object);
  // The same numbering as TableChild: row -1 puts a heading at its column number, and data rows
  // follow.
  return CellLive(cell) ? (cell->row + 1) * Columns(cell->table) + cell->column : -1;
}

AtkStateSet* CellStates(AtkObject* object) {
  QvCell* cell = QV_CELL(object);
  AtkStateSet* states = atk_state_set_new();
  if (!CellLive(cell)) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  AccessibleTableModel* model = ModelOf(cell->table);
  for (AtkStateType s : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE})
    atk_state_set_add_state(states, s);
  // Headings stop here: they count as showing whenever they are live, and can be neither selected
  // nor focused.
  if (cell->row < 0) {
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
    return states;
  }
  // Transient tells readers that the object may be replaced, as happens whenever the cells are
  // dropped.
  for (AtkStateType s : {ATK_STATE_TRANSIENT, ATK_STATE_SELECTABLE, ATK_STATE_FOCUSABLE})
    atk_state_set_add_state(states, s);
  if (model->IsRowShown(cell->row)) atk_state_set_add_state(states, ATK_STATE_SHOWING);
  if (model->IsRowSelected(cell->row)) atk_state_set_add_state(states, ATK_STATE_SELECTED);
  // The focused row is represented by its first cell. NotifyAccessibleTableFocus announces that
  // same cell, so the two must agree on the column.
  if (cell->column == 0 && model->HasFocus() && model->FocusedRow() == cell->row)
    atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  return states;
}

gboolean CellPosition(AtkTableCell* object, gint* row, gint* column) {
  QvCell* cell = QV_CELL(object);
  // A heading has no position among the data rows, so it fails here like a dead cell and leaves
  // the outputs alone.
  if (!CellLive(cell) || cell->row < 0) return FALSE;
  if (row != nullptr) *row = cell->row;
  if (column != nullptr) *column = cell->column;
  return TRUE;
}
gint CellSpan(AtkTableCell*) { return 1; }
gboolean CellRowColumnSpan(AtkTableCell* object, gint* row, gint* column, gint* rowSpan, gint* columnSpan) {
  if (rowSpan != nullptr) *rowSpan = 1;
  if (columnSpan != nullptr) *columnSpan = 1;
  return CellPosition(object, row, column);
}
AtkObject* CellTable(AtkTableCell* object) { return ATK_OBJECT(g_object_ref(QV_CELL(object)->table)); }
GPtrArray* CellColumnHeadings(AtkTableCell* object) {
  QvCell* cell = QV_CELL(object);
  // The array releases its elements when it is freed, so whatever goes in needs a reference of its
  // own.
  GPtrArray* headings = g_ptr_array_new_with_free_func(g_object_unref);
  if (CellLive(cell) && cell->row >= 0)
    if (AtkObject* heading = CellAt(cell->table, -1, cell->column)) g_ptr_array_add(headings, g_object_ref(heading));
  return headings;
}
// Rows have no headings, which is said by an empty array and not by null.
GPtrArray* CellRowHeadings(AtkTableCell*) { return g_ptr_array_new_with_free_func(g_object_unref); }

void CellInterface(gpointer gIface, gpointer) {
  auto* iface = static_cast<AtkTableCellIface*>(gIface);
  iface->get_position = CellPosition;
  iface->get_row_span = CellSpan;
  iface->get_column_span = CellSpan;
  iface->get_row_column_span = CellRowColumnSpan;
  iface->get_table = CellTable;
  iface->get_column_header_cells = CellColumnHeadings;
  iface->get_row_header_cells = CellRowHeadings;
}

// The list gives a cell's place on the screen; a reader may ask for it from the window's corner
// or the table's.
void CellExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  *x = *y = *width = *height = 0;
  QvCell* cell = QV_CELL(component);
  AccessibleTableModel::Bounds bounds;
  // A dead cell, a heading, or a cell the model gives no bounds for keeps the zeros.
  if (!CellLive(cell) || cell->row < 0 || !ModelOf(cell->table)->CellBounds(cell->row, cell->column, bounds)) return;
  // The model's bounds are screen positions, so the origin stays at 0 for screen coordinates.
  // Otherwise the corner asked for is subtracted: a cell at (130, 260) with an origin of (100,
  // 200) is at (30, 60).
  int originX = 0, originY = 0;
  if (coords == ATK_XY_PARENT) {
    gint w = 0, h = 0;
    TableExtents(ATK_COMPONENT(cell->table), &originX, &originY, &w, &h, ATK_XY_SCREEN);
  } else if (coords == ATK_XY_WINDOW) {
    AtkObject* holder = StateOf(cell->table)->holder;
    GtkWidget* widget = holder != nullptr ? gtk_accessible_get_widget(GTK_ACCESSIBLE(holder)) : nullptr;
    GtkWidget* top = widget != nullptr ? gtk_widget_get_toplevel(widget) : nullptr;
    // A toplevel that is not realized has no GdkWindow yet, and the origin then stays at 0.
    if (top != nullptr && gtk_widget_get_window(top) != nullptr) gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
  }
  *x = bounds.x - originX;
  *y = bounds.y - originY;
  *width = bounds.width;
  *height = bounds.height;
}

void CellComponent(gpointer gIface, gpointer) {
  static_cast<AtkComponentIface*>(gIface)->get_extents = CellExtents;
}

void CellInit(GTypeInstance* cell, gpointer) { QV_CELL(cell)->text = new std::string; }

void CellFinalize(GObject* object) {
  QvCell* cell = QV_CELL(object);
  delete cell->text;
  // This may be the table's last reference and finalize it, so the cell must not use the table
  // afterwards.
  g_object_unref(cell->table);
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void CellClassInit(gpointer cellClass, gpointer) {
  G_OBJECT_CLASS(cellClass)->finalize = CellFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(cellClass);
  atk->get_name = CellName;
  atk->get_description = CellDescription;
  atk->get_attributes = CellAttributes;
  atk->get_index_in_parent = CellIndexInParent;
  atk->ref_state_set = CellStates;
}

GType QvCellType() {
  static GType type = [] {
    GType t = g_type_register_static_simple(
        ATK_TYPE_OBJECT, "QuorvexAccessibleCell", sizeof(QvCellClass),
        CellClassInit, sizeof(QvCell),
        CellInit, GTypeFlags(0));
    const GInterfaceInfo cell = {CellInterface, nullptr, nullptr};
    g_type_add_interface_static(t, ATK_TYPE_TABLE_CELL, &cell);
    const GInterfaceInfo component = {CellComponent, nullptr, nullptr};
    g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
    return t;
  }();
  return type;
}

// --- the rows window's object, the table's parent ---

AtkObject* TableOf(AtkObject* holder) {
  // Accepts null so that HolderOf's result can be passed straight in. The object is not referenced
  // for the caller.
  return holder != nullptr ? static_cast<AtkObject*>(g_object_get_data(G_OBJECT(holder), kTableMark)) : nullptr;
}

// The wrapped class serves other widgets of the type as well; those without a table keep their own
// count.
gint HolderChildren(AtkObject* holder) {
  return HolderOwnChildren(holder) + (TableOf(holder) != nullptr ? 1 : 0);
}

AtkObject* HolderChild(AtkObject* holder, gint index) {
  const gint own = HolderOwnChildren(holder);
  AtkObject* table = TableOf(holder);
  // With 2 own children, index 2 is the table, 0 and 1 go to the original function, and anything
  // higher gives null.
  if (table != nullptr && index == own) return ATK_OBJECT(g_object_ref(table));
  const HolderFunctions* original = OriginalOf(holder);
  return original != nullptr && original->child != nullptr && index < own ? original->child(holder, index) : nullptr;
}

// GTK gives a widget's accessible its children from the widget's, and offers no way to add one:
// the class's child functions of a holder are wrapped once, adding the table for an object that
// carries one.
void WrapChildren(AtkObject* holder) {
  AtkObjectClass* holderClass = ATK_OBJECT_GET_CLASS(holder);
  // Without this check a second call would save HolderChildren as its own original, and counting
  // children would recurse without end.
  if (holderClass->get_n_children == HolderChildren) return;
  WrappedHolders()[G_OBJECT_TYPE(holder)] = {holderClass->get_n_children, holderClass->ref_child};
  holderClass->get_n_children = HolderChildren;
  holderClass->ref_child = HolderChild;
}

AtkObject* HolderOf(void* widget) {
  GtkWidget* gtkWidget = static_cast<GtkWidget*>(widget);
  if (gtkWidget == nullptr || !GTK_IS_WIDGET(gtkWidget)) return nullptr;
  return gtk_widget_get_accessible(gtkWidget);
}

void Detach(AtkObject* holder, AtkObject* table) {
  TableState* state = StateOf(table);
  AtkObject* focused = state->focused;
  state->focused = nullptr;
  // Announced while the model is still set, so a listener that asks the cell finds it live and not
  // defunct.
  if (focused != nullptr) {
    atk_object_notify_state_change(focused, ATK_STATE_FOCUSED, FALSE);
    g_object_unref(focused);
  }
  // Cleared before the signals below, so listeners that call back get defunct answers and do not
  // reach the model.
  state->model = nullptr;
  state->holder = nullptr;
  // The cells hold the table: letting them go here ends the table once readers let go of it.
  DropCells(state);
  for (AtkObject* heading : state->headings) g_object_unref(heading);
  state->headings.clear();
  const gint index = HolderOwnChildren(holder);
  // Clearing the mark drops the holder's reference, which may be the last; this one keeps the
  // table alive for the two signals.
  g_object_ref(table);
  // The mark goes before the signal, so a listener counting the children no longer finds the
  // table.
  g_object_set_data(G_OBJECT(holder), kTableMark, nullptr);
  g_signal_emit_by_name(holder, "children-changed::remove", index, table);
  atk_object_notify_state_change(table, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(table);
}
}  // namespace

// A second call replaces the earlier table, and a null model just detaches it. Detach before the
// widget goes too: cells reference their table, so the holder's release alone may not free it.
void SetAccessibleTable(void* widget, AccessibleTableModel* model) {
  AtkObject* holder = HolderOf(widget);
  if (holder == nullptr) return;
  if (AtkObject* old = TableOf(holder)) Detach(holder, old);
  if (model == nullptr) return;
  WrapChildren(holder);
  AtkObject* table = ATK_OBJECT(g_object_new(QvTableType(), nullptr));
  StateOf(table)->model = model;
  StateOf(table)->holder = holder;
  table->role = ATK_ROLE_TABLE;
  atk_object_set_parent(table, holder);
  // The window itself is only the table's frame now.
  atk_object_set_role(holder, ATK_ROLE_PANEL);
  // The holder takes over the reference from g_object_new, so there is no unref here. It must be
  // in place before the signal, so that a listener asking for the added child finds it.
  g_object_set_data_full(G_OBJECT(holder), kTableMark, table, g_object_unref);
  g_signal_emit_by_name(holder, "children-changed::add", HolderOwnChildren(holder), table);
}

void NotifyAccessibleTableChanged(void* widget) {
  AtkObject* table = TableOf(HolderOf(widget));
  if (table == nullptr) return;
  TableState* state = StateOf(table);
  // The cells are positions: after a new order the same position shows another file, and a
  // reader that kept a cell must ask again.
  DropCells(state);
  // Copied, because a listener answering the first notice may ask for the texts again and so
  // overwrite the kept ones.
  const std::string name = state->name, description = state->description;
  if (ToUtf8(state->model->TableName()) != name) g_object_notify(G_OBJECT(table), "accessible-name");
  if (ToUtf8(state->model->TableDescription()) != description)
    g_object_notify(G_OBJECT(table), "accessible-description");
  // A heading's description carries the sort direction, which may have moved to another column.
  for (AtkObject* heading : state->headings) g_object_notify(G_OBJECT(heading), "accessible-description");
  g_signal_emit_by_name(table, "model-changed");
}

void NotifyAccessibleTableFocus(void* widget) {
  AtkObject* table = TableOf(HolderOf(widget));
  if (table == nullptr) return;
  TableState* state = StateOf(table);
  // The model cannot be null here: Detach clears it and the mark together, and TableOf finds
  // marked tables only.
  const int row = state->model->HasFocus() ? state->model->FocusedRow() : -1;
  AtkObject* cell = row >= 0 ? CellAt(QV_TABLE(table), row, 0) : nullptr;
  // Compares objects, not positions: after DropCells the same row gets a new cell and is announced
  // again. The reference held in focused keeps the old cell's address from being reused, so equal
  // pointers do mean the same cell.
  if (cell == state->focused) return;
  AtkObject* before = state->focused;
  // Updated before any signal, and the old cell is told of its loss before the new one is
  // announced.
  state->focused = cell != nullptr ? ATK_OBJECT(g_object_ref(cell)) : nullptr;
  if (before != nullptr) {
    atk_object_notify_state_change(before, ATK_STATE_FOCUSED, FALSE);
    g_object_unref(before);
  }
  if (cell == nullptr) return;
  g_signal_emit_by_name(table, "active-descendant-changed", cell);
  atk_object_notify_state_change(cell, ATK_STATE_FOCUSED, TRUE);
}

}  // namespace platform
