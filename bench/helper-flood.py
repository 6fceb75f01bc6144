#!/usr/bin/python3
"""Root's answers and the helper's memory while other local users attack it.

Runs the real zentidy-helper under a polkit stand-in (a private bus with
tests/fixtures/dbusmock/polkitd.py) that allows root everything and the
other uids nothing, then, for each attack, starts attackers and measures
root's getVersion and delete round trips, the helper's peak memory (VmHWM)
and what it keeps once they have gone (VmRSS). Attackers are processes
forked from the bench that drop to unused uids, or, for the user-namespace
attack, one throwaway account (made for the run with a range of subordinate
uids, removed after) whose processes present many uids from inside
`unshare --user --map-auto`.

Run as root, one command:
    bench/helper-flood.py [BUILD_DIR] [--before OTHER_HELPER] [--only WORDS]
With --before, each attack runs against OTHER_HELPER (e.g. a build of an
older commit) and then against BUILD_DIR's helper, one right after the
other, each helper started afresh.
"""
import argparse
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
TEMPLATE = os.path.join(HERE, '..', 'tests', 'fixtures', 'dbusmock', 'polkitd.py')
MAX_PAYLOAD = 16 * 1024 * 1024
FIRST_UID = 61000
PYTHON = '/usr/bin/python3'
DELETE = 'com.quorvex.ZentidyPro.HelperTool.delete'


def frame(obj):
    data = json.dumps(obj).encode()
    return struct.pack('>I', len(data)) + data


def largest_delete(size=MAX_PAYLOAD, folders=b'folders', keys=99999):
    head = (b'{"call":"operationWithFolders","requestId":1,"type":1,"moduleIndex":2,"reply":true,"'
            + folders + b'":{')
    keys = b','.join(b'"/nonexistent/%d":[1,2]' % i for i in range(keys))
    tail = b'":[1,2]}}'
    body = head + keys + b',"/nonexistent/pad'
    body += b'x' * (size - len(body) - len(tail)) + tail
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
    if mode == 'quiet-never':
        # A version call on every connection every half second, answers read.
        ask = frame({'call': 'getVersion', 'requestId': 1})
        while True:
            for entry in socks:
                try:
                    entry[0].send(ask)
                    entry[0].recv(65536)
                except OSError:
                    pass
            time.sleep(0.5)
    if mode == 'send-read':
        # Each connection sends its frame and reads its replies to the end, again and again.
        for entry in socks:
            entry[0].setblocking(True)
        while True:
            for entry in socks:
                try:
                    entry[0].sendall(payload)
                    while read_reply(entry[0], 60)['call'] != 'finishedWithResult':
                        pass
                except (OSError, TypeError):
                    pass
    # Frames spread over 4.5 s: a slice every 50 ms.
    slice_size = max(1, len(payload) // 90) if mode == 'slow' else len(payload)
    while True:
        moved = False
        for entry in socks:
            s, sent = entry
            try:
                n = s.send(payload[sent:sent + slice_size])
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
        if mode == 'slow':
            time.sleep(0.05)
        elif not moved:
            time.sleep(0.002)


def payload_of(kind):
    if kind == 'big':
        return largest_delete()
    if kind == 'escaped':
        # The same, its keys spelled with JSON escapes.
        return largest_delete(folders=b'fold\\u0065rs')
    if kind == 'big14':
        return largest_delete(14 * 1024 * 1024)
    if kind == 'budget':
        # Frames that fill the large-frame budget, sent slowly.
        return largest_delete(4 * 1024 * 1024, keys=20000)
    if kind == 'versions':
        return frame({'call': 'getVersion', 'requestId': 1}) * 20000
    return b''


def fork_attackers(path, first_uid, uids, connections, mode, kind):
    """One attacker process per uid from first_uid on; returns their pids."""
    payload = payload_of(kind)
    children = []
    for i in range(uids):
        pid = os.fork()
        if pid == 0:
            try:
                attacker(path, first_uid + i, connections, mode, payload)
            finally:
                os._exit(0)
        children.append(pid)
    return children


def attack_from_namespace(path, uids, connections, mode, kind):
    """Run inside `unshare --user --map-auto` as root of the namespace: one
    attacker per uid 1..uids of the namespace (other uids outside it)."""
    children = fork_attackers(path, 1, uids, connections, mode, kind)
    signal.signal(signal.SIGTERM, lambda *_: [os.kill(c, signal.SIGKILL) for c in children] and os._exit(0))
    for pid in children:
        os.waitpid(pid, 0)


class Account:
    """A throwaway account with its range of subordinate uids (useradd gives
    one), removed with its ranges when the bench ends."""

    made = 0

    def __init__(self):
        Account.made += 1
        self.name = 'zflood%d-%d' % (os.getpid(), Account.made)
        subprocess.run(['useradd', '--no-create-home', '--shell', '/usr/sbin/nologin', self.name], check=True)

    def remove(self):
        subprocess.run(['userdel', self.name], check=False)
        for table in ('/etc/subuid', '/etc/subgid'):
            with open(table) as f:
                if any(line.startswith(self.name + ':') for line in f):
                    sys.stderr.write('%s still lists %s\n' % (table, self.name))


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


ALLOWED_UID = FIRST_UID + 100


def as_user(uid, work):
    """Runs `work` in a fresh process of `uid`; its result, or None."""
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read)
        try:
            os.setgroups([])
            os.setresgid(uid, uid, uid)
            os.setresuid(uid, uid, uid)
            result = work()
        except Exception:
            result = None
        os.write(write, json.dumps(result).encode())
        os._exit(0)
    os.close(write)
    data = b''
    while True:
        chunk = os.read(read, 4096)
        if not chunk:
            break
        data += chunk
    os.close(read)
    os.waitpid(pid, 0)
    return json.loads(data) if data else None


