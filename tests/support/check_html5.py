#!/usr/bin/env python3
"""Parses report.html with html5lib, the parsing algorithm browsers follow.

Usage: check_html5.py FILE
Prints each parse error as "error LINE:COLUMN CODE", then the text of every
table cell as "cell TEXT" (line ends as \\n).
"""
import sys

import html5lib


def main():
    parser = html5lib.HTMLParser(namespaceHTMLElements=False)
    with open(sys.argv[1], "rb") as f:
        document = parser.parse(f, transport_encoding="utf-8")
    for (line, column), code, _ in parser.errors:
        print("error %d:%d %s" % (line, column, code))
    for cell in document.iter("td"):
        print("cell " + "".join(cell.itertext()).replace("\n", "\\n"))


main()
