// A fake terminal host for tests: the two records in memory, their far
// pointers registered with the platform, and a service table whose serial
// services sit on an in-memory line.
//
// Switches let a test shape what the module sees: partial writes, the
// carrier time-out flag, CTS holding the line, queue counts. Everything the
// module hands the host (messages, TransferDone calls, escape codes, the
// bytes written) is recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/host_records.h"
#include "platform/far_pointer.h"

namespace zv::test {

class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    uint8_t* transferRecord() { return transfer_.data(); }
    uint8_t* portRecord() { return port_.data(); }
    HostView view() { return HostView(transfer_.data(), port_.data()); }

    void SetDownloadPath(const std::string& path);
    void SetUploadPath(const std::string& path);
    void SetUploadNames(const std::vector<std::string>& names);
    uint8_t hostStatus() const { return hostStatus_; }
    uint8_t driverState() const { return transfer_[transfer_record::kDriverState]; }
    uint16_t abortRequest() const { return ReadWord(transfer_.data(), transfer_record::kAbortRequest); }
    void SetAbortRequest(uint16_t value) { WriteWord(transfer_.data(), transfer_record::kAbortRequest, value); }

    // The line. `toModule` holds what the module will read; `fromModule`
    // every byte the host took from it. With `queueWrites` set, taken bytes
    // also wait in `txQueue` (the COM buffer, `comBuffer` bytes at most)
    // until a line simulation carries them away.
    std::deque<uint8_t> toModule;
    std::vector<uint8_t> fromModule;
    std::deque<uint8_t> txQueue;
    bool queueWrites = false;
    size_t comBuffer = 16384;

    // Switches.
    int writeLimit = -1;           // most bytes one WriteBytes call takes; -1: all
    bool negativeWrites = false;   // report a partial write as a negative count
    bool carrierTimeout = false;   // GetStatus reports the carrier time-out flag
    uint8_t comFlags = 0;          // ComFlags reported by GetStatus
    uint16_t outQueue = 0;         // OutQueue reported by GetStatus, besides txQueue
    uint16_t rateWord = 0xFF18;    // rate word of the port state (19200 bps)
    // Runs at the start of every service call: lets a test move time or the
    // line, or call into the module from inside a service.
    std::function<void(ServiceSlot)> onService;
    // Runs when the module has asked `waitThreshold` times in a row without
    // anything moving (status polls, empty reads, refused writes): it is
    // waiting, so time and the line may move.
    std::function<void()> onWait;
    int waitThreshold = 8;
    void ResetIdle() { idleCalls_ = 0; }

    // Records.
    std::vector<std::string> messages;   // texts handed to ShowMessage
    int transferDoneCalls = 0;
    std::vector<size_t> flushMarks;   // bytes taken from the module when each FlushQueue came
    std::vector<int16_t> escapeCodes;
    std::vector<uint8_t> viewerBytes;    // bytes handed to the image viewer
    int viewerStarts = 0;
    size_t viewerTakes = SIZE_MAX;       // the viewer refuses bytes after this many
    void SetViewGif(bool on) { transfer_[transfer_record::kViewGif] = on ? 1 : 0; }
    std::string viewerFileName() const {
        return std::string(reinterpret_cast<const char*>(transfer_.data() + transfer_record::kViewerFileName));
    }
    int statusCalls = 0;

private:
    friend struct ServiceCalls;
    void Notify(ServiceSlot slot) {
        if (onService) onService(slot);
    }
    void Idle() {
        if (++idleCalls_ >= waitThreshold) {
            idleCalls_ = 0;
            if (onWait) onWait();
        }
    }
    int idleCalls_ = 0;
    std::vector<uint8_t> transfer_;
    std::vector<uint8_t> port_;
    uint8_t hostStatus_ = 0;
    std::string downloadPath_;
    std::vector<uint8_t> uploadNames_;
    std::vector<uint8_t> services_;
    std::vector<plat::FarPointer> handles_;
    plat::FarPointer downloadHandle_ = 0;
    plat::FarPointer namesHandle_ = 0;
    int slot_ = -1;
};

}  // namespace zv::test
