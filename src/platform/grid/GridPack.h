#pragma once
// The grid pack: its set-up makes the data grid a component kind of the
// window resources, "dbGrid"; its finalisation takes the kind away again.
// A window whose resource has a grid includes this header, so that the
// kind is there once the window's code is loaded; the library also sets
// the pack up explicitly at load (before any window is made) and
// finalises it in LibExit.
//
//   {"kind": "dbGrid", "name": "DBGrid1", "align": "client",
//    "readOnly": true, "rowSelect": false, "rowIndicator": true,
//    "autoWidth": false, "footer": false, "sortOnTitleClick": false,
//    "titleFont": {"bold": true},
//    "columns": [{"fieldName": "CODIGO", "title": "Código", "width": 76,
//                 "titleAlignment": "center", "visible": true,
//                 "checkBox": false, "valueChecked": "1", "valueUnchecked": "0",
//                 "readOnly": true, "minWidth": 50,
//                 "footer": "count", "footerFormat": "Total:,0"}],
//    "OnDblClick": "...", "OnTitleClick": "...", "OnDrawCell": "..."}
// Without "columns" the grid makes one column per field at each opening.
// The grid's data source is set by the window's code.

namespace orvex::grid {

// Registers the "dbGrid" kind; may run any number of times.
void InitializeGridPack();
// Unregisters it: windows with grids cannot be made until the next set-up.
void FinalizeGridPack();

namespace detail {
inline const bool gridPackReady = (InitializeGridPack(), true);
}

} // namespace orvex::grid
