// The status window at 80x24 and 80x27 as the module itself fills it: two
// real engines in the middle of a two-way batch over a simulated line, and
// one waiting for a remote that never answers. What a person sees there is
// compared with reviewed grids, so a text the module writes that does not
// fit its place shows in the diff.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_grid.h"

#include "platform/window.h"
#include "support/module_harness.h"
#include "support/two_engine_line.h"
#include "window_compositor.h"

namespace zarvane {
namespace {

using zv::test::LineOptions;
using zv::test::TwoEngineLine;

std::vector<uint8_t> Bytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// Lines the transfer fills: shortened where they are longer than their place.
const std::vector<int> kFilledLines = {102, 112, 113, 114, 116, 117, 118, 119, 121, 123, 125};

// A sends a big file with a long name, B a smaller one; A's window is shown
// alone. The received file's path on disk is long too, and gives way to
// its name; a sent file's long name keeps its block count and size whole.
TEST(StatusFace, ATwoWayBatchAsTheModuleShowsIt) {
    LineOptions o;
    o.bitsPerSecond = 19200;
    TwoEngineLine line(o);
    line.a.Offer("photo_album_2024_summer_holiday_at_the_seaside.jpg", Bytes(2000000));
    line.b.Offer("report.txt", Bytes(300000));
    line.StartBoth();
    line.RunUntil([&] { return line.a.counters().RxFilePosition > 150000; });
    plat::HWND a = line.a.module.status.window;
    ASSERT_TRUE(a && line.b.module.status.window);
    plat::ShowWindow(line.b.module.status.window, plat::SW_HIDE);

    WindowCompositor compositor;
    ExpectGolden("face_two_way_80x24", compositor.Compose(80, 24));
    CheckDialog(a, kFilledLines);
    ExpectGolden("face_two_way_80x27", compositor.Compose(80, 27));
    plat::ShowWindow(line.b.module.status.window, plat::SW_SHOWNORMAL);
}

TEST(StatusFace, WaitingForARemoteThatDoesNotAnswer) {
    zv::test::ModuleHarness h;
    h.Start();
    for (int i = 0; i < 200; ++i) {
        h.Slice();
        h.clock.Advance(55);
    }
    WindowCompositor compositor;
    ExpectGolden("face_waiting_80x24", compositor.Compose(80, 24));
}

}  // namespace
}  // namespace zarvane
