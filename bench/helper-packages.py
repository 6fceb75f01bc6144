#!/usr/bin/python3
"""What root's deletes cost while the package database has work to do.

Runs the real zentidy-helper on this machine's own dpkg database (no
--root) and measures root's delete round trips of one file and of 40
files (made in a scratch folder under /opt, a place packages install to,
removed after):
  - the first one-file delete after the helper starts;
  - quiet;
  - while the mount table changes every 50 ms: a tmpfs mounted and
    unmounted in a private mount namespace the helper runs in, and, with
    --fuse-user, a throwaway account's bindfs (FUSE) mount of a folder of
    its own, through the set-uid fusermount3;
  - during `dpkg -i` of a tiny package built here (installed into
    /opt/zt-bench-probe, removed after), with a delete of a file the
    package has just put in place.
Run as root:  bench/helper-packages.py [BUILD_DIR] [--fuse-user] [--rounds N]
"""
import argparse
import importlib.util
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time


def _flood():
    # The helper's framing, as the flood bench speaks it.
    where = importlib.util.spec_from_file_location('helper_flood', os.path.join(os.path.dirname(__file__),
                                                                               'helper-flood.py'))
    module = importlib.util.module_from_spec(where)
    where.loader.exec_module(module)
    return module


_FLOOD = _flood()
frame, read_reply = _FLOOD.frame, _FLOOD.read_reply


def delete(path, items):
    """One delete request over `items`; (seconds, {item: done})."""
    s = socket.socket(socket.AF_UNIX)
    s.connect(path)
    start = time.time()
    s.sendall(frame({'call': 'operationWithFolders', 'requestId': 1, 'folders': {i: [1, 2] for i in items},
                     'type': 1, 'moduleIndex': 0, 'reply': True}))
    while True:
        reply = read_reply(s, 120)
        if reply is None:
            raise RuntimeError('no answer')
        if reply['call'] == 'finishedWithResult':
            break
    took = time.time() - start
    s.close()
    rows = reply.get('folders') or {}
    return took, {k: (v[-1] == 1 if v else False) for k, v in rows.items()}


class Work:
    def __init__(self, folder):
        self.folder = folder
        self.n = 0

    def files(self, count):
        made = []
        for _ in range(count):
            self.n += 1
            p = os.path.join(self.folder, 'f%d' % self.n)
            with open(p, 'w') as f:
                f.write('x')
            made.append(p)
        return made


