#pragma once
// The program's string table: every text the user sees, looked up by its resource number.
#include <string>

namespace res {

enum StringId : unsigned {
  IDS_DASH = 158,
  IDS_APP_TITLE = 159,
  IDS_BANNER_LINK = 160,
  IDS_SIZE_BYTES = 161,
  IDS_SIZE_KB = 162,
  IDS_SIZE_MB = 163,
  IDS_SIZE_GB = 164,
  IDS_WINDOW_TITLE = 165,
  IDS_CHANGE_FILTERS = 166,
  IDS_DOCUMENTS = 167,
  IDS_IMAGES = 168,
  IDS_MUSIC = 169,
  IDS_VIDEO = 170,
  IDS_DOCUMENTS_PATTERNS = 171,
  IDS_IMAGES_PATTERNS = 172,
  IDS_MUSIC_PATTERNS = 173,
  IDS_VIDEO_PATTERNS = 174,
  IDS_COLUMN_PATH = 175,
  IDS_COLUMN_NAME = 176,
  IDS_COLUMN_TYPE = 177,
  IDS_COLUMN_SIZE = 178,
  IDS_COLUMN_MODIFIED = 179,
  IDS_GET_DETAILS = 180,
  IDS_START = 181,
  IDS_PAUSE = 182,
  IDS_RESUME = 183,
  IDS_PRODUCT_URL_1 = 184,
  IDS_BANNER_RESULT_LINK = 185,
  IDS_PRODUCT_URL_2 = 186,
};

// The text of string `id`, or an empty text when the table has no such string.
const std::wstring& LoadString(unsigned id);

}  // namespace res
