#!/usr/bin/python3
"""Root's answers and the helper's memory while other local users attack it.

Runs the real zentidy-helper under a polkit stand-in (a private bus with
tests/fixtures/dbusmock/polkitd.py) that allows root everything and the
other uids nothing, then, for each attack, forks attackers that drop to
unused uids and measures root's getVersion and delete round trips, the
helper's peak memory (VmHWM) and what it keeps once they have gone (VmRSS).
Run as root:  bench/helper-flood.py [BUILD_DIR]
"""
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build')
HELPER = os.path.join(BUILD, 'bin', 'zentidy-helper')
TEMPLATE = os.path.join(HERE, '..', 'tests', 'fixtures', 'dbusmock', 'polkitd.py')
MAX_PAYLOAD = 16 * 1024 * 1024
FIRST_UID = 61000
DELETE = 'com.quorvex.ZentidyPro.HelperTool.delete'


def frame(obj):
    data = json.dumps(obj).encode()
    return struct.pack('>I', len(data)) + data


def largest_delete():
    head = b'{"call":"operationWithFolders","requestId":1,"type":1,"moduleIndex":2,"reply":true,"folders":{'
    keys = b','.join(b'"/nonexistent/%d":[1,2]' % i for i in range(99999))
    tail = b'":[1,2]}}'
    body = head + keys + b',"/nonexistent/pad'
    body += b'x' * (MAX_PAYLOAD - len(body) - len(tail)) + tail
    return struct.pack('>I', len(body)) + body


def read_reply(sock, timeout):
    sock.settimeout(timeout)
    head = b''
    while len(head) < 4:
        chunk = sock.recv(4 - len(head))
        if not chunk:
            return None
        head += chunk
    size = struct.unpack('>I', head)[0]
    data = b''
    while len(data) < size:
        chunk = sock.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return json.loads(data)


def status(pid, field):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith(field + ':'):
                return int(line.split()[1]) // 1024
    return -1


def attacker(path, uid, connections, mode, payload):
    """Forked: drops to `uid`, then attacks until killed."""
    os.setgroups([])
    os.setresgid(uid, uid, uid)
    os.setresuid(uid, uid, uid)
    socks = []
    for _ in range(connections):
        try:
            s = socket.socket(socket.AF_UNIX)
            s.connect(path)
            s.setblocking(False)
            socks.append([s, 0])
        except OSError:
            pass
    if mode == 'idle':
        while True:
            time.sleep(1)
    while True:
        moved = False
        for entry in socks:
            s, sent = entry
            try:
                n = s.send(payload[sent:])
            except BlockingIOError:
                continue
            except OSError:
                # Closed by the helper: come back with a new connection.
                try:
                    s.close()
                    entry[0] = socket.socket(socket.AF_UNIX)
                    entry[0].connect(path)
                    entry[0].setblocking(False)
                except OSError:
                    pass
                entry[1] = 0
                continue
            moved = True
            entry[1] = (sent + n) % len(payload)
        if not moved:
            time.sleep(0.002)


def root_round_trips(path, work, seconds):
    """Root's worst getVersion and delete round trip over `seconds` (None: no answer in 30 s)."""
    worst_version = worst_delete = 0.0
    end = time.time() + seconds
    i = 0
    while time.time() < end:
        i += 1
        try:
            s = socket.socket(socket.AF_UNIX)
            s.connect(path)
            start = time.time()
            s.sendall(frame({'call': 'getVersion', 'requestId': 1}))
            if read_reply(s, 30) is None:
                return None, None
            worst_version = max(worst_version, time.time() - start)
            item = os.path.join(work, 'root-%d' % i)
            with open(item, 'w') as f:
                f.write('x')
            start = time.time()
            s.sendall(frame({'call': 'operationWithFolders', 'requestId': 2, 'folders': {item: [1, 2]},
                             'type': 1, 'moduleIndex': 0, 'reply': True}))
            while True:
                reply = read_reply(s, 30)
                if reply is None:
                    return worst_version, None
                if reply['call'] == 'finishedWithResult':
                    break
            worst_delete = max(worst_delete, time.time() - start)
            s.close()
        except (OSError, socket.timeout):
            return None, None
        time.sleep(0.2)
    return worst_version, worst_delete


