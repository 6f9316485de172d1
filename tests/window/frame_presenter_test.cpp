#include "window/frame_presenter.hpp"

#include <gtest/gtest.h>

namespace pelmora::window {
namespace {

TEST(FramePresenter, OnlySoftwareRasterizersRedrawByRegions) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},  // Mesa's classic swrast
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        // Hardware drivers name LLVM too; only the software one is llvmpipe.
        {"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace pelmora::window