def allow_earlier(path):
    """An earlier process of the allowed user, before the attack, is allowed a small request."""
    def small():
        s = socket.socket(socket.AF_UNIX)
        s.connect(path)
        s.sendall(frame({'call': 'operationWithFolders', 'requestId': 1, 'folders': {'/nonexistent/a': [1, 2]},
                         'type': 1, 'moduleIndex': 0, 'reply': True}))
        return read_reply(s, 60) is not None
    return as_user(ALLOWED_UID, small)


def newcomer_round_trip(path):
    """An allowed user's fresh process: seconds to its version answer and to
    its first 1 MB request's answer (None: none in 60 s)."""
    def fresh():
        start = time.time()
        s = socket.socket(socket.AF_UNIX)
        s.connect(path)
        s.sendall(frame({'call': 'getVersion', 'requestId': 1}))
        if read_reply(s, 60) is None:
            return [None, None]
        version = time.time() - start
        start = time.time()
        s.sendall(largest_delete(1024 * 1024, keys=30000))
        while True:
            reply = read_reply(s, 60)
            if reply is None:
                return [version, None]
            if reply['call'] == 'finishedWithResult':
                return [version, time.time() - start]
    return as_user(ALLOWED_UID, fresh) or [None, None]


def mock(bus, method, *args):
    subprocess.run(['dbus-send', '--bus=' + bus, '--print-reply', '--dest=org.freedesktop.PolicyKit1',
                    '/org/freedesktop/PolicyKit1/Authority', 'org.freedesktop.DBus.Mock.' + method] + list(args),
                   check=True, stdout=subprocess.DEVNULL)


