// Calls into the host's service table.
//
// Each call resolves its slot anew, so a host may change its table between
// transfers. A slot that does not resolve behaves as a service that did
// nothing: reads and writes move no bytes, status reads as all clear.
#pragma once

#include <cstdint>

#include "host/host_records.h"

namespace zv::host {

void FlushQueue(const HostView& host, int16_t queue);
int16_t ReadBytes(const HostView& host, uint8_t* buffer, int16_t count);
int16_t WriteBytes(const HostView& host, const uint8_t* buffer, int16_t count);
uint16_t GetStatus(const HostView& host);
void GetPortState(const HostView& host, uint8_t* deviceControlBlock);
void EscapeFunction(const HostView& host, int16_t code);
void TransferDone(const HostView& host);
// Non-zero: the viewer wants more.
int ViewerByte(const HostView& host, uint8_t byte);
void ViewerStart(const HostView& host);
void ShowMessage(const HostView& host, const char* ansiText);

}  // namespace zv::host
