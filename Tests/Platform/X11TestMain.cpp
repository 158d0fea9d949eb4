// The main of the tests that run the application on the X11 platform: an X server of their
// own (Xvfb) is started before the application object, which connects to it. Without Xvfb the
// application runs offscreen and the tests skip.

#include "Support/TempHome.h"
#include "Support/XvfbServer.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char **argv) {
    const testsupport::TempHome home;
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    std::unique_ptr<testsupport::XvfbServer> server;
    if (!listing)
        server = std::make_unique<testsupport::XvfbServer>();
    if (server && server->running()) {
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int rc = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    return rc;
}
