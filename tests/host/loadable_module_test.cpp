// The built zarvane.dlp, loaded the way a host loads it: dlopen, then the
// exported entry points by name.

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/instance.h"
#include "platform/window.h"
#include "support/fake_host.h"
#include "support/result_as_said.h"
#include "support/sim_clock.h"
#include "support/temp_dir.h"
#include "zarvane/entry_points.h"

namespace zv::test {
namespace {

// Owns one dlopen handle for the life of the object. Function pointers taken from Get are valid
// only that long, since the destructor closes the library.
class LoadedModule {
public:
    // RTLD_NOW resolves the module's functions at load time, so an unresolved one fails here and
    // not in the middle of a transfer. RTLD_LOCAL keeps its symbols out of the lookup of other
    // libraries.
    explicit LoadedModule(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedModule() {
        if (handle_) dlclose(handle_);
    }
    bool loaded() const { return handle_ != nullptr; }
    // The cast is unchecked, so Fn must match the export's real signature. Ask loaded() first: on
    // Linux a null handle makes dlsym search the whole process instead of this module.
    template <typename Fn>
    Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(dlsym(handle_, name));
    }

private:
    void* handle_;
};

TEST(LoadableModule, ExportsEveryEntryPointAndAnswersCaps) {
    LoadedModule module(ZV_DLP_PATH);
    ASSERT_TRUE(module.loaded()) << dlerror();
    for (const char* name : {"LIBMAIN", "WEP", "GET_DLL_CAPS", "STARTDLL_XFER", "DLL_XFER", "INITDLGITEMS",
                             "SETWM_COMMAND", "GETDLGITEMS", "GET_DLL_RESULT", "STATUSDLGPROC", "CHATDLGPROC",
                             "STATICDLGSUBPROC"}) {
        EXPECT_NE(module.Get<void*>(name), nullptr) << name;
    }
    using CapsFn = uint16_t (*)(uint8_t*);
    auto caps = module.Get<CapsFn>("GET_DLL_CAPS");
    uint8_t buffer[10];
    // The fill shows where writing stops: seven bytes are set and the eighth must still be 0xEE.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(caps(buffer), 131);
    const uint8_t expected[] = {0x0D, 'Z', 'V', '*', 0x02, 'R', 0x00, 0xEE};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), buffer));
}

TEST(LoadableModule, RunsATransferThroughItsExportsWithTheIniBesideIt) {
    TempDir dir;
    // The link gives the module a path inside the temporary directory, so the INI file it creates
    // lands there and not beside the built library.
    std::string linked = dir / "zarvane.dlp";
    ASSERT_EQ(symlink(ZV_DLP_PATH, linked.c_str()), 0);
    LoadedModule module(linked);
    ASSERT_TRUE(module.loaded()) << dlerror();
    plat::HINSTANCE instance = plat::CreateModuleInstance(linked);
    SimClock clock;
    FakeHost host;
    host.SetDownloadPath(dir.path());

    using LibMainFn = int (*)(plat::HINSTANCE, uint16_t, uint16_t, const char*);
    auto libMain = module.Get<LibMainFn>("LIBMAIN");
    using StartFn = int (*)(uint8_t*, uint8_t*, plat::HWND, uint16_t, uint16_t, uint16_t, uint16_t);
    using SliceFn = int (*)(uint8_t*, uint8_t*, plat::HWND, uint16_t, uint16_t, uint16_t);
    auto start = module.Get<StartFn>("STARTDLL_XFER");
    auto slice = module.Get<SliceFn>("DLL_XFER");
    ASSERT_EQ(libMain(instance, 0, 0, ""), 1);
    ASSERT_EQ(start(host.transferRecord(), host.portRecord(), nullptr, 0, 0, 0, 0), 1);
    // Until the transfer ends there is no result to hand over.
    auto result = module.Get<entry::GetDllResultFn>("GET_DLL_RESULT");
    DllResult early;
    // A value the module would not produce by itself, to show that a refused call leaves the
    // record untouched.
    early.exitCode = -7;
    EXPECT_EQ(result(&early), 0);
    EXPECT_EQ(early.exitCode, -7);
    // Nobody answers at the other end: the handshake gives up after about
    // two minutes of simulated time.
    for (int i = 0; i < 10000 && host.transferDoneCalls == 0; ++i) {
        // At 55 ms a slice, two minutes take about 2180 slices. The bound of 10000, or 550
        // seconds, ends the loop even if the handshake never gives up.
        EXPECT_EQ(slice(host.transferRecord(), host.portRecord(), nullptr, 0, 0, 0), 1);
        clock.Advance(55);
    }
    EXPECT_EQ(host.transferDoneCalls, 1);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back(), "Zarvane finished! (t:0 r:0)  Exit code = 5");
    DllResult ended;
    ASSERT_EQ(result(&ended), 1);
    ExpectResultAsSaid(ended, host.messages);
    EXPECT_NEAR(clock.Elapsed(), 120000, 2000);
    EXPECT_TRUE(plat::FileExists(dir / "zarvane.INI"));
    using WepFn = int (*)(int16_t);
    // WEP has to run while the library is still open, before module goes out of scope.
    EXPECT_EQ(module.Get<WepFn>("WEP")(0), 0);
    plat::DestroyModuleInstance(instance);
}

}  // namespace
}  // namespace zv::test
