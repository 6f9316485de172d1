/*
 * Installs the log capture before any test runs, so that each LogCapture finds it in place.
 */
#include "support/log_capture.hpp"

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    pelmora::testing::install_log_capture();
    return RUN_ALL_TESTS();
}
