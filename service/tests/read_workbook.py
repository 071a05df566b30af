"""Reads a workbook the way a spreadsheet program would and prints it as JSON for the tests.

Per sheet: its name, the frozen cell and every row (numbers as numbers, dates as
"date:YYYY-MM-DD HH:MM", text as text, empty cells as null); and whether any part of the
package contains a given text (the raw XML, for secrets that must never appear).
"""
import datetime
import json
import sys
import zipfile

import openpyxl


def cell(value):
    if isinstance(value, datetime.datetime):
        return "date:" + value.strftime("%Y-%m-%d %H:%M")
    return value


def main(path, *needles):
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        rows = [[cell(value) for value in row] for row in sheet.iter_rows(values_only=True)]
        formats = {}
        for row in sheet.iter_rows(min_row=1, max_row=1):
            for c in row:
                if c.value is not None:
                    formats[c.column_letter] = c.number_format
        sheets.append({"name": sheet.title, "frozen": sheet.freeze_panes, "rows": rows,
                       "summaryFormats": formats})
    with zipfile.ZipFile(path) as package:
        raw = b"".join(package.read(name) for name in package.namelist())
    found = [needle for needle in needles if needle.encode() in raw]
    print(json.dumps({"sheets": sheets, "found": found}, ensure_ascii=False))


if __name__ == "__main__":
    main(*sys.argv[1:])
