"""The daemons of a fleet run and the run that owns them: each started
under its lock, started again when it dies as systemd's Restart=always
would, and stopped by its pid with everything else the run made (journald
namespaces' files, mounts, its folder) when the run ends, however it ends.
What a run killed outright left is swept by the next one.
"""

import contextlib
import glob
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

from common import stop


class Skip(Exception):
    """What this machine lacks for a run: said, and the run skipped (77)."""


class Stopped(Exception):
    """The run was told to stop (SIGINT, SIGTERM, SIGHUP): each run
    undoes what it started on its way out."""


# Set by the first SIGINT, SIGTERM or SIGHUP: every wait of every run
# checks it, so that each run ends early and cleans up after itself.
STOP = threading.Event()


def pause(seconds):
    if STOP.wait(max(seconds, 0)):
        raise Stopped("stopped")


def need(path, package):
    if not (os.path.exists(path) or shutil.which(path)):
        raise Skip(f"{path} is not installed (Debian package {package})")


def free_port():
    """A port below the kernel's ephemeral range, which loopback
    connections of other runs take from: a daemon started again must find
    its port free."""
    for _ in range(200):
        port = random.randrange(20000, 32000)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    raise RuntimeError("found no free TCP port on loopback")


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(text[:-1]) * units[text[-1].upper()] if text[-1].upper() in units else int(text)


def wait_for(predicate, seconds, step=0.05):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        pause(step)
    return predicate()


def listening(port):
    with socket.socket() as s:
        s.settimeout(0.2)
        return s.connect_ex(("127.0.0.1", port)) == 0


class Daemon:
    """One daemon of the run, restarted when it dies, as systemd's
    Restart=always does (after RESTART_S), unless held down (an outage)."""

    RESTART_S = 0.2

    def __init__(self, run, name, argv, ready=None, pass_fds=(), env=None, may_end=False):
        self.run, self.name, self.argv, self.ready = run, name, argv, ready
        self.may_end = may_end  # an uploader ends when the central is away
        self.pass_fds, self.env = pass_fds, env
        self.proc = None
        self.procs = []  # every process started, stopped at the end by its pid
        self.down = False
        self.kills = 0
        self.log = open(os.path.join(run.folder, name + ".log"), "ab")
        self.lock = threading.Lock()
        run.daemons.append(self)

    def start(self):
        """Starts it unless it runs or is held down.  Both the run (after
        an outage) and the supervisor (after a death) call this: under the
        lock only one of them starts it, and no handle is lost."""
        with self.lock:
            if self.down or (self.proc and self.proc.poll() is None):
                return
            fds = self.pass_fds
            # A socket handed over as systemd does: fd 3 on, LISTEN_PID the
            # daemon's own pid, which only the child knows: a shell sets it.
            if fds:
                argv = ["/bin/sh", "-c", 'LISTEN_PID=$$ LISTEN_FDS=%d exec "$0" "$@"' % len(fds)] + self.argv

                def hand_over():
                    for i, fd in enumerate(fds):
                        os.dup2(fd, 3 + i)
                        os.set_inheritable(3 + i, True)
            else:
                argv, hand_over = self.argv, None
            self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=self.log,
                                         stderr=self.log, env=self.env, preexec_fn=hand_over,
                                         pass_fds=tuple(range(3, 3 + len(fds))) if fds else ())
            self.procs.append(self.proc)
            proc = self.proc
        if self.ready and not wait_for(lambda: self.ready() or proc.poll() is not None, 20):
            raise RuntimeError(f"{self.name} did not become ready")
        # Killed by the run while it got ready (a kill at a random moment
        # may land there): the supervisor starts it again, as after any kill.
        if proc.poll() is not None and not self.may_end and proc.returncode != -signal.SIGKILL:
            raise RuntimeError(f"{self.name} ended at start: {self.tail()}")

    def tail(self):
        with open(self.log.name, "rb") as f:
            return f.read()[-600:].decode(errors="replace")

    def supervise(self):
        """Called often by the run: starts again what died."""
        if not self.down and self.proc and self.proc.poll() is not None:
            pause(self.RESTART_S)
            self.start()

    def kill9(self):
        """True when it was running, and is killed."""
        with self.lock:
            if self.proc and self.proc.poll() is None:
                self.proc.send_signal(signal.SIGKILL)
                self.proc.wait()
                self.kills += 1
                return True
            return False

    def stop(self, sig=signal.SIGTERM):
        with self.lock:
            self.down = True
            for proc in self.procs:
                stop(proc, sig)

    def resume(self):
        with self.lock:
            self.down = False
        self.start()