def mock(bus, method, *args):
    subprocess.run(['dbus-send', '--bus=' + bus, '--print-reply', '--dest=org.freedesktop.PolicyKit1',
                    '/org/freedesktop/PolicyKit1/Authority', 'org.freedesktop.DBus.Mock.' + method] + list(args),
                   check=True, stdout=subprocess.DEVNULL)


def main():
    if os.geteuid() != 0:
        sys.exit('run as root: the attackers drop to other uids')
    scratch = tempfile.mkdtemp(prefix='helper-flood.')
    os.chmod(scratch, 0o711)
    work = os.path.join(scratch, 'work')
    os.mkdir(work)
    bus = subprocess.Popen(['dbus-daemon', '--session', '--print-address=1', '--nofork'],
                           stdout=subprocess.PIPE, text=True)
    address = bus.stdout.readline().strip()
    env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=address)
    polkit = subprocess.Popen(['/usr/bin/python3', '-m', 'dbusmock', '--template', TEMPLATE], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            mock(address, 'SetAllowedUids', 'array:uint32:0')
            break
        except subprocess.CalledProcessError:
            time.sleep(0.1)
    path = os.path.join(scratch, 'helper.sock')
    python = os.path.realpath(sys.executable)
    helper = subprocess.Popen([HELPER, '--socket', path, '--root', os.path.join(scratch, 'root'),
                               '--authorized-client', python, '--polkit'], env=env,
                              stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, 'log'), 'w'))
    while not os.path.exists(path):
        time.sleep(0.05)
    time.sleep(0.3)
    big = largest_delete()
    versions = frame({'call': 'getVersion', 'requestId': 1}) * 20000
    attacks = [
        # name, uids, connections each, mode, payload, questions left open
        ('three users, largest frames refused', 3, 32, 'send', big, False),
        ('three users, largest frames, prompts left open', 3, 32, 'send', big, True),
        ('three users, version calls never read', 3, 32, 'send', versions, False),
        ('eight users, idle connections', 8, 32, 'idle', b'', False),
        ('one account as 24 uids, largest frames refused', 24, 32, 'send', big, False),
    ]
    idle = status(helper.pid, 'VmRSS')
    print('helper at rest: %d MiB' % idle)
    print('| attack | root getVersion, worst | root delete, worst | helper peak (VmHWM) | after (VmRSS) |')
    print('|---|---|---|---|---|')
    only = os.environ.get('ONLY')
    for name, uids, connections, mode, payload, prompts in attacks:
        if only and only not in name:
            continue
        mock(address, 'SimulateHangUids', 'array:uint32:' + ','.join(str(FIRST_UID + i) for i in range(uids))
             if prompts else 'array:uint32:')
        # The peak counts from here.
        with open('/proc/%d/clear_refs' % helper.pid, 'w') as f:
            f.write('5')
        children = []
        for i in range(uids):
            pid = os.fork()
            if pid == 0:
                try:
                    attacker(path, FIRST_UID + i, connections, mode, payload)
                finally:
                    os._exit(0)
            children.append(pid)
        time.sleep(3)
        version, delete = root_round_trips(path, work, 10)
        peak = status(helper.pid, 'VmHWM')
        for pid in children:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        mock(address, 'ReleaseHangingCalls')
        time.sleep(3)
        after = status(helper.pid, 'VmRSS')

        def ms(value):
            return 'no answer' if value is None else '%.0f ms' % (value * 1000)
        print('| %s | %s | %s | %d MiB | %d MiB |' % (name, ms(version), ms(delete), peak, after))
        sys.stdout.flush()
    for process in (helper, polkit, bus):
        process.kill()
        process.wait()
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    main()
