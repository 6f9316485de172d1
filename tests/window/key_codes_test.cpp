// The ride screen finds F11 by the key code GLFW's backend stores; it must be GLFW's own.
#include "ui/free_ride_card.hpp"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace pelmora::window {
namespace {

TEST(KeyCodes, TheRideScreensF11IsGlfwsF11) {
    EXPECT_EQ(ui::kKeyF11, GLFW_KEY_F11);
}

}  // namespace
}  // namespace pelmora::window
