/*
 * Turns each service slot of the host into an ordinary function call. Every wrapper looks up its
 * slot through HostView, casts the result to the slot's signature and calls it only if it is not
 * null. Serial services also get the port id, read from the port record at each call.
 */
#include "host/host_services.h"

namespace zv::host {

namespace {

// The cast converts nothing and checks nothing, so Fn must be the signature that belongs to the
// slot.
template <typename Fn>
Fn Resolve(const HostView& host, ServiceSlot slot) {
    return reinterpret_cast<Fn>(host.Service(slot));
}

}  // namespace

void FlushQueue(const HostView& host, int16_t queue) {
    if (auto fn = Resolve<FlushQueueFn>(host, ServiceSlot::FlushQueue)) fn(host.PortId(), queue);
}

int16_t ReadBytes(const HostView& host, uint8_t* buffer, int16_t count) {
    auto fn = Resolve<ReadBytesFn>(host, ServiceSlot::ReadBytes);
    return fn ? fn(host.PortId(), buffer, count) : 0;
}

int16_t WriteBytes(const HostView& host, const uint8_t* buffer, int16_t count) {
    auto fn = Resolve<WriteBytesFn>(host, ServiceSlot::WriteBytes);
    // A 0 from here looks to ComWriteStr like a full queue, so it retries until its stall limit.
    return fn ? fn(host.PortId(), buffer, count) : 0;
}

uint16_t GetStatus(const HostView& host) {
    auto fn = Resolve<GetStatusFn>(host, ServiceSlot::GetStatus);
    // With 0 the kCarrierTimeout bit is clear, so ComCarrierLost takes the carrier as present.
    return fn ? fn(host.PortId()) : 0;
}

void GetPortState(const HostView& host, uint8_t* deviceControlBlock) {
    // Without the service the block keeps its former contents.
    if (auto fn = Resolve<GetPortStateFn>(host, ServiceSlot::GetPortState)) fn(host.PortId(), deviceControlBlock);
}

void EscapeFunction(const HostView& host, int16_t code) {
    if (auto fn = Resolve<EscapeFunctionFn>(host, ServiceSlot::EscapeFunction)) fn(host.PortId(), code);
}

void TransferDone(const HostView& host) {
    if (auto fn = Resolve<TransferDoneFn>(host, ServiceSlot::TransferDone)) fn();
}

int ViewerByte(const HostView& host, uint8_t byte) {
    auto fn = Resolve<ViewerByteFn>(host, ServiceSlot::ViewerByte);
    return fn ? fn(byte) : 0;
}

void ViewerStart(const HostView& host) {
    if (auto fn = Resolve<ViewerStartFn>(host, ServiceSlot::ViewerStart)) fn();
}

void ShowMessage(const HostView& host, const char* ansiText) {
    if (auto fn = Resolve<ShowMessageFn>(host, ServiceSlot::ShowMessage)) fn(ansiText);
}

}  // namespace zv::host
