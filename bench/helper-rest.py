#!/usr/bin/python3
"""The root helper at rest and across package changes, with no client.

Starts the real zentidy-helper on this machine's own dpkg database (no
--root) and reports its memory (VmRSS, VmHWM from /proc) 1 s and 5 s after
start, then installs and removes a tiny probe package (one file under
/opt/zt-bench-rest-probe, built here with dpkg-deb, purged after) ROUNDS
times, and reports the helper's CPU time for each install and each
removal (its utime+stime from the first change until it has been still
for 0.5 s) and its memory after. One JSON line per figure.
Run as root:  bench/helper-rest.py [BUILD_DIR] [--rounds N]
"""
import argparse
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf('SC_CLK_TCK')
PROBE = 'zt-bench-rest-probe'


def memory(pid):
    out = {}
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith(('VmRSS', 'VmHWM')):
                out[line.split(':')[0]] = int(line.split()[1]) / 1024.0
    return out


def cpu(pid):
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def settle(pid, still=0.5, limit=30):
    """CPU seconds spent until the helper has used none for `still` seconds."""
    start = cpu(pid)
    last, last_change, began = start, time.time(), time.time()
    while time.time() - last_change < still and time.time() - began < limit:
        time.sleep(0.05)
        now = cpu(pid)
        if now != last:
            last, last_change = now, time.time()
    return last - start


def _packages_bench():
    where = importlib.util.spec_from_file_location('helper_packages',
                                                   os.path.join(os.path.dirname(__file__), 'helper-packages.py'))
    module = importlib.util.module_from_spec(where)
    where.loader.exec_module(module)
    return module


def build_probe(scratch):
    return _packages_bench().build_probe(scratch, PROBE, files=1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build', nargs='?', default=os.path.join(os.path.dirname(__file__), '..', 'build'))
    parser.add_argument('--rounds', type=int, default=5)
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit('run as root')
    scratch = tempfile.mkdtemp(prefix='zt-bench-rest-')
    helper = None
    results = []
    try:
        deb = build_probe(scratch)
        started = time.time()
        helper = subprocess.Popen([os.path.join(args.build, 'bin', 'zentidy-helper'), '--socket',
                                   os.path.join(scratch, 'helper.sock'), '--authorized-client', '/nonexistent'],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for at in (1, 5):
            time.sleep(max(0, started + at - time.time()))
            results.append(dict(case='at rest %d s after start' % at, **memory(helper.pid)))
        results.append({'case': 'CPU to start', 'cpu_s': round(cpu(helper.pid), 3)})
        for _ in range(args.rounds):
            for what, command in (('install', ['dpkg', '-i', deb]), ('removal', ['dpkg', '--purge',
                                                                                  PROBE])):
                before = cpu(helper.pid)
                subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                spent = cpu(helper.pid) - before + settle(helper.pid)
                results.append({'case': 'package ' + what, 'cpu_ms': round(spent * 1000)})
        results.append(dict(case='after the changes', **memory(helper.pid)))
    finally:
        if helper:
            helper.kill()
            helper.wait()
        subprocess.run(['dpkg', '--purge', PROBE], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(scratch, ignore_errors=True)
    for r in results:
        print(json.dumps(r))


if __name__ == '__main__':
    main()
