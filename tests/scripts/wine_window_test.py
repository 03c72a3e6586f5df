#!/usr/bin/env python3
"""The real window under wine, as support staff see it: K4Support.exe on the
demo installation laid out in the prefix's C:\\Program Files and C:\\windows,
on the X server xvfb-run gives it, in a wine prefix of its own.

- the window appears, shows the practice code (read off the screen) and draws
  the lights (their colours counted in its pixels);
- Refresh, Report and Save files, pressed with the mouse, each do their work:
  the checks run again (a practice code changed meanwhile shows), the report
  and the support bundle are written;
- each page is shown in turn (Ctrl+Tab); with K4_SCREENSHOTS naming a folder, a picture
  of each is kept there (docs/screenshots/ holds the last ones).

    wine_window_test.py WINDOWS_BIN
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

windows_bin = Path(sys.argv[1])
work = Path(tempfile.mkdtemp(prefix="k4-wine-window-"))
prefix = work / "prefix"
os.environ.update(WINEPREFIX=str(prefix), WINEDEBUG="-all")
drive_c = prefix / "drive_c"
PRACTICE_CODE = "P12345"
# Refresh must show what the installation says now.
NEW_PRACTICE_CODE = "P67890"
PAGES = ["Problems", "Configuration", "Events", "Tasks", "Logging"]
# The lights' fill colours: OK, warning, problem.
LIGHTS = {"OK": (0x2E, 0x9E, 0x4F), "warning": (0xE8, 0xA3, 0x17), "problem": (0xD2, 0x38, 0x2F)}
failures = []


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    failures.append(message)


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options).stdout


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def lay_out_demo():
    """The demo installation, made by k4demo.exe, moved into the prefix's own folders."""
    run("wine", str(windows_bin / "k4demo.exe"), "C:\\k4demo")
    demo = drive_c / "k4demo"
    temp = Path(run("wine", "cmd", "/c", "echo %TEMP%").strip().replace("C:\\", str(drive_c) + "/").replace("\\", "/"))
    for source, target in ((demo / "Program Files", drive_c / "Program Files"), (demo / "Windows", drive_c / "windows"),
                           (demo / "Temp", temp)):
        shutil.copytree(source, target, dirs_exist_ok=True, symlinks=True)
    shutil.rmtree(demo)
    support = drive_c / "Program Files" / "DuvoroDuzo" / "Support"
    shutil.copy2(windows_bin / "K4Support.exe", support)
    return support, temp / "K4"


def start_window(support):
    # Set inside Windows: wine sets the environment of a program from its own
    # registry. Opening a file or folder is left to a program that does nothing.
    batch = work / "start.bat"
    batch.write_text("@echo off\r\n"
                     "set K4_OPEN_COMMAND=C:\\windows\\system32\\hostname.exe\r\n"
                     "\"C:\\Program Files\\DuvoroDuzo\\Support\\K4Support.exe\"\r\n")
    log = open(work / "window.log", "w")
    return subprocess.Popen(["wine", "cmd", "/c", windows_path(batch)], stdout=log, stderr=subprocess.STDOUT,
                            cwd=support)


def window_id(title_part, seconds=90):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_part], capture_output=True,
                               text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(1)
    return None


def screenshot(window, path):
    run("import", "-window", window, str(path))
    return path


def count_colour(path, colour):
    """How many pixels of the picture have about this colour."""
    hex_colour = "#%02x%02x%02x" % colour
    return int(float(run("convert", str(path), "-fuzz", "5%", "-fill", "black", "+opaque", hex_colour, "-fill", "white",
                         "-opaque", hex_colour, "-colorspace", "gray", "-format", "%[fx:mean*w*h]", "info:")))


SCALE = 3


def words(path):
    """The words on a picture with their centres, read by tesseract off a
    picture enlarged for it."""
    large = work / "ocr.png"
    run("convert", str(path), "-resize", f"{SCALE * 100}%", str(large))
    tsv = run("tesseract", str(large), "-", "--psm", "11", "tsv")
    found = []
    for line in tsv.splitlines()[1:]:
        fields = line.split("\t")
        if len(fields) == 12 and fields[11].strip():
            left, top, width, height = (int(v) for v in fields[6:10])
            found.append((fields[11].strip(), (left + width // 2) // SCALE, (top + height // 2) // SCALE))
    return found


def find_word(path, text):
    """The leftmost place of a word on the picture (the command buttons' column
    is the window's left edge), or None."""
    places = [(x, y) for word, x, y in words(path) if word.strip(".,:;|[]()") == text]
    return min(places) if places else None


def click(window, place):
    run("xdotool", "mousemove", "--window", window, str(place[0]), str(place[1]), "click", "1")


def wait_for(condition, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(1)
    return False


def press(window, label, what, done, seconds=90):
    shot = screenshot(window, work / "before.png")
    place = find_word(shot, label)
    if place is None:
        fail(f"no button {label} on the screen")
        return
    click(window, place)
    if not wait_for(done, seconds):
        fail(f"{label} pressed: {what} did not happen")


def main():
    subprocess.run(["wineboot", "-i"], capture_output=True, check=False)
    support, collection = lay_out_demo()
    program = start_window(support)
    try:
        window = window_id("Demo Practice")
        if window is None:
            fail("no window titled after the demo practice: " + (work / "window.log").read_text(errors="replace"))
            return
        # The first check run comes with the window; the practice code shows when it is done.
        shot = work / "window.png"
        shown = wait_for(lambda: find_word(screenshot(window, shot), PRACTICE_CODE) is not None, 90)
        if not shown:
            fail(f"the practice code {PRACTICE_CODE} is not on the screen")
        drawn = {name: count_colour(shot, colour) for name, colour in LIGHTS.items()}
        if sum(1 for count in drawn.values() if count >= 20) < 2:
            fail(f"the lights are not drawn (pixels of each colour: {drawn})")

        (drive_c / "windows" / "QTMClient.INI").write_text(f"[Practice1]\r\nPractice_Code={NEW_PRACTICE_CODE}\r\n")
        press(window, "Refresh", f"the practice code changed to {NEW_PRACTICE_CODE}",
              lambda: find_word(screenshot(window, shot), NEW_PRACTICE_CODE) is not None)
        press(window, "Report", "report.html in the collection folder", (collection / "report.html").is_file)
        press(window, "Save", "a support bundle in the collection folder",
              lambda: any(collection.glob("*.sha256")), seconds=180)

        # The page tabs' texts run top to bottom: the keyboard goes from page to page.
        keep = os.environ.get("K4_SCREENSHOTS")
        seen = set()
        for index, page in enumerate(PAGES):
            if index:
                run("xdotool", "key", "--window", window, "ctrl+Tab")
            time.sleep(2)
            picture = screenshot(window, work / f"{page}.png")
            seen.add(picture.read_bytes())
            if keep:
                Path(keep).mkdir(parents=True, exist_ok=True)
                shutil.copy(picture, Path(keep) / f"windows-{page.lower()}.png")
        if len(seen) != len(PAGES):
            fail(f"Ctrl+Tab showed {len(seen)} different pages, not {len(PAGES)}")
        if program.poll() is not None:
            fail("K4Support.exe ended: " + (work / "window.log").read_text(errors="replace"))
    finally:
        subprocess.run(["wineserver", "-k"], check=False)
        program.wait()


try:
    main()
finally:
    shutil.rmtree(work, ignore_errors=True)
if not failures:
    print("the window under wine: practice code, lights, Refresh, Report, Save files and every page")
sys.exit(1 if failures else 0)
