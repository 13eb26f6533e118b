#!/usr/bin/env python3
"""Checks the tree of exported tide-data files: element order, attributes, units, validity words and the
number form (fixed notation, at most ten decimals, no trailing zeros). Prints each fault and exits 1 when
any file has one.

    tools/check_export_xml.py FILE...
"""
import re
import sys
import xml.etree.ElementTree as ET

NUMBER = re.compile(r"^-?(0|[1-9][0-9]*)(\.[0-9]{0,9}[1-9])?$")
VALIDITY = {"invalid", "valid", "approximate", "error"}
INFO = ["ID", "Name", "Lat", "Lon", "StartDate", "Duration", "SampleRate", "TimeZone"]


class Checker:
    def __init__(self, path):
        self.path = path
        self.faults = []

    def fault(self, text):
        self.faults.append(f"{self.path}: {text}")

    def children(self, element, names, where):
        got = [child.tag for child in element]
        if got != names:
            self.fault(f"{where}: children {got}, expected {names}")

    def number(self, element, where, low=None, below=None):
        text = element.text or ""
        if not NUMBER.match(text) or text == "-0":
            self.fault(f"{where}: {text!r} is not a trimmed fixed number")
            return None
        value = float(text)
        if low is not None and value < low or below is not None and value >= below:
            self.fault(f"{where}: {text} out of range")
        return value

    def text(self, element, where):
        if not (element.text or "").strip():
            self.fault(f"{where}: empty")

    def attributes(self, element, expected, where):
        if set(element.attrib) != set(expected):
            self.fault(f"{where}: attributes {sorted(element.attrib)}, expected {sorted(expected)}")
        for name, allowed in expected.items():
            value = element.attrib.get(name)
            if value is not None and value not in allowed:
                self.fault(f"{where}: {name}={value!r}")

    def check(self):
        with open(self.path, "rb") as f:
            data = f.read()
        if not data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n'):
            self.fault("no UTF-8 declaration on a CR LF line of its own")
        if re.search(rb"[^\r]\n", data):
            self.fault("a line ends without CR LF")
        root = ET.fromstring(data)
        if root.tag not in ("Port", "Stream"):
            self.fault(f"root {root.tag}")
            return self.faults
        info = root.find("Info")
        if info is None:
            self.fault("no Info")
            return self.faults
        self.children(info, INFO, "Info")
        if [child.tag for child in info] != INFO:
            return self.faults
        self.number(info.find("Lat"), "Lat", -90, 90.0000000001)
        self.number(info.find("Lon"), "Lon", -180, 180.0000000001)
        self.text(info.find("StartDate"), "StartDate")
        self.attributes(info.find("Duration"), {"units": {"days"}}, "Duration")
        self.attributes(info.find("SampleRate"), {"units": {"minutes"}}, "SampleRate")
        days = int(info.find("Duration").text or "0")
        rate = int(info.find("SampleRate").text or "-1")
        if not 1 <= days <= 7:
            self.fault(f"Duration {days}")
        if not 0 <= rate <= 120:
            self.fault(f"SampleRate {rate}")
        for tag in ("Lat", "Lon", "StartDate", "Duration", "SampleRate", "TimeZone"):
            if tag not in ("Duration", "SampleRate") and info.find(tag).attrib:
                self.fault(f"{tag}: unexpected attributes")
        if root.tag == "Port":
            expected = ["Info", "Events"] + (["Heights"] if rate >= 1 else [])
            self.children(root, expected, "Port")
            for i, event in enumerate(root.iterfind("Events/Event")):
                where = f"Event {i}"
                self.children(event, ["Time", "Height", "State"], where)
                if [c.tag for c in event] != ["Time", "Height", "State"]:
                    continue
                self.attributes(event.find("Time"), {"validity": VALIDITY}, where + " Time")
                self.attributes(event.find("Height"), {"validity": VALIDITY}, where + " Height")
                self.text(event.find("Time"), where + " Time")
                self.number(event.find("Height"), where + " Height")
                if event.find("State").text not in ("High", "Low"):
                    self.fault(f"{where}: State {event.find('State').text!r}")
            for i, sample in enumerate(root.iterfind("Heights/Height")):
                self.children(sample, ["Time", "Value"], f"Height {i}")
                if [c.tag for c in sample] == ["Time", "Value"]:
                    self.text(sample.find("Time"), f"Height {i} Time")
                    self.number(sample.find("Value"), f"Height {i} Value")
        else:
            self.children(root, ["Info"] + (["Rates"] if rate >= 1 else []), "Stream")
            for i, sample in enumerate(root.iterfind("Rates/Rate")):
                self.children(sample, ["Time", "Speed", "Bearing"], f"Rate {i}")
                if [c.tag for c in sample] == ["Time", "Speed", "Bearing"]:
                    self.text(sample.find("Time"), f"Rate {i} Time")
                    self.number(sample.find("Speed"), f"Rate {i} Speed", 0)
                    self.number(sample.find("Bearing"), f"Rate {i} Bearing", 0, 360)
        return self.faults


def main(paths):
    faults = []
    for path in paths:
        try:
            faults += Checker(path).check()
        except (OSError, ET.ParseError) as e:
            faults.append(f"{path}: {e}")
    for fault in faults:
        print(fault)
    return 1 if faults or not paths else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
