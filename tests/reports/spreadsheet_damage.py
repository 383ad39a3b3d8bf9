#!/usr/bin/python3
"""Damages a workbook as a failed temporary write does, for the read-back check.

spreadsheet_damage.py FILE OUT PART HOW

Writes OUT: FILE with its part PART cut short (HOW "cut": its first half kept,
as when the writes stop at a full disk or a file size limit) or with a stretch
lost from its middle (HOW "hole": as when a write fails and later ones go on).
PART "none" copies FILE as it is. Prints the cells of each row of FILE's
worksheets, read with ElementTree, as JSON: one list per sheet, one number per
row from row 1 (0 where the sheet has no row).
"""
import json
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def damaged(data, how):
    if how == "cut":
        return data[: len(data) // 2]
    third = len(data) // 3
    return data[:third] + data[2 * third:]


def cells_per_row(data):
    rows = ET.fromstring(data).find(MAIN + "sheetData")
    counts = {int(row.get("r")): len(row.findall(MAIN + "c")) for row in rows}
    return [counts.get(r, 0) for r in range(1, max(counts, default=0) + 1)]


def main(path, out, part, how):
    sheets = {}
    with zipfile.ZipFile(path) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            data = source.read(info.filename)
            match = re.fullmatch(r"xl/worksheets/sheet([0-9]+)\.xml", info.filename)
            if match:
                sheets[int(match.group(1))] = cells_per_row(data)
            target.writestr(info.filename, damaged(data, how) if info.filename == part else data)
    json.dump([sheets[n] for n in sorted(sheets)], sys.stdout)


if __name__ == "__main__":
    main(*sys.argv[1:5])
