"""One run of a full-screen program in a pseudo-terminal, timed from outside.

The program starts as the leader of its own session with the pty's far end as its
controlling terminal and standard input, output and error. Its output is read until it
has been quiet for a short window *and* the program sits blocked waiting for input
(/proc/PID/syscall): a frame, or the response to a key, is then complete, and its time is
the arrival of its last byte, so neither the window nor the machine's load between the
last byte and the check is counted. Between phases the program's own counters are read
from /proc: CPU time on the processor (schedstat), write calls (io: syscw) and peak
resident memory (status: VmHWM).
"""
import fcntl
import os
import platform
import select
import signal
import struct
import termios
import time

from term_model import Terminal

ROWS, COLS = 25, 80

# What an xterm sends; cursor keys depend on DECCKM, as the program set it.
CURSOR_KEYS = {'up': 'A', 'down': 'B', 'right': 'C', 'left': 'D', 'home': 'H', 'end': 'F'}
OTHER_KEYS = {'enter': b'\r', 'esc': b'\x1b', 'tab': b'\t', 'space': b' ', 'backspace': b'\x7f',
              'f1': b'\x1bOP', 'pgup': b'\x1b[5~', 'pgdn': b'\x1b[6~'}

# x86-64 system calls a program waits for its terminal in (elsewhere the quiet window decides).
WAITING_CALLS = {0: 'read', 7: 'poll', 23: 'select', 232: 'epoll_wait', 270: 'pselect6',
                 271: 'ppoll', 281: 'epoll_pwait', 441: 'epoll_pwait2'} if platform.machine() == 'x86_64' else {}


class RunError(Exception):
    pass


def key_bytes(name, app_cursor):
    if name in CURSOR_KEYS:
        return (b'\x1bO' if app_cursor else b'\x1b[') + CURSOR_KEYS[name].encode()
    if name in OTHER_KEYS:
        return OTHER_KEYS[name]
    if len(name) == 1:
        return name.encode()
    raise ValueError('unknown key name %r' % name)


def plain_env(tmpdir):
    """The environment every program runs in: nothing of the caller's but TMPDIR."""
    return {'PATH': '/usr/bin:/bin', 'HOME': tmpdir, 'TMPDIR': tmpdir,
            'TERM': 'xterm-256color', 'LANG': 'C.UTF-8', 'LC_ALL': 'C.UTF-8'}


def proc_counters(pid):
    out = {}
    try:
        with open('/proc/%d/schedstat' % pid) as f:
            out['cpu_ns'] = int(f.read().split()[0])
        with open('/proc/%d/io' % pid) as f:
            for line in f:
                name, value = line.split(':')
                if name in ('syscw', 'syscr', 'wchar'):
                    out[name] = int(value)
        with open('/proc/%d/status' % pid) as f:
            for line in f:
                if line.startswith('VmHWM:'):
                    out['hwm_kb'] = int(line.split()[1])
    except (OSError, ValueError):
        pass
    return out


def waiting_for_input(pid):
    """True when the program is blocked in a call that waits for its terminal; None when
    /proc/PID/syscall cannot be read (then the quiet window alone decides)."""
    if not WAITING_CALLS:
        return None
    try:
        with open('/proc/%d/syscall' % pid) as f:
            first = f.read().split()[0]
    except (OSError, IndexError):
        return None
    return first.lstrip('-').isdigit() and int(first) in WAITING_CALLS