ATTACKS = [
    # name, uids, connections each, mode, payload, questions left open, through a user namespace, attackers allowed
    ('no attack', 0, 0, 'idle', '', False, False, False),
    ('three users x 32 connections, largest frames, refused', 3, 32, 'send', 'big', False, False, False),
    ('the same, prompts left open', 3, 32, 'send', 'big', True, False, False),
    ('three users x 32, largest frames with escaped keys, refused', 3, 32, 'send', 'escaped', False, False, False),
    ('three users x 32, version calls pipelined, never read', 3, 32, 'send', 'versions', False, False, False),
    ('eight users x 32 idle connections', 8, 32, 'idle', '', False, False, False),
    ('24 uids x 32, largest frames refused, reconnecting', 24, 32, 'send', 'big', False, False, False),
    ('pool flood: two users x 4, 14 MB frames, refused', 2, 4, 'send', 'big14', False, False, False),
    ('two allowed users x 4, 14 MB deletes', 2, 4, 'send', 'big14', False, False, True),
    ('one account as 24 uids x 32 through a user namespace, largest frames', 24, 32, 'send', 'big', False, True,
     False),
    ('one account as 24 uids x 32, idle', 24, 32, 'idle', '', False, True, False),
    ('one account as 24 uids x 32, never quiet', 24, 32, 'quiet-never', '', False, True, False),
    ('one account as 24 uids x 32, frames spread over 4.5 s', 24, 32, 'slow', 'budget', False, True, False),
    ('one account as 24 uids x 32, budget-filling frames, prompts left open', 24, 32, 'send', 'budget', True, True,
     False),
    # The allowed newcomer's 1 MB delete is its first gated call (no earlier process of it was allowed).
    ('three accounts as 9 uids x 4, frames spread over 4.5 s, refused; the newcomer asks first', 9, 4, 'slow',
     'budget', False, True, False, {'accounts': 3, 'first': True}),
    ('two allowed users x 4, 14 MB deletes, replies read', 2, 4, 'send-read', 'big14', False, False, True),
]


