#!/usr/bin/python3
"""Prints a workbook as JSON, as a spreadsheet program reads it (openpyxl).

xlsx_dump.py FILE

{"sheets": [{"name", "freeze", "filter", "widths": {"A": 12.7},
             "print": {"orientation", "paper", "fitToPage", "fitToWidth", "fitToHeight",
                       "titles": "8:8", "footer": {"left", "center", "right"},
                       "margins": {"left", "right", "top", "bottom", "header", "footer"}},
             "rows": [[{"v": value, "t": type, "fmt": number format,
                        "fill": "FFFF0000", "font": "FFFFFFFF", "bold": bool,
                        "cached": value kept with a formula}]]}],
 "properties": {"title", "subject", "creator", "keywords", "description"},
 "custom": {"name": "value"},
 "parts": {"xl/worksheets/sheet1.xml": uncompressed size}}

Dates come as "yyyy-mm-ddThh:mm:ss"; empty cells as null.
"""
import datetime
import json
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl


def cell_json(cell, cached):
    value = cell.value
    if isinstance(value, datetime.datetime):
        value = value.strftime("%Y-%m-%dT%H:%M:%S")
    if value is None:
        return None
    out = {"v": value, "t": cell.data_type, "fmt": cell.number_format, "bold": bool(cell.font and cell.font.b)}
    fill = cell.fill
    if fill is not None and fill.fill_type == "solid" and fill.fgColor is not None and fill.fgColor.type == "rgb":
        out["fill"] = fill.fgColor.rgb
    if cell.font is not None and cell.font.color is not None and cell.font.color.type == "rgb":
        out["font"] = cell.font.color.rgb
    if cell.data_type == "f":
        out["cached"] = cached.value
    return out


def custom_properties(path):
    ns = {"c": "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties"}
    out = {}
    with zipfile.ZipFile(path) as z:
        if "docProps/custom.xml" not in z.namelist():
            return out
        root = ET.fromstring(z.read("docProps/custom.xml"))
        for prop in root.findall("c:property", ns):
            out[prop.get("name")] = "".join(prop.itertext())
    return out


def print_setup(sheet):
    setup = sheet.page_setup
    fit = sheet.sheet_properties.pageSetUpPr
    footer = sheet.oddFooter
    margins = sheet.page_margins
    # Absent fitTo* attributes mean 1 page (the file format's default).
    return {
        "orientation": setup.orientation,
        "paper": setup.paperSize,
        "fitToPage": bool(fit is not None and fit.fitToPage),
        "fitToWidth": 1 if setup.fitToWidth is None else setup.fitToWidth,
        "fitToHeight": 1 if setup.fitToHeight is None else setup.fitToHeight,
        "titles": sheet.print_title_rows,
        "footer": {"left": footer.left.text, "center": footer.center.text, "right": footer.right.text},
        "margins": {k: getattr(margins, k) for k in ("left", "right", "top", "bottom", "header", "footer")},
    }


def part_sizes(path):
    with zipfile.ZipFile(path) as z:
        return {info.filename: info.file_size for info in z.infolist()}


def main(path):
    book = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    sheets = []
    for sheet in book.worksheets:
        cached = values[sheet.title]
        rows = []
        for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row):
            rows.append([cell_json(c, cached.cell(row=c.row, column=c.column)) for c in row])
        sheets.append({
            "name": sheet.title,
            "freeze": sheet.freeze_panes,
            "filter": sheet.auto_filter.ref,
            "widths": {k: v.width for k, v in sheet.column_dimensions.items()},
            "print": print_setup(sheet),
            "rows": rows,
        })
    p = book.properties
    props = {"title": p.title, "subject": p.subject, "creator": p.creator, "keywords": p.keywords,
             "description": p.description}
    json.dump({"sheets": sheets, "properties": props, "custom": custom_properties(path), "parts": part_sizes(path)},
              sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
