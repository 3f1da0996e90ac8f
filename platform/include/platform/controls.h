// The built-in controls: "Static", "Button" and "Edit", with their style
// bits, messages and notifications.
//
// Each control draws itself on WM_PAINT after asking its parent for colours
// with WM_CTLCOLOR (see message.h), in COLOR_WINDOWTEXT on COLOR_WINDOW by
// default, COLOR_GRAYTEXT text while disabled:
//   static        its text, one row per line, left, centred or right
//                 aligned; '&' marks a mnemonic and is not shown (an "&&"
//                 shows one) unless SS_NOPREFIX.
//   push button   "[ Label ]" centred on its middle row.
//   check box     "[x] Label" or "[ ] Label" ("[?]" indeterminate).
//   radio button  "(•) Label" or "( ) Label".
//                 The button with the focus shows in COLOR_HIGHLIGHTTEXT on
//                 COLOR_HIGHLIGHT: all of a push button, the label of the
//                 others.
//   group box     a '+', '-', '|' border on its rectangle with "+- Label "
//                 on the top border; it draws no background, so the
//                 controls it frames stay visible.
//   edit          its lines; a multi-line edit wraps lines longer than its
//                 width (unless ES_AUTOHSCROLL) and scrolls so the caret's
//                 row is visible - after typing or EM_REPLACESEL at the end,
//                 the last line. With the focus it holds the caret
//                 (caret.h); WM_KEYDOWN with Left, Right, Home and End moves
//                 it, Delete removes the character after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace plat {

inline constexpr uint32_t SS_LEFT = 0x00;
inline constexpr uint32_t SS_CENTER = 0x01;
inline constexpr uint32_t SS_RIGHT = 0x02;
inline constexpr uint32_t SS_NOPREFIX = 0x80;   // '&' is shown as it is

inline constexpr uint32_t BS_PUSHBUTTON = 0x00;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x01;
inline constexpr uint32_t BS_CHECKBOX = 0x02;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x03;   // toggles itself when clicked
inline constexpr uint32_t BS_RADIOBUTTON = 0x04;
inline constexpr uint32_t BS_3STATE = 0x05;
inline constexpr uint32_t BS_AUTO3STATE = 0x06;
inline constexpr uint32_t BS_GROUPBOX = 0x07;
inline constexpr uint32_t BS_AUTORADIOBUTTON = 0x09;  // checks itself, unchecks the other auto radio buttons of its group
inline constexpr uint32_t BS_TYPEMASK = 0x0F;

inline constexpr uint32_t ES_LEFT = 0x0000;
inline constexpr uint32_t ES_MULTILINE = 0x0004;
inline constexpr uint32_t ES_AUTOVSCROLL = 0x0040;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;   // multi-line: no wrapping
inline constexpr uint32_t ES_OEMCONVERT = 0x0400;    // accepted; typed text is UTF-8 either way
inline constexpr uint32_t ES_READONLY = 0x0800;      // typing changes nothing
inline constexpr uint32_t ES_WANTRETURN = 0x1000;    // Return inserts "\r\n"

inline constexpr unsigned BM_GETCHECK = 0x00F0;
inline constexpr unsigned BM_SETCHECK = 0x00F1;  // wParam: BST_*
inline constexpr unsigned BM_CLICK = 0x00F5;     // as if clicked: ignored while disabled
inline constexpr unsigned BST_UNCHECKED = 0;
inline constexpr unsigned BST_CHECKED = 1;
inline constexpr unsigned BST_INDETERMINATE = 2;
inline constexpr unsigned BN_CLICKED = 0;

// Offsets are in bytes of the UTF-8 text.
inline constexpr unsigned EM_GETSEL = 0x00B0;       // returns start | end << 16 (each capped at 0xFFFF)
inline constexpr unsigned EM_SETSEL = 0x00B1;       // wParam start, lParam end; end -1: the end; start -1: no selection
inline constexpr unsigned EM_GETLINECOUNT = 0x00BA; // lines separated by "\r\n"
inline constexpr unsigned EM_REPLACESEL = 0x00C2;   // lParam: const char*; the caret ends after it
inline constexpr unsigned EM_LIMITTEXT = 0x00C5;    // wParam: most bytes typing or EM_REPLACESEL may make; 0: 30000
inline constexpr unsigned EM_GETFIRSTVISIBLELINE = 0x00CE;  // the first row shown
inline constexpr unsigned EN_CHANGE = 0x0300;       // sent after typing changed the text
inline constexpr unsigned EN_MAXTEXT = 0x0501;      // sent when the limit cut typing or EM_REPLACESEL short

// Sends BM_CLICK: what a mouse click on the button does.
void ClickButton(HWND button);
// The edit's text split at its line ends, without them.
std::vector<std::string> GetEditLines(HWND edit);

}  // namespace plat
