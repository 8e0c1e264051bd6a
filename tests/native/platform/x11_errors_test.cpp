// Errors on FernWick's own X connections: a protocol error is kept for the
// thread that made the request instead of ending the program, and a lost
// server leaves the caller running.
#include <X11/Xlib.h>
#undef Status
#undef None
#undef Bool

#include <gtest/gtest.h>

#include <thread>

#include "platform/linux/x11_errors.h"
#include "support/xvfb.h"

namespace fw::platform::linux_ {
namespace {

constexpr ::Window kNoSuchWindow = 0x3fffff0;

TEST(X11Errors, AnErrorIsKeptForTheThreadThatMadeTheRequest) {
    fw::test::Xvfb x;
    if (!x.ok()) GTEST_SKIP() << "Xvfb could not start";
    Display* display = XOpenDisplay(x.display().c_str());
    ASSERT_NE(display, nullptr);
    adopt_x_connection(display);
    take_x_error();

    XMapWindow(display, kNoSuchWindow);
    XSync(display, False);
    int seen_elsewhere = -1;
    std::thread([&] { seen_elsewhere = take_x_error(); }).join();
    EXPECT_EQ(seen_elsewhere, 0);
    int code = take_x_error();
    EXPECT_EQ(code, BadWindow);
    EXPECT_NE(x_error_text(display, code).find("Window"), std::string::npos) << x_error_text(display, code);
    EXPECT_EQ(take_x_error(), 0) << "a take clears the error";

    // The first error of a run of requests is the one kept.
    XMapWindow(display, kNoSuchWindow);
    XFreePixmap(display, kNoSuchWindow);
    XSync(display, False);
    EXPECT_EQ(take_x_error(), BadWindow);

    release_x_connection(display);
    XCloseDisplay(display);
}

TEST(X11Errors, ALostServerReturnsToTheCaller) {
    Display* display = nullptr;
    {
        fw::test::Xvfb x;
        if (!x.ok()) GTEST_SKIP() << "Xvfb could not start";
        display = XOpenDisplay(x.display().c_str());
        ASSERT_NE(display, nullptr);
        adopt_x_connection(display);
    }  // the server is gone here
    XNoOp(display);
    XSync(display, False);  // Xlib's default would exit the process
    SUCCEED();
    release_x_connection(display);
}

}  // namespace
}  // namespace fw::platform::linux_
