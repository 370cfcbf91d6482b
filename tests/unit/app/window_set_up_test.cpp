/*
 * Covers the window's zoom commands, the text form of a saved frame, and how that frame survives
 * restarts. A launch centres the window, applies the saved frame and fits it to the screen;
 * reports of decorations, maximising and settled frames then reach the shell through its delegate
 * methods, which correct the frame or store it in the defaults. The tests play the window manager:
 * they change the fake window first and then call the matching method.
 */
#include "app/FrameText.h"
#include "doubles/ShellTest.h"

namespace hearthmill::test {
namespace {

using platform::Rect;

class ZoomTest : public ShellTest {
  protected:
    void SetUp() override { launchRemote(); }
};

TEST_F(ZoomTest, ZoomOutStepsDownToTheLowerBoundAndStays) {
    std::vector<double> zooms;
    for (int i = 0; i < 6; ++i) {
        fake.application.choose("zoomOut");
        zooms.push_back(webView().zoom);
    }
    // Steps of 0.1 pile up rounding errors: 0.8 - 0.1 gives slightly more than 0.7, and the next
    // step slightly more than 0.6. The fifth step would go below the bound, so the result is
    // exactly 0.6, which is why the last two comparisons are exact.
    EXPECT_DOUBLE_EQ(zooms[0], 0.9);
    EXPECT_DOUBLE_EQ(zooms[1], 0.8);
    EXPECT_NEAR(zooms[2], 0.7, 1e-9);
    // The fourth difference lies just above 0.6 and is kept as it is.
    EXPECT_NEAR(zooms[3], 0.6, 1e-9);
    EXPECT_GT(zooms[3], 0.6);
    EXPECT_EQ(zooms[4], 0.6);
    EXPECT_EQ(zooms[5], 0.6);
}

TEST_F(ZoomTest, ZoomInReachesExactlyTheUpperBoundAndStays) {
    for (int i = 0; i < 9; ++i) {
        fake.application.choose("zoomIn");
    }
    // Nine steps from 1.0 end near 1.9, still below the bound. The tenth would land on 2.0 only up
    // to rounding, so the exact comparison shows that the bound itself was stored.
    EXPECT_NEAR(webView().zoom, 1.9, 1e-9);
    EXPECT_LT(webView().zoom, 2.0);
    fake.application.choose("zoomIn");
    EXPECT_EQ(webView().zoom, 2.0);
    fake.application.choose("zoomIn");
    EXPECT_EQ(webView().zoom, 2.0);
}

TEST_F(ZoomTest, ActualSizeResetsAnyZoom) {
    for (double zoom : {0.6, 1.3, 2.0}) {
        webView().zoom = zoom;
        fake.application.choose("zoomReset");
        EXPECT_EQ(webView().zoom, 1.0);
    }
}

TEST(FrameTextTest, RoundTripsInWholeNumbers) {
    // Values are rounded, not cut off: -12.4 becomes -12, 20.6 becomes 21, and the half in 860.5
    // goes up to 861.
    EXPECT_EQ(frameText({-12.4, 20.6, 1280, 860.5}), "-12 21 1280 861");
    EXPECT_EQ(parseFrameText("-12 21 1280 861"), (Rect{-12, 21, 1280, 861}));
    EXPECT_EQ(parseFrameText(frameText({3, 4, 5, 6})), (Rect{3, 4, 5, 6}));
}

TEST(FrameTextTest, RejectsTextsThatAreNotFourNumbersWithASize) {
    // An origin may be negative, but a width of 0 or a height of -4 is refused. So are fractions
    // and trailing characters, although frameText takes fractional input.
    for (const char* text :
         {"", "1 2 3", "1 2 3 4 5", "a b c d", "1 2 0 4", "1 2 3 -4", "1.5 2 3 4", "1 2 3 4x"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseFrameText(text), std::nullopt);
    }
}

class SavedFrameTest : public ShellTest {};

TEST_F(SavedFrameTest, SavedFrameIsRestoredAfterCentringThenFitted) {
    // The saved x of -100 lies beyond the left edge. Fitting moves it to 0 and keeps y and the
    // size, and both changes come before the window is shown.
    fake.defaults.strings["EmberlyMain"] = "-100 50 800 600";
    launchLocal();
    EXPECT_EQ(fake.log.startingWith({"window."}),
              (std::vector<std::string>{"window.center", "window.setFrame -100 50 800 600",
                                        "window.setFrame 0 50 800 600", "window.show"}));
    EXPECT_EQ(window().frame(), (Rect{0, 50, 800, 600}));
}

TEST_F(SavedFrameTest, UnreadableSavedFrameOrNoScreenLeavesTheCentredFrame) {
    // Both obstacles are present at once: "wide" holds no frame to restore, and without a screen
    // there is nothing to fit to, so centring is the only placement.
    fake.defaults.strings["EmberlyMain"] = "wide";
    fake.application.screen.reset();
    launchLocal();
    EXPECT_TRUE(window().setFrames.empty());
    EXPECT_EQ(window().centerCount, 1);
    EXPECT_EQ(window().shownCount, 1);
}

// The window comes up, its manager's frame becomes known, and a maximised one is given back its
// normal size by the user: each time the window has the frame it was closed with.
TEST_F(SavedFrameTest, RestoredWindowHasItsSavedFrameUnderAnyDecorations) {
    using Decorations = FakeWindow::Decorations;
    struct Case {
        const char* name;
        bool maximized;
        Decorations decorations;
        // What the window manager tells only after giving back the normal size, if anything.
        std::optional<Decorations> normalDecorations;
    };
    const Case cases[] = {
        {"normal, no decorations", false, {}, {}},
        {"normal, a 25 px title bar", false, {1, 25, 1, 1}, {}},
        {"maximised, no decorations", true, {}, {}},
        {"maximised, a 25 px title bar", true, {1, 25, 1, 1}, {}},
        {"maximised, the normal frame told late", true, {0, 19, 0, 0}, Decorations{1, 25, 1, 1}},
    };
    // The saved frame is the outer one, decorations included. With a 25 px title bar it must still
    // come out at 900 x 600, so the content has to give way rather than the frame grow.
    const Rect saved{100, 80, 900, 600};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.defaults.strings["EmberlyMain"] = "100 80 900 600";
        if (c.maximized) {
            platform.defaults.numbers["EmberlyMainMaximized"] = 1;
        }
        platform.provideProjectCode(projectFolder);
        auto shell = platform.makeDelegate();
        shell->applicationDidFinishLaunching();
        FakeWindow& shown = *platform.application.window;
        EXPECT_EQ(shown.maximized, c.maximized);
        // Decorations are unknown at launch; the shell learns of them only through this call and
        // has to correct the restored frame then.
        shown.decorations = c.decorations;
        shell->windowDecorationsDidChange();
        if (c.maximized) {
            // The fake window leaves the maximised state before the shell is told, so the shell
            // finds the window already at its normal size when it reacts.
            shown.maximized = false;
            shell->windowMaximizedDidChange(false);
            EXPECT_EQ(platform.defaults.numbers["EmberlyMainMaximized"], 0);
        }
        // In the late case the shell has already corrected the frame for a 19 px title bar, and
        // must correct it again once 25 px is reported.
        if (c.normalDecorations) {
            shown.decorations = c.normalDecorations;
            shell->windowDecorationsDidChange();
        }
        EXPECT_EQ(shown.frame(), saved);
        // Storing the settled frame must give back the text the launch began with; otherwise the
        // window would grow or shrink a little with each restart.
        shell->windowFrameDidSettle(shown.frame());
        EXPECT_EQ(platform.defaults.strings["EmberlyMain"], "100 80 900 600");
    }
}

// Under a Wayland compositor the window has no origin of its own: start after start, the size
// comes back as it was, and the origin saved by an earlier X11 session stays for the next one.
TEST_F(SavedFrameTest, RestartsWhereTheWindowCannotPlaceItselfKeepSizeAndOldOrigin) {
    fake.application.windowsPlaceThemselves = false;
    fake.defaults.strings["EmberlyMain"] = "40 30 1000 700";
    provideProjectCode();
    // The starts share one set of defaults, so each reads what the one before saved, and an error
    // in the size would add up.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        auto shell = fake.makeDelegate();
        shell->applicationDidFinishLaunching();
        FakeWindow& shown = *fake.application.window;
        shown.decorations = FakeWindow::Decorations{};
        shell->windowDecorationsDidChange();
        // The window reports the origin 0, 0 here. Only its size may go into the saved text, where
        // 40 30 has to remain.
        EXPECT_EQ(shown.frame(), (Rect{0, 0, 1000, 700}));
        shell->windowFrameDidSettle(shown.frame());
        EXPECT_EQ(fake.defaults.strings["EmberlyMain"], "40 30 1000 700");
    }
}

