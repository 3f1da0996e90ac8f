#include "host/driver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "files/outgoing_list.h"
#include "host/host_services.h"
#include "link/serial_link.h"
#include "link/tick_clock.h"
#include "platform/charset.h"
#include "platform/instance.h"
#include "platform/random.h"
#include "protocol/batch_end.h"
#include "protocol/handshake.h"
#include "protocol/reception.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "transfer/transmitter.h"
#include "transfer/receiver.h"
#include "ui/chat.h"
#include "ui/output.h"
#include "ui/status_window.h"
#include "zarvane/status_texts.h"

namespace zv {

namespace {

constexpr const char* kNoticeText = "full-duplex file transfer with crash recovery";

// Back to the state of a fresh load, keeping what belongs to the load
// itself: the instance and the settings record (whose ErrorLogFile survives
// a load that does not name it). A host may keep the module loaded across
// transfers and gets the same transfer every time.
void ResetForTransfer(Module& m) {
    // A transfer the host abandoned may have left files and windows open.
    BfClose(m.receive.RxFile);
    BfClose(m.transmit.TxFile);
    if (m.chat.ChatOpen) CloseChatWindow(m);
    plat::DestroyWindow(m.status.window);
    plat::HINSTANCE instance = m.driver.instance;
    SettingsRecord settings = std::move(m.settings);
    m = Module{};
    m.driver.instance = instance;
    m.settings = std::move(settings);
}

// Goes back to the first unanswered file; the files below `below` are then
// sent again and do not count twice.
void SendUnansweredAgain(DriverRecord& d, size_t below) {
    d.resentBelow = std::max(d.resentBelow, below);
    d.CurrentOutgoing = d.unansweredFrom;
    d.unansweredFrom = SIZE_MAX;
}

// Moves through the outgoing list after a transmit step. Nothing answers an
// empty file, and its sender goes straight on; should its HEADER have been
// damaged, the receiver's RESTART reaches this side while the next file
// goes out, before any answer to that one. A RESTART then starts over from
// the first file not answered since (a receiver that has an empty file
// already takes it again as that file), and the files sent again do not
// count twice.
void FollowOutgoingFiles(Module& m, int state) {
    DriverRecord& d = m.driver;
    TransmitRecord& t = m.transmit;
    bool answered = std::exchange(t.answerTaken, false);
    bool restartFirst = std::exchange(t.restartBeforeAnswer, false);
    if (state == kTxReopen) {
        if (restartFirst && d.unansweredFrom != SIZE_MAX) SendUnansweredAgain(d, d.CurrentOutgoing);
        else d.unansweredFrom = SIZE_MAX;
        return;
    }
    if (answered) d.unansweredFrom = SIZE_MAX;
    if (state == 0) {
        if (t.emptyFileSent && d.unansweredFrom == SIZE_MAX) d.unansweredFrom = d.CurrentOutgoing;
        t.emptyFileSent = false;
        ++d.CurrentOutgoing;
    }
}

std::string VersionString() { return std::string(kVersionText); }

void SendAnnounceBanner(Module& m) {
    // The remote does not act on the banner; a person who sees it in a
    // terminal learns what is happening and how to stop it.
    std::string banner = "\r\nDLP " + VersionString() +
                         "\r\n"
                         "Zarvane file transfer is starting.\r\n"
                         "Start Zarvane at your end, or press Ctrl-X four times to cancel.\r\n"
                         "\r\n";
    ComWriteStr(m, reinterpret_cast<const uint8_t*>(banner.data()), banner.size());
}

void CancelSequence(Module& m) {
    RaiseExitCode(m, exit_code::kLocalCancel);
    ComCancel(m);
    ComReleaseXoff(m);
    ComSendCancelRun(m);
    m.driver.host.SetAbortRequest(2);
}

void BuildOutgoingList(Module& m) {
    std::string uploadPath = m.driver.host.UploadPath();
    for (const std::string& name : m.driver.host.UploadNames()) AddOutgoing(m, uploadPath + "/" + name);
}

void Finish(Module& m) {
    DriverRecord& d = m.driver;
    // "Nothing moved" only where nothing else happened: raised over a
    // cancel it would hide who cancelled. A tree of empty directories moved.
    const int moved = d.FilesSent + d.FilesReceived + d.DirectoriesSent + d.DirectoriesReceived;
    if (moved == 0 && d.ExitCode == exit_code::kClean) RaiseExitCode(m, exit_code::kNothingMoved);
    if (ComCarrierLost(m)) RaiseExitCode(m, exit_code::kCarrierLost);
    // The two texts and GET_DLL_RESULT say the same, taken at one moment.
    d.result = DllResult{d.ExitCode,           d.FilesSent,
                         d.FilesReceived,      d.DirectoriesSent,
                         d.DirectoriesReceived, m.handshake.RemoteFilesAnnounced,
                         m.receive.filesTaken};
    const DllResult& r = *d.result;
    // What the final line's counts leave out, for a host that tells its
    // user what moved: the directories of trees, and how many of the
    // entries the remote announced (its files, segments and directories)
    // were taken here.
    HostPrintLiteral(m, FormatCountsLine({r.directoriesSent, r.directoriesReceived, r.entriesAnnounced,
                                          r.entriesTaken}));
    HostPrintLiteral(m, FormatFinishedLine({r.filesSent, r.filesReceived, r.exitCode}));
    if (d.ExitCode == exit_code::kClean) d.host.SetHostStatus(kHostStatusClean);
    d.host.SetDriverState(static_cast<uint8_t>(DriverState::Announce));
    DestroyStatusWindow(m);
}

void SetState(Module& m, DriverState state) { m.driver.host.SetDriverState(static_cast<uint8_t>(state)); }

// After this side's END only empty files can still be unanswered, and a
// RESTART then is for the HEADER of one of them: they go again (a receiver
// takes further files after an END). True when the driver went back to
// sending.
bool ResendUnansweredAfterEnd(Module& m) {
    DriverRecord& d = m.driver;
    if (!m.batchEnd.RestartRequested || d.unansweredFrom == SIZE_MAX || d.ExitCode != 0) return false;
    m.batchEnd.RestartRequested = false;
    SendUnansweredAgain(d, m.outgoing.entries.size());
    m.batchEnd.BatchEndState = kBatchEndStart;
    SetState(m, DriverState::Sending);
    return true;
}

// The work of the current state; returns what the phase adds to IdleCode.
int16_t RunState(Module& m, DriverState state) {
    switch (state) {
        case DriverState::Announce:
            SendAnnounceBanner(m);
            SetState(m, DriverState::Handshake);
            return 0;
        case DriverState::Handshake: {
            int16_t phase = m.handshake.HandshakeState;
            ReceivePump(m);
            if (HandshakeStep(m) == 0) SetState(m, DriverState::BatchStart);
            return phase;
        }
        case DriverState::BatchStart:
            if (m.outgoing.OutgoingCount != 0) ShowOutgoingTotals(m);
            m.driver.CurrentOutgoing = 0;
            SetState(m, DriverState::Sending);
            return 0;
        case DriverState::Sending: {
            int16_t phase = m.transmit.TxState;
            if (m.driver.CurrentOutgoing >= m.outgoing.entries.size()) {
                SetState(m, DriverState::BatchEnd);
                UseTransmitLine(m);
                ShowProgress(m, "%d %s transmitted.\r\n", m.driver.FilesSent,
                             m.driver.FilesSent == 1 ? "file" : "files");
                return phase;
            }
            ReceivePump(m);
            // A copy: the step may not keep a reference into the list.
            OutgoingEntry entry = m.outgoing.entries[m.driver.CurrentOutgoing];
            m.transmit.countAsSent = m.driver.CurrentOutgoing >= m.driver.resentBelow;
            FollowOutgoingFiles(m, TransmitStep(m, entry));
            return phase;
        }
        case DriverState::BatchEnd: {
            int16_t phase = m.batchEnd.BatchEndState;
            ReceivePump(m);
            if (ResendUnansweredAfterEnd(m)) return phase;
            if (BatchEndStep(m) == 0) SetState(m, DriverState::SignOff);
            return phase;
        }
        case DriverState::SignOff: {
            int16_t phase = m.batchEnd.SignOffState;
            if (SignOffStep(m) == 0) SetState(m, DriverState::Finished);
            return phase;
        }
        case DriverState::Finished:
            Finish(m);
            return 0;
    }
    // A state the driver never sets: wind the transfer down.
    SetState(m, DriverState::Finished);
    return 0;
}

}  // namespace

void LibMain(Module& m, plat::HINSTANCE instance) {
    m = Module{};
    m.driver.instance = instance;
    plat::AttachResources(instance, &ModuleResources());
}

uint16_t GetDllCaps(uint8_t* buffer) {
    if (buffer) std::memcpy(buffer, kAutoStartString, sizeof kAutoStartString);
    return kCapabilities;
}

int StartTransfer(Module& m, uint8_t* transferRecord, uint8_t* portRecord, plat::HWND hostWindow, bool send) {
    if (m.driver.startGuard) return 0;
    ResetForTransfer(m);
    m.driver.startGuard = true;
    // Never 0: a READY carrying 0 is never taken for our own echo.
    do {
        m.handshake.TransferNumber = plat::RandomU32();
    } while (m.handshake.TransferNumber == 0);
    m.driver.host = HostView(transferRecord, portRecord);
    m.driver.hostWindow = hostWindow;
    m.driver.IdentificationText = Format("DLP %s (%s) - %s", VersionString(), kBuildDateText, kNoticeText);
    m.driver.host.SetHostStatus(kHostStatusRunning);

    LoadSettings(m, true);
    Settings& s = m.options();
    if (s.RatelessLine()) {
        // A line without modem lines: no CTS holds it, no RTS to raise.
        s.CtsHandshake = 0;
        s.RtsHandshake = 0;
    }
    if (s.CrashRecovery) {
        // Resuming needs the partial copy kept and reopened; in memory only.
        s.AllowOverwrite = 1;
        s.KeepAborted = 1;
    }
    SettleWindow(s);
    m.handshake.NegotiatedWindow = s.AckWindow;
    if (send) {
        BuildOutgoingList(m);
    } else {
        // A receive-only transfer never refuses the remote's files.
        s.BlockUpload = 0;
    }
    if (auto download = m.driver.host.DownloadPath()) s.ReceiveDirectory = *download;

    WriteErrorLog(m, "\r\n%s\r\n", m.driver.IdentificationText);
    CreateStatusWindow(m);
    ComSetup(m);
    s.LinkRate = ComPortRate(m);
    m.driver.FileBufferSize = kDefaultFileBufferSize;
    SetState(m, DriverState::Announce);
    m.driver.host.SetXferBusy(0);
    m.driver.startGuard = false;
    return 1;
}

int TransferSlice(Module& m, uint8_t* transferRecord, uint8_t* portRecord, plat::HWND hostWindow) {
    // The busy byte of the record the previous call stored: a call from
    // inside a message box of this slice must not start another one.
    HostView previous = m.driver.host.transfer() ? m.driver.host : HostView(transferRecord, portRecord);
    if (previous.XferBusy()) return 1;
    m.driver.host = HostView(transferRecord, portRecord);
    m.driver.hostWindow = hostWindow;
    HostView records = m.driver.host;
    records.SetXferBusy(static_cast<uint8_t>(records.XferBusy() + 1));

    auto state = static_cast<DriverState>(records.DriverState());
    auto idleCode = static_cast<uint16_t>(9000 + 10 * records.DriverState());
    if (records.AbortRequest() == 1 && m.driver.CancelCount == 4) CancelSequence(m);
    idleCode = static_cast<uint16_t>(idleCode + RunState(m, state));
    IdlePoll(m, idleCode);
    if (records.DriverState() == 0) host::TransferDone(records);

    records.SetXferBusy(static_cast<uint8_t>(records.XferBusy() - 1));
    return 1;
}

int GetDllResult(const Module& m, DllResult* result) {
    if (!m.driver.result || !result) return 0;
    *result = *m.driver.result;
    return 1;
}

void RaiseExitCode(Module& m, int16_t code) {
    if (code > m.driver.ExitCode) m.driver.ExitCode = code;
    switch (code) {
        case exit_code::kLocalCancel:
        case exit_code::kNoResponse:
        case exit_code::kCtsLockup:
        case exit_code::kRepeatedErrors:
            // Whatever ends like this must not stay stuck behind flow control.
            m.options().CtsHandshake = 0;
            ComApplyFlow(m);
            break;
        default:
            break;
    }
}

int ShowMessageResource(Module& m, uint16_t id, unsigned style) {
    auto data = plat::FindResource(m.driver.instance, kMessageResourceType, id);
    if (!data) return 0;
    std::string_view all(reinterpret_cast<const char*>(data->data()), data->size());
    size_t captionEnd = all.find('\0');
    std::string_view caption = all.substr(0, captionEnd);
    std::string_view message = captionEnd == std::string_view::npos ? std::string_view{} : all.substr(captionEnd + 1);
    message = message.substr(0, message.find('\0'));
    return plat::MessageBox(nullptr, plat::OemToAnsi(message), plat::OemToAnsi(caption), style);
}

}  // namespace zv