def measure(path, work, rounds, label, results):
    one, forty, refused = [], [], 0
    for _ in range(rounds):
        t, done = delete(path, work.files(1))
        one.append(t)
        refused += sum(1 for v in done.values() if not v)
        t, done = delete(path, work.files(40))
        forty.append(t)
        refused += sum(1 for v in done.values() if not v)
        time.sleep(0.05)
    results.append({'case': label, 'one_file_worst_ms': round(max(one) * 1000, 1),
                    'one_file_median_ms': round(sorted(one)[len(one) // 2] * 1000, 1),
                    'forty_files_worst_ms': round(max(forty) * 1000, 1),
                    'forty_files_median_ms': round(sorted(forty)[len(forty) // 2] * 1000, 1),
                    'refused': refused})


def churn(stop, point):
    while not stop.is_set():
        subprocess.run(['mount', '-t', 'tmpfs', 'zt-bench', point], check=False)
        time.sleep(0.025)
        subprocess.run(['umount', point], check=False)
        time.sleep(0.025)


def user_churn(stop, user, point, source):
    while not stop.is_set():
        subprocess.run(['runuser', '-u', user, '--', 'bindfs', '--no-allow-other', source, point], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.025)
        subprocess.run(['runuser', '-u', user, '--', 'fusermount3', '-u', point], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.025)


def build_probe(scratch, name='zt-bench-probe', files=200):
    """A package `name` of `files` files in /opt/NAME, built in `scratch`."""
    tree = os.path.join(scratch, name)
    os.makedirs(os.path.join(tree, 'DEBIAN'))
    os.makedirs(os.path.join(tree, 'opt', name))
    with open(os.path.join(tree, 'DEBIAN', 'control'), 'w') as f:
        f.write('Package: %s\nVersion: 1.0\nArchitecture: all\nMaintainer: bench <bench@localhost>\n'
                'Description: zentidy benchmark probe, removed after the run\n' % name)
    # A maintainer script that lingers gives the window between the files
    # in place and the list written a length the bench can hit.
    with open(os.path.join(tree, 'DEBIAN', 'preinst'), 'w') as f:
        f.write('#!/bin/sh\nexit 0\n')
    os.chmod(os.path.join(tree, 'DEBIAN', 'preinst'), 0o755)
    for i in range(files):
        with open(os.path.join(tree, 'opt', name, 'file%03d' % i), 'w') as f:
            f.write('probe %d\n' % i)
    deb = os.path.join(scratch, name + '.deb')
    subprocess.run(['dpkg-deb', '--build', tree, deb], check=True, stdout=subprocess.DEVNULL)
    return deb


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build', nargs='?', default=os.path.join(os.path.dirname(__file__), '..', 'build'))
    parser.add_argument('--fuse-user', action='store_true', help="a throwaway user's bindfs mounts churn too")
    parser.add_argument('--rounds', type=int, default=10)
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit('run as root')
    if 'ZT_IN_NAMESPACE' not in os.environ:
        # The helper and the mounts share a private mount namespace.
        os.execvp('unshare', ['unshare', '-m', '--propagation', 'private', 'env', 'ZT_IN_NAMESPACE=1',
                              sys.executable] + sys.argv)
    helper_program = os.path.join(args.build, 'bin', 'zentidy-helper')
    scratch = tempfile.mkdtemp(prefix='zt-bench-')
    work_folder = tempfile.mkdtemp(prefix='zt-bench-work-', dir='/opt')
    sock = os.path.join(scratch, 'helper.sock')
    results = []
    helper = None
    created_user = None
    try:
        work = Work(work_folder)
        first_file = work.files(1)
        started = time.time()
        helper = subprocess.Popen([helper_program, '--socket', sock, '--authorized-client',
                                   os.path.realpath(sys.executable)],
                                  stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, 'log'), 'w'))
        while not os.path.exists(sock):
            time.sleep(0.005)
        t, done = delete(sock, first_file)
        results.append({'case': 'first one-file delete after start', 'ms': round(t * 1000, 1),
                        'from_start_ms': round((time.time() - started) * 1000, 1), 'done': all(done.values())})
        measure(sock, work, args.rounds, 'quiet', results)

        point = os.path.join(scratch, 'mnt')
        os.mkdir(point)
        stop = threading.Event()
        threads = [threading.Thread(target=churn, args=(stop, point))]
        if args.fuse_user:
            # A throwaway account, its folders in the scratch folder; /dev/fuse
            # open to all users (as on a stock desktop) in this namespace only.
            user = 'zt-bench-fuse'
            subprocess.run(['useradd', '--system', '--no-create-home', '--shell', '/usr/sbin/nologin', user],
                           check=True)
            created_user = user
            os.chmod(scratch, 0o755)
            node = os.path.join(scratch, 'fuse')
            os.mknod(node, 0o666 | 0o020000, os.makedev(10, 229))
            os.chmod(node, 0o666)
            subprocess.run(['mount', '--bind', node, '/dev/fuse'], check=True)
            upoint, usource = os.path.join(scratch, 'user-mnt'), os.path.join(scratch, 'user-src')
            for d in (upoint, usource):
                os.makedirs(d, exist_ok=True)
                shutil.chown(d, user, user)
            threads.append(threading.Thread(target=user_churn, args=(stop, user, upoint, usource)))
        for th in threads:
            th.start()
        time.sleep(0.3)
        if args.fuse_user:
            seen = set()
            end = time.time() + 2
            while time.time() < end and len(seen) < 2:
                with open('/proc/self/mountinfo') as f:
                    seen.add('fuse' if 'user-mnt' in f.read() else 'none')
                time.sleep(0.005)
            results.append({'case': 'user FUSE mount seen coming and going', 'value': sorted(seen)})
        measure(sock, work, args.rounds, 'mounts changing every 50 ms' + (' (root tmpfs and a user\'s bindfs)'
                                                                           if args.fuse_user else ' (root tmpfs)'),
                results)
        stop.set()
        for th in threads:
            th.join()
        if args.fuse_user:
            subprocess.run(['umount', '/dev/fuse'], check=False)

        deb = build_probe(scratch)
        for run in range(3):
            dpkg = subprocess.Popen(['dpkg', '-i', deb], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            one, forty, refused_installed, asked_installed = [], [], 0, 0
            while dpkg.poll() is None:
                t, _ = delete(sock, work.files(1))
                one.append(t)
                t, _ = delete(sock, work.files(40))
                forty.append(t)
                installed = [os.path.join('/opt/zt-bench-probe', n) for n in os.listdir('/opt/zt-bench-probe')
                             if not n.endswith('.dpkg-new')] if os.path.isdir('/opt/zt-bench-probe') else []
                if installed:
                    asked_installed += 1
                    _, done = delete(sock, installed[:1])
                    refused_installed += sum(1 for v in done.values() if not v)
            results.append({'case': 'during dpkg -i, run %d' % (run + 1), 'asked': len(one),
                            'one_file_worst_ms': round(max(one) * 1000, 1) if one else None,
                            'forty_files_worst_ms': round(max(forty) * 1000, 1) if forty else None,
                            'installed_file_asked': asked_installed, 'installed_file_refused': refused_installed})
            subprocess.run(['dpkg', '--purge', 'zt-bench-probe'], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        # Right after dpkg, outside people's places waits for the lists to be read again.
        ended = time.time()
        while True:
            t, done = delete(sock, work.files(1))
            if all(done.values()) or time.time() - ended > 10:
                break
            time.sleep(0.01)
        results.append({'case': 'after the dpkg runs, one file', 'ms': round(t * 1000, 1), 'done': all(done.values()),
                        'goes_again_after_ms': round((time.time() - ended) * 1000, 1)})
        with open('/proc/%d/status' % helper.pid) as f:
            for line in f:
                if line.startswith(('VmHWM', 'VmRSS')):
                    results.append({'case': line.split(':')[0], 'value': line.split(':')[1].strip()})
    finally:
        if helper:
            helper.kill()
            helper.wait()
        shutil.rmtree(work_folder, ignore_errors=True)
        shutil.rmtree(scratch, ignore_errors=True)
        subprocess.run(['dpkg', '--purge', 'zt-bench-probe'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if created_user:
            subprocess.run(['userdel', created_user], check=False)
    for r in results:
        print(json.dumps(r))


if __name__ == '__main__':
    main()
