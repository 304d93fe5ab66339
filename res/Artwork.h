#pragma once
// The program's pictures, embedded into the executable at build time as PNG files.
#include <span>
#include <vector>

namespace res {

// Bitmap numbers of the windows and controls.
enum BitmapId : unsigned {
  IDB_MAIN_BACKGROUND = 129,
  IDB_START_FOCUS = 135, IDB_START_DISABLED = 136, IDB_START_NORMAL = 137, IDB_START_PRESSED = 138,
  IDB_STOP_FOCUS = 139, IDB_STOP_DISABLED = 140, IDB_STOP_NORMAL = 141, IDB_STOP_PRESSED = 142,
  IDB_CANCEL_FOCUS = 143, IDB_CANCEL_DISABLED = 144, IDB_CANCEL_NORMAL = 145, IDB_CANCEL_PRESSED = 146,
  IDB_PAUSE_FOCUS = 147, IDB_PAUSE_DISABLED = 148, IDB_PAUSE_NORMAL = 149, IDB_PAUSE_PRESSED = 150,
  IDB_BANNER_HOVER = 151, IDB_BANNER_NORMAL = 152, IDB_BANNER_PRESSED = 153,
  IDB_DETAILS_FOCUS = 154, IDB_DETAILS_DISABLED = 155, IDB_DETAILS_NORMAL = 156, IDB_DETAILS_PRESSED = 157,
  IDB_UNSUPPORTED_BACKGROUND = 162,
  IDB_CONTINUE_FOCUS = 163, IDB_CONTINUE_DISABLED = 164, IDB_CONTINUE_NORMAL = 165,
  IDB_CONTINUE_PRESSED = 166,
  IDB_RESULT_BACKGROUND = 168,
  IDB_RESULT_BANNER_HOVER = 169, IDB_RESULT_BANNER_NORMAL = 171, IDB_RESULT_BANNER_PRESSED = 172,
  IDB_CLOSE_FOCUS = 174, IDB_CLOSE_DISABLED = 175, IDB_CLOSE_NORMAL = 176, IDB_CLOSE_PRESSED = 177,
  IDB_RESUME_FOCUS = 178, IDB_RESUME_DISABLED = 179, IDB_RESUME_NORMAL = 180, IDB_RESUME_PRESSED = 181,
  IDB_ARROW_DOWN = 182, IDB_ARROW_UP = 183,
};

// The application icon.
inline constexpr unsigned IDI_APP = 128;

// The PNG bytes of bitmap `id`; empty when the program has no such bitmap.
std::span<const unsigned char> FindBitmap(unsigned id);

// The PNG bytes of bitmap `id` drawn at twice its size, for screens at a scale of 2; empty when
// there is none.
std::span<const unsigned char> FindBitmap2x(unsigned id);

// The PNG bytes of every size of icon `id` (smallest first by file name order); empty when none.
std::vector<std::span<const unsigned char>> FindIcon(unsigned id);

}  // namespace res
