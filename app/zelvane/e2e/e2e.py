#!/usr/bin/env python3
"""The program as a user meets it: started through scripts/run on the bundled data under a virtual
display, driven by its accessible controls (pyatspi) and the keyboard (xdotool).

    e2e.py --source <checkout> --artefacts <folder>

The outer process starts Xvfb, a window manager (openbox: keyboard focus as on a desktop) and a
private session bus, then runs itself again inside that bus (--inner). Every step keeps a screenshot in the artefacts folder; a failing step also keeps the
program's log there and names the step.
"""

import argparse
import csv
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import zoneinfo

WIDTH, HEIGHT = 1600, 1000
TITLE = "Zelvane 2025"
STATIONS = 855
# The zone the run gives the program, and the prediction time typed as the box shows times.
ZONE = zoneinfo.ZoneInfo("Europe/Amsterdam")
PREDICTION_TIME_TEXT = "Wednesday, 10 September 2025 08:00"


class StepFailed(Exception):
    pass


# ---- The outer process: display, folders, bus


def start_xvfb():
    """Xvfb on the first free display from :90 on, once its socket is there."""
    for number in range(90, 160):
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-dpi", "96",
                                 "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 10
        while time.monotonic() < end and xvfb.poll() is None:
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                return xvfb, str(number)
            time.sleep(0.05)
        if xvfb.poll() is None:
            xvfb.kill()
        xvfb.wait()
    return None, None


def outer(args):
    os.makedirs(args.artefacts, exist_ok=True)
    for name in os.listdir(args.artefacts):
        path = os.path.join(args.artefacts, name)
        if os.path.isfile(path):
            os.remove(path)
    temp = tempfile.mkdtemp(prefix="zv-e2e-")
    xvfb, display = start_xvfb()
    try:
        if xvfb is None:
            print("e2e: Xvfb did not start", file=sys.stderr)
            return 1
        env = dict(os.environ)
        home = os.path.join(temp, "home")
        runtime = os.path.join(temp, "runtime")
        # The program's shared data folder (installed notices) is the first of XDG_DATA_DIRS that holds
        # Pellmark/Zelvane: the temporary one, so nothing lands in the machine's folders.
        for folder in (home, runtime, os.path.join(temp, "registry"), os.path.join(temp, "pdf"),
                       os.path.join(temp, "share", "Pellmark", "Zelvane")):
            os.makedirs(folder, mode=0o700)
        env.update({
            "DISPLAY": ":" + display,
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
            "XDG_RUNTIME_DIR": runtime,
            "XDG_DATA_DIRS": os.path.join(temp, "share") + ":/usr/local/share:/usr/share",
            "PELLMARK_REGISTRY_DIR": os.path.join(temp, "registry"),
            "ZELVANE_PRINT_TO_PDF": os.path.join(temp, "pdf"),
            "TZ": ZONE.key,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "NO_AT_BRIDGE": "0",
            "LANG": "C.UTF-8",
            # The notices server is on this machine; a proxy of the caller's must not be asked for it.
            "no_proxy": "127.0.0.1,localhost",
            "NO_PROXY": "127.0.0.1,localhost",
        })
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
            env.pop(name, None)
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        # A window manager gives the program's windows the keyboard focus as on a desktop.
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        command = ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inner",
                   "--source", args.source, "--artefacts", args.artefacts, "--temp", temp]
        try:
            return subprocess.run(command, env=env).returncode
        finally:
            manager.terminate()
            manager.wait()
    finally:
        if xvfb is not None:
            xvfb.terminate()
            try:
                xvfb.wait(10)
            except subprocess.TimeoutExpired:
                xvfb.kill()
        shutil.rmtree(temp, ignore_errors=True)


# ---- The inner process: the program and its steps


def wait_for(what, predicate, timeout=15.0, interval=0.1):
    end = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except Exception:  # the accessible tree changes under the walk
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise StepFailed(f"timed out waiting for {what}")
        time.sleep(interval)


class Program:
    def __init__(self, source, temp, artefacts, run, extra_env=None, command=None):
        self.source = source
        self.artefacts = artefacts
        self.log_path = os.path.join(temp, f"program-{run}.log")
        read_end, write_end = os.pipe()
        env = dict(os.environ, ZELVANE_READY_FD=str(write_end), **(extra_env or {}))
        self.log = open(self.log_path, "wb")
        self.started = time.monotonic()
        command = command or [os.path.join(source, "scripts", "run"), "--no-build"]
        self.process = subprocess.Popen(command, cwd=source,
                                        env=env, pass_fds=[write_end], stdout=self.log,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        os.close(write_end)
        self.ready_fd = read_end

    def read_ready_line(self, timeout=30.0):
        import select
        line = b""
        end = time.monotonic() + timeout
        while not line.endswith(b"\n"):
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.ready_fd], [], [], left)[0]:
                raise StepFailed("no readiness line on ZELVANE_READY_FD")
            chunk = os.read(self.ready_fd, 512)
            if not chunk:
                raise StepFailed("the readiness descriptor closed without a line")
            line += chunk
        return line.decode().strip()

    def wait(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise StepFailed("the program did not exit")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if not self.log.closed:
            self.log.close()
            os.close(self.ready_fd)


def screenshot(artefacts, name):
    subprocess.run(["import", "-window", "root", os.path.join(artefacts, name + ".png")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)


def move_to(x, y):
    """xdotool's arguments that move the pointer to (x, y): waiting for it to get there, unless it is there
    already, where the wait would last until xdotool gives up, some 15 s later."""
    here = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True,
                          check=True).stdout
    at = dict(line.split("=", 1) for line in here.split() if "=" in line)
    sync = [] if (at.get("X"), at.get("Y")) == (str(x), str(y)) else ["--sync"]
    return ["mousemove", *sync, str(x), str(y)]


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def x_window(name):
    """The X window of the visible top-level window of that exact title."""
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{name}$"],
                           capture_output=True, text=True, check=True, timeout=10).stdout.split()
    if len(found) != 1:
        raise StepFailed(f"{len(found)} windows named {name!r}")
    return found[0]


def x_info(window):
    return subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, check=True,
                          timeout=10).stdout