TEST_F(SavedFrameTest, FirstWindowIsCentredAgainOnceItsDecorationsAreKnown) {
    launchLocal();
    window().decorations = FakeWindow::Decorations{0, 25, 0, 0};
    app().windowDecorationsDidChange();
    // The content keeps its 1280 x 860 (the fake has no menu bar), the whole frame is centred.
    EXPECT_EQ(window().frame(), (Rect{320, 97.5, 1280, 885}));
}

TEST_F(SavedFrameTest, NothingIsSavedBeforeTheDecorationsAreKnown) {
    fake.defaults.strings["EmberlyMain"] = "100 80 900 600";
    launchLocal();
    // The reported height is 25 more than the saved one. Storing it before the decorations are
    // known would make the next window taller.
    app().windowFrameDidSettle({100, 80, 900, 625});
    EXPECT_EQ(fake.defaults.strings["EmberlyMain"], "100 80 900 600");
}

TEST_F(SavedFrameTest, MaximisedStateIsSavedBesideTheFrame) {
    launchLocal();
    app().windowMaximizedDidChange(true);
    EXPECT_EQ(fake.defaults.numbers["EmberlyMainMaximized"], 1);
    app().windowMaximizedDidChange(false);
    EXPECT_EQ(fake.defaults.numbers["EmberlyMainMaximized"], 0);
}

TEST_F(SavedFrameTest, SettledFrameIsSavedUnderTheAutosaveName) {
    // Nothing has been launched here, and the frame is stored at once, rounded to whole numbers:
    // 900.7 becomes 901.
    app().windowFrameDidSettle({10.2, 20, 900.7, 700});
    EXPECT_EQ(fake.defaults.strings["EmberlyMain"], "10 20 901 700");
}

}  // namespace
}  // namespace hearthmill::test
