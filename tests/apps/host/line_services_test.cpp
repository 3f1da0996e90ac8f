// The host's services on a real descriptor: when the end of the line is
// reported to the module, and what counts as the remote's sign-off.

#include "transfer_loop/line_services.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "zarvane/driver_states.h"
#include "zarvane/records.h"

namespace zarvane {
namespace {

namespace tr = zv::transfer_record;
namespace pr = zv::port_record;

class HostServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        std::string error;
        auto opened = Line::Open("fd:" + std::to_string(fds_[0]), LineOptions{}, error);
        ASSERT_TRUE(opened) << error;
        line_.emplace(std::move(*opened));
        ServiceBinding binding;
        binding.line = &*line_;
        binding.transferRecord = transfer_.data();
        binding.portRecord = port_.data();
        services_.emplace(std::move(binding));
    }
    void TearDown() override {
        services_.reset();
        if (fds_[1] >= 0) close(fds_[1]);
    }

    template <typename Function>
    Function* Service(zv::ServiceSlot slot) {
        auto table = plat::ResolveBlock(services_->table());
        auto handle = zv::ReadLong(table.data(), static_cast<size_t>(slot) * 4);
        return reinterpret_cast<Function*>(plat::ResolveFunction(handle));
    }
    uint16_t Status() { return Service<uint16_t(int16_t)>(zv::ServiceSlot::GetStatus)(0); }
    int16_t Write(const uint8_t* buffer, int16_t count) {
        return Service<int16_t(int16_t, const uint8_t*, int16_t)>(zv::ServiceSlot::WriteBytes)(0, buffer, count);
    }
    int16_t Read(uint8_t* buffer, int16_t count) {
        return Service<int16_t(int16_t, uint8_t*, int16_t)>(zv::ServiceSlot::ReadBytes)(0, buffer, count);
    }
    void SetState(zv::DriverState state) { transfer_[tr::kDriverState] = static_cast<uint8_t>(state); }
    // The remote says its last bytes and hangs up.
    void RemoteEnds(const std::string& last) {
        ASSERT_EQ(write(fds_[1], last.data(), last.size()), static_cast<ssize_t>(last.size()));
        close(fds_[1]);
        fds_[1] = -1;
    }
    // The module's slices until the line's end is known to the host.
    void SliceUntilLost() {
        for (int i = 0; i < 1000 && !line_->lost(); ++i) services_->AfterSlice();
        ASSERT_TRUE(line_->lost());
    }

    int fds_[2] = {-1, -1};
    std::vector<uint8_t> transfer_ = std::vector<uint8_t>(tr::kSize, 0);
    std::vector<uint8_t> port_ = std::vector<uint8_t>(pr::kSize, 0);
    std::optional<Line> line_;
    std::optional<ServiceTable> services_;
};

TEST_F(HostServicesTest, AnEndedLineIsLostOnlyOnceTheModuleTookItsLastBytesAndHadSlicesToActOnThem) {
    SetState(zv::DriverState::BatchEnd);
    RemoteEnds("\x02Z\x1b");
    SliceUntilLost();
    EXPECT_EQ(Status(), 0) << "bytes from before the end still wait";
    uint8_t buffer[95];
    ASSERT_EQ(Read(buffer, sizeof buffer), 3);
    EXPECT_EQ(Status(), 0) << "the module has not acted on them yet";
    for (int i = 0; i < 3; ++i) services_->AfterSlice();
    EXPECT_EQ(Status(), zv::kCarrierTimeout);
    EXPECT_FALSE(services_->remoteSignedOff(true));
}

TEST_F(HostServicesTest, AnEndDuringTheModulesSignOffIsNoLostLine) {
    SetState(zv::DriverState::SignOff);
    services_->AfterSlice();
    RemoteEnds("\x18\x18\x18\x18\x18\x18");
    SliceUntilLost();
    uint8_t buffer[95];
    ASSERT_EQ(Read(buffer, sizeof buffer), 6);
    for (int i = 0; i < 10; ++i) services_->AfterSlice();
    EXPECT_EQ(Status(), 0);
    EXPECT_TRUE(services_->remoteSignedOff(false));
}

// Cancel bytes while this side waits for the remote's END are a cancel,
// after which the remote still winds down, unless the transfer then ends
// clean: they were the sign-off that followed the remote's END in one read.
TEST_F(HostServicesTest, CancelBytesBeforeTheSignOffAreASignOffOnlyIfTheTransferEndsClean) {
    SetState(zv::DriverState::BatchEnd);
    RemoteEnds("\x1b\x1b\x18\x18\x18\x18\x18\x18");
    SliceUntilLost();
    uint8_t buffer[95];
    ASSERT_EQ(Read(buffer, sizeof buffer), 8);
    EXPECT_FALSE(services_->remoteSignedOff(false));
    EXPECT_TRUE(services_->remoteSignedOff(true));
}

// A line that is full is not written to again and again: the host waits
// for it to say it has room, and what the module queued still goes out
// whole and in order once the far end reads.
TEST_F(HostServicesTest, OutputThatFillsTheLineWaitsForRoomAndGoesOutWhole) {
    int small = 4096;
    ASSERT_EQ(setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    line_->comBuffer = 64 * 1024;
    std::vector<uint8_t> sent(line_->comBuffer);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7 + i / 251);
    for (size_t at = 0; at < sent.size(); at += 95) {
        auto n = static_cast<int16_t>(std::min<size_t>(95, sent.size() - at));
        ASSERT_EQ(Write(sent.data() + at, n), n);
    }
    services_->AfterSlice();
    ASSERT_TRUE(line_->outputBlocked()) << "the far end reads nothing yet";
    size_t left = line_->queued();
    for (int i = 0; i < 5; ++i) line_->Pump();
    EXPECT_EQ(line_->queued(), left) << "nothing leaves while the line is full";

    std::vector<uint8_t> got;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        uint8_t chunk[1024];
        while (got.size() < sent.size()) {
            ssize_t n = read(fds_[1], chunk, sizeof chunk);
            if (n <= 0) break;
            got.insert(got.end(), chunk, chunk + n);
        }
        done = true;
    });
    for (int i = 0; i < 10000 && (line_->unsent() > 0 || !done); ++i) services_->AfterSlice();
    reader.join();
    EXPECT_EQ(line_->queued(), 0u);
    EXPECT_FALSE(line_->outputBlocked());
    EXPECT_TRUE(got == sent);
}

}  // namespace
}  // namespace zarvane

namespace zarvane {
namespace {

// The module's small-buffer warning tells a user of this host what to set.
TEST_F(HostServicesTest, TheSmallBufferWarningNamesTheOption) {
    std::vector<std::string> shown;
    services_.reset();
    line_->comBuffer = 10240;
    ServiceBinding binding;
    binding.line = &*line_;
    binding.transferRecord = transfer_.data();
    binding.portRecord = port_.data();
    binding.message = [&shown](const std::string& text) { shown.push_back(text); };
    services_.emplace(std::move(binding));
    auto show = Service<void(const char*)>(zv::ServiceSlot::ShowMessage);
    show("Warning: COM buffer too small!  Please configure a larger buffer! 8 35");
    show("Carrier Lost!");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0],
              "Warning: COM buffer too small!  Please configure a larger buffer! 8 35 "
              "(zarvane --com-buffer BYTES; now 10240)");
    EXPECT_EQ(shown[1], "Carrier Lost!");
}

}  // namespace
}  // namespace zarvane
