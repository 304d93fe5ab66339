// The skinned dialogs on a real X server: sizes, keyboard, mouse, faces and colours as the user
// sees them. Each test starts the demo program on one dialog and drives it with xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "XSession.h"
#include "tests/support/WaitUntil.h"

namespace uitest {
namespace {

using namespace std::chrono_literals;

std::string N(int v) { return std::to_string(v); }

// The banner's rounded corners blend with the window behind them; compare inside the corners.
constexpr int kBannerInset = 11;

class WindowTest : public DisplayTest {
 protected:
  // Starts the demo on `args` and expects it on screen, placed and active (Demo waits for that).
  std::unique_ptr<Demo> Open(const std::vector<std::string>& args) {
    auto demo = std::make_unique<Demo>(args);
    EXPECT_TRUE(demo->ready) << "the dialog never showed: " << args[0];
    current = demo.get();
    return demo;
  }

  // Keys go to the dialog: its window is made active (and waited for) first, whatever took the
  // focus meanwhile.
  void Key(const std::string& keys) {
    if (current != nullptr) current->Activate();
    x->Xdo({"key", "--clearmodifiers", keys});
  }
  void MoveTo(int px, int py) { x->Xdo({"mousemove", N(px), N(py)}); }
  // The server delivers the pointer's arrival before the press: no pause is needed between them.
  void Click(int px, int py) { x->Xdo({"mousemove", N(px), N(py), "click", "1"}); }
  // Presses the left button at (px, py), moves by (dx, dy) in two steps, releases.
  void Drag(int px, int py, int dx, int dy) {
    x->Xdo({"mousemove", N(px), N(py), "mousedown", "1", "mousemove", N(px + dx / 2), N(py + dy / 2), "mousemove",
            N(px + dx), N(py + dy), "mouseup", "1"});
  }

  // Waits until the dialog's client area lies within `slack` pixels of (wx, wy).
  bool WaitForClientAt(Demo& demo, int wx, int wy, int slack) {
    return test_support::WaitUntil(
        [&] { return demo.Where() && std::abs(demo.client.x - wx) <= slack && std::abs(demo.client.y - wy) <= slack; },
        kPatience, 50ms);
  }