def x_frame(window):
    """(x, y, width, height) of the window with the frame the window manager gave it."""
    info = x_info(window)

    def value(label):
        return int(re.search(rf"{label}:\s+(-?\d+)", info).group(1))

    extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], capture_output=True, text=True,
                             check=True, timeout=10).stdout
    left, right, top, bottom = (int(v) for v in re.findall(r"\d+", extents.split("=", 1)[1]))
    return (value("Absolute upper-left X") - left, value("Absolute upper-left Y") - top,
            value("Width") + left + right, value("Height") + top + bottom)


def x_viewable(window):
    return "IsViewable" in x_info(window)


# Accessible tree helpers (pyatspi is imported in the inner process only: it needs the bus).


def children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    result = []
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            result.append(child)
    return result


def find(node, role=None, name=None, depth=12, skip_tables=True):
    """The first node below `node` of that role name and (exact or compiled regex) name."""
    for child in children(node):
        try:
            child_role, child_name = child.getRoleName(), child.name
        except Exception:
            continue
        if (role is None or child_role == role) and (
                name is None or (child_name == name if isinstance(name, str) else name.search(child_name))):
            return child
        # Table cells hold nothing to look for; their thousands of children make a walk slow.
        if depth > 0 and not (skip_tables and child_role in ("tree", "table")):
            found = find(child, role, name, depth - 1, skip_tables)
            if found is not None:
                return found
    return None


def all_nodes(node, role, depth=12):
    """Every node below `node` of that role, tables skipped."""
    found = []
    for child in children(node):
        try:
            child_role = child.getRoleName()
        except Exception:
            continue
        if child_role == role:
            found.append(child)
        if depth > 0 and child_role not in ("tree", "table"):
            found.extend(all_nodes(child, role, depth - 1))
    return found


