// Control ids of the module's windows that a host may read or press: the
// status window's lines and buttons, and the settings dialog's controls.
#pragma once

namespace zv {

namespace status_control {
inline constexpr int kGeneralLine = 102;
inline constexpr int kRemoteVersion = 104;
inline constexpr int kAckWindow = 105;
inline constexpr int kBlockSize = 106;
inline constexpr int kResume = 108;
inline constexpr int kKeepPartial = 109;     // "ON" or "OFF": whether a file cut short is kept
inline constexpr int kOverwrite = 110;
inline constexpr int kIncomingTotals = 111;  // the incoming box's title: the remote's totals
inline constexpr int kIncomingFile = 112;    // the file's announcement
inline constexpr int kIncomingProgress = 113;
inline constexpr int kIncomingMessage = 114;
inline constexpr int kOutgoingTotals = 115;
inline constexpr int kOutgoingFile = 116;
inline constexpr int kOutgoingProgress = 117;
inline constexpr int kOutgoingMessage = 118;
inline constexpr int kBatchLine = 119;
// Each bar is followed by the time left to fill it.
inline constexpr int kIncomingBar = 120;
inline constexpr int kIncomingTimeLeft = 121;
inline constexpr int kOutgoingBar = 122;
inline constexpr int kOutgoingTimeLeft = 123;
inline constexpr int kBatchBar = 124;
inline constexpr int kBatchTimeLeft = 125;
inline constexpr int kCancelButton = 301;    // pressed: the transfer is cancelled here
inline constexpr int kChatButton = 302;
}  // namespace status_control

// The settings dialog, shown by the host and filled and read by the module.
namespace settings_control {
inline constexpr int kCrashOff = 14610;
inline constexpr int kCrashFull = 14611;
inline constexpr int kCrashOverwrite = 14612;
inline constexpr int kBlock256 = 14620;
inline constexpr int kBlock1k = 14621;
inline constexpr int kBlock2k = 14622;
inline constexpr int kBlock4k = 14623;
inline constexpr int kStreaming = 14630;
inline constexpr int kWindow8 = 14632;
inline constexpr int kWindow4 = 14633;
inline constexpr int kTransferLog = 14640;
inline constexpr int kErrorLog = 14641;
inline constexpr int kChecklist = 14642;
inline constexpr int kStampTime = 14650;
inline constexpr int kMinimalBlocks = 14651;
inline constexpr int kFileBuffering = 14652;
inline constexpr int kForceSettings = 14654;
inline constexpr int kBidirectional = 14655;
inline constexpr int kBeeper = 14656;
inline constexpr int kAbout = 14660;
}  // namespace settings_control

}  // namespace zv