class Run(contextlib.AbstractContextManager):
    """A run's folder and everything it started, undone at the end: every
    daemon stopped by its pid, journald namespaces' files removed, mounts
    taken away."""

    def __init__(self, args, path, fault):
        self.args, self.path, self.fault = args, path, fault
        self.folder = tempfile.mkdtemp(prefix=f"vantor-fleet-{os.getpid()}-{path}-{fault}.")
        os.chmod(self.folder, 0o755)
        self.daemons, self.undo, self.helpers = [], [], []
        self.tag = f"fleet{os.getpid()}x{random.randrange(1 << 30):x}"
        self.rng = random.Random(f"{args.seed}-{path}-{fault}")
        self.supervising = True
        self.supervisor = threading.Thread(target=self._supervise, daemon=True)

    def _supervise(self):
        while self.supervising:
            for d in list(self.daemons):
                try:
                    d.supervise()
                except Stopped:
                    return
                except Exception as e:  # told at the end, as records that never came
                    print(f"fleet: {d.name}: {e}", file=sys.stderr)
            if STOP.wait(0.05):
                return

    def __exit__(self, *exc):
        self.supervising = False
        if self.supervisor.is_alive():
            self.supervisor.join(60)
        for p in self.helpers:
            stop(p, signal.SIGKILL)
        for d in reversed(self.daemons):
            d.stop()
        for f in reversed(self.undo):
            with contextlib.suppress(Exception):
                f()
        if self.args.keep:
            open(os.path.join(self.folder, "KEPT"), "w").close()  # sweep() leaves it
            print(f"fleet: {self.path}/{self.fault}: the run's folder is {self.folder}", file=sys.stderr)
        else:
            shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def sub(self, *parts):
        p = os.path.join(self.folder, *parts)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        return p

    def mount_small(self, folder, size):
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", folder], check=True)
        self.undo.append(lambda: subprocess.run(["umount", "-l", folder], check=False))



MARK = "VANTOR_FLEET_RUN"


def fleet_alive(pid):
    """True when pid is a run of this script still running."""
    with contextlib.suppress(OSError):
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return b"fleet" in f.read() and pid != str(os.getpid())
    return False


def sweep():
    """What a run killed outright left behind (SIGKILL, such as CTest's
    TIMEOUT sends, runs no handler): its daemons, told by the run's pid in
    their environment and stopped by their own pids; its journald
    namespaces' files and folders, its mounts and its folders, all named
    with its pid.  A run still alive is left alone."""
    dead = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        with contextlib.suppress(OSError):
            with open(f"/proc/{entry}/environ", "rb") as f:
                env = f.read().split(b"\0")
            mark = next((e.split(b"=", 1)[1].decode() for e in env if e.startswith(MARK.encode() + b"=")), None)
            if mark and mark != str(os.getpid()) and not fleet_alive(mark) and entry != mark:
                os.kill(int(entry), signal.SIGKILL)
                dead.add(mark)
    names = re.compile(r"vantorfleet-(\d+)-|vantor-fleet-(\d+)-")
    def owner_dead(path):
        m = names.search(path)
        return m and not fleet_alive(m.group(1) or m.group(2)) and (m.group(1) or m.group(2)) != str(os.getpid())
    with open("/proc/mounts") as f:
        mounts = [line.split()[1] for line in f]
    for mnt in reversed(mounts):
        if owner_dead(mnt):
            subprocess.run(["umount", "-l", mnt], check=False)
    for pattern in ("/etc/systemd/journald@vantorfleet-*.conf", "/var/log/journal/*.vantorfleet-*",
                    "/run/systemd/journal.vantorfleet-*", os.path.join(tempfile.gettempdir(), "vantor-fleet-*")):
        for path in glob.glob(pattern):
            if owner_dead(path) and not os.path.exists(os.path.join(path, "KEPT")):
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path, ignore_errors=True)
                else:
                    with contextlib.suppress(OSError):
                        os.unlink(path)