class Bench:
    def __init__(self, scratch):
        self.scratch = scratch
        self.work = os.path.join(scratch, 'work')
        os.mkdir(self.work)
        self.bus = subprocess.Popen(['dbus-daemon', '--session', '--print-address=1', '--nofork'],
                                    stdout=subprocess.PIPE, text=True)
        self.address = self.bus.stdout.readline().strip()
        self.env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        self.polkit = subprocess.Popen([PYTHON, '-m', 'dbusmock', '--template', TEMPLATE],
                                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                mock(self.address, 'SetAllowedUids', 'array:uint32:0,%d' % ALLOWED_UID)
                break
            except subprocess.CalledProcessError:
                time.sleep(0.1)
        # The attackers of the user namespace run this script as another account.
        self.script = os.path.join(scratch, 'helper-flood.py')
        shutil.copy(os.path.abspath(__file__), self.script)
        os.chmod(self.script, 0o644)
        self.accounts = []

    def account(self, i):
        while len(self.accounts) <= i:
            self.accounts.append(Account())
        return self.accounts[i]

    def start_helper(self, program):
        path = os.path.join(self.scratch, 'helper.sock')
        python = os.path.realpath(sys.executable)
        root = os.path.join(self.scratch, 'root')
        shutil.rmtree(root, ignore_errors=True)
        helper = subprocess.Popen([program, '--socket', path, '--root', root, '--authorized-client', python,
                                   '--polkit'], env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=open(os.path.join(self.scratch, 'log'), 'a'))
        while not os.path.exists(path):
            time.sleep(0.05)
        time.sleep(0.5)
        return helper, path

    def attackers(self, path, uids, connections, mode, kind, namespace, accounts=1):
        """Starts the attackers; returns a function that ends them."""
        if namespace:
            # Every account is made before any attacker starts, so a failure leaves none running.
            names = [self.account(i).name for i in range(accounts)]
            processes = [subprocess.Popen(['runuser', '-u', name, '--', 'unshare', '--user',
                                           '--map-auto', '--setuid', '0', '--setgid', '0', PYTHON, self.script,
                                           '--attack-from-namespace', path, str(uids), str(connections), mode, kind],
                                          start_new_session=True) for name in names]

            def end():
                for process in processes:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
            return end
        children = fork_attackers(path, FIRST_UID, uids, connections, mode, kind)

        def end():
            for pid in children:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
        return end

    def run(self, program, attack):
        name, uids, connections, mode, kind, prompts, namespace, allowed = attack[:8]
        options = attack[8] if len(attack) > 8 else {}
        helper, path = self.start_helper(program)
        idle = status(helper.pid, 'VmRSS')
        attackers = self.hang_uids(uids, namespace)
        mock(self.address, 'SetAllowedUids', 'array:uint32:' + ','.join(
            str(u) for u in [0, ALLOWED_UID] + (attackers if allowed else [])))
        mock(self.address, 'SimulateHangUids', 'array:uint32:' + ','.join(
            str(u) for u in (attackers if prompts else [])))
        if not options.get('first'):
            allow_earlier(path)
        end = self.attackers(path, uids, connections, mode, kind, namespace, options.get('accounts', 1))
        time.sleep(3)
        version, delete = root_round_trips(path, self.work, 10)
        newcomer = newcomer_round_trip(path)
        peak = status(helper.pid, 'VmHWM')
        end()
        mock(self.address, 'ReleaseHangingCalls')
        time.sleep(3)
        after = status(helper.pid, 'VmRSS')
        helper.kill()
        helper.wait()
        return version, delete, newcomer, idle, peak, after

    def hang_uids(self, uids, namespace):
        """The attackers' uids as polkit sees them."""
        if not namespace:
            return [FIRST_UID + i for i in range(uids)]
        base = self.subordinate_base()
        return [base + i for i in range(1, uids + 1)]

    def subordinate_base(self):
        with open('/etc/subuid') as f:
            for line in f:
                name, start, _ = line.strip().split(':')
                if name == self.account(0).name:
                    return int(start)
        return 0

    def close(self):
        for account in self.accounts:
            account.remove()
        for process in (self.polkit, self.bus):
            process.kill()
            process.wait()


def load():
    with open('/proc/loadavg') as f:
        return f.read().split()[0]


def main():
    # Every process of the bench, the other account's among them, runs the
    # system's interpreter, the one client the helper admits.
    if os.path.realpath(sys.executable) != os.path.realpath(PYTHON):
        os.execv(PYTHON, [PYTHON] + sys.argv)
    if len(sys.argv) > 1 and sys.argv[1] == '--attack-from-namespace':
        path, uids, connections, mode, kind = sys.argv[2:7]
        attack_from_namespace(path, int(uids), int(connections), mode, kind)
        return
    parser = argparse.ArgumentParser(description='Root\'s answers while other users attack the helper.')
    parser.add_argument('build', nargs='?', default=os.path.join(HERE, '..', 'build'))
    parser.add_argument('--before', help='another zentidy-helper to measure first, attack by attack')
    parser.add_argument('--only', help='only the attacks whose name holds these words')
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit('run as root: the attackers drop to other uids')
    helpers = ([('before', args.before)] if args.before else []) + [
        ('now', os.path.join(args.build, 'bin', 'zentidy-helper'))]
    scratch = tempfile.mkdtemp(prefix='helper-flood.')
    os.chmod(scratch, 0o711)
    bench = Bench(scratch)
    try:
        print('| attack | helper | load | root getVersion, worst | root delete, worst | allowed newcomer: in, '
              '1 MB answered | at rest | peak (VmHWM) | after (VmRSS) |')
        print('|---|---|---|---|---|---|---|---|---|')
        for attack in ATTACKS:
            if args.only and args.only not in attack[0]:
                continue
            for label, program in helpers:
                version, delete, newcomer, idle, peak, after = bench.run(program, attack)

                def ms(value):
                    return 'no answer' if value is None else '%.0f ms' % (value * 1000)
                print('| %s | %s | %s | %s | %s | %s, %s | %d MiB | %d MiB | %d MiB |' % (
                    attack[0], label, load(), ms(version), ms(delete), ms(newcomer[0]), ms(newcomer[1]), idle, peak,
                    after))
                sys.stdout.flush()
    finally:
        bench.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    main()
