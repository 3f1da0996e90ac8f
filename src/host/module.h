// The module's whole state: one context per module load.
//
// Nothing of the module lives in a global. Each load owns one Module, made of
// one record per subsystem; operations take the context first. Two contexts
// in one process are two independent modules, which is how the tests let two
// of them talk to each other.
#pragma once

#include "files/outgoing_list.h"
#include "host/driver_record.h"
#include "link/serial_link.h"
#include "protocol/batch_end.h"
#include "protocol/extension.h"
#include "protocol/foreign_protocol.h"
#include "protocol/handshake.h"
#include "protocol/reception.h"
#include "settings/settings.h"
#include "transfer/receiver.h"
#include "transfer/transmitter.h"
#include "ui/batch_counters.h"
#include "ui/chat.h"
#include "ui/output.h"
#include "ui/status_window.h"

namespace zv {

struct Module {
    DriverRecord driver;
    LinkRecord link;
    SettingsRecord settings;
    OutputRecord output;
    StatusWindowRecord status;
    OutgoingRecord outgoing;
    ReceptionRecord reception;
    ForeignProtocolRecord foreign;
    HandshakeRecord handshake;
    ExtensionRecord extension;
    BatchEndRecord batchEnd;
    TransmitRecord transmit;
    ReceiveRecord receive;
    ChatRecord chat;
    BatchCounters counters;

    Settings& options() { return settings.values; }
    const Settings& options() const { return settings.values; }
};

}  // namespace zv
