# Dumps a workbook as JSON for the tests, read with openpyxl (Debian's
# python3-openpyxl, run with /usr/bin/python3):
# {"sheets": [{"name": ..., "rows": [[[type, value, number_format], ...], ...],
#              "widths": {"A": 12.0, ...}}]}
# type is "n" number (int or float), "d" date-time (value as ISO text; the
# zero date-time reads as the time 00:00:00),
# "s" text, "null" empty.
import datetime
import json
import sys

import openpyxl

# Opened as a file object: a workbook's name need not end in ".xlsx".
with open(sys.argv[1], "rb") as f:
    book = openpyxl.load_workbook(f, read_only=False)
out = {"sheets": []}
for ws in book.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            v = c.value
            if v is None:
                cells.append(["null", None, c.number_format])
            elif isinstance(v, (datetime.datetime, datetime.time)):
                cells.append(["d", v.isoformat(), c.number_format])
            elif isinstance(v, bool):
                cells.append(["b", v, c.number_format])
            elif isinstance(v, (int, float)):
                cells.append(["n", v, c.number_format])
            else:
                cells.append(["s", str(v), c.number_format])
        rows.append(cells)
    widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
    out["sheets"].append({"name": ws.title, "rows": rows, "widths": widths})
json.dump(out, sys.stdout, ensure_ascii=False)
