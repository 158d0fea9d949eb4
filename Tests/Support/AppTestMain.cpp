#include "Support/TempHome.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace testsupport {

namespace {
std::unique_ptr<TempHome> g_home;

// Every test gets a home of its own, made before it starts and removed after it ends.
class HomePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override {
        g_home = std::make_unique<TempHome>();
    }
    void OnTestEnd(const ::testing::TestInfo &) override { g_home.reset(); }
};
} // namespace

TempHome &currentHome() {
    return *g_home;
}

} // namespace testsupport

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("OVERBROW_TEST_SOURCE_DIR", OVERBROW_SOURCE_DIR, 0);
    setenv("OVERBROW_TEST_BINARY_DIR", OVERBROW_BINARY_DIR, 0);
    // A home for anything the application object reads while starting.
    auto startupHome = std::make_unique<testsupport::TempHome>();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::HomePerTest);
    const int rc = RUN_ALL_TESTS();
    startupHome.reset();
    return rc;
}