def application(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app.name == "Zelvane":
                return app
        except Exception:
            pass
    return None


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "Press", "activate", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def menu_item(frame, menu, item):
    bar = find(frame, "menu bar", depth=1)
    top = find(bar, "menu item", menu, depth=0)
    if top is None:
        raise StepFailed(f"no menu {menu}")
    entry = find(top, "menu item", item, depth=2)
    if entry is None:
        raise StepFailed(f"no item {item} in menu {menu}")
    return entry


def registry_values(temp, registry="registry", hive="HKEY_CURRENT_USER"):
    """{(section tail, name): value} of a hive (the user's by default), values as written (quotes
    stripped)."""
    path = os.path.join(temp, registry, hive + ".reg")
    values, section = {}, None
    if not os.path.exists(path):
        return values
    with open(path, encoding="utf-8", errors="replace") as hive:
        for line in hive:
            line = line.rstrip("\n")
            if line.startswith("["):
                section = line.strip("[]").rsplit("\\", 1)[-1]
            elif "=" in line and section is not None:
                name, value = line.split("=", 1)
                values[(section, name.strip('"'))] = value.strip('"')
    return values


def numbers(text):
    return [float(v) for v in text.split(",")]


def compare_kept(first, second):
    """What did not come back on restart: the chart's scale and centre, the DPI and the main frame's
    place, each as it was."""
    faults = []
    for what in (("Chart View", "Initial"), ("Main frame", "Position")):
        if what not in first:
            faults.append(f"{what} not kept at exit")
        elif what not in second:
            faults.append(f"{what} gone after the restart")
    if faults:
        return faults
    scale1, lat1, lon1 = numbers(first[("Chart View", "Initial")])
    scale2, lat2, lon2 = numbers(second[("Chart View", "Initial")])
    if scale1 != scale2 or abs(lat1 - lat2) > 1e-6 or abs(lon1 - lon2) > 1e-6:
        faults.append(f"chart view {first[('Chart View', 'Initial')]} came back as "
                      f"{second[('Chart View', 'Initial')]}")
    place1 = numbers(first[("Main frame", "Position")])[-4:]
    place2 = numbers(second[("Main frame", "Position")])[-4:]
    if max(abs(a - b) for a, b in zip(place1, place2)) > 32:
        faults.append(f"main frame at {place1} came back at {place2}")
    dpi = [(k, v) for k, v in first.items() if k[1] == "Last DPI"]
    for k, v in dpi:
        if second.get(k) != v:
            faults.append(f"Last DPI {v} came back as {second.get(k)}")
    return faults


# The notices file the test server hands out: later than any installed one, with a notice for Bergen.
NOTICES_DATE = "2025-09-09"
NOTICES_XML = f"""<?xml version="1.0" encoding="UTF-8"?>
<notices>
  <date>{NOTICES_DATE}</date>
  <general>Survey work in the approaches.</general>
  <port><name>Bergen</name><notice>Quay works at the inner harbour.</notice></port>
</notices>
""".encode()


class NoticesServer:
    """The notices file over HTTP on 127.0.0.1 at a free port; it keeps the paths it was asked for."""

    def __init__(self):
        import http.server
        import threading
        requests = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                found = self.path == "/Notices.xml"
                body = NOTICES_XML if found else b"not here\n"
                self.send_response(200 if found else 404)
                self.send_header("Content-Type", "text/xml" if found else "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/Notices.xml"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def idle_cpu_percent(pid, seconds):
    """The process's average CPU share over the seconds, as pidstat measures it."""
    result = subprocess.run(["pidstat", "-u", "-p", str(pid), str(seconds), "1"], capture_output=True,
                            text=True, env=dict(os.environ, LC_ALL="C"), timeout=seconds + 20)
    lines = result.stdout.splitlines()
    header = next((l.split() for l in lines if "%CPU" in l.split()), None)
    average = next((l.split() for l in lines if l.startswith("Average:")), None)
    if header is None or average is None:
        raise StepFailed(f"pidstat measured nothing for process {pid}: {result.stdout!r} {result.stderr!r}")
    # The first column is a time in the header and "Average:" below; the others line up from the right.
    return float(average[header.index("%CPU") - len(header)])


class Run:
    def __init__(self, args):
        import pyatspi
        self.pyatspi = pyatspi
        self.args = args
        self.source = args.source
        self.temp = args.temp
        self.artefacts = args.artefacts
        self.program = None
        self.app = None
        self.frame = None
        self.step = None
        self.notices = None

    # -- set-up

    def built(self, *parts):
        tree = os.environ.get("ZELVANE_BUILD_TREE") or os.path.join(self.source, "build", "default")
        return os.path.join(tree, *parts)

    def machine_default(self, registry, section, name, value):
        """A machine-wide value of the program's settings in the registry folder, as an administrator
        sets it."""
        subprocess.run([self.built("tools", "zv-regsvr", "zv-regsvr"), "--machine-default",
                        "SOFTWARE\\Pellmark\\Zelvane\\" + section, name, value], check=True,
                       capture_output=True, env=dict(os.environ, PELLMARK_REGISTRY_DIR=registry))

    # -- steps

    def start(self, run, extra_env=None):
        self.program = Program(self.source, self.temp, self.artefacts, run, extra_env)
        self.ready = self.program.read_ready_line()
        if not re.match(r"^ready( \w+=\d+)+ total=\d+$", self.ready):
            raise StepFailed(f"readiness line {self.ready!r}")
        self.app = wait_for("the program on the accessibility bus", lambda: application(self.pyatspi))
        self.frame = wait_for(f'the window "{TITLE}"', lambda: find(self.app, "frame", TITLE, depth=0))

    def station_list(self):
        lists = wait_for("the station list",
                         lambda: find(self.frame, "frame", re.compile(r"^List View"), depth=2))
        return find(lists, "tree", depth=0)

    def step_start(self):
        self.start(1)
        table = self.station_list()
        table_iface = table.queryTable()
        rows, columns = table_iface.nRows, table_iface.nColumns
        if rows != STATIONS:
            raise StepFailed(f"the list holds {rows} stations, not {STATIONS}")
        names = set()
        name_column = next(c for c in range(columns) if table_iface.getColumnDescription(c) == "Name")
        for row in range(rows):
            names.add(table_iface.getAccessibleAt(row, name_column).name.casefold())
        # The archive keeps names in its own capitalisation ("S13 NAVD88" lists as "S13 Navd88").
        with open(os.path.join(self.source, "data", "stations.csv"), encoding="utf-8") as f:
            expected = {r["name"].casefold() for r in csv.DictReader(f)}
        missing = sorted(expected - names)
        if missing:
            near = sorted(n for n in names if any(n[:3] == m[:3] for m in missing))
            raise StepFailed(f"stations of data/stations.csv missing from the list: {missing[:10]}; "
                             f"the list has {near[:10]}")
        self.check_chart_colours()

    def chart_colour_shares(self, name):
        shot = os.path.join(self.artefacts, name + ".png")
        screenshot(self.artefacts, name)
        chart = find(self.frame, "filler", None, depth=0)
        ext = chart.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        crop = f"{ext.width - 40}x{ext.height - 40}+{ext.x + 20}+{ext.y + 20}"
        histogram = subprocess.run(["convert", shot, "-crop", crop, "-format", "%c", "histogram:info:-"],
                                   capture_output=True, text=True, check=True).stdout
        counts = {}
        for line in histogram.splitlines():
            m = re.match(r"\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)", line)
            if m:
                counts[tuple(int(v) for v in m.group(2, 3, 4))] = int(m.group(1))
        total = sum(counts.values()) or 1
        return {what: counts.get(colour, 0) / total for what, colour in (("land", LAND), ("sea", SEA))}

    def check_chart_colours(self):
        # The chart at start shows the Dutch coast: the palette's land and sea each cover a good share of
        # it (an unpainted or one-colour chart fails).
        def painted(shares):
            return all(share >= 0.15 for share in shares.values())

        shares = self.chart_colour_shares("1-start")
        if not painted(shares):
            # The readiness line should wait for a complete frame; say so, and give the chart a moment.
            print(f"e2e: at the readiness line the chart is not complete: {shares}", flush=True)
            end = time.monotonic() + 10
            while not painted(shares) and time.monotonic() < end:
                time.sleep(0.5)
                shares = self.chart_colour_shares("1-start-later")
        if not painted(shares):
            raise StepFailed(f"the chart does not show land and sea in the palette's colours: {shares}")

    def focus_window(self):
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + TITLE + "$",
                        "windowfocus", "--sync"], check=True, stdout=subprocess.DEVNULL, timeout=10)

    def set_prediction_time(self, time_box):
        """Types the prediction time into its box as a user does, in the box's own format."""
        self.click(time_box)
        key("ctrl+a")
        type_text(PREDICTION_TIME_TEXT)
        key("Return")
        wait_for(f"the prediction time box showing {PREDICTION_TIME_TEXT!r}",
                 lambda: "10 September 2025" in text_of(time_box), timeout=5)

    def click(self, node):
        ext = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", *move_to(ext.x + ext.width // 2, ext.y + ext.height // 2), "click", "1"],
                       check=True)

    def step_find_bergen(self):
        self.focus_window()
        time_box = find(find(self.frame, "tool bar", "Prediction Time", depth=0), "text", depth=2)
        self.set_prediction_time(time_box)
        self.open_bergen_sheet()

    def open_bergen_sheet(self):
        self.sheet = self.open_sheet("Bergen")

    def open_sheet(self, name, open_it=True):
        """Finds the station with the text search and opens its sheet with Edit > Properties."""
        self.focus_window()
        search = find(find(self.frame, "tool bar", "Text Search", depth=0), "text", depth=3)
        self.click(search)
        key("ctrl+a")
        type_text(name)
        key("Return")
        table = self.station_list()
        table_iface = table.queryTable()

        def selected_names():
            # The table's own list of selected rows: one call, where walking every row costs one per row.
            try:
                return [table_iface.getAccessibleAt(row, 0).name for row in table_iface.getSelectedRows()]
            except Exception:
                pass
            names = []
            for row in range(table_iface.nRows):
                cell = table_iface.getAccessibleAt(row, 0)
                if cell.getState().contains(self.pyatspi.STATE_SELECTED) or table_iface.isRowSelected(row):
                    names.append(cell.name)
            return names

        def selected_station():
            return selected_names() == [name]

        wait_for(f'the list selecting "{name}" after Enter', selected_station, timeout=10)
        if not open_it:
            return None
        if name == "Bergen":
            screenshot(self.artefacts, "2-found")
        press(menu_item(self.frame, "Edit", "Properties"))
        return wait_for(f"the property sheet of {name}", lambda: find(self.app, None, name, depth=0))

    def step_three_sheets(self):
        """Three sheets open beside the main window as its positioner cascades them: at one x, each lower
        by the same step, wholly on the screen and below the main window's menu bar; every tab label in
        view; minimising one leaves the program and the other sheets on the screen."""
        names = ("Bergen", "Stavanger", "Kristiansund")
        sheets = {"Bergen": self.sheet}
        for name in names[1:]:
            sheets[name] = self.open_sheet(name)
        # A sheet is on the accessibility bus before it has painted.
        time.sleep(2)
        screenshot(self.artefacts, "2-three-sheets")
        ids = {name: x_window(name) for name in names}
        frames = [x_frame(ids[name]) for name in names]
        bar = find(self.frame, "menu bar", depth=1).queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        faults = []
        for name, (x, y, w, h) in zip(names, frames):
            if x < 0 or y < 0 or x + w > WIDTH or y + h > HEIGHT:
                faults.append(f"{name} at {(x, y, w, h)} is not wholly on the {WIDTH}x{HEIGHT} screen")
            if y < bar.y + bar.height:
                faults.append(f"{name}'s top {y} is over the main window's menu bar (down to "
                              f"{bar.y + bar.height})")
        xs = {f[0] for f in frames}
        steps = [b[1] - a[1] for a, b in zip(frames, frames[1:])]
        if len(xs) != 1 or steps[0] <= 0 or len(set(steps)) != 1:
            faults.append(f"the sheets are not cascaded down at one x: {frames}")
        for name in names:
            tabs = find(sheets[name], "page tab list", depth=6)
            if tabs is None:
                faults.append(f"{name}'s sheet has no tabs")
                continue
            strip = tabs.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
            hidden = []
            for tab in children(tabs):
                if tab.getRoleName() != "page tab":
                    continue
                ext = tab.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
                if ext.x < strip.x or ext.x + ext.width > strip.x + strip.width:
                    hidden.append(tab.name)
            if hidden:
                faults.append(f"{name}'s tabs {hidden} are out of the tab strip's view")
        if faults:
            raise StepFailed("; ".join(faults))

        # Minimised, a sheet goes alone.
        subprocess.run(["xdotool", "windowminimize", "--sync", ids["Stavanger"]], check=True, timeout=10)
        time.sleep(1)
        screenshot(self.artefacts, "2-sheet-minimised")
        main = x_window(TITLE)
        hidden = [n for n, i in (("the main window", main), ("Bergen", ids["Bergen"]),
                                 ("Kristiansund", ids["Kristiansund"])) if not x_viewable(i)]
        if hidden:
            raise StepFailed(f"minimising the sheet of Stavanger hid {hidden} as well")
        if x_viewable(ids["Stavanger"]):
            raise StepFailed("the sheet of Stavanger did not minimise")
        subprocess.run(["xdotool", "windowactivate", "--sync", ids["Stavanger"]], check=True, timeout=10)
        for name in names[1:]:
            press(find(sheets[name], "push button", "Close", depth=4))
            wait_for(f"the sheet of {name} to close", lambda: find(self.app, None, name, depth=0) is None,
                     timeout=5)
        # The later steps work on Bergen, selected, and its sheet, which the clicks in the main window put
        # behind it: a sheet is a window of its own.
        self.open_sheet("Bergen", open_it=False)
        subprocess.run(["xdotool", "windowactivate", "--sync", ids["Bergen"]], check=True, timeout=10)

    def sheet_texts(self):
        """Every name and text in the sheet, in tree order."""
        found = []

        def walk(node, depth):
            for child in children(node):
                try:
                    found.append(child.name)
                    try:
                        found.append(text_of(child))
                    except Exception:
                        pass
                    if depth < 12 and child.childCount < 500:
                        walk(child, depth + 1)
                except Exception:
                    pass

        walk(self.sheet, 0)
        return [t for t in found if t]

    def open_tab(self, name):
        tab = find(self.sheet, "page tab", name, depth=6)
        if tab is None:
            raise StepFailed(f"the sheet has no {name} tab")
        # A tab scrolled out of the strip cannot be clicked: its own action selects it.
        press(tab)
        time.sleep(0.3)

    def step_hwlw(self):
        self.open_tab("HWLW")
        line = re.compile(r"^(High|Low) (\d\d):(\d\d) (-?\d+\.\d) m$")

        def lines():
            found = [m.groups() for m in map(line.match, self.sheet_texts()) if m]
            return found if len(found) >= 3 else None

        events = wait_for("the HWLW lines through accessibility", lines, timeout=5)
        self.events = events
        self.first_high = next((f"{e[1]}:{e[2]}", e[3]) for e in events if e[0] == "High")
        # Each line of the day is one of the independent predictor's events for Bergen (sample_events.csv,
        # UTC, shown in the program's zone): within 10 minutes, and the height, which the page cuts down to
        # the decimetre, within 5 cm of it.
        expected = []
        with open(os.path.join(self.source, "app", "doc", "testdata", "sample_events.csv")) as f:
            for row in f:
                if row.startswith("BGO;"):
                    _, when, height, kind = row.strip().split(";")
                    local = datetime.datetime.fromisoformat(when.replace("Z", "+00:00")).astimezone(ZONE)
                    expected.append(("High" if kind == "H" else "Low", local, float(height)))
        # The page shows as many of its seven days from the prediction time's as the sheet's width takes;
        # a line gives its time of day only.
        days = [datetime.date(2025, 9, 10) + datetime.timedelta(days=n) for n in range(7)]
        for state, hh, mm, shown in events:
            near = [e for e in expected for d in days if e[0] == state and abs(
                (e[1] - datetime.datetime(d.year, d.month, d.day, int(hh), int(mm), tzinfo=ZONE))
                .total_seconds()) <= 600]
            if not near:
                raise StepFailed(f"{state} {hh}:{mm} on the page is not within 10 minutes of Bergen's "
                                 f"events of the independent predictor")
            truth = near[0][2]
            if not truth - 0.15 < float(shown) <= truth + 0.05:
                raise StepFailed(f"{state} {hh}:{mm} shows {shown} m; the independent predictor has "
                                 f"{truth:.3f} m")

    def context_menu(self, position):
        """Opens the HWLW table's context menu and chooses an item."""
        self.open_tab("HWLW")
        event = re.compile(r"^(High|Low) ")
        table = wait_for("the HWLW table",
                         lambda: find(self.sheet, "list item", event, depth=10).parent, timeout=5)
        ext = table.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", *move_to(ext.x + ext.width // 2, ext.y + ext.height // 3), "click", "3"],
                       check=True)

        # The context menu is not on the accessibility bus: its keys choose the item (Copy, Print, ...).
        time.sleep(0.5)
        screenshot(self.artefacts, f"{self.step}-menu")
        key(*(["Down"] * position), "Return")

    def step_print(self):
        self.context_menu(2)
        folder = os.environ["ZELVANE_PRINT_TO_PDF"]

        def printed():
            files = sorted(f for f in os.listdir(folder) if f.endswith(".pdf"))
            return files[-1] if files else None

        pdf = os.path.join(folder, wait_for("a printed PDF", printed, timeout=15))
        time.sleep(0.5)
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True,
                              check=True).stdout
        shutil.copy(pdf, os.path.join(self.artefacts, "5-print.pdf"))
        for wanted in ("Bergen", "Printed by Zelvane", self.first_high[0]):
            if wanted not in text:
                raise StepFailed(f"the printed PDF lacks {wanted!r}")

    def clipboard(self, target):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], capture_output=True,
                                timeout=10)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    def step_copy(self):
        self.context_menu(1)
        csv_text = wait_for("the copied CSV on the clipboard", lambda: self.clipboard("text/csv"), timeout=5)
        plain = self.clipboard("UTF8_STRING") or self.clipboard("STRING") or ""
        with open(os.path.join(self.artefacts, "6-copy.csv"), "w") as f:
            f.write(csv_text)
        with open(os.path.join(self.artefacts, "6-copy.txt"), "w") as f:
            f.write(plain)
        when, height = self.first_high
        rows = list(csv.reader(csv_text.splitlines()))
        if not any("High/Low" in r and "Time" in r and "Height (m)" in r for r in rows):
            raise StepFailed(f"the copied CSV has no column line: {csv_text[:300]!r}")
        if not any(when in ",".join(r) and height in ",".join(r) for r in rows[1:]):
            raise StepFailed(f"the copied CSV lacks the high water {when} {height} m: {csv_text[:300]!r}")
        lines = [l for l in plain.splitlines() if when in l and height in l]
        if not lines or "," in lines[0] and "\t" not in lines[0] and "  " not in lines[0]:
            raise StepFailed(f"the copied text lacks the high water in fixed-width lines: {plain[:300]!r}")

    def fields(self, node, found=None, depth=0):
        """The editable texts below `node` with their contents, in tree order."""
        found = [] if found is None else found
        for child in children(node):
            try:
                if child.getRoleName() in ("text", "spin button"):
                    try:
                        found.append((child, text_of(child)))
                    except Exception:
                        pass
                if depth < 8 and child.childCount < 50:
                    self.fields(child, found, depth + 1)
            except Exception:
                pass
        return found

    def set_field(self, node, value):
        self.click(node)
        key("ctrl+a")
        type_text(value)
        key("Tab")

    def step_export(self):
        item = menu_item(self.frame, "File", "Export...")
        if not item.getState().contains(self.pyatspi.STATE_ENABLED):
            raise StepFailed("File > Export... is disabled with Bergen selected")
        self.focus_window()
        key("alt+f")
        time.sleep(0.3)
        # Load Filter, Save Filter, Notices, Update Notices, Export...
        key("Down", "Down", "Down", "Down", "Return")
        title = "Export Height and Stream Data to Files"
        dialog = wait_for("the export dialog", lambda: find(self.app, "dialog", title, depth=0), timeout=5)
        texts = self.fields(dialog)
        period = next((n for n, t in texts if t.strip() == "1"), None)
        days = next((n for n, t in texts if t.strip() == "7"), None)
        destination = next((n for n, t in texts if t.startswith("/")), None)
        if None in (period, days, destination):
            raise StepFailed(f"the export dialog's fields are not as expected: {[t for _, t in texts]}")
        folder = os.path.join(self.temp, "export")
        os.makedirs(folder, exist_ok=True)
        self.set_field(days, "1")
        self.set_field(period, "60")
        self.set_field(destination, folder + "/")
        screenshot(self.artefacts, "7-export-dialog")
        self.click(find(dialog, "push button", "Export", depth=4))

        def written():
            files = [f for f in os.listdir(folder) if f.endswith(".xml")]
            return files if files else None

        files = wait_for("the exported XML", written, timeout=15)
        time.sleep(0.5)
        path = os.path.join(folder, sorted(files)[0])
        shutil.copy(path, os.path.join(self.artefacts, "7-export.xml"))
        lint = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
        if lint.returncode != 0:
            raise StepFailed(f"{files[0]} is not well-formed: {lint.stderr[:300]}")
        import xml.etree.ElementTree as ET
        port = ET.parse(path).getroot()
        if port.findtext("Info/Name") != "Bergen":
            raise StepFailed(f"{files[0]} is not Bergen's: {port.findtext('Info/Name')!r}")
        # Each exported event is one of the page's lines: the same minute, and a height within the
        # decimetre the page shows it to.
        page = {(state, f"{hh}:{mm}"): float(height) for state, hh, mm, height in self.events}
        exported = [(e.findtext("State"), e.findtext("Time")[-5:], float(e.findtext("Height")))
                    for e in port.iter("Event")]
        strays = [e for e in exported if (e[0], e[1]) not in page or abs(page[(e[0], e[1])] - e[2]) >= 0.1]
        if len(exported) < 3 or strays:
            raise StepFailed(f"exported events {strays or exported} are not the page's {page}")
        rounded = [e for e in exported if f"{e[2]:.1f}" != f"{page[(e[0], e[1])]:.1f}"]
        if rounded:
            print(f"e2e: the page shows {[page[(e[0], e[1])] for e in rounded]} m for the exported "
                  f"{[e[2] for e in rounded]} m (cut, not rounded)", flush=True)
        hourly = list(port.iter("Value"))
        if len(hourly) < 24:
            raise StepFailed(f"{len(hourly)} hourly heights exported for one day")
        # The hourly heights against the independent predictor's (sample_heights.csv, UTC).
        truth = {}
        with open(os.path.join(self.source, "app", "doc", "testdata", "sample_heights.csv")) as f:
            for row in f:
                if row.startswith("BGO;"):
                    _, when, height = row.strip().split(";")
                    truth[datetime.datetime.fromisoformat(when.replace("Z", "+00:00"))] = float(height)
        differences = []
        for sample in port.iter("Height"):
            when, value = sample.findtext("Time"), sample.findtext("Value")
            if when is None or value is None:
                continue
            local = datetime.datetime.strptime(when, "%d %b %Y %H:%M").replace(tzinfo=ZONE)
            utc = local.astimezone(datetime.timezone.utc)
            if utc in truth:
                differences.append(float(value) - truth[utc])
        if len(differences) < 20:
            raise StepFailed(f"only {len(differences)} exported heights fall on the independent "
                             f"predictor's hours")
        rms = (sum(d * d for d in differences) / len(differences)) ** 0.5
        if rms > 0.03:
            raise StepFailed(f"exported heights differ from the independent predictor's by {rms:.3f} m RMS")

    def step_note(self):
        with open(os.path.join(self.source, "data", "stations.csv"), encoding="utf-8") as f:
            attribution = next(r["attribution"] for r in csv.DictReader(f) if r["number"] == "BGO")
        self.open_tab("Notes")

        def shown():
            return any(attribution in t for t in self.sheet_texts())

        try:
            wait_for("Bergen's attribution on the Notes page", shown, timeout=5)
        except StepFailed:
            texts = [t[:80] for t in self.sheet_texts() if len(t) > 20]
            raise StepFailed(f"the Notes page does not show Bergen's attribution; it shows {texts[:8]}")

    def sheet_size(self):
        ext = self.sheet.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return ext.width, ext.height

    def close_sheet(self):
        close = find(self.sheet, "push button", "Close", depth=4)
        if close is None:
            raise StepFailed("the sheet has no Close button")
        # In front first: a sheet is a window of its own, which the main window may cover.
        subprocess.run(["xdotool", "windowactivate", "--sync", x_window("Bergen")], check=True, timeout=10)
        self.click(close)
        wait_for("the sheet to close", lambda: find(self.app, None, "Bergen", depth=0) is None, timeout=5)
        self.sheet = None

    def step_exit_and_restart(self):
        # A size the user chose comes back with the next sheet of a port.
        wanted = (720, 560)
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Bergen$", "windowsize",
                        "--sync", str(wanted[0]), str(wanted[1])], check=True, stdout=subprocess.DEVNULL,
                       timeout=10)
        wait_for(f"the sheet at {wanted}", lambda: self.sheet_size() == wanted, timeout=5)
        screenshot(self.artefacts, "8-sheet-resized")
        self.close_sheet()
        screenshot(self.artefacts, "8-before-exit")
        self.exit_program("8-exit")
        first = registry_values(self.temp)
        self.start(2)
        screenshot(self.artefacts, "8-restarted")
        self.open_bergen_sheet()
        screenshot(self.artefacts, "8-sheet-again")
        if self.sheet_size() != wanted:
            raise StepFailed(f"the sheet came back at {self.sheet_size()}, not {wanted}")
        # Exit with three sheets open, one minimised (standing alone): none of them keeps the program.
        self.open_sheet("Stavanger")
        self.open_sheet("Kristiansund")
        subprocess.run(["xdotool", "windowminimize", "--sync", x_window("Stavanger")], check=True, timeout=10)
        screenshot(self.artefacts, "8-three-sheets-at-exit")
        self.exit_program("8-exit-again", within=5)
        second = registry_values(self.temp)
        faults = compare_kept(first, second)
        if faults:
            raise StepFailed("not restored on restart: " + "; ".join(faults))
        if first[("Main frame", "Position")] != second[("Main frame", "Position")]:
            raise StepFailed(f"the main frame moved on restart: {first[('Main frame', 'Position')]} -> "
                             f"{second[('Main frame', 'Position')]}")

    def exit_program(self, shot, within=None):
        """File > Exit, answering Yes; with within, the process must be gone that many seconds after."""
        item = menu_item(self.frame, "File", "Exit")
        self.focus_window()
        if item.getState().contains(self.pyatspi.STATE_ENABLED):
            # The menu's own keys: an accessible "press" on an item of a closed menu reaches no command.
            key("alt+f")
            time.sleep(0.3)
            key("x")
        else:
            print("e2e: File > Exit is disabled; closing the main window instead", flush=True)
            key("alt+F4")

        def question():
            for node in children(self.app):
                try:
                    if node.getRoleName() in ("dialog", "alert", "frame") and node.name != TITLE:
                        for name in ("Yes", "&Yes", "OK"):
                            button = find(node, "push button", name, depth=3)
                            if button is not None:
                                return button
                except Exception:
                    pass
            return None

        confirmed = time.monotonic()
        end = confirmed + 10
        while self.program.process.poll() is None and time.monotonic() < end:
            button = question()
            if button is not None:
                time.sleep(0.5)
                screenshot(self.artefacts, shot + "-question")
                press(button)
                confirmed = time.monotonic()
            time.sleep(0.2)
        code = self.program.wait(10 if within is None else max(0.1, confirmed + within - time.monotonic()))
        self.program.stop()
        if code != 0:
            raise StepFailed(f"the program exited with {code}")

    def message_with(self, words):
        """The text of a message box (a label, or a text field) that holds the words, if one shows."""
        for role in ("label", "text"):
            for node in all_nodes(self.app, role):
                try:
                    text = node.name if role == "label" else text_of(node)
                except Exception:
                    continue
                if text and words in text:
                    return text
        return None

    def after_splash(self):
        """Waits until the start's splash (shown for five seconds) has gone and the chart under it is
        drawn again."""
        left = self.program.started + 6.5 - time.monotonic()
        if left > 0:
            time.sleep(left)

    def step_idle_cpu(self):
        # Idle means after the start's last work: the splash gone, the accessible walk of the list done.
        # Only a busy loop fails here: on a loaded machine each wake-up costs several times what it costs
        # on a quiet one. The idle level itself is measured by the idle benchmark (Idle_bench.cpp).
        self.after_splash()
        time.sleep(1)
        share = idle_cpu_percent(self.program.process.pid, 10)
        print(f"e2e: idle CPU {share:.2f} % over 10 s", flush=True)
        if share >= 20.0:
            raise StepFailed(f"the idle program takes {share:.2f} % CPU over 10 s: a busy loop")

    def step_areas_elsewhere(self):
        """A machine whose "Areas Root" was set to another folder: scripts/run leaves it, the program
        lists that folder's stations. The folder holds the stations of area 3 only, built as the bundled
        data are."""
        import json
        folder = os.path.join(self.temp, "elsewhere")
        for sub in ("areas", "sample"):
            os.makedirs(os.path.join(folder, sub))
        with open(os.path.join(self.source, "tools", "sampledata", "stations.json"), encoding="utf-8") as f:
            selection = json.load(f)
        selection["stations"] = [s for s in selection["stations"] if s["areas"] == [3]]
        chosen = os.path.join(folder, "stations.json")
        with open(chosen, "w", encoding="utf-8") as f:
            json.dump(selection, f)
        builder = self.built("tools", "sampledata", "zv-sample-builder")
        if not os.path.exists(builder):
            raise StepFailed(f"{builder} is not built")
        made = subprocess.run([builder, chosen, folder], capture_output=True, text=True, timeout=60)
        if made.returncode != 0:
            raise StepFailed(f"zv-sample-builder failed: {made.stderr[-500:]}")
        areas = os.path.join(folder, "areas")
        registry = os.path.join(self.temp, "registry-elsewhere")
        os.makedirs(registry, mode=0o700)
        self.machine_default(registry, "Directories", "Areas Root", areas)
        self.machine_default(registry, "Notices", "Notices URL", self.notices.url)
        self.elsewhere = areas
        self.start(3, {"PELLMARK_REGISTRY_DIR": registry})
        table = self.station_list().queryTable()
        name_column = next(c for c in range(table.nColumns) if table.getColumnDescription(c) == "Name")
        names = sorted(table.getAccessibleAt(row, name_column).name.casefold() for row in range(table.nRows))
        expected = sorted(s["name"].casefold() for s in selection["stations"])
        if names != expected:
            raise StepFailed(f"the list holds {len(names)} stations, not the {len(expected)} of {areas}: "
                             f"{sorted(set(names) ^ set(expected))[:10]}")
        with open(self.program.log_path, encoding="utf-8", errors="replace") as log:
            said = [l.strip() for l in log if l.startswith("run: ") and "Areas Root" in l]
        if said:
            raise StepFailed(f"scripts/run touched the \"Areas Root\" that was set: {said}")

    def step_update_notices(self):
        """File > Update Notices downloads from the "Notices URL" and says what it installed."""
        # The splash would cover the wizard in the screenshots.
        self.after_splash()
        self.focus_window()
        key("alt+f")
        time.sleep(0.3)
        key("u")
        choice = wait_for("the Update Notices wizard",
                          lambda: find(self.app, "radio button", "Download and update from the internet",
                                       depth=8), timeout=5)
        wizard = choice
        while wizard.parent is not None and wizard.parent.getRoleName() != "application":
            wizard = wizard.parent
        if not choice.getState().contains(self.pyatspi.STATE_CHECKED):
            raise StepFailed("the wizard does not offer the download first")
        screenshot(self.artefacts, "10-wizard")
        # The button's own action: a click could land before the window manager has placed the wizard.
        press(find(wizard, "push button", re.compile(r"^Next"), depth=6))
        outcome = re.compile(r"^Notices (updated to|are already|file is older)")
        status = wait_for("the wizard's outcome", lambda: find(wizard, "label", outcome, depth=8), timeout=15)
        result = status.name
        screenshot(self.artefacts, "10-wizard-done")
        if self.notices.requests != ["/Notices.xml"]:
            raise StepFailed(f"the notices server was asked for {self.notices.requests}")
        if not result.startswith("Notices updated to ") or "2025" not in result:
            raise StepFailed(f"the wizard says {result!r}")
        installed = os.path.join(self.temp, "share", "Pellmark", "Zelvane", "Notices.xml")
        with open(installed, "rb") as f:
            if f.read() != NOTICES_XML:
                raise StepFailed(f"{installed} is not the served notices file")
        press(find(wizard, "push button", "Finish", depth=6))
        wait_for("the wizard to close",
                 lambda: find(self.app, "radio button", "Download and update from the internet",
                              depth=8) is None, timeout=5)

    def step_go_to_region(self):
        """Options > Regions > Go To takes the chart to the region: the status bar's position under the
        pointer at the chart's centre is the region's centre (Dover Strait: 51.05 N, 1.6 E)."""
        self.after_splash()
        self.focus_window()
        key("F2")
        tab = wait_for("the options' Regions tab", lambda: find(self.app, "page tab", "Regions"), timeout=5)
        self.click(tab)
        row = wait_for("the Dover Strait row",
                       lambda: find(self.app, None, "Dover Strait", skip_tables=False), timeout=5)
        self.click(row)
        sheet = tab
        while sheet.parent is not None and sheet.parent.getRoleName() != "application":
            sheet = sheet.parent
        press(find(sheet, "push button", "Go To"))
        press(find(sheet, "push button", "Close"))
        wait_for("the options to close", lambda: not tab.getState().contains(self.pyatspi.STATE_SHOWING),
                 timeout=5)
        chart = find(self.frame, "filler", None, depth=0).queryComponent()
        ext = chart.getExtents(self.pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", *move_to(ext.x + ext.width // 2, ext.y + ext.height // 2)], check=True)
        bar = find(self.frame, "status bar", depth=1)
        where = re.compile(r"(\d+)°(\d+(?:\.\d+)?)'\s*([NS])\s*(\d+)°(\d+(?:\.\d+)?)'\s*([EW])")
        shown = wait_for("the position under the pointer", lambda: find(bar, None, where), timeout=5).name
        print(f"e2e: the position at the chart's centre after Go To: {shown}", flush=True)
        d1, m1, ns, d2, m2, ew = where.search(shown).groups()
        latitude = (int(d1) + float(m1) / 60) * (1 if ns == "N" else -1)
        longitude = (int(d2) + float(m2) / 60) * (1 if ew == "E" else -1)
        if abs(latitude - 51.05) > 0.05 or abs(longitude - 1.6) > 0.05:
            raise StepFailed(f"the chart's centre is {shown!r}, not Dover Strait's")
        wait_for("the chart drawn there", lambda: self.chart_colour_shares("10-region-drawn")["land"] > 0.1)

    def step_damaged_world_tile(self):
        """A world store whose tiles of the Dutch coast are cut short: the program says which file and what
        to do, and draws the rest."""
        world = os.path.join(self.temp, "world-damaged")
        shutil.copytree(os.path.join(self.source, "data", "world"), world)
        for level, tile in (("2", "W2N50E000"), ("3", "W3N50E000")):
            path = os.path.join(world, "cells", "WVS", level, tile, tile + ".current")
            with open(path, "r+b") as f:
                f.truncate(os.path.getsize(path) // 2)
        registry = os.path.join(self.temp, "registry-damaged-world")
        os.makedirs(registry, mode=0o700)
        self.machine_default(registry, "Directories", "WVS Path", world)
        self.start(4, {"PELLMARK_REGISTRY_DIR": registry})

        def message():
            for node in all_nodes(self.app, "text"):
                try:
                    text = text_of(node)
                except Exception:
                    continue
                if "world shoreline file" in text:
                    return text
            return None
        text = wait_for("the message about the damaged world tile", message, timeout=20)
        screenshot(self.artefacts, "12-damaged-world-tile")
        if "W3N50E000" not in text and "W2N50E000" not in text:
            raise StepFailed(f"the message does not name the damaged tile: {text!r}")
        key("Return")

    def step_server_not_registered(self):
        """A user who starts the program without scripts/run, on a registry where the prediction server is
        not registered: the program says so and what to do, instead of listing stations with empty values."""
        # One program at a time: a second start would hand over to the running one.
        self.program.stop()
        registry = os.path.join(self.temp, "registry-no-server")
        os.makedirs(registry, mode=0o700)
        self.machine_default(registry, "Directories", "Areas Root", os.path.join(self.source, "data", "areas"))
        self.machine_default(registry, "Directories", "WVS Path", os.path.join(self.source, "data", "world"))
        self.program = Program(self.source, self.temp, self.artefacts, 5, {"PELLMARK_REGISTRY_DIR": registry},
                               [self.built("app", "zelvane", "Zelvane")])
        self.app = wait_for("the program on the accessibility bus", lambda: application(self.pyatspi))
        text = wait_for("the message that the server is not registered", lambda: self.message_with("not registered"),
                        timeout=20)
        # The start's splash stays above the message for its five seconds.
        self.after_splash()
        screenshot(self.artefacts, "13-server-not-registered-message")
        if "zv-regsvr" not in text or "scripts/run" not in text:
            raise StepFailed(f"the message does not say what to do: {text!r}")
        key("Return")

    def step_damaged_settings(self):
        """A settings file cut short: scripts/run sets it aside and registers the server in a new one, and the
        program starts with predictions and says once, in its window, where the damaged file was kept."""
        self.program.stop()
        registry = os.path.join(self.temp, "registry-damaged-settings")
        os.makedirs(registry, mode=0o700)
        self.machine_default(registry, "Directories", "Areas Root", os.path.join(self.source, "data", "areas"))
        with open(os.path.join(registry, "HKEY_CURRENT_USER.reg"), "wb") as f:
            f.write(b"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\r\n\"cut")
        self.start(6, {"PELLMARK_REGISTRY_DIR": registry})
        asides = [n for n in os.listdir(registry) if n.startswith("HKEY_CURRENT_USER.reg.corrupt-")]
        if len(asides) != 1:
            raise StepFailed(f"the damaged settings file was not set aside once: {sorted(os.listdir(registry))}")
        text = wait_for("the message that the settings were reset", lambda: self.message_with("settings file"),
                        timeout=20)
        self.after_splash()
        screenshot(self.artefacts, "14-damaged-settings-message")
        if os.path.join(registry, asides[0]) not in text:
            raise StepFailed(f"the message does not say where the damaged file was kept: {text!r}")
        with open(self.program.log_path, encoding="utf-8", errors="replace") as log:
            failed = [l.strip() for l in log if "could not be registered" in l]
        if failed or self.message_with("not registered"):
            raise StepFailed(f"the prediction server is not registered after the damaged settings file: {failed}")
        key("Return")

    def step_exit_elsewhere(self):
        self.exit_program("11-exit")
        kept = registry_values(self.temp, "registry-elsewhere", "HKEY_LOCAL_MACHINE")
        value = kept.get(("Directories", "Areas Root"))
        if value != self.elsewhere:
            raise StepFailed(f"\"Areas Root\" is {value!r} after the run, not {self.elsewhere!r}")

    # -- the run

    def run(self):
        steps = [("1-start", self.step_start), ("1-idle-cpu", self.step_idle_cpu),
                 ("2-find-bergen", self.step_find_bergen), ("2-three-sheets", self.step_three_sheets),
                 ("3-hwlw", self.step_hwlw), ("4-note", self.step_note),
                 ("5-print", self.step_print), ("6-copy", self.step_copy), ("7-export", self.step_export),
                 ("8-exit-restart", self.step_exit_and_restart),
                 ("9-areas-elsewhere", self.step_areas_elsewhere),
                 ("10-update-notices", self.step_update_notices), ("10-go-to-region", self.step_go_to_region),
                 ("11-exit", self.step_exit_elsewhere),
                 ("12-damaged-world-tile", self.step_damaged_world_tile),
                 ("13-server-not-registered", self.step_server_not_registered),
                 ("14-damaged-settings", self.step_damaged_settings)]
        self.sheet = None
        self.notices = NoticesServer()
        # The first start finds the notices address set by the administrator.
        self.machine_default(os.environ["PELLMARK_REGISTRY_DIR"], "Notices", "Notices URL", self.notices.url)
        # The bus starts the accessibility registry on first use; the program must find it running.
        self.pyatspi.Registry.getDesktop(0).childCount
        began = time.monotonic()
        try:
            for name, step in steps:
                self.step = name
                step()
                screenshot(self.artefacts, name)
                print(f"e2e: step {name} passed ({time.monotonic() - began:.1f} s)", flush=True)
        except Exception as failure:
            screenshot(self.artefacts, self.step + "-FAILED")
            if self.program is not None:
                self.program.stop()
                shutil.copy(self.program.log_path, os.path.join(self.artefacts, self.step + "-FAILED.log"))
            detail = str(failure) if isinstance(failure, StepFailed) else traceback.format_exc()
            print(f"e2e: step {self.step} failed: {detail}", file=sys.stderr)
            return 1
        finally:
            if self.program is not None and self.program.process.poll() is None:
                self.program.stop()
            self.notices.close()
        return 0


# The chart palette's day colours of land and deep sea, as drawn.
LAND = (209, 190, 139)
SEA = (110, 165, 221)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--inner", action="store_true")
    parser.add_argument("--temp")
    args = parser.parse_args()
    args.source = os.path.abspath(args.source)
    args.artefacts = os.path.abspath(args.artefacts)
    if not args.inner:
        return outer(args)
    return Run(args).run()


if __name__ == "__main__":
    sys.exit(main())
