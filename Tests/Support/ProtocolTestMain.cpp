/*
 * Runs the tests after setting the folder variables that the environment does not already hold.
 */
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
    setenv("OVERBROW_TEST_SOURCE_DIR", OVERBROW_SOURCE_DIR, 0);
    setenv("OVERBROW_TEST_BINARY_DIR", OVERBROW_BINARY_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