  // Drags the window by (dx, dy) from (px, py) and waits until it has followed. The window
  // manager takes the move over only once the press has reached it: motions made before that are
  // not its own, so the pointer keeps moving about the target until the window has moved, then
  // comes to rest on the target, and the button is released once the window is there.
  bool DragWindow(Demo& demo, int px, int py, int dx, int dy) {
    const Rect start = demo.client;
    x->Xdo({"mousemove", N(px), N(py), "mousedown", "1"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
    for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
      MoveTo(px + dx + (i % 2), py + dy);
      if (demo.Where() && (demo.client.x != start.x || demo.client.y != start.y)) break;
    }
    MoveTo(px + dx, py + dy);
    const bool followed = WaitForClientAt(demo, start.x + dx, start.y + dy, 4);
    x->Xdo({"mouseup", "1"});
    return followed;
  }

  // Waits until `area` of the screen shows `art` (looking `inset` pixels inside its edges and only
  // at its first `rows` rows when given); returns the differing pixels of the last look.
  int WaitForPicture(const std::string& name, Rect area, const std::string& art, int inset, int rows = 0) {
    const Image expected = LoadArtwork(art);
    EXPECT_TRUE(expected.Ok()) << art;
    if (rows > 0) area.h = rows + inset;
    int differences = -1;
    test_support::WaitUntil(
        [&] { return (differences = CountDifferences(x->Shot(name), area, expected, inset, 2)) == 0; },
        kPatience, 150ms);
    return differences;
  }

  static int CountColour(const Image& shot, const Rect& area, const Rgb& colour) {
    int n = 0;
    for (int j = 0; j < area.h; ++j)
        for (int i = 0; i < area.w; ++i) n += shot.At(area.x + i, area.y + j) == colour;
    return n;
  }

  // Waits until `area` holds pixels of `present` and none of `absent`.
  bool WaitForColour(const std::string& name, const Rect& area, const Rgb& present, const Rgb* absent) {
    return test_support::WaitUntil(
        [&] {
          const Image shot = x->Shot(name);
          return CountColour(shot, area, present) > 0 && (absent == nullptr || CountColour(shot, area, *absent) == 0);
        },
        kPatience, 150ms);
  }

  Demo* current = nullptr;  // the dialog opened last
};

TEST_F(WindowTest, ClientAreaIsExactlyTheBackgroundPicture) {
  struct Case {
    std::vector<std::string> args;
    int w, h;
    bool caption;  // the window manager frames it with a caption
  } cases[] = {
      {{"notsupported"}, 359, 200, false},
      {{"result"}, 415, 340, false},
      {{"main"}, 349, 518, false},
      {{"bitmapdlg", "--bitmap", "162"}, 359, 200, false},
      // A picture that cannot be loaded, and none at all: the template's 200 x 120 dialog units;
      // without a picture the template's frame and caption stay.
      {{"bitmapdlg", "--bitmap", "9999"}, 300, 195, false},
      {{"bitmapdlg", "--bitmap", "0"}, 300, 195, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 2 ? " " + c.args[2] : ""));
    auto demo = Open(c.args);
    EXPECT_EQ(demo->client.w, c.w);
    EXPECT_EQ(demo->client.h, c.h);
    const std::string extents = x->Run({"xprop", "-id", demo->window, "_NET_FRAME_EXTENTS"});
    EXPECT_EQ(extents.find("= 0, 0, 0, 0") == std::string::npos, c.caption) << extents;
    if (c.args[0] == "bitmapdlg") {
      EXPECT_EQ(demo->Count("setup initialized=0"), 1) << "the set-up hook runs once, before the flag is set";
    }
    Key("Escape");
    EXPECT_EQ(demo->Result(), 2);
  }
}

TEST_F(WindowTest, UnsupportedPlatformDialogPlacesItsButtonsAndCarriesTheIcon) {
  auto demo = Open({"notsupported"});
  const Rect& c = demo->client;
  EXPECT_EQ(demo->controls["continue"].x - c.x, 162);
  EXPECT_EQ(demo->controls["continue"].y - c.y, 160);
  EXPECT_EQ(demo->controls["cancel"].x - c.x, 258);
  EXPECT_EQ(demo->controls["cancel"].y - c.y, 160);
  // It carries the application icon and the product title, for the taskbar and the switcher.
  ASSERT_FALSE(demo->window.empty());
  const std::string props = x->Run({"xprop", "-id", demo->window, "_NET_WM_ICON", "WM_NAME"});
  for (const char* size : {"Icon (16 x 16)", "Icon (32 x 32)", "Icon (48 x 48)"}) {
    EXPECT_NE(props.find(size), std::string::npos) << size;
  }
  EXPECT_NE(props.find("\"Lumetra Online Backup Vulnerability Scanner\""), std::string::npos) << props.substr(0, 200);
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

TEST_F(WindowTest, UnsupportedPlatformDialogResults) {
  struct Case {
    const char* how;
    bool continues;  // the result must be 6 exactly when the user chose Continue
    int result;      // the exact result where it is fixed; 0: anything but 6
  } cases[] = {
      {"click continue", true, 6}, {"alt+n", true, 6},   {"Return", true, 6},
      {"click cancel", false, 7},  {"alt+c", false, 7},  {"Escape", false, 2},
      {"alt+F4", false, 0},        {"Tab Return", false, 7},  // Tab moves the focus to Cancel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    auto demo = Open({"notsupported"});
    const std::string how = c.how;
    if (how.rfind("click ", 0) == 0) {
      const Rect r = demo->controls[how.substr(6)];
      Click(r.cx(), r.cy());
    } else if (how == "Tab Return") {
      Key("Tab");
      Key("Return");
    } else {
      Key(how);
    }
    const int result = demo->Result();
    EXPECT_EQ(result == 6, c.continues) << "result " << result;
    if (c.result != 0) {
      EXPECT_EQ(result, c.result);
    }
    EXPECT_NE(result, -1) << "the dialog did not close";
  }
}

TEST_F(WindowTest, EnterClicksTheFocusedButtonOnceOnRelease) {
  auto demo = Open({"main"});
  x->Xdo({"keydown", "Return"});
  // While Enter is held, a click on a hint still comes first: the button has not clicked yet.
  const Rect hint = demo->controls["hint-images"];
  Click(hint.cx(), hint.cy());
  ASSERT_NE(demo->WaitFor("hyperlink 1126 1021"), "");
  EXPECT_EQ(demo->Count("click 1013"), 0);
  x->Xdo({"keyup", "Return"});
  EXPECT_NE(demo->WaitFor("click 1013"), "");
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2) << "Enter closed the dialog";
  EXPECT_EQ(demo->Count("click 1013"), 1);
}

TEST_F(WindowTest, EnterWithoutAFocusedButtonLeavesTheDialogOpen) {
  auto demo = Open({"bitmapdlg"});
  Key("Return");
  Key("KP_Enter");
  Key("Return");
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2) << "Enter ended the dialog";
}

// While Alt is held, as the desktop shows mnemonics, each button face underlines its mnemonic
// letter ("&Cancel": the C) in the caption's colour; the rest of the face stays the artwork's.
TEST_F(WindowTest, HoldingAltUnderlinesTheMnemonicLetterOnTheFaces) {
  auto demo = Open({"notsupported"});
  const Rect cancel = demo->controls["cancel"];
  MoveTo(demo->client.x + 30, demo->client.y + 60);
  EXPECT_EQ(WaitForPicture("alt-0", cancel, "bmp145-cancel-normal.png", 3), 0);
  // The underline: a row of the caption's colour just under the caption's first letter.
  const Rgb caption{0x0F, 0x3F, 0x66};
  auto underlined = [&](const std::string& name) {
    const Image shot = x->Shot(name);
    int run = 0, longest = 0;
    for (int i = 0; i < cancel.w; ++i) {
      run = shot.At(cancel.x + i, cancel.y + 20) == caption ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest >= 6;
  };
  ASSERT_FALSE(underlined("alt-1")) << "underlined before Alt was held";
  x->Xdo({"keydown", "alt"});
  EXPECT_TRUE(test_support::WaitUntil([&] { return underlined("alt-2"); }, kPatience, 150ms));
  // Above the underline the face is the artwork's.
  EXPECT_EQ(WaitForPicture("alt-3", cancel, "bmp145-cancel-normal.png", 3, 15), 0);
  x->Xdo({"keyup", "alt"});
  EXPECT_EQ(WaitForPicture("alt-4", cancel, "bmp145-cancel-normal.png", 3), 0);
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

TEST_F(WindowTest, HoverShowsTheFocusFaceAndLeavingRestoresIt) {
  auto demo = Open({"notsupported"});
  const Rect cancel = demo->controls["cancel"];
  // Continue has the focus; Cancel starts with its normal face.
  EXPECT_EQ(WaitForPicture("hover-0", cancel, "bmp145-cancel-normal.png", 3), 0);
  MoveTo(cancel.cx(), cancel.cy());
  EXPECT_EQ(WaitForPicture("hover-1", cancel, "bmp143-cancel-focus.png", 3), 0);
  MoveTo(demo->client.x + 30, demo->client.y + 60);
  EXPECT_EQ(WaitForPicture("hover-2", cancel, "bmp145-cancel-normal.png", 3), 0);
  // The focused button keeps its focus face with or without the mouse.
  EXPECT_EQ(WaitForPicture("hover-3", demo->controls["continue"], "bmp163-continue-focus.png", 3), 0);
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

TEST_F(WindowTest, LinkColoursFollowTheMouseAndTheVisit) {
  const Rgb normal{0, 0, 206}, hover{255, 0, 0}, visited{132, 0, 132};
  auto demo = Open({"main"});
  const Rect link = demo->controls["hint-documents"];
  const Rect away{demo->client.x + 250, demo->client.y + 60};
  EXPECT_TRUE(WaitForColour("link-0", link, normal, &hover));
  MoveTo(link.cx(), link.cy());
  EXPECT_TRUE(WaitForColour("link-1", link, hover, &normal)) << "not red under the mouse";
  MoveTo(away.x, away.y);
  EXPECT_TRUE(WaitForColour("link-2", link, normal, &hover)) << "not back to blue";
  Click(link.cx(), link.cy());
  EXPECT_NE(demo->WaitFor("hyperlink 1126 1020 visited=1"), "");
  EXPECT_TRUE(WaitForColour("link-3", link, visited, &hover)) << "visited colour lost under the mouse";
  MoveTo(away.x, away.y);
  EXPECT_TRUE(WaitForColour("link-4", link, visited, &normal));
  // A hint whose visited colour is its normal colour stays blue after a click.
  const Rect hint = demo->controls["hint-music"];
  Click(hint.cx(), hint.cy());
  EXPECT_NE(demo->WaitFor("hyperlink 1126 1022"), "");
  MoveTo(away.x, away.y);
  EXPECT_TRUE(WaitForColour("link-5", hint, normal, &visited));
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

TEST_F(WindowTest, LinkWithAnAddressOpensItInsteadOfNotifying) {
  auto demo = Open({"main", "--link", "https://www.example.com/patterns"});
  const Rect link = demo->controls["hint-documents"];
  Click(link.cx(), link.cy());
  EXPECT_NE(demo->WaitFor("open https://www.example.com/patterns"), "");
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
  EXPECT_EQ(demo->Count("hyperlink"), 0);
}

TEST_F(WindowTest, BannerShowsHoverAndPressedPicturesAndNotifiesOnRelease) {
  auto demo = Open({"main", "--banner-link", "https://www.example.com/q?total={total}"});
  const Rect banner = demo->controls["banner"];
  // Point at the lower edge so that the tooltip opens below the banner, not over the rows we read.
  const int px = banner.x + 60, py = banner.y + banner.h - 4;
  EXPECT_EQ(WaitForPicture("banner-0", banner, "bmp152-banner-322-normal.png", kBannerInset), 0);
  MoveTo(px, py);
  EXPECT_EQ(WaitForPicture("banner-1", banner, "bmp151-banner-322-hover.png", kBannerInset, 50), 0);
  x->Xdo({"mousedown", "1"});
  EXPECT_EQ(WaitForPicture("banner-2", banner, "bmp153-banner-322-pressed.png", kBannerInset, 50), 0);
  EXPECT_EQ(demo->Count("banner"), 0) << "a press alone is no click";
  x->Xdo({"mouseup", "1"});
  EXPECT_NE(demo->WaitFor("open https://www.example.com/q?total={total}"), "");
  EXPECT_NE(demo->WaitFor("banner 1127 1001"), "") << "the parent was told after the link opened";
  MoveTo(demo->client.x + 250, demo->client.y + 60);
  EXPECT_EQ(WaitForPicture("banner-3", banner, "bmp152-banner-322-normal.png", kBannerInset), 0);
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

TEST_F(WindowTest, BannerEnteredWithTheButtonHeldShowsThePressedPicture) {
  auto demo = Open({"main"});
  const Rect banner = demo->controls["banner"];
  // Press on the bare desktop, outside every window, and carry the held button onto the banner.
  x->Xdo({"mousemove", "3", "3", "mousedown", "1", "mousemove", N(banner.x + 60), N(banner.y + banner.h - 4)});
  EXPECT_EQ(WaitForPicture("banner-held", banner, "bmp153-banner-322-pressed.png", kBannerInset, 50), 0);
  x->Xdo({"mousemove", "3", "3", "mouseup", "1"});
  EXPECT_EQ(WaitForPicture("banner-held-2", banner, "bmp152-banner-322-normal.png", kBannerInset), 0);
  EXPECT_EQ(demo->Count("banner"), 0) << "a release off the banner clicked it";
  // The press on the desktop took the focus away; Key gives it back before Escape.
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

TEST_F(WindowTest, BannerWithoutAnAddressStillNotifiesAndMissingPicturesKeepTheCurrentOne) {
  auto demo = Open({"main", "--banner-missing"});
  const Rect banner = demo->controls["banner"];
  Click(banner.x + 60, banner.y + banner.h - 4);
  EXPECT_NE(demo->WaitFor("banner 1127 1001"), "");
  EXPECT_EQ(demo->Count("open"), 0);
  // No hover or pressed picture: the normal one stayed through hover, press and release.
  EXPECT_EQ(WaitForPicture("banner-missing", banner, "bmp152-banner-322-normal.png", kBannerInset, 50), 0);
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

TEST_F(WindowTest, DraggingTheBodyOrALabelMovesTheWindow) {
  struct Case {
    std::vector<std::string> args;
    const char* control;  // nullptr: a bare spot of the background
  } cases[] = {
      {{"notsupported"}, nullptr},
      {{"bitmapdlg"}, "label"},
      {{"main"}, "documents-count"},
      {{"main"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.control ? c.control : "background"));
    auto demo = Open(c.args);
    int px = demo->client.x + 40, py = demo->client.y + 70;
    if (c.control != nullptr) {
      px = demo->controls[c.control].x + 4;
      py = demo->controls[c.control].cy();
    }
    EXPECT_TRUE(DragWindow(*demo, px, py, 60, 40)) << "the window did not follow the drag";
    EXPECT_NE(demo->WaitFor("moved "), "") << "the dialog did not see itself move";
    Key("Escape");
    EXPECT_EQ(demo->Result(), 2);
  }
}

TEST_F(WindowTest, DraggingAButtonALinkOrTheBannerDoesNotMoveTheWindow) {
  for (const char* control : {"start", "hint-documents", "banner", "details-documents"}) {
    SCOPED_TRACE(control);
    auto demo = Open({"main"});
    const Rect start = demo->client;
    const Rect r = demo->controls[control];
    // Far enough to leave even the banner: a release outside a control is no click.
    Drag(r.x + 5, r.y + 5, 60, 100);
    // Then a real move by (10, 10): the window ends near (10, 10) off its start only if the
    // first drag left it in place (it would be some (60, 100) further otherwise).
    demo->Where();
    EXPECT_TRUE(DragWindow(*demo, demo->client.x + 40, demo->client.y + 70, 10, 10));
    EXPECT_TRUE(WaitForClientAt(*demo, start.x + 10, start.y + 10, 5))
        << "moved to " << demo->client.x - start.x << ", " << demo->client.y - start.y;
    Key("Escape");
    EXPECT_EQ(demo->Result(), 2);
    EXPECT_EQ(demo->Count("click"), 0) << "a press released outside the button clicked it";
    EXPECT_EQ(demo->Count("banner"), 0) << "a press released outside the banner clicked it";
  }
}

TEST_F(WindowTest, AWindowWithoutPictureKeepsItsLoneControlInPlaceThroughResizing) {
  auto demo = Open({"details"});
  Rect close = demo->controls["close"];
  // The only control of the window keeps its own size: nothing stretches it over the window.
  EXPECT_EQ(close.w, 86);
  EXPECT_EQ(close.h, 28);
  EXPECT_EQ(close.x - demo->client.x, demo->client.w - 86 - 5);
  EXPECT_EQ(close.y - demo->client.y, demo->client.h - 28 - 10);
  x->Xdo({"windowsize", demo->window, "800", "520"});
  const std::string line = demo->WaitFor("size 800 ");
  ASSERT_NE(line, "");
  const int h = std::stoi(line.substr(9));
  close = {demo->client.x + 800 - 86 - 5, demo->client.y + h - 28 - 10, 86, 28};
  // The list has the focus, so Close shows its normal face.
  EXPECT_EQ(WaitForPicture("resized", close, "bmp176-close-normal.png", 3), 0)
      << "the Close button did not follow the resize";
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

TEST_F(WindowTest, EmptyTextsAndTooltipsAreHarmless) {
  auto demo = Open({"main", "--empty"});
  for (const char* control : {"hint-documents", "banner", "details-documents", "start", "total-size"}) {
    const Rect r = demo->controls[control];
    x->Xdo({"mousemove", N(r.cx()), N(r.cy()), "sleep", "0.8"});  // long enough for a tooltip
  }
  const Rect hint = demo->controls["hint-documents"];
  Click(hint.cx(), hint.cy());
  EXPECT_NE(demo->WaitFor("hyperlink 1126 1020"), "");
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

}  // namespace
}  // namespace uitest
