// A dialog's controls on the cell grid.
//
// A cell is 4 dialog units across and 8 down, so most edges of a template
// fall inside a cell. Rounding each edge on its own lets a label lose its
// first letters, a bar land on its group box's border or two controls
// share a cell. Instead every distinct edge of the template becomes one
// cell edge, solved on each axis together:
//   - edges keep their order, so controls apart in the template stay apart;
//   - a control is at least as large as its text needs (a label, a button
//     with its "[ ]", a check or radio box with its mark) and one cell;
//   - a control inside a group box stays off the box's border;
//   - within that, each edge lies as near its rounded position as the
//     client area allows.
// The compact form drops the blank rows the template leaves: every row
// edge as high as the rules above allow.
#pragma once

#include "platform/window.h"
#include "window_record.h"

namespace plat {

// Lays the dialog's children out; `compact` also makes the dialog as low
// as its controls then need. A dialog whose controls need more room than
// the template gives grows to hold them.
void LayOutDialogCells(HWND dialog, bool compact);

}  // namespace plat