class Run:
    """One program in one pty. Use as a context manager: it is killed if still alive."""

    def __init__(self, argv, env, cwd, quiet_s=0.03, timeout_s=10.0, name=None):
        self.argv, self.env, self.cwd = argv, env, cwd
        self.name = name or os.path.basename(argv[0])
        self.quiet_s, self.timeout_s = quiet_s, timeout_s
        self.model = Terminal(ROWS, COLS)
        self.pid = self.fd = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.pid is not None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
            self.pid = None
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def start(self):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', ROWS, COLS, 0, 0))
        tty = os.ttyname(slave)
        path = self.argv[0]
        if '/' not in path:
            for d in self.env['PATH'].split(':'):
                if os.access(os.path.join(d, path), os.X_OK):
                    path = os.path.join(d, path)
                    break
        # After setsid the first terminal the child opens becomes its controlling terminal.
        actions = [(os.POSIX_SPAWN_CLOSE, master), (os.POSIX_SPAWN_OPEN, 0, tty, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2),
                   (os.POSIX_SPAWN_CLOSE, slave)]
        here = os.getcwd()
        os.chdir(self.cwd)
        try:
            self.t0 = time.perf_counter_ns()
            self.pid = os.posix_spawn(path, self.argv, self.env, file_actions=actions, setsid=True)
        finally:
            os.chdir(here)
        os.close(slave)
        self.fd = master
        return self.response(self.t0, what='first frame')

    def response(self, since_ns, what, reads_before=None):
        """Read one frame or key response; returns its bytes and timings. With reads_before
        (the program's read calls before the key was sent) a key that the program has read
        and answered with nothing gives an empty response."""
        chunks = []
        deadline = since_ns + int(self.timeout_s * 1e9)
        while True:
            now = time.perf_counter_ns()
            if chunks:
                wait = chunks[-1][0] + int(self.quiet_s * 1e9) - now
            elif reads_before is not None:
                wait = since_ns + int(self.quiet_s * 1e9) - now
            else:
                wait = deadline - now
            if now > deadline:
                raise RunError('%s: %s did not finish within %.0f s' % (self.name, what, self.timeout_s))
            ready, _, _ = select.select([self.fd], [], [], max(wait, 0) / 1e9)
            if ready:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    data = b''
                if not data:
                    raise RunError('%s ended during the %s' % (self.name, what))
                chunks.append((time.perf_counter_ns(), data))
                continue
            if chunks:
                if waiting_for_input(self.pid) is not False:
                    break
                time.sleep(0.001)
            elif reads_before is not None:
                if proc_counters(self.pid).get('syscr', 0) > reads_before and waiting_for_input(self.pid):
                    break
                time.sleep(0.001)
        data = b''.join(c for _, c in chunks)
        if not chunks:
            return {'bytes': b'', 'reads': 0, 'first_us': None, 'last_us': None}
        self.model.feed(data)
        if self.model.queries:
            raise RunError('%s asked the terminal %r, which this harness does not answer'
                           % (self.name, self.model.queries[0]))
        return {'bytes': data, 'reads': len(chunks),
                'first_us': (chunks[0][0] - since_ns) / 1e3, 'last_us': (chunks[-1][0] - since_ns) / 1e3}

    def key(self, name):
        reads = proc_counters(self.pid).get('syscr', 0)
        sent = time.perf_counter_ns()
        os.write(self.fd, key_bytes(name, self.model.app_cursor))
        return self.response(sent, 'response to ' + name, reads)

    def finish(self, exit_keys):
        """Send the keys that end the program, each but the last once the one before it is
        answered (so that Escape and the next key never arrive as one Alt key); returns its
        exit status (a signal as 128 + n)."""
        for name in exit_keys[:-1]:
            self.key(name)
        if exit_keys:
            os.write(self.fd, key_bytes(exit_keys[-1], self.model.app_cursor))
        deadline = time.monotonic() + self.timeout_s
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pid = None
                break
            if time.monotonic() > deadline:
                raise RunError('%s did not end after %s' % (self.name, ' '.join(exit_keys)))
            if select.select([self.fd], [], [], 0.01)[0]:
                try:
                    os.read(self.fd, 65536)     # what it restores on the way out
                except OSError:
                    pass
        code = os.waitstatus_to_exitcode(status)
        return code if code >= 0 else 128 - code


def measure(argv, env, cwd, keys, exit_keys, quiet_s=0.03, timeout_s=10.0, name=None):
    """Start argv, take its first frame, send keys one at a time, end it with exit_keys.
    Returns the figures of the run, with the terminal model after the frame and after
    each key in 'models'."""
    with Run(argv, env, cwd, quiet_s, timeout_s, name) as run:
        frame = run.start()
        c = proc_counters(run.pid)
        result = {'start_ms': frame['last_us'] / 1e3, 'frame': frame['bytes'],
                  'frame_writes': c.get('syscw'), 'frame_cpu_us': c.get('cpu_ns', 0) / 1e3,
                  'keys': [], 'models': [run.model.copy()]}
        for key in keys:
            r = run.key(key)
            after = proc_counters(run.pid)
            r.update(key=key, writes=after.get('syscw', 0) - c.get('syscw', 0),
                     cpu_us=(after.get('cpu_ns', 0) - c.get('cpu_ns', 0)) / 1e3)
            result['keys'].append(r)
            result['models'].append(run.model.copy())
            c = after
        result['hwm_kb'] = c.get('hwm_kb')
        result['status'] = run.finish(exit_keys)
        result['unknown'] = dict(run.model.unknown)
        return result
