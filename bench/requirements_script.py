#!/usr/bin/env python3
"""The requirements and log files of a practice, checked the plain way.

What the check run does for them, written as anyone would in Python, as a
yardstick for bench_check_run: read the checks file and the logging settings,
read the process table, list each log folder once (the type of each entry
comes with the listing), read each executable whole, stat each file and,
where one is missing, look for it without regard to case in its folder,
listed once. No rows, no report.

    requirements_script.py PRACTICE   one timed pass: "wall_ms cpu_ms count minor_faults"
"""
import os
import resource
import sys
import time

LOG_KINDS = ('.elf', '.csl', '.log')


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def requirements(checks, program_files):
    """(type, path or search) of each numbered section of the checks file."""
    found, section = [], {}
    for line in checks.decode('utf-8', 'replace').splitlines() + ['[end]']:
        if line.startswith('['):
            if section.get('Type') in ('1', '2'):
                path = section.get('Path', '').replace('%s', program_files).replace('\\', '/')
                found.append((section['Type'], path))
            elif section.get('Type') == '3':
                found.append(('3', section.get('Search', '')))
            section = {}
        elif '=' in line:
            key, value = line.split('=', 1)
            section[key] = value
    return found


def process_names():
    names = []
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            names.append(os.path.basename(os.readlink('/proc/%s/exe' % pid)).upper())
        except OSError:
            try:
                first = read('/proc/%s/cmdline' % pid).split(b'\0')[0]
                names.append(os.path.basename(first.decode('utf-8', 'replace')).upper())
            except OSError:
                pass
    return names


def upper_names(folder, listed):
    """The names of a folder in upper case, listed once."""
    if folder not in listed:
        try:
            listed[folder] = {name.upper() for name in os.listdir(folder)}
        except OSError:
            listed[folder] = set()
    return listed[folder]


def check(root):
    program_files = os.path.join(root, 'PF')
    count = len(read(os.path.join(root, 'Windows', 'OrvaneLogging.INI')))
    names, listed = None, {}
    for kind, what in requirements(read(os.path.join(root, 'K4Support.INI')), program_files):
        if kind == '1':
            try:
                count += len(read(what))
            except OSError:
                pass
        elif kind == '2':
            folder, name = os.path.split(what)
            count += os.path.isfile(what) or name.upper() in upper_names(folder, listed)
        else:
            names = process_names() if names is None else names
            count += any(name.startswith(what.upper()) for name in names)
    for folder in ('DuvoroDuzo/K4/Client', 'DuvoroDuzo/Vellix'):
        with os.scandir(os.path.join(program_files, folder)) as entries:
            for entry in entries:
                if entry.name.lower().endswith(LOG_KINDS) and entry.is_file():
                    count += 1
    return count


def main():
    faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    wall, cpu = time.perf_counter(), time.process_time()
    count = check(sys.argv[1])
    wall, cpu = (time.perf_counter() - wall) * 1e3, (time.process_time() - cpu) * 1e3
    faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt - faults
    print('%f %f %d %d' % (wall, cpu, count, faults))


if __name__ == '__main__':
    main()
