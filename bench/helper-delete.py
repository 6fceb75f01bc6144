#!/usr/bin/python3
"""The real helper's delete of many real files beside `rm -rf` of the same.

Makes FILES small files in folders of 300 under a fresh folder of DIR (on a
disk, not tmpfs), then, run by run and alternating, removes one copy with
`rm -rf` and sends the helper one delete whose keys are every file (as a
clean of a long list sends them), reading every reply up to
`finishedWithResult`. Prints, per run, the seconds each took and the
helper's CPU seconds (user + system, from /proc) per item. The helper runs
on the machine's own package database (no --root), so every item's
question at the deed is the real one; one small delete first lets it read
that database before the clock starts.

Run as root:
    bench/helper-delete.py [BUILD_DIR] [--files 30000] [--runs 3] [--dir /var/tmp] [--perf OUT]
                           [--before OTHER_HELPER]
With --perf, `perf record` samples the helper during its deletes into OUT.N.
With --before, each run also has OTHER_HELPER (e.g. a build of an older
commit) delete a third copy, right before BUILD_DIR's helper does.
"""
import argparse
import importlib.util
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

PER_FOLDER = 300


# The helper's framing, as the flood bench speaks it.
_where = importlib.util.spec_from_file_location('helper_flood', os.path.join(os.path.dirname(os.path.abspath(
    __file__)), 'helper-flood.py'))
flood = importlib.util.module_from_spec(_where)
_where.loader.exec_module(flood)


def make_tree(root, files):
    paths = []
    for i in range(files):
        folder = os.path.join(root, 'd%03d' % (i // PER_FOLDER))
        if i % PER_FOLDER == 0:
            os.makedirs(folder)
        path = os.path.join(folder, 'f%05d.log' % i)
        with open(path, 'wb') as f:
            f.write(b'x' * 100)
        paths.append(path)
    subprocess.run(['sync'], check=True)
    return paths


def cpu_seconds(pid):
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')


def delete(path, keys):
    s = socket.socket(socket.AF_UNIX)
    s.connect(path)
    s.sendall(flood.frame({'call': 'operationWithFolders', 'requestId': 1, 'folders': {k: [1, i] for i, k in
                                                                                  enumerate(keys)},
                     'type': 1, 'moduleIndex': 0, 'reply': True}))
    processed = 0
    while True:
        reply = flood.read_reply(s, None)
        if reply is None:
            raise RuntimeError('the helper hung up')
        if reply.get('call') == 'finishedWithResult':
            break
        processed += 1
    s.close()
    return reply, processed


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description='The helper\'s delete of real files beside rm -rf.')
    parser.add_argument('build', nargs='?', default=os.path.join(here, '..', 'build'))
    parser.add_argument('--files', type=int, default=30000)
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--dir', default='/var/tmp')
    parser.add_argument('--before', help='another zentidy-helper to measure in each run too')
    parser.add_argument('--perf', help='perf record -g the helper\'s deletes into this file')
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit('run as root')
    programs = ([('before', args.before)] if args.before else []) + [
        ('helper', os.path.join(args.build, 'bin', 'zentidy-helper'))]
    scratch = tempfile.mkdtemp(prefix='helper-delete-', dir=args.dir)
    python = os.path.realpath(sys.executable)
    helpers = []
    try:
        for name, program in programs:
            sock = os.path.join(scratch, name + '.sock')
            process = subprocess.Popen([program, '--socket', sock, '--authorized-client', python],
                                       stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, 'log'), 'a'))
            helpers.append((name, process, sock))
            while not os.path.exists(sock):
                time.sleep(0.05)
            warm = os.path.join(scratch, 'warm')
            open(warm, 'w').close()
            delete(sock, [warm])
        print('files %d, load %s' % (args.files, open('/proc/loadavg').read().split()[0]))
        for run in range(args.runs):
            tree = os.path.join(scratch, 'rm')
            make_tree(tree, args.files)
            start = time.time()
            subprocess.run(['rm', '-rf', '--', tree], check=True)
            rm = time.time() - start
            line = {'run': run + 1, 'rm_s': round(rm, 2)}
            for name, helper, sock in helpers:
                tree = os.path.join(scratch, name)
                keys = make_tree(tree, args.files)
                perf = None
                if args.perf and name == 'helper':
                    perf = subprocess.Popen(['perf', 'record', '--call-graph', 'dwarf,16384', '-F', '2000', '-q',
                                             '-p', str(helper.pid), '-o', '%s.%d' % (args.perf, run + 1)],
                                            stderr=subprocess.DEVNULL)
                    time.sleep(1)
                cpu = cpu_seconds(helper.pid)
                start = time.time()
                reply, processed = delete(sock, keys)
                took = time.time() - start
                cpu = cpu_seconds(helper.pid) - cpu
                if perf:
                    perf.send_signal(2)
                    perf.wait()
                left = sum(len(files) for _, _, files in os.walk(tree))
                shutil.rmtree(tree, ignore_errors=True)
                if processed != args.files or left or not reply.get('result'):
                    sys.exit('%s: %d processed, %d left, result %s' % (name, processed, left, reply.get('result')))
                line.update({name + '_s': round(took, 2), name + '_ratio': round(took / rm, 2),
                             name + '_cpu_us_per_item': round(cpu * 1e6 / args.files)})
            print(json.dumps(line), flush=True)
    finally:
        for _, helper, _ in helpers:
            helper.kill()
            helper.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    main()
