#!/usr/bin/env python3
"""Reads report.html with Python's HTML parser and prints what a reader sees.

Usage: check_html.py FILE
Prints, one per line: "scripts N" (script elements), "external N" (src or
href attributes and url() in the style), "count <class> <number>" per count
box, "colour <class> <background>" per result class in the style, then one
line per table row: "row <table class>|<cell class>:<cell text>|…".
"""
import re
import sys
from html.parser import HTMLParser


class Report(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.scripts = 0
        self.external = 0
        self.style = ""
        self.lines = []
        self.stack = []
        self.table = None
        self.row = None
        self.cell = None
        self.count = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.stack.append(tag)
        if tag == "script":
            self.scripts += 1
        if "src" in attrs or "href" in attrs:
            self.external += 1
        if tag == "table":
            self.table = attrs.get("class", "")
        elif tag == "tr":
            self.row = []
        elif tag in ("td", "th"):
            self.cell = [attrs.get("class", ""), ""]
        elif tag == "div" and attrs.get("class", "").startswith("count "):
            self.count = [attrs["class"].split()[1], ""]

    def handle_endtag(self, tag):
        if self.stack:
            self.stack.pop()
        if tag in ("td", "th") and self.cell is not None:
            self.row.append("%s:%s" % tuple(self.cell))
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.lines.append("row %s|%s" % (self.table, "|".join(self.row)))
            self.row = None
        elif tag == "div" and self.count is not None:
            number = re.match(r"\d+", self.count[1])
            self.lines.append("count %s %s" % (self.count[0], number.group(0) if number else "?"))
            self.count = None

    def handle_data(self, data):
        if self.stack and self.stack[-1] == "style":
            self.style += data
        if self.cell is not None:
            self.cell[1] += data
        if self.count is not None:
            self.count[1] += data


def main():
    report = Report()
    with open(sys.argv[1], encoding="utf-8") as f:
        report.feed(f.read())
    report.close()
    print("scripts %d" % report.scripts)
    print("external %d" % (report.external + len(re.findall(r"url\(", report.style))))
    for look, colour in re.findall(r"td\.(\w+) \{ background: (#[0-9a-f]+); \}", report.style):
        print("colour %s %s" % (look, colour))
    for line in report.lines:
        print(line)


main()
