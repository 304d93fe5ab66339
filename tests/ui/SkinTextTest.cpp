/*
 * Runs tables of inputs through helpers that recognise URLs, read and strip ampersand mnemonics,
 * wrap text to a pixel width and choose which face to draw. Wrapping takes its measuring function
 * from the caller, so the tests pass one with a fixed width per character and need no font.
 */
#include "ui/SkinText.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

// An address counts as a URL when a scheme, a colon and at least one more character follow each
// other. Plus, minus and dot are accepted inside the scheme, while a blank or an underscore is
// not.
TEST(IsUrl, FollowsTheSchemeRule) {
  struct Case {
    const wchar_t* address;
    bool url;
  } cases[] = {
      {L"https://www.example.com/quorvex/", true},
      {L"http://x", true},
      {L"mailto:someone@example.com", true},
      {L"a:b", true},
      {L"svn+ssh://host/repo", true},
      {L"x-my.app:42", true},
      {L"", false},
      {L"www.example.com", false},
      {L"https:", false},          // nothing after the colon
      {L":foo", false},            // no scheme
      {L"1http://x", false},       // a scheme starts with a letter
      {L"ht tp://x", false},       // no blank inside a scheme
      {L"h_t://x", false},
      {L"/usr/share/doc", false},
      {L"{documents}", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUrl(c.address), c.url) << testing::PrintToString(std::wstring(c.address));
}

// The mnemonic comes back in lower case, and 0 means there is none. A doubled ampersand is a
// literal one: in "A && &B" the pair becomes "&" and the later single one marks b. A trailing
// ampersand marks nothing but is still stripped.
TEST(Mnemonic, IsTheLetterAfterTheFirstSingleAmpersand) {
  struct Case {
    const wchar_t* text;
    wchar_t mnemonic;
    const wchar_t* plain;
  } cases[] = {
      {L"&Start", L's', L"Start"},
      {L"Co&ntinue", L'n', L"Continue"},
      {L"S&top", L't', L"Stop"},
      {L"&&Close", 0, L"&Close"},
      {L"A && &B", L'b', L"A & B"},
      {L"Close", 0, L"Close"},
      {L"", 0, L""},
      {L"end&", 0, L"end"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MnemonicOf(c.text), c.mnemonic) << testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(StripMnemonic(c.text), c.plain);
  }
}

// At 6 px a letter, 60 px holds ten characters. A word that is too long, such as the 21 letters at
// 126 px, stays whole on its own line. A line break already in the text starts a new width count,
// and a run of blanks shrinks to one.
TEST(WrapText, BreaksAtBlanksWithinTheWidth) {
  auto width = [](const std::wstring& s) { return static_cast<int>(s.size()) * 6; };  // 6 px a letter
  struct Case {
    const wchar_t* text;
    int maxWidth;
    const wchar_t* wrapped;
  } cases[] = {
      {L"", 200, L""},
      {L"short", 200, L"short"},
      {L"*.jpg; *.jpeg; *.png", 60, L"*.jpg;\n*.jpeg;\n*.png"},
      {L"aaaa bbbb cccc", 60, L"aaaa bbbb\ncccc"},            // "aaaa bbbb" is 54 px
      {L"averyveryverylongword x", 60, L"averyveryverylongword\nx"},
      {L"one\ntwo three", 60, L"one\ntwo three"},
      {L"a  b", 200, L"a b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapText(c.text, c.maxWidth, width), c.wrapped) << testing::PrintToString(std::wstring(c.text));
  }
}

TEST(WrapText, EveryLineOfAPatternListFits) {
  auto width = [](const std::wstring& s) { return static_cast<int>(s.size()) * 7; };
  const std::wstring list =
      L"*.doc; *.docx; *.xls; *.xlsx; *.ppt; *.pptx; *.pdf; *.odf; *.rtf; *.pst; *.ost; *.qbb; *.qdb";
  const std::wstring wrapped = WrapText(list, 200, width);
  size_t start = 0, lines = 0;
  // The comparison includes the size itself, so an empty last line after a final break would be
  // measured too.
  while (start <= wrapped.size()) {
    size_t end = wrapped.find(L'\n', start);
    std::wstring line = wrapped.substr(start, end == std::wstring::npos ? end : end - start);
    EXPECT_LE(width(line), 200) << testing::PrintToString(line);
    ++lines;
    // Without this exit, adding 1 to npos would wrap to 0 and start the scan over.
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  EXPECT_GT(lines, 1u);
  // Each break must have replaced exactly one blank, so turning breaks back into blanks restores
  // the list.
  std::wstring rejoined = wrapped;
  for (auto& ch : rejoined) if (ch == L'\n') ch = L' ';
  EXPECT_EQ(rejoined, list);
}

// Pressed is tried first, then focused, then disabled, and a state without its face is passed
// over. With only the normal face present, all three flags set still give Normal.
TEST(ChooseFace, FirstMatchWinsAndMissingFacesFallThrough) {
  const bool all[4] = {true, true, true, true};
  const bool noFocus[4] = {true, true, false, true};
  const bool onlyNormal[4] = {true, false, false, false};
  struct Case {
    FaceState state;
    const bool* has;
    Face face;
  } cases[] = {
      {{false, false, false}, all, Face::Normal},
      {{true, false, false}, all, Face::Pressed},
      {{true, true, false}, all, Face::Pressed},
      {{false, true, false}, all, Face::Focus},
      {{false, true, true}, all, Face::Focus},       // a hovered face wins over disabled
      {{false, false, true}, all, Face::Disabled},
      {{false, true, true}, noFocus, Face::Disabled},
      {{false, true, false}, noFocus, Face::Normal},
      {{true, true, true}, onlyNormal, Face::Normal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseFace(c.state, c.has), c.face)
        << c.state.pressed << c.state.focused << c.state.disabled;
  }
}

}  // namespace
}  // namespace ui
